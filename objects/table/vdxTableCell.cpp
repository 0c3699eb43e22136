/*
 * Implements a table cell as a memo that can also show a data record instead of its own content.
 * While a record is bound, text, value and spans are read from and written to it, so one cell can
 * serve many records and its own template content stays untouched. Binding with fill first
 * evaluates the cell's expressions in its own memo, between BeforePrint and AfterPrint, and then
 * stores the outcome in the record. Measuring and drawing work on the memo, so they put the
 * record's text there for the moment and take it out again. m_cellData and m_filling together
 * decide which of the two sources a call reaches.
 */
#include "objects/table/vdxTableCell.h"

#include "core/vdXML.h"
#include "objects/table/vdxCellData.h"
#include "objects/table/vdxTableObject.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"

#include <algorithm>
#include <cmath>

namespace vdxTableCell_cpp {

// An absolute tolerance, so that paddings apart only by rounding write no attribute.
bool cellDiffers(double a, double b) { return std::abs(a - b) > 1e-12; }

// The value goes in as it is; text that may hold quotes or markup has to be escaped by the caller,
// as DiffText does.
void addAttr(QString &s, const char *name, const QString &value)
{
    s += QLatin1Char(' ') + QLatin1String(name) + QLatin1String("=\"") + value + QLatin1Char('"');
}

// Fifteen digits drop binary rounding noise: 0.1 + 0.2 gives 0.3, not 0.30000000000000004.
QString decimalText(double v) { return QString::number(v, 'g', 15); }

// Measures with another text in the cell and gives the cell its own back.
template <class F>
double measureWithText(TvdxTableCell *cell, const QString &text, F measure)
{
    const QStringList saved = cell->Memo();
    // The base class's setter is named on purpose: on a bound cell the cell's own SetText would
    // overwrite the record. Restore puts the lines back after the result is computed, also when
    // measure throws.
    cell->TvdxCustomMemoView::SetText(text);
    struct Restore {
        TvdxTableCell *cell;
        const QStringList &memo;
        ~Restore() { cell->SetMemo(memo); }
    } restore{cell, saved};
    return measure();
}

} // namespace vdxTableCell_cpp

using namespace vdxTableCell_cpp;

// ---------------------------------------------------------------------------
void TvdxContainerPadding::Assign(const TvdPersistent *source)
{
    // A source of another type is ignored without an error and leaves the padding as it was.
    if (auto *s = qobject_cast<const TvdxContainerPadding *>(source)) {
        m_left = s->m_left;
        m_top = s->m_top;
        m_right = s->m_right;
        m_bottom = s->m_bottom;
    }
}

// ---------------------------------------------------------------------------
TvdxTableCell::TvdxTableCell(TvdComponent *owner)
    : TvdxCustomMemoView(owner), m_padding(std::make_unique<TvdxContainerPadding>())
{
    SetvdComponentStyle(vdComponentStyle() | csContained | csAcceptsVdxComponents);
    Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop |
                                               TvdxFrame::ftBottom));
}

TvdxTableCell::~TvdxTableCell()
{
    restoreSplitObjects();
    ResetCellData();
}

TvdxCustomTableRow *TvdxTableCell::ParentRow() const
{
    // A cell shared between records need not sit in the row it is printing, so the record names
    // the row when the parent is not one.
    if (auto *row = qobject_cast<TvdxCustomTableRow *>(Parent()))
        return row;
    return m_cellData ? m_cellData->Parent() : nullptr;
}

TvdxTableObject *TvdxTableCell::ParentTable() const
{
    TvdxCustomTableRow *row = ParentRow();
    return row ? row->ParentTable() : nullptr;
}

int TvdxTableCell::RowIndex() const
{
    TvdxCustomTableRow *row = ParentRow();
    TvdxTableObject *table = row ? row->ParentTable() : nullptr;
    if (!table)
        return 0;
    // The table's list holds its columns before its rows: with 3 columns, the object at position 5
    // is row 2. A row not in the list would give a negative number and is reported as 0.
    return std::max(0, int(table->Objects().IndexOf(row)) - table->ColumnCount());
}

