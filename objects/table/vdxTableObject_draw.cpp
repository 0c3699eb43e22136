// Drawing the table and handing it to export filters.
#include "objects/table/vdxTableObject.h"

#include "report/vdxClass_engine.h"
#include "report/vdxClass_export.h"
#include "report/vdxClass_report.h"

// Paints the table and hands it to export filters, filling in a cell's page values just before its
// content is drawn or exported. Drawing first lays the cells out again, then goes over them twice:
// backgrounds, then contents. Export has two routes: a filter that does not work internally gets
// the table as one object, with m_objAsMetafile telling Draw to paint the objects inside cells
// too, while an internal filter gets the cells and their objects one by one. Without preview pages
// the values a memo already has stay untouched.
void TvdxTableObject::giveCellPageValues(TvdxCustomMemoView *memo, TvdxReport *report)
{
    TvdxCustomPreviewPages *pages = report ? report->PreviewPages() : nullptr;
    if (!pages)
        return;
    memo->SetCopyNo(pages->PrintCopyNo);
    memo->SetTotalPages(pages->Count());
    memo->SetPrintScale(double(pages->PrintScale));
}

void TvdxTableObject::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
    // A table just dropped in the designer keeps its size until drawn.
    m_boundsUpdating = false;
    // Spans, hidden flags and sizes are worked out afresh here, so the drawn test and the cell
    // rectangles below use the current layout.
    UpdateBounds();
    const bool printing = IsPrinting();
    const TvdxVisibilityType needed = printing ? vsPrint : vsPreview;
    const int cols = ColumnCount(), rows = RowCount();
    auto drawn = [&](TvdxTableCell *cell) { return cell && !cell->Hidden() && cell->Visibility().testFlag(needed); };
    // Every background and frame before any text.
    for (int x = 0; x < cols; ++x)
        for (int y = 0; y < rows; ++y)
            if (TvdxTableCell *cell = Cells(x, y); drawn(cell))
                cell->DrawBackground(canvas, scaleX, scaleY, offsetX, offsetY);
    TvdxReport *report = Report();
    for (int x = 0; x < cols; ++x)
        for (int y = 0; y < rows; ++y) {
            TvdxTableCell *cell = Cells(x, y);
            if (!drawn(cell))
                continue;
            cell->SetIsDesigning(IsDesigning());
            cell->SetIsPrinting(printing);
            giveCellPageValues(cell, report);
            cell->DrawContent(canvas, scaleX, scaleY, offsetX, offsetY);
            // On the host's surface the cell under the mouse shows its editors' marks over its text.
            DrawPartEditorsOverlay(cell, canvas, QRect(QPoint(cell->FX(), cell->FY()), QPoint(cell->FX1(), cell->FY1())),
                                   scaleX, offsetX, offsetY);
            if (m_objAsMetafile)
                for (TvdxComponent *c : cell->Objects().List())
                    if (auto *v = qobject_cast<TvdxView *>(c))
                        v->Draw(canvas, scaleX, scaleY, offsetX, offsetY);
        }
    if (IsDesigning() && IsTableActive())
        DrawDesignDecorations(canvas);
}

bool TvdxTableObject::ExportInternal(TvdPersistent *filter)
{
    auto *f = qobject_cast<TvdxCustomExportFilter *>(filter);
    if (!f)
        return false;
    if (!f->IsProcessInternal()) {
        // The filter draws the whole table through its Draw.
        f->BeginClip(this);
        // The destructor clears the flag and closes the clip on return and on an exception alike;
        // a flag left set would make later drawing paint the cells' objects as well.
        struct Restore {
            TvdxTableObject *t;
            TvdxCustomExportFilter *f;
            ~Restore()
            {
                t->m_objAsMetafile = false;
                f->EndClip();
            }
        } restore{this, f};
        m_objAsMetafile = true;
        f->ExportObject(this);
        return true;
    }
    UpdateSpans();
    TvdxReport *report = f->Report();
    const int cols = ColumnCount(), rows = RowCount();
    for (int x = 0; x < cols; ++x)
        for (int y = 0; y < rows; ++y) {
            TvdxTableCell *cell = Cells(x, y);
            if (!cell)
                continue;
            // Hidden cells still get page values, macros and bounds, and are left out only after
            // that. The page values come before ExtractMacros so that it runs with the current
            // ones.
            giveCellPageValues(cell, report);
            cell->ExtractMacros();
            SetCellBounds(cell, x, y);
            if (cell->Hidden())
                continue;
            f->ExportObject(cell);
            f->BeginClip(cell);
            // Closes the clip at the end of each pass of the loop, so the cell's own objects are
            // exported inside it and the next cell starts outside.
            struct EndClip {
                TvdxCustomExportFilter *f;
                ~EndClip() { f->EndClip(); }
            } endClip{f};
            for (TvdxComponent *c : cell->GetAllObjects()) {
                auto *v = qobject_cast<TvdxView *>(c);
                if (!v)
                    continue;
                if (auto *memo = qobject_cast<TvdxCustomMemoView *>(v))
                    giveCellPageValues(memo, report);
                f->ExportObject(v);
            }
        }
    return true;
}
