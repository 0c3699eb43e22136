/*
 * Finds aggregate calls in report text, keeps a running result for each, and hands the results
 * back on request. AddItems walks a page's bands, scanObject cuts the bracketed expressions out of
 * a text, scanExpression tokenises them and addItem turns each call into an item. During the run,
 * AddValue or AddCalculatedValue feeds the items tied to a data row, and GetValue finds one by
 * container and call text, or by its parts. Reset starts a container's totals afresh, while the
 * delete, save, restore and keep calls adjust totals when rows are taken back or held. The column
 * passed in is stored in the item and selects the total used, so it must be set before Calc or
 * Value runs.
 */
#include "engine/vdxAggregate.h"

#include "core/vdFormatSettings.h"
#include "core/vdUtils.h"
#include "core/vdxVariables.h"
#include "platform/Exception.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <algorithm>

namespace {

// A variable naming itself, or two naming each other, must not scan for ever.
constexpr int maxScanDepth = 32;
// Bounds the walk along Child links in scanBand, so a chain that leads back to itself still ends.
constexpr int maxBandDepth = 1000;
// Columns every vertical item has room for before it grows.
constexpr size_t verticalColumns = 1001;

// Expects upper case; scanExpression converts the word before asking, so sum and Sum are found
// too.
bool isAggregateName(const QString &upper)
{
    return upper == QLatin1String("SUM") || upper == QLatin1String("MIN") || upper == QLatin1String("MAX")
           || upper == QLatin1String("AVG") || upper == QLatin1String("COUNT");
}

// Characters stepped over between the tokens of an expression.
bool isSkipped(QChar c)
{
    if (c.unicode() < 32 || c == u' ')
        return true;
    // Digits are stepped over as well, so a number never starts a word: in 2*SUM(x) both 2 and *
    // are passed and the word begins at S.
    return QStringView(u"!#$%&*+,-./=[]^|").contains(c) || (c >= u'0' && c <= u'9');
}

// Characters that end a word.
bool endsWord(QChar c)
{
    if (c.unicode() < 32 || c == u' ')
        return true;
    // Unlike isSkipped this set holds the opening parenthesis, so a word stops right before it and
    // the scanner can test whether a call follows.
    return QStringView(u"!#$%&(*+,-./=[]^|").contains(c);
}

bool isNullValue(const Variant &v) { return v.isEmptyOrNull(); }

bool isFooterKind(const TvdxComponent *c)
{
    return qobject_cast<const TvdxReportSummary *>(c) || qobject_cast<const TvdxPageFooter *>(c)
           || qobject_cast<const TvdxFooter *>(c) || qobject_cast<const TvdxGroupFooter *>(c);
}

} // namespace

TvdxAggregateFunction vdxAggregateFunction(const QString &upperName)
{
    if (upperName == QLatin1String("SUM"))
        return agSum;
    if (upperName == QLatin1String("AVG"))
        return agAvg;
    if (upperName == QLatin1String("MIN"))
        return agMin;
    if (upperName == QLatin1String("MAX"))
        return agMax;
    return agCount;
}

// ---------------------------------------------------------------------------
void TvdxAggregateItem::combine(Variant &into, const Variant &value) const
{
    // The first real value is taken as it is. Starting from 0 instead would make the MIN of 5 and
    // 7 come out as 0.
    if (isNullValue(into)) {
        into = value;
        return;
    }
    if (isNullValue(value))
        return;
    switch (FAggregateFunction) {
    case agSum:
    // AVG keeps only the sum here; Value divides it by the count.
    case agAvg:
        into = into + value;
        break;
    case agMin:
        if (value < into)
            into = value;
        break;
    case agMax:
        if (value > into)
            into = value;
        break;
    // COUNT lives entirely in the counters that Calc raises, so there is no value to merge.
    case agCount:
        break;
    }
}