// ---------------------------------------------------------------------------
int TvdxTableCell::ColSpan() const { return m_cellData ? m_cellData->ColSpan() : m_colSpan; }

int TvdxTableCell::RowSpan() const { return m_cellData ? m_cellData->RowSpan() : m_rowSpan; }

void TvdxTableCell::SetColSpan(int value)
{
    value = std::max(value, 1);
    if (m_cellData) {
        m_cellData->SetColSpan(value);
        return;
    }
    // The span ends at the last column: at index 3 of 5 columns a span of 4 becomes min(5, 7) - 3
    // = 2. While loading, or without a table, there is no column count to trust and only the
    // minimum of 1 holds.
    if (!IsLoading())
        if (TvdxTableObject *table = ParentTable())
            value = std::max(1, std::min(table->ColumnCount(), m_index + value) - m_index);
    m_colSpan = value;
}

void TvdxTableCell::SetRowSpan(int value)
{
    value = std::max(value, 1);
    if (m_cellData) {
        m_cellData->SetRowSpan(value);
        return;
    }
    if (!IsLoading())
        if (TvdxTableObject *table = ParentTable()) {
            const int row = RowIndex();
            value = std::max(1, std::min(table->RowCount(), row + value) - row);
        }
    m_rowSpan = value;
}

// Brings the spans within a grid of the given size for a cell at column x, row y: at x 3 of 5
// columns a span of 4 becomes 2. A bound cell does not use the arguments and passes its spans
// through the record's setters again.
void TvdxTableCell::ClampSpans(int x, int y, int columns, int rows)
{
    if (m_cellData) {
        m_cellData->SetColSpan(m_cellData->ColSpan());
        m_cellData->SetRowSpan(m_cellData->RowSpan());
        return;
    }
    m_colSpan = std::max(1, std::min(columns - x, m_colSpan));
    m_rowSpan = std::max(1, std::min(rows - y, m_rowSpan));
}

// Writes the cell's own spans even while a record is bound, and without an upper limit; only the
// minimum of 1 is kept.
void TvdxTableCell::SetSpansRaw(int colSpan, int rowSpan)
{
    m_colSpan = std::max(1, colSpan);
    m_rowSpan = std::max(1, rowSpan);
}

// ---------------------------------------------------------------------------
void TvdxTableCell::BindCellData(TvdxCellData *data, bool fill)
{
    // Binding null is the same as unbinding.
    if (!data) {
        ResetCellData();
        return;
    }
    if (fill) {
        // Unbound first, so that evaluation starts from the cell's own state and not from the
        // record shown before.
        ResetCellData();
        // The expressions are taken afresh from the original component, as the memo may still hold
        // the text of an earlier evaluation.
        if (auto *original = qobject_cast<TvdxCustomMemoView *>(OriginalComponent()))
            TvdxCustomMemoView::SetText(original->Text());
        else
            data->SetText(TvdxCustomMemoView::Text());
        BeforePrint();
        // Evaluated into the cell's own text; the record lends its row,
        // report and spans meanwhile.
        m_cellData = data;
        m_filling = true;
        try {
            GetData();
        } catch (...) {
            // A failed evaluation leaves the cell unbound and out of its print state, and the
            // error goes on to the caller; nothing has been copied to the record by then.
            m_filling = false;
            m_cellData = nullptr;
            AfterPrint();
            throw;
        }
        m_filling = false;
        m_cellData = nullptr;
        // Both are read before AfterPrint, which gives the cell back its state from before
        // printing.
        data->SetValue(TvdxCustomMemoView::Value());
        data->SetText(TvdxCustomMemoView::Text());
        AfterPrint();
    }
    // Spans, text and value are read through the record from now on; the
    // cell's own (the template's, when shared) stay as they are.
    m_cellData = data;
}

