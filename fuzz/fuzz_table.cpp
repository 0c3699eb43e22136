// Loads arbitrary bytes as a table and lays it out: bounds, automatic
// sizing, drawing, the cell-by-cell export, and printing in parts of
// several free heights. Spans, counts and cells as files give them must
// end in a consistent table, never in a crash, a read out of range or a
// part loop that does not end.
#include "objects/table/vdxTableObject.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass.h"
#include "report/vdxClass_export.h"
#include "fuzz/FuzzApplication.h"

#include <QBuffer>
#include <QImage>
#include <cstdint>

namespace {

class CountingFilter : public TvdxCustomExportFilter {
public:
    CountingFilter() : TvdxCustomExportFilter(nullptr, true) {}
    void ExportObject(TvdxComponent *) override { ++objects; }
    void BeginClip(TvdxComponent *) override { ++depth; }
    void EndClip() override { --depth; }
    int objects = 0;
    int depth = 0;
};

} // namespace

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    if (size > 1 << 18)
        return 0;
    vdxRegisterReportClasses();
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TvdxReport report;
    report.SetSilentMode(1);
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto *band = new TvdxBand(page);
    band->SetName(QStringLiteral("Band1"));
    auto *table = new TvdxTableObject(band);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    try {
        table->LoadFromStream(in);
    } catch (const Exception &) {
    }
    // A table that loaded is consistent whatever the file said.
    const int cols = table->ColumnCount(), rows = table->RowCount();
    if (cols < 0 || rows < 0 || cols > TvdxTableObject::kMaxColumns * 100)
        __builtin_trap();
    for (int y = 0; y < rows; ++y)
        if (!table->Rows(y) || table->Rows(y)->CellCount() != cols)
            __builtin_trap();
    // Huge tables take long without telling anything new.
    if (qint64(cols) * rows > 4000)
        return 0;

    table->UpdateBounds();
    (void)table->CalcHeight();
    for (int x = 0; x < cols; ++x)
        for (int y = 0; y < rows; ++y) {
            TvdxTableCell *c = table->Cells(x, y);
            if (!c || x + c->ColSpan() > cols || y + c->RowSpan() > rows || c->ColSpan() < 1 || c->RowSpan() < 1)
                __builtin_trap();
        }
    QImage img(96, 96, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainterCanvas canvas(img);
        table->Draw(canvas, 0.5, 0.5, 0, 0);
    }
    CountingFilter filter;
    table->ExportInternal(&filter);
    if (filter.depth != 0)
        __builtin_trap();

    // Printed in parts of a few heights: every part moves on or gives the
    // space back, and the template comes back whole.
    for (const double free : {0.0, 7.0, 45.0, 400.0}) {
        try {
            table->BeforePrint();
            table->GetData();
            const double full = table->CalcHeight();
            table->InitPart();
            table->SetSaveHeight(full);
            // As the engine asks: a part, then whether more follow, then
            // the part's height off the rest; a part placing nothing moves
            // on to a full page.
            double space = free;
            for (int guard = 0; guard < 64; ++guard) {
                table->SetHeight(space);
                const double r = table->DrawPart();
                if (!table->HasNextDataPart(space + double(table->Top())))
                    break;
                table->SetSaveHeight(table->SaveHeight() - double(table->Height()) + r);
                space = r >= space ? 400 : free;
            }
            table->AfterPrint();
        } catch (const Exception &) {
            try {
                table->AfterPrint();
            } catch (const Exception &) {
            }
        }
        if (table->ColumnCount() != cols || table->RowCount() != rows)
            __builtin_trap();
    }
    return 0;
}