void TvdxAggregateItem::Calc(const Variant &value)
{
    // A row on a hidden band is left out altogether, neither counted nor summed, unless bit 1 of
    // the call's flags asked for it.
    if (FDataRow && !FDataRow->Visible() && !FCountInvisibleBands)
        return;
    Variant v = Variant::null();
    if (FReport)
        FReport->SetCurObject(FMemoName);
    if (FAggregateFunction != agCount) {
        if (!isNullValue(value)) {
            v = value;
        } else if (FReport) {
            try {
                v = FReport->Calc(FExpression);
            } catch (const Exception &) {
                // The report has the error line; the row adds nothing.
                v = Variant::null();
            }
        }
        // Booleans become 1 and 0, so SUM over a condition gives the number of rows where it
        // holds.
        if (v.isBool())
            v = Variant(v.toBool() ? 1 : 0);
    }
    // Null rows must not enlarge an average's divisor: 4, Null, 8 gives 12 / 2 = 6, not 12 / 3 =
    // 4. The other functions count the row regardless, which COUNT depends on because its v is
    // always Null.
    const bool counts = !(FAggregateFunction == agAvg && isNullValue(v));
    // One of three targets takes the row: a vertical column, the temporary total while rows are
    // being kept, or the running total. Only the last can be undone by DeleteValue.
    if (FVColumn >= 1) {
        const size_t col = size_t(FVColumn);
        if (FItemsArray.size() <= col) {
            // Column 5 gives 1001 entries, column 1001 gives 1002. Both arrays grow together so
            // that one index serves value and count.
            const size_t n = std::max(verticalColumns, col + 1);
            FItemsArray.resize(n, Variant::null());
            FItemsCountArray.resize(n, 0);
        }
        if (counts)
            ++FItemsCountArray[col];
        combine(FItemsArray[col], v);
    } else if (FKeeping) {
        if (counts)
            ++FTempItemsCount;
        combine(FTempItemsValue, v);
    } else {
        // Remembers the total as it was before this row, one step deep, for DeleteValue.
        FLastCount = FItemsCount;
        FLastValue = FItemsValue;
        if (counts)
            ++FItemsCount;
        combine(FItemsValue, v);
    }
}

// Once any vertical row has arrived the column arrays replace the running total, and FVColumn
// picks the entry. A column beyond the arrays reads as no rows.
Variant TvdxAggregateItem::Value() const
{
    int count = FItemsCount;
    Variant value = FItemsValue;
    if (!FItemsArray.empty()) {
        const size_t col = size_t(std::max(FVColumn, 0));
        count = col < FItemsCountArray.size() ? FItemsCountArray[col] : 0;
        value = col < FItemsArray.size() ? FItemsArray[col] : Variant::null();
    }
    Variant result;
    switch (FAggregateFunction) {
    case agAvg:
        result = (isNullValue(value) || count == 0) ? Variant::null() : Variant(value.toDouble() / count);
        break;
    case agCount:
        result = Variant(count);
        break;
    default:
        result = value;
    }
    return isNullValue(result) ? Variant(0) : result;
}

void TvdxAggregateItem::Reset()
{
    // With bit 2 of the flags set, a total that already has rows survives the container's reset
    // and goes on growing; ResetAll ignores that flag.
    if (FDontReset && FItemsCount != 0)
        return;
    ResetAll();
}

void TvdxAggregateItem::ResetAll()
{
    FItemsCount = 0;
    FItemsValue = Variant::null();
    FItemsArray.clear();
    FItemsCountArray.clear();
}

// Takes back the latest row of the running total: 10 plus a row of 5 is 15, and this returns it to
// 10. A second call in a row changes nothing more, since only one earlier state is held.
void TvdxAggregateItem::DeleteValue()
{
    FItemsCount = FLastCount;
    FItemsValue = FLastValue;
}

// Holds one snapshot of the running total, apart from the one used by DeleteValue; a later save
// overwrites it. Column arrays and kept rows are not part of it.
void TvdxAggregateItem::SaveValue()
{
    FSavedCount = FItemsCount;
    FSavedValue = FItemsValue;
}

void TvdxAggregateItem::RestoreValue()
{
    FItemsCount = FSavedCount;
    FItemsValue = FSavedValue;
}

// From here until EndKeep, rows for a page footer collect in a temporary total, so the footer's
// Value leaves them out. Items of other containers ignore the call, and a repeated start does not
// drop what has been collected.
void TvdxAggregateItem::StartKeep()
{
    if (!FIsPageFooter || FKeeping)
        return;
    FKeeping = true;
    FTempItemsCount = 0;
    FTempItemsValue = Variant::null();
}