// The record is only pointed to and is not freed here, so it has to outlive the binding.
void TvdxTableCell::ResetCellData() { m_cellData = nullptr; }

QString TvdxTableCell::recordText() const { return m_cellData->Text(); }

QString TvdxTableCell::Text() const
{
    if (m_cellData && !m_filling)
        return recordText();
    return TvdxCustomMemoView::Text();
}

// A record's text is one plain string that may lack a final line break, unlike the memo's lines;
// during filling the memo is the source again.
bool TvdxTableCell::TextIsLines() const { return !(m_cellData && !m_filling); }

void TvdxTableCell::SetText(const QString &text)
{
    // On a bound cell the new text belongs to the record alone. While filling it goes to the memo,
    // from which BindCellData copies it afterwards.
    if (m_cellData && !m_filling) {
        m_cellData->SetText(text);
        return;
    }
    TvdxCustomMemoView::SetText(text);
}

Variant TvdxTableCell::Value() const
{
    if (m_cellData && !m_filling)
        return m_cellData->Value();
    return TvdxCustomMemoView::Value();
}

TvdxReport *TvdxTableCell::Report() const
{
    // The record comes first, because a shared cell's own place may not lead to the report being
    // printed.
    if (m_cellData && m_cellData->Report())
        return m_cellData->Report();
    if (TvdxCustomTableRow *row = ParentRow())
        return row->Report();
    return TvdxCustomMemoView::Report();
}

// ---------------------------------------------------------------------------
bool TvdxTableCell::IsPropertyStored(const char *propName) const
{
    if (qstrcmp(propName, "ContainerPadding") == 0)
        return !m_padding->IsZero();
    // The implied rfDontDelete is the getter's, not the cell's own.
    if (qstrcmp(propName, "Restrictions") == 0)
        return OwnRestrictions() != TvdxRestrictions();
    return TvdxCustomMemoView::IsPropertyStored(propName);
}

void TvdxTableCell::SetWidth(long double value)
{
    if (Width() == 0)
        LockAnchorsUpdate();
    TvdxCustomMemoView::SetWidth(value);
    LockAnchorsUpdate();
}

void TvdxTableCell::SetHeight(long double value)
{
    if (Height() == 0)
        LockAnchorsUpdate();
    TvdxCustomMemoView::SetHeight(value);
    LockAnchorsUpdate();
}

// The argument is ignored: a cell cannot be hidden on its own.
void TvdxTableCell::SetVisible(bool) { TvdxCustomMemoView::SetVisible(true); }

void TvdxTableCell::SetParent(TvdxComponent *value)
{
    // A parent other than a row is refused silently and the cell stays where it is; null is let
    // through, so a cell can be detached.
    if (value && !qobject_cast<TvdxCustomTableRow *>(value))
        return;
    TvdxCustomMemoView::SetParent(value);
}

void TvdxTableCell::SetIsSelected(bool value)
{
    TvdxCustomMemoView::SetIsSelected(value);
    if (TvdxTableObject *t = ParentTable())
        t->SetTableActive(value);
}

TvdRectF TvdxTableCell::GetClientArea() const
{
    // The last two values are sizes, not edges: a width of 100 with paddings 5 left and 10 right
    // gives 85, and 5 + 85 ends 10 short of the cell's edge.
    const double l = m_padding->LeftPading(), t = m_padding->TopPading();
    return vdRectF(l, t, double(Width()) - m_padding->RightPading() - l,
                   double(Height()) - m_padding->BottomPading() - t);
}

bool TvdxTableCell::IsAcceptControl(TvdxComponent *control) const
{
    if (!TvdxCustomMemoView::IsAcceptControl(control))
        return false;
    // Both sides have to agree, the cell and the control; a null control asks only the cell.
    return !control || control->IsAcceptAsChild(const_cast<TvdxTableCell *>(this));
}

