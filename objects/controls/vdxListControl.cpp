/*
 * Keeps the items and selection shared by the list and combo boxes, fills the items while a report
 * is prepared, and lays out their text. BeforePrint saves the template's items, GetData changes
 * them from a field or through expressions, and AfterPrint puts them back, so the three must run
 * in that order. For drawing, CalcTextRect finds the area inside the frame and the virtual
 * GetTextRect may narrow it before the shared draw-text object receives it. FillMemo copies the
 * control into a text object and leaves the text itself to the derived class.
 */
#include "objects/controls/vdxListControl.h"

#include "core/vdUtils.h"
#include "core/vdVariant.h"
#include "platform/Rounding.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_report.h"
#include "report/vdxDrawText.h"

namespace {
// Expanded item text stops growing past this many characters.
constexpr qsizetype kListControlMaxItemsText = 1 << 20;
} // namespace

TvdxCustomListControlView::TvdxCustomListControlView(TvdComponent *owner) : TvdxView(owner)
{
    SetParentFont(true);
    SetEditable(ferAllowInPreview);
}

void TvdxCustomListControlView::SetItemIndex(int value)
{
    // While loading the items may come after the index: Loaded checks it.
    if (IsLoading()) {
        m_itemIndex = value;
        return;
    }
    // On a list with items, -1 also counts as out of range, so passing it does not clear the
    // selection.
    if (m_items.isEmpty())
        m_itemIndex = -1;
    else if (value >= 0 && value <= m_items.size() - 1)
        m_itemIndex = value;
}

void TvdxCustomListControlView::Loaded()
{
    TvdxView::Loaded();
    // An index read before its items can only be judged now: 3 with three items becomes -1, no
    // selection.
    if (m_itemIndex < -1 || m_itemIndex >= m_items.size())
        m_itemIndex = -1;
}

QString TvdxCustomListControlView::ItemsText() const
{
    TvdWideStrings list;
    list.Strings() = m_items;
    return list.Text();
}

void TvdxCustomListControlView::SetItemsText(const QString &v)
{
    TvdWideStrings list;
    list.SetText(v);
    m_items = list.Strings();
}

void TvdxCustomListControlView::BeforePrint()
{
    TvdxView::BeforePrint();
    m_savedItems = m_items;
    // Without this flag, an AfterPrint that had no BeforePrint would overwrite the items with an
    // empty saved list.
    m_itemsSaved = true;
}

void TvdxCustomListControlView::AfterPrint()
{
    // Each printed copy shows its own values; the template keeps its expressions.
    if (m_itemsSaved) {
        m_items = m_savedItems;
        m_itemsSaved = false;
    }
    TvdxView::AfterPrint();
}

void TvdxCustomListControlView::ExpandItemExpressions(QString &text)
{
    TvdxReport *r = Report();
    // The default "[,]" splits at its comma into "[" and "]". A missing comma or an empty half
    // turns expansion off.
    const qsizetype comma = m_expressionDelimiters.indexOf(QLatin1Char(','));
    if (!r || comma <= 0)
        return;
    const QString open = m_expressionDelimiters.left(comma);
    const QString close = m_expressionDelimiters.mid(comma + 1);
    if (close.isEmpty() || !text.contains(open))
        return;
    int i = 0;
    // Each round replaces one expression. In "Total: [2+3]" i stops at 7 and j at 11, so five
    // characters give way to the result "5" and i moves to 8. Continuing behind the inserted value
    // means delimiters inside it are not expanded again.
    for (;;) {
        while (i < text.size() - 1 && !QStringView(text).mid(i).startsWith(open))
            ++i;
        // Reached when the last replacement ended the text, for instance when "[x]" as the whole
        // text yields an empty value.
        if (i >= text.size())
            return;
        int start = i, j = i;
        const QString expr = GetBracketedText(text, open, close, start, j);
        // An unmoved j means no complete pair starts here. This also ends the loop when the scan
        // has stopped at the last character without finding a delimiter.
        if (j == i)
            return;
        const QString value = VarToStr(r->Calc(expr));
        // Tested before the edit, so on reaching the limit this expression and those after it stay
        // in the text unexpanded.
        if (text.size() - (j - i + 1) + value.size() > kListControlMaxItemsText)
            return;
        text.remove(i, j - i + 1);
        text.insert(i, value);
        i += int(value.size());
    }
}

void TvdxCustomListControlView::GetData()
{
    TvdxView::GetData();
    if (IsDataField()) {
        // A blob field replaces the list with its lines, while another field appends its value to
        // the items already there. Either way a bound control skips expression expansion.
        if (DataSet()->IsBlobField(DataField())) {
            TvdWideStrings list;
            DataSet()->AssignBlobTo(DataField(), list);
            m_items = list.Strings();
        } else {
            m_items.append(VarToStr(DataSet()->GetValue(DataField())));
        }
        return;
    }
    if (!m_allowExpressions)
        return;
    // Works on a copy joined from the items, so a failure halfway leaves the list untouched.
    // Splitting the result again means a value with a line break becomes two items.
    QString s = ItemsText();
    try {
        ExpandItemExpressions(s);
    } catch (const EReportScriptError &) {
        // The report already holds the error line; the items stay as they were.
        return;
    } catch (const Exception &e) {
        if (TvdxReport *r = Report())
            r->AddError(QStringLiteral("%1: %2").arg(Name(), e.message()));
        return;
    }
    SetItemsText(s);
}