void TvdxAggregateItem::EndKeep()
{
    if (!FIsPageFooter || !FKeeping)
        return;
    FKeeping = false;
    // Count and value are both merged, so averages stay right: a sum of 10 over 2 rows and a kept
    // 5 over 1 row become 15 / 3 = 5.
    FItemsCount += FTempItemsCount;
    if (FAggregateFunction == agCount) {
        if (isNullValue(FItemsValue))
            FItemsValue = FTempItemsValue;
        else if (!isNullValue(FTempItemsValue))
            FItemsValue = FItemsValue + FTempItemsValue;
    } else {
        combine(FItemsValue, FTempItemsValue);
    }
}

// ---------------------------------------------------------------------------
struct TvdxAggregateList::Scan {
    TvdxComponent *object = nullptr;
    // Null when the object was found by walking the bands; otherwise it supplies the container in
    // addItem.
    IvdxAggregateObject *aggObject = nullptr;
    // The row that feeds a call which names no band, or names one that cannot be found.
    TvdxComponent *defaultRow = nullptr;
    TvdxReport *report = nullptr;
    // Set for AddAggregatedItem only; it changes how addItem reads a single argument.
    bool force = false;
    // When set, new items go to this list instead of m_list.
    QList<TvdxAggregateItem *> *out = nullptr;
    int added = 0;
};

TvdxAggregateList::TvdxAggregateList(TvdxReport *report) : m_report(report) {}

TvdxAggregateList::~TvdxAggregateList() = default;

void TvdxAggregateList::Clear() { m_list.clear(); }

void TvdxAggregateList::ClearValues()
{
    for (auto &item : m_list) {
        item->ResetAll();
        // ResetAll leaves the keep state alone, so it is ended here; otherwise page footer rows
        // would still go to the temporary total.
        item->FKeeping = false;
    }
}

void TvdxAggregateList::AddItems(TvdxReportPage *page)
{
    if (!page)
        return;
    for (TvdxBand *b : page->SubBands())
        scanDataBand(b);
    for (TvdxBand *b : page->VSubBands())
        scanDataBand(b);
    // The bands below belong to the whole page and have no data row of their own, so the first
    // sub-band stands in as default; without one there is nothing to feed them.
    if (page->SubBands().isEmpty())
        return;
    TvdxBand *first = page->SubBands().first();
    scanBand(page->FindBand(&TvdxPageFooter::staticMetaObject), first);
    scanBand(page->FindBand(&TvdxColumnFooter::staticMetaObject), first);
    scanBand(page->FindBand(&TvdxReportSummary::staticMetaObject), first);
}

void TvdxAggregateList::scanDataBand(TvdxBand *band)
{
    // Depth-first over the detail levels; a level list that loops is cut.
    QList<TvdxBand *> stack{band};
    int guard = 0;
    while (!stack.isEmpty() && guard++ < 100000) {
        TvdxBand *b = stack.takeLast();
        if (!b)
            continue;
        // A footer's calls default to the data band it belongs to. Group footers do the same, as
        // their totals are fed by the rows of b and not by the group header.
        scanBand(b->Footer, b);
        if (b->Group)
            for (TvdxBand *level : b->Group->SubBands())
                scanBand(level ? level->Footer : nullptr, b);
        if (b->Vertical())
            scanBand(b, b);
        const QList<TvdxBand *> subs = b->SubBands();
        // Pushed in reverse because the stack is taken from its end: sub-bands A, B are pushed as
        // B, A and A is scanned first. Items thus follow page order, and GetValue returns the
        // first match.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            stack.append(*it);
    }
}

void TvdxAggregateList::scanBand(TvdxBand *band, TvdxComponent *defaultRow)
{
    for (int depth = 0; band && depth < maxBandDepth; band = band->Child(), ++depth) {
        const QList<TvdxComponent *> objects = band->AllObjects();
        for (TvdxComponent *c : objects) {
            auto *memo = qobject_cast<TvdxCustomMemoView *>(c);
            if (memo && memo->AllowExpressions())
                scanObject(memo, nullptr, memo->Text(), memo->ExpressionDelimiters(), defaultRow, m_report, false,
                           nullptr);
        }
    }
}