// ---------------------------------------------------------------------------
void TvdxTableCell::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    // On other canvases this draws nothing; background and content are then drawn through
    // DrawBackground and DrawContent.
    if (VectorCanvas() || m_objAsMetafile)
        DrawContent(canvas, scaleX, scaleY, offsetX, offsetY);
}

void TvdxTableCell::DrawBackground(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    TvdxView::PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
    PaintFill();
    PaintFrame();
}

void TvdxTableCell::DrawContent(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    // Drawn as a picture, a text object leaves out its fill and frame.
    struct Restore {
        TvdxTableCell *cell;
        bool saved;
        ~Restore() { cell->m_objAsMetafile = saved; }
    } restore{this, m_objAsMetafile};
    m_objAsMetafile = true;
    if (m_cellData)
        measureWithText(this, recordText(), [&] {
            TvdxCustomMemoView::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
            // Only there because measureWithText returns a number; nobody reads it.
            return 0.0;
        });
    else
        TvdxCustomMemoView::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
}

// ---------------------------------------------------------------------------
double TvdxTableCell::CalcWidth()
{
    if (m_cellData)
        return measureWithText(this, recordText(), [this] { return TvdxCustomMemoView::CalcWidth(); });
    return TvdxCustomMemoView::CalcWidth();
}

double TvdxTableCell::CalcHeight()
{
    // Stretch changes the cell's height while measuring, so the height is kept here and put back
    // before returning.
    const long double height = Height();
    const double t = m_cellData
                         ? measureWithText(this, recordText(), [this] { return TvdxCustomMemoView::CalcHeight(); })
                         : TvdxCustomMemoView::CalcHeight();
    double s = double(height);
    if (TvdxReport *r = Report()) {
        if (Objects().Count() > 0) {
            r->Engine()->Stretch(this, true);
            s = double(Height());
        } else {
            // Stretching a cell without objects fits it to nothing.
            s = 0;
        }
    }
    TvdxCustomMemoView::SetHeight(height);
    LockAnchorsUpdate();
    // The higher of text and objects counts: text 40 and objects stretched to 65 give 65. With a
    // report, a cell of height 100 without objects and with text 40 gives 40, so it may shrink;
    // without a report the present height is the minimum.
    return std::max(t, s);
}

void TvdxTableCell::BeforePrint()
{
    TvdxCustomMemoView::BeforePrint();
    // Saved before any event runs, so what scripts change in the spans and paragraph breaks is
    // undone by AfterPrint. The flag tells AfterPrint that there is something to undo.
    m_printing = true;
    m_savedFirstParaBreak = FirstParaBreak();
    m_savedLastParaBreak = LastParaBreak();
    m_savedColSpan = m_colSpan;
    m_savedRowSpan = m_rowSpan;
    // Without a row no event is fired and the contained objects are not prepared.
    if (!ParentRow())
        return;
    TvdxReport *r = Report();
    if (r)
        r->DoBeforePrint(this);
    for (TvdxComponent *c : Objects().List())
        if (auto *rc = qobject_cast<TvdxReportComponent *>(c)) {
            rc->BeforePrint();
            if (r)
                r->DoBeforePrint(rc);
        }
}

void TvdxTableCell::GetData()
{
    TvdxCustomMemoView::GetData();
    TvdxReport *r = Report();
    // The cell's event fires after its own text is evaluated but before the contained objects get
    // their data.
    if (r)
        r->DoNotifyEvent(this, OnAfterData());
    for (TvdxComponent *c : Objects().List()) {
        auto *v = qobject_cast<TvdxView *>(c);
        // Objects set to be processed at another moment are not evaluated here.
        if (!v || v->Processing()->ProcessAt() != TvdxObjectProcessing::paDefault)
            continue;
        v->GetData();
        if (r)
            r->DoNotifyEvent(v, v->OnAfterData());
    }
}