// One object serves many views: take a TvdxDrawTextLocker before setting it up and hold it until
// the results have been read.
TvdxDrawText &TvdxCustomListControlView::DrawTextObject() const { return vdxGlobalDrawText(); }

TRect TvdxCustomListControlView::GetTextRect(const TRect &rect)
{
    TRect r = rect;
    r.Right -= RoundInt(20 * m_scaleY);
    return r;
}

TRect TvdxCustomListControlView::CalcTextRect(double offsetX, double offsetY, double scaleX, double scaleY) const
{
    const TvdxFrame &f = *Frame();
    const auto typ = f.Typ();
    const double w = f.Width();
    const double shadow = f.DropShadow() ? f.ShadowWidth() : 0;
    int l = RoundInt(double(AbsLeft()) * scaleX + offsetX);
    int t = RoundInt(double(AbsTop()) * scaleY + offsetY);
    // Right and bottom build on the already rounded left and top, so the rounded size does not
    // vary with the object's position.
    int r = l + RoundInt((double(Width()) - shadow) * scaleX);
    int b = t + RoundInt((double(Height()) - shadow) * scaleY);
    // Frame lines are centred on the edge, so about half their width is taken off the inside.
    // Unscaled, an object at 10 with width 100 and a frame of 3 on both sides goes from 10..110 to
    // 11..108, and the inset below makes it 12..108.
    if (typ.testFlag(TvdxFrame::ftLeft))
        l += RoundInt((scaleX * w - 1) / 2);
    if (typ.testFlag(TvdxFrame::ftRight))
        r -= RoundInt(scaleX * w / 2);
    if (typ.testFlag(TvdxFrame::ftTop))
        t += RoundInt((scaleY * w - 1) / 2);
    if (typ.testFlag(TvdxFrame::ftBottom))
        b -= RoundInt(scaleY * w / 2);
    const int px = RoundInt(scaleX), py = RoundInt(scaleY);
    return TRect(l + px, t + py, r - px + 1, b - py + 1);
}

// Sets the options afresh for each layout, because the shared object may still hold those of
// another view.
void TvdxCustomListControlView::SetUpDrawText(TvdxDrawText &dt)
{
    dt.SetUseDefaultCharset(false);
    dt.SetUseMonoFont(DrawAsMask());
    if (Font())
        dt.SetFont(*Font());
    dt.SetOptions(false, false, false, false, true, true, 0);
    dt.SetGaps(0, 0, m_lineSpacing);
}

void TvdxCustomListControlView::SetDrawTextDimensions(TvdxDrawText &dt, double scaleX, double scaleY, double offsetX,
                                                      double offsetY)
{
    // The same area is computed in device pixels and at scale 1 without offset. Both go through
    // GetTextRect, so a derived class's margin applies to both.
    const TRect scaled = GetTextRect(CalcTextRect(offsetX, offsetY, scaleX, scaleY));
    const TRect original = GetTextRect(CalcTextRect(0, 0, 1, 1));
    dt.SetDimensions(scaleX, scaleY, 1, original, scaled);
}

QStringList TvdxCustomListControlView::DisplayItems() const
{
    // A field Name of a data set Customers shows as [Customers."Name"].
    if (IsDesigning() && IsDataField())
        return {QStringLiteral("[%1.\"%2\"]").arg(DataSet()->UserName(), DataField())};
    return m_items;
}

void TvdxCustomListControlView::FillMemo(TvdxMemoView *memo)
{
    memo->SetAlign(Align());
    memo->SetAllowExpressions(m_allowExpressions);
    memo->SetAllowMirrorMode(AllowMirrorMode());
    memo->SetAllowVectorExport(AllowVectorExport());
    memo->SetAncestorOnlyStream(AncestorOnlyStream());
    memo->SetAnchors(Anchors());
    memo->SetFill(Fill());
    memo->SetDataField(DataField());
    memo->SetDataSet(DataSet());
    memo->SetEditable(Editable());
    memo->SetExpressionDelimiters(m_expressionDelimiters);
    memo->SetFont(Font());
    memo->SetFrame(Frame());
    memo->SetHyperlink(Hyperlink());
    memo->SetParent(Parent());
    memo->SetBounds(Left(), Top(), Width(), Height());
    memo->SetURL(URL());
    memo->SetVisibility(Visibility());
    memo->SetVisible(Visible());
    memo->SetLineSpacing(m_lineSpacing);
    // From here on the values are fixed rather than copied: no wrapping, stretching or tags, so
    // the memo keeps each item on its own line and shows markup in it literally.
    memo->SetAllowHTMLTags(false);
    memo->SetAutoWidth(false);
    memo->SetClipped(true);
    memo->SetGapX(2);
    memo->SetGapY(0);
    memo->SetHAlign(TvdxCustomMemoView::haLeft);
    memo->SetParentFont(false);
    memo->SetRotation(0);
    memo->SetRTLReading(false);
    memo->SetStretchMode(TvdxStretcheable::smDontStretch);
    memo->SetUnderlines(false);
    memo->SetUseDefaultCharset(true);
    memo->SetVAlign(TvdxCustomMemoView::vaTop);
    memo->SetWordBreak(false);
    memo->SetWordWrap(false);
    FillMemoText(memo);
}