bool TvdxAggregateList::AddAggregatedItem(IvdxAggregateObject *object, TvdxComponent *container,
                                          QList<TvdxAggregateItem *> *aList)
{
    if (!object)
        return false;
    const size_t before = m_list.size();
    // The object's own report, if it has one, is where variables and object names are looked up;
    // the list's report is only the fallback.
    TvdxReport *report = object->GetReport() ? object->GetReport() : m_report;
    scanObject(object->GetComponent(), object, object->GetText(), object->GetExpressionDelimiters(), container,
               report, true, aList);
    return m_list.size() != before;
}

void TvdxAggregateList::scanObject(TvdxComponent *object, IvdxAggregateObject *aggObject, const QString &text,
                                   const QString &delimiters, TvdxComponent *defaultRow, TvdxReport *report,
                                   bool force, QList<TvdxAggregateItem *> *out)
{
    // Delimiters come as one string split at the first comma: "<%,%>" gives <% and %>. Without a
    // usable opening or closing part, that side falls back to a square bracket.
    const qsizetype comma = delimiters.indexOf(QLatin1Char(','));
    const QString open = comma > 0 ? delimiters.left(comma) : QStringLiteral("[");
    const QString close = comma > 0 && comma + 1 < delimiters.size() ? delimiters.mid(comma + 1) : QStringLiteral("]");
    Scan scan;
    scan.object = object;
    scan.aggObject = aggObject;
    scan.defaultRow = defaultRow;
    scan.report = report;
    scan.force = force;
    scan.out = out;
    int pos = 0;
    while (pos < text.size()) {
        int start = int(text.indexOf(open, pos));
        if (start < 0)
            break;
        int end = start;
        const QString expr = GetBracketedText(text, open, close, start, end);
        scanExpression(scan, expr, 0);
        // The max keeps pos moving past start whatever end was returned, so the loop cannot stall.
        pos = std::max(end + 1, start + 1);
    }
}

void TvdxAggregateList::scanExpression(Scan &scan, const QString &expr, int depth)
{
    if (depth > maxScanDepth || !scan.report)
        return;
    // A variable may hold an expression that contains aggregate calls, so its value is scanned in
    // place of its name. It returns true for every known variable, even an empty one, which tells
    // the caller that the name is dealt with.
    auto scanVariable = [&](const QString &name) -> bool {
        TvdxVariables *vars = scan.report->Variables();
        if (!vars || name.isEmpty() || vars->IndexOf(name) < 0)
            return false;
        const Variant value = vars->GetVariable(name);
        scanExpression(scan, value.isEmptyOrNull() ? QString() : VarToStr(value), depth + 1);
        return true;
    };
    const QString trimmed = expr.trimmed();
    // The whole text is tried as a variable first, since a name with spaces would be split into
    // words by the scanner below.
    if (trimmed.isEmpty() || scanVariable(trimmed))
        return;
    {
        TvdxDataSet *ds = nullptr;
        QString field;
        scan.report->GetDatasetAndField(trimmed, ds, field);
        // A plain dataset field holds no call, and its name must not be taken apart into words.
        if (ds)
            return;
    }

    const QString &e = expr;
    const int n = int(e.size());
    int i = 0;
    while (i < n) {
        const QChar c = e.at(i);
        if (isSkipped(c)) {
            ++i;
            continue;
        }
        // Quoted text is passed over, so 'SUM(x)' inside a string makes no item. A quote that is
        // never closed ends the scan.
        if (c == u'"' || c == u'\'') {
            const int j = int(e.indexOf(c, i + 1));
            if (j < 0)
                break;
            i = j + 1;
            continue;
        }
        if (c == u'(' || c == u'<') {
            int end = i;
            const QString inner = c == u'(' ? GetBracketedText(e, QStringLiteral("("), QStringLiteral(")"), i, end)
                                            : GetBracketedText(e, QStringLiteral("<"), QStringLiteral(">"), i, end);
            scanExpression(scan, inner, depth + 1);
            i = std::max(end + 1, i + 1);
            continue;
        }
        int j = i;
        while (j < n && !endsWord(e.at(j)))
            ++j;
        if (j == i)
            ++j;
        const QString word = e.mid(i, j - i);
        if (!isAggregateName(word.toUpper())) {
            scanVariable(word);
            i = j;
            continue;
        }
        // The name counts as a call only if the parenthesis follows at once.
        if (j >= n || e.at(j) != u'(') {
            i = j;
            continue;
        }
        // The argument list, up to the matching parenthesis outside quotes.
        QStringList args;
        QString cur;
        bool inDouble = false, inSingle = false;
        int level = 1;
        int k = j + 1;
        for (; k < n; ++k) {
            const QChar ch = e.at(k);
            if (ch == u'"' && !inSingle) {
                inDouble = !inDouble;
            } else if (ch == u'\'' && !inDouble) {
                inSingle = !inSingle;
            } else if (!inDouble && !inSingle) {
                if (ch == u'(') {
                    ++level;
                } else if (ch == u')') {
                    if (--level == 0)
                        break;
                } else if (ch == u',' && level == 1) {
                    // Only commas at the outer level split: SUM(Max(a,b),Band1) yields Max(a,b)
                    // and Band1. Commas inside quotes or inner parentheses stay in the argument.
                    args << cur.trimmed();
                    cur.clear();
                    continue;
                }
            }
            cur += ch;
        }
        args << cur.trimmed();
        while (args.size() > 3)
            args.removeLast();
        // The call text runs up to and including the closing parenthesis; for SUM(x) k is 5 and
        // six characters are taken. The min keeps an unclosed call within the string. This text
        // later becomes the name GetValue searches for.
        addItem(scan, e.mid(i, std::min(k, n - 1) - i + 1), args);
        i = k + 1;
    }
}