void TvdxTableCell::AfterPrint()
{
    // A cell that was never prepared has nothing to give back.
    if (!m_printing)
        return;
    m_printing = false;
    TvdxCustomMemoView::AfterPrint();
    if (TvdxReport *r = Report()) {
        // Objects cut for a page are put back before UnStretch or the event sees the cell.
        restoreSplitObjects();
        if (Objects().Count() > 0)
            r->Engine()->UnStretch(this);
        else
            r->DoAfterPrint(this);
    } else {
        restoreSplitObjects();
    }
    // Written to the fields directly, as the setters would change the record of a bound cell or
    // clamp to the table.
    m_colSpan = m_savedColSpan;
    m_rowSpan = m_savedRowSpan;
    // Cutting the text across pages marks paragraph breaks: not the template's.
    SetFirstParaBreak(m_savedFirstParaBreak);
    SetLastParaBreak(m_savedLastParaBreak);
}

// ---------------------------------------------------------------------------
QString TvdxTableCell::Diff(TvdxComponent *aComponent)
{
    QString s = TvdxCustomMemoView::Diff(aComponent);
    auto *c = qobject_cast<TvdxTableCell *>(aComponent);
    if (!c)
        return s;
    // The effective span is compared with the other cell's own one, so a record's span shows up
    // even when both are the same shared cell: 3 in the record against 1 in the cell writes
    // RowSpan="3".
    if (RowSpan() != c->m_rowSpan)
        addAttr(s, "RowSpan", QString::number(RowSpan()));
    if (ColSpan() != c->m_colSpan)
        addAttr(s, "ColSpan", QString::number(ColSpan()));
    const TvdxContainerPadding *p = m_padding.get(), *a = c->m_padding.get();
    if (cellDiffers(p->LeftPading(), a->LeftPading()))
        addAttr(s, "ContainerPadding.LeftPading", decimalText(p->LeftPading()));
    if (cellDiffers(p->RightPading(), a->RightPading()))
        addAttr(s, "ContainerPadding.RightPading", decimalText(p->RightPading()));
    if (cellDiffers(p->TopPading(), a->TopPading()))
        addAttr(s, "ContainerPadding.TopPading", decimalText(p->TopPading()));
    if (cellDiffers(p->BottomPading(), a->BottomPading()))
        addAttr(s, "ContainerPadding.BottomPading", decimalText(p->BottomPading()));
    return s;
}

QString TvdxTableCell::DiffText(TvdxComponent *aComponent)
{
    if (!m_cellData)
        return TvdxCustomMemoView::DiffText(aComponent);
    // The record's final line break is not part of the text; a text
    // without one keeps all its characters.
    QString text = recordText();
    // Only one break goes: a text ending in two keeps the first.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    QString s;
    addAttr(s, "u", EscapeXMLAttr(text));
    return s;
}

// ---------------------------------------------------------------------------
TvdxComponent *TvdxTableCell::GetContainer()
{
    TvdxTableObject *table = ParentTable();
    if (!table)
        return nullptr;
    // A dynamic table answers with its original component; for others it is the nearest band above
    // the table, or null when there is none.
    if (table->IsDynamicTable())
        return table->OriginalComponent();
    for (TvdxComponent *p = table->Parent(); p; p = p->Parent())
        if (qobject_cast<TvdxBand *>(p))
            return p;
    return nullptr;
}

QList<TvdxComponent *> TvdxTableCell::AggregateDataRows() const
{
    QList<TvdxComponent *> list;
    if (TvdxCustomTableRow *row = ParentRow())
        list << row;
    // A bound cell takes its column from the record, since m_index is the shared cell's own. The
    // row comes first in the list, and either may be absent.
    if (TvdxTableObject *table = ParentTable())
        if (TvdxTableColumn *col = table->Columns(m_cellData ? m_cellData->Index() : m_index))
            list << col;
    return list;
}

namespace {
void registerTableCellClasses() { vdRegisterClass<TvdxContainerPadding>(); }
} // namespace

// Qt runs this when the program or library is loaded, before main, so the class is registered
// without a call from elsewhere.
Q_CONSTRUCTOR_FUNCTION(registerTableCellClasses)