void TvdxAggregateList::addItem(Scan &scan, const QString &callText, const QStringList &args)
{
    const QString name = callText.left(callText.indexOf(QLatin1Char('('))).trimmed().toUpper();
    const QString a1 = args.value(0), a2 = args.value(1), a3 = args.value(2);
    auto find = [&](const QString &objName) -> TvdxComponent * {
        if (objName.isEmpty())
            return nullptr;
        return dynamic_cast<TvdxComponent *>(scan.report->FindObject(objName));
    };
    auto item = std::make_unique<TvdxAggregateItem>();
    item->FAggregateFunction = vdxAggregateFunction(name);
    QString flagsText;
    // COUNT takes (band, flags), the others (expression, band, flags). A forced object with a
    // single argument names the band there too, so its expression stays empty and its values come
    // through AddCalculatedValue.
    if (name == QLatin1String("COUNT") || (scan.force && a2.isEmpty() && a3.isEmpty())) {
        item->FDataRow = find(a1);
        flagsText = a2;
    } else {
        item->FExpression = a1;
        item->FDataRow = find(a2);
        flagsText = a3;
    }
    const QString memoName = scan.object ? scan.object->Name() : QString();
    int flags = 0;
    if (!flagsText.isEmpty()) {
        try {
            flags = StrToInt(flagsText);
        } catch (const Exception &e) {
            // This call is left out; the other objects still get their values.
            scan.report->AddError(memoName + QStringLiteral(": ") + e.message());
            return;
        }
    }
    // The flags are bits: 1 includes hidden bands, 2 keeps the total across resets, and 3 does
    // both.
    item->FCountInvisibleBands = (flags & 1) != 0;
    item->FDontReset = (flags & 2) != 0;
    if (!item->FDataRow)
        item->FDataRow = scan.defaultRow;
    item->FReport = m_report;

    TvdxComponent *container = nullptr;
    if (scan.aggObject) {
        container = scan.aggObject->GetContainer();
    } else if (scan.object) {
        // The nearest band above the object is the container whose Reset clears the item. For an
        // object on a vertical band that came from a footer, the footer is used instead.
        for (TvdxComponent *p = scan.object->Parent(); p; p = p->Parent())
            if (auto *band = qobject_cast<TvdxBand *>(p)) {
                container = band;
                if (band->Vertical() && isFooterKind(scan.object->OriginalBand()))
                    container = scan.object->OriginalBand();
                break;
            }
    }
    item->FParentContainer = container;
    item->FIsPageFooter = qobject_cast<TvdxPageFooter *>(container) != nullptr;
    item->FOriginalName = callText.trimmed();
    item->FMemoName = memoName;
    item->Reset();
    // Ownership passes to whoever holds the output list; otherwise m_list owns the item until
    // Clear.
    if (scan.out)
        scan.out->append(item.release());
    else
        m_list.push_back(std::move(item));
}

// ---------------------------------------------------------------------------
void TvdxAggregateList::AddValue(TvdxComponent *dataRow, int vColumn)
{
    for (auto &item : m_list)
        if (item->FDataRow == dataRow) {
            item->FVColumn = vColumn;
            item->Calc(Variant::null());
        }
}

// Feeds a ready value instead of evaluating the expression, and reports whether any item listens
// to this row. A Null value still makes Calc evaluate.
bool TvdxAggregateList::AddCalculatedValue(TvdxComponent *dataRow, const Variant &value, int vColumn)
{
    bool any = false;
    for (auto &item : m_list)
        if (item->FDataRow == dataRow) {
            item->FVColumn = vColumn;
            item->Calc(value);
            any = true;
        }
    return any;
}

void TvdxAggregateList::DeleteValue(TvdxComponent *dataRow)
{
    for (auto &item : m_list)
        if (item->FDataRow == dataRow)
            item->DeleteValue();
}

void TvdxAggregateList::SaveValue(TvdxComponent *dataRow)
{
    for (auto &item : m_list)
        if (item->FDataRow == dataRow)
            item->SaveValue();
}

void TvdxAggregateList::RestoreValue(TvdxComponent *dataRow)
{
    for (auto &item : m_list)
        if (item->FDataRow == dataRow)
            item->RestoreValue();
}

void TvdxAggregateList::StartKeep()
{
    for (auto &item : m_list)
        item->StartKeep();
}

void TvdxAggregateList::EndKeep()
{
    for (auto &item : m_list)
        item->EndKeep();
}

void TvdxAggregateList::Reset(TvdxComponent *parentContainer)
{
    for (auto &item : m_list)
        if (item->FParentContainer == parentContainer)
            item->Reset();
}

Variant TvdxAggregateList::GetValue(TvdxComponent *parentContainer, const QString &complexName, int vColumn)
{
    // Letters compared case-folded, one for one and whatever the locale: a
    // collation (or upper-casing, which makes SS of ß) would take two
    // different expressions for one.
    const QString name = complexName.trimmed();
    for (auto &item : m_list)
        if (item->FParentContainer == parentContainer
            && item->FOriginalName.compare(name, Qt::CaseInsensitive) == 0) {
            // Value reads the column from the item, so it has to be stored first.
            item->FVColumn = vColumn;
            return item->Value();
        }
    // Null means no such item, whereas an item without rows gives 0.
    return Variant::null();
}

Variant TvdxAggregateList::GetValue(TvdxComponent *parentContainer, int vColumn, const QString &name,
                                    const QString &expression, TvdxComponent *dataRow, int flags)
{
    // An aggregate object passed as the row brings its own container, which replaces the one
    // given.
    if (auto *agg = dynamic_cast<IvdxAggregateObject *>(dataRow))
        parentContainer = agg->GetContainer();
    const TvdxAggregateFunction fn = vdxAggregateFunction(name.trimmed().toUpper());
    const QString expr = expression.trimmed();
    for (auto &item : m_list) {
        if (item->FParentContainer != parentContainer || item->FAggregateFunction != fn)
            continue;
        if (item->FExpression.compare(expr, Qt::CaseInsensitive) != 0)
            continue;
        // A null row matches items of any row, but both flag bits below must agree exactly, since
        // the same call with other flags has a different total.
        if (dataRow && item->FDataRow != dataRow)
            continue;
        if (item->FCountInvisibleBands != ((flags & 1) != 0) || item->FDontReset != ((flags & 2) != 0))
            continue;
        item->FVColumn = vColumn;
        return item->Value();
    }
    return Variant::null();
}
