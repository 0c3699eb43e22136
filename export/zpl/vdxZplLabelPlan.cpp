#include "export/zpl/vdxZplLabelPlan.h"

#include "barcode/vdxBarcode.h"
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "core/vdxCrossCast.h"
#include "core/vdxXMLSerializer.h"
#include "engine/vdxEngine.h"
#include "engine/vdxPreviewPages.h"
#include "engine/vdxShift.h"
#include "export/zpl/vdxExportZPL.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "core/vdUtils.h"
#include "report/vdxClass_format.h"
#include "report/vdxClass_options.h"
#include "report/vdFont.h"
#include "report/vdxClass_highlight.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace {

using Names = std::initializer_list<const char *>;

// Properties that only place the object or give its fixed look: everything
// else a template may set (events, stretching, formats, expressions,
// presets, ...) leaves the job to the engine.
const Names kViewAttributes = {"Name", "Left", "Top", "Width", "Height"};
// What only the designer reads (the data tree numbers the fields it drops,
// selection groups, editing locks): nothing of it reaches a label.
const Names kDesignerAttributes = {"IndexTag", "Description", "GroupIndex", "Restrictions"};
const Names kMemoAttributes = {"DataSetName", "DataField", "Text", "ParentFont", "HAlign", "VAlign", "Rotation"};
// A barcode's Expression is further checked to be a plain field reference.
const Names kBarcodeAttributes = {"DataSetName", "DataField", "Expression",   "Text",       "BarType",     "ShowText",
                                  "Zoom",        "Rotation",  "CalcCheckSum", "ParentFont", "WideBarRatio", "AutoSize"};
const Names kBarcode2DAttributes = {"DataSetName", "DataField", "Expression", "Text",      "BarType",
                                    "ShowText",    "Zoom",      "Rotation",   "ParentFont", "AutoSize"};
const Names kBandAttributes
    = {"Name", "Left", "Top", "Width", "Height", "DataSetName", "RowCount", "StartNewPage", "ColumnWidth", "ColumnGap"};
// LargeDesignHeight only makes the page taller in the designer.
const Names kPageAttributes = {"Name",        "PaperWidth",  "PaperHeight", "PaperSize",
                               "LeftMargin",  "RightMargin", "TopMargin",   "BottomMargin",
                               "Orientation", "Color",       "ColumnWidth", "LargeDesignHeight"};
const Names kReportAttributes = {"Version",
                                 "ScriptLanguage",
                                 "IniFile",
                                 "ScriptText.Text",
                                 "EngineOptions.SilentMode",
                                 "EngineOptions.NewSilentMode",
                                 "EngineOptions.ConvertNulls",
                                 "EngineOptions.DestroyForms",
                                 "EngineOptions.UseFileCache",
                                 "EngineOptions.TempDir",
                                 "EngineOptions.EnableThreadSafe"};

bool listed(QStringView name, const Names &names)
{
    return std::any_of(names.begin(), names.end(), [&](const char *n) { return name == QLatin1String(n); });
}

bool startsWithAny(QStringView name, const Names &prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char *p) { return name.startsWith(QLatin1String(p)); });
}

// The attributes the serializer writes for the object against its class
// defaults; a name the check refuses is put in why.
template <class Check> bool attributesAllowed(TvdxComponent *obj, Check check, QString *why)
{
    const QString text = TvdxXMLSerializer().ObjToXML(obj);
    bool ok = true;
    TvdxXMLSerializer::ForEachAttribute(text, [&](QStringView name, QStringView value, QStringView) {
        if (check(name, value))
            return true;
        ok = false;
        if (why)
            *why = QStringLiteral("%1 sets %2").arg(obj->Name().isEmpty() ? QStringLiteral("the report") : obj->Name(),
                                                    name.toString());
        return false;
    });
    return ok;
}

bool refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

// Whether expr is nothing but a reference to a field of ds, as
// ds."field": the report's Calc answers it from the data set itself. The
// field is put in field.
bool plainFieldReference(TvdxReport *report, const QString &expr, TvdxDataSet *ds, QString *field = nullptr)
{
    const qsizetype dot = expr.indexOf(QLatin1String(".\""));
    if (dot <= 0 || !expr.endsWith(u'"') || expr.size() < dot + 4)
        return false;
    const QString name = expr.mid(dot + 2, expr.size() - dot - 3);
    if (name.contains(u'"') || name.contains(u'[') || name.contains(u']') || name.contains(QLatin1String(" #"))
        || expr.left(dot).contains(u'[') || expr.left(dot).contains(u'"'))
        return false;
    TvdxDataSet *found = nullptr;
    QString foundField;
    report->GetDatasetAndField(expr, found, foundField);
    if (found != ds || foundField != name)
        return false;
    if (field)
        *field = name;
    return true;
}

// What keeps a barcode from the plan, if anything.
template <class View> QString barcodeReason(View *view, bool dataOk, bool typeOk)
{
    if (!dataOk)
        return QStringLiteral("%1 takes data from another data set than its band's").arg(view->Name());
    if (!typeOk)
        return QStringLiteral("%1: its barcode type is not written straight from the rows").arg(view->Name());
    return QString();
}

template <class View> QString expressionReason(View *view)
{
    return QStringLiteral("%1: its Expression is more than a field of its band's data set (<dataset.\"Field\">)")
        .arg(view->Name());
}

// A barcode bound by Expression to a field of the band's data set, written
// bare, in brackets as texts write it or in angle brackets as the data tree
// writes it.
// The field is put in field (none for an empty expression).
bool plainExpression(TvdxReport *report, const QString &expression, TvdxDataSet *ds, QString *field = nullptr)
{
    if (expression.isEmpty())
        return true;
    const QString bare = UnbracketExpression(expression);
    const QString name = AngleReferenceName(bare);
    return plainFieldReference(report, name.isEmpty() ? bare : name, ds, field);
}

// The field a barcode's expression names, when the barcode takes its data
// from the expression (a data field comes first, as GetData takes it).
template <class View> QString expressionField(TvdxReport *report, View *view, TvdxDataSet *ds)
{
    QString field;
    if (view->IsDataField() || !plainExpression(report, view->Expression(), ds, &field))
        return QString();
    return field;
}

// A memo text of literal pieces and references to fields of the band's data
// set, on one line.
struct MemoPart {
    QString literal, field;
};

bool plainMemoText(TvdxReport *report, TvdxCustomMemoView *memo, TvdxDataSet *ds,
                   std::vector<MemoPart> *parts = nullptr)
{
    QString text = memo->Text();
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    if (text.contains(u'\r') || text.contains(u'\n'))
        return false;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'[', i);
        const qsizetype close = text.indexOf(u']', i);
        if (open < 0) {
            if (parts && i < text.size())
                parts->push_back({text.mid(i), QString()});
            return close < 0;
        }
        if (close >= 0 && close < open)
            return false;
        if (parts && open > i)
            parts->push_back({text.mid(i, open - i), QString()});
        // "[" ds "." '"' field '"' "]", the field without quotes or brackets.
        const qsizetype end = text.indexOf(QLatin1String("\"]"), open);
        if (end < 0)
            return false;
        const QString expr = text.mid(open + 1, end + 1 - (open + 1));
        QString field;
        if (!plainFieldReference(report, expr, ds, &field))
            return false;
        if (parts)
            parts->push_back({QString(), field});
        i = end + 2;
    }
    return true;
}

// Whether the engine moves other objects of the band when view grows: its
// shift tree says which hang under it.
bool movesOthers(TvdxBand *band, TvdxReportComponent *view)
{
    if (band->ShiftEngine() == TvdxBand::seDontShift)
        return false;
    TvdxObjectShifter shifter;
    shifter.PrepareShiftTree(band);
    if (!vdxCrossCast<TvdxShiftItem>(band->ShiftObject()))
        return true;
    auto *item = vdxCrossCast<TvdxShiftItem>(view->ShiftObject());
    return item && item->Count() > 0;
}

bool supportedBarType(TvdxBarcode::TvdxBarcodeType t)
{
    using B = TvdxBarcode;
    switch (t) {
    case B::bcCodeUPC_Supp2:
    case B::bcCodeUPC_Supp5:
    case B::bcGS1Code128:
        return false;
    default:
        return true;
    }
}

bool supportedBarType2D(vdx2D::TvdxBarcode2DType t)
{
    using namespace vdx2D;
    switch (t) {
    // PDF417 takes its height from its rows: not a fixed layout.
    case bcCodeDataMatrix:
    case bcCodeQR:
    case bcCodeAztec:
        return true;
    default:
        return false;
    }
}

// Objects placed as on a prepared page: the page at its margins, the band
// at the top left of its printable area, as the engine and the export loop
// place them; put back when done.
class PreparedPlace {
public:
    PreparedPlace(TvdxReportPage *page, TvdxBand *band)
        : m_page(page), m_band(band), m_pageLeft(page->Left()), m_pageTop(page->Top()), m_bandLeft(band->Left()),
          m_bandTop(band->Top())
    {
        page->SetLeft(double(page->LeftMargin()) * vdxMMFactor);
        page->SetTop(double(page->TopMargin()) * vdxMMFactor);
        band->SetLeft(0);
        band->SetTop(0);
    }
    ~PreparedPlace()
    {
        m_page->SetLeft(m_pageLeft);
        m_page->SetTop(m_pageTop);
        m_band->SetLeft(m_bandLeft);
        m_band->SetTop(m_bandTop);
    }

private:
    TvdxReportPage *m_page;
    TvdxBand *m_band;
    long double m_pageLeft, m_pageTop, m_bandLeft, m_bandTop;
};

// The first object of the band that the engine's alignment before its run
// would move; none when every object stands where it aligns to (objects
// aligned other than to the left are refused by their attributes).
QString movedByAlignment(TvdxBand *band)
{
    std::vector<std::pair<TvdxView *, std::array<long double, 4>>> bounds;
    for (TvdxComponent *c : band->Objects().List())
        if (auto *v = qobject_cast<TvdxView *>(c))
            bounds.push_back({v, {v->Left(), v->Top(), v->Width(), v->Height()}});
    if (std::none_of(bounds.begin(), bounds.end(), [](const auto &b) { return b.first->Align() == TvdxView::baLeft; }))
        return QString();
    band->AlignChildren(false, {});
    QString moved;
    for (const auto &[view, b] : bounds) {
        if (moved.isEmpty() && view->Align() == TvdxView::baLeft && std::abs(double(view->Left() - b[0])) > 1e-6)
            moved = view->Name();
        view->SetBounds(b[0], b[1], b[2], b[3]);
    }
    return moved;
}

// The one page the engine runs; dialogs or more pages: none.
TvdxReportPage *reportPage(TvdxReport *report, QString *why = nullptr)
{
    TvdxReportPage *found = nullptr;
    for (int i = 0; i < report->PagesCount(); ++i) {
        TvdxPage *p = report->Pages(i);
        if (!p)
            continue;
        if (auto *rp = qobject_cast<TvdxReportPage *>(p)) {
            if (found || rp->metaObject() != &TvdxReportPage::staticMetaObject) {
                refuse(why, QStringLiteral("the report has more than one page"));
                return nullptr;
            }
            found = rp;
        } else if (p->inherits("TvdxDialogPage")) {
            refuse(why, QStringLiteral("the report has a dialog page"));
            return nullptr;
        }
    }
    if (!found)
        refuse(why, QStringLiteral("the report has no page"));
    return found;
}

} // namespace

// A memo of one line: its field text is the line itself unless it holds
// what the export escapes or the page-count and copy-name markers.
void TvdxZplLabelPlan::setLine(Value &v, QString line)
{
    // One pass for both: a backslash, or "#" before "]".
    const auto special = [](const QString &t) {
        const char16_t *p = reinterpret_cast<const char16_t *>(t.constData());
        for (qsizetype i = 0, n = t.size(); i < n; ++i)
            if (p[i] == u'\\' || (p[i] == u'#' && i + 1 < n && p[i + 1] == u']'))
                return true;
        return false;
    };
    if (special(line)) {
        v.text = line.isEmpty() ? line : line + QLatin1String("\r\n");
        v.memo = true;
    } else {
        v.text = std::move(line);
        v.memo = false;
    }
}

bool TvdxZplLabelPlan::IsEligible(TvdxReport *report, const TvdxZPLExport &filter, QString *why)
{
    if (!report)
        return refuse(why, QStringLiteral("no report"));
    if (filter.DataOnly() || filter.SuppressPageHeadersFooters())
        return refuse(why, QStringLiteral("the export leaves out data or page bands"));
    // Hooks of the host that preparing would call.
    if (report->OnBeforePrint || report->OnAfterPrint || report->OnGetValue || report->OnNewGetValue
        || report->OnUserFunction || report->OnObjectManualBuild || report->OnAfterScriptCompile
        || vdxVD2Events().OnGetValue || vdxVD2Events().OnGetScriptValue || vdxMemoCalcHook())
        return refuse(why, QStringLiteral("the program handles the report's events"));
    if (!attributesAllowed(
            report,
            [](QStringView name, QStringView) {
                return listed(name, kReportAttributes)
                       || startsWithAny(name, {"ReportOptions.", "PreviewOptions.", "PrintOptions."});
            },
            why))
        return false;
    // The script stays as a new report has it.
    static const QStringList newScript = TvdxReport().ScriptText();
    if (report->ScriptText() != newScript)
        return refuse(why, QStringLiteral("the report has a script"));
    TvdxReportPage *page = reportPage(report, why);
    if (!page)
        return false;
    if (!attributesAllowed(
            page,
            [](QStringView name, QStringView) {
                return listed(name, kPageAttributes) || listed(name, kDesignerAttributes)
                       || name.startsWith(QLatin1String("Font."))
                       || name.startsWith(QLatin1String("Frame."));
            },
            why))
        return false;
    if (page->Columns() > 1)
        return refuse(why, QStringLiteral("the page has columns"));
    const QList<TvdxComponent *> top = page->Objects().List();
    if (top.size() != 1 || top[0]->metaObject() != &TvdxMasterData::staticMetaObject)
        return refuse(why, QStringLiteral("the page must hold one master data band and nothing else"));
    auto *band = static_cast<TvdxMasterData *>(top[0]);
    if (!attributesAllowed(
            band,
            [](QStringView name, QStringView value) {
                if (name == QLatin1String("RowCount"))
                    return value == QLatin1String("0");
                // The band itself writes nothing in vector mode.
                return listed(name, kBandAttributes) || listed(name, kDesignerAttributes)
                       || name.startsWith(QLatin1String("Frame."));
            },
            why))
        return false;
    if (band->RowCount() != 0 || band->Columns() > 1 || !band->Visible() || !band->Filter().trimmed().isEmpty())
        return refuse(why, QStringLiteral("%1: the band does not print one label per row").arg(band->Name()));
    TvdxDataSet *ds = band->DataSet();
    if (!ds)
        return refuse(why, QStringLiteral("%1 has no data set").arg(band->Name()));
    bool known = false;
    for (int i = 0; i < report->DataSets()->Count(); ++i)
        known = known || report->DataSets()->GetItem(i)->DataSet() == ds;
    if (!known)
        return refuse(why, QStringLiteral("%1: its data set is not one of the report's").arg(band->Name()));
    // The band fits the page: the engine breaks nothing. Compared as the
    // engine compares it with the free space of a new page, within its
    // tolerance: a band of the paper's height in millimetres is a hair off.
    const long double pageHeight = page->PaperHeight() * vdxMMToPixels - page->TopMargin() * vdxMMToPixels
                                   - page->BottomMargin() * vdxMMToPixels;
    if (!(band->Height() - pageHeight <= 1e-4L) || band->Height() < 0)
        return refuse(why, QStringLiteral("%1 does not fit the page").arg(band->Name()));
    // Without Start New Page a second row goes below the first when it fits
    // there, as the engine compares it with the space left.
    if (!band->StartNewPage() && !(band->Height() - (pageHeight - band->Height()) > 1e-4L))
        return refuse(why, QStringLiteral("%1 prints a row below another on one page: turn on its Start New Page "
                                          "for a label per row")
                               .arg(band->Name()));

    if (const QString moved = movedByAlignment(band); !moved.isEmpty())
        return refuse(why, QStringLiteral("%1 is aligned to the left (Align) but stands elsewhere: move it there, "
                                          "or set Align to none")
                               .arg(moved));

    for (TvdxComponent *c : band->Objects().List()) {
        if (!c->Objects().List().isEmpty())
            return refuse(why, QStringLiteral("%1 holds objects").arg(c->Name()));
        auto viewAttribute = [](QStringView name, QStringView value) {
            // Written by every view whatever its settings.
            if (name == QLatin1String("AllowVectorExport"))
                return value == QLatin1String("True");
            if (name == QLatin1String("FillType"))
                return value == QLatin1String("ftBrush");
            // As the data tree drops fields into a band; checked below to
            // stand where the alignment puts it.
            if (name == QLatin1String("Align"))
                return value == QLatin1String("baLeft");
            return listed(name, kViewAttributes) || listed(name, kDesignerAttributes)
                   || name.startsWith(QLatin1String("Font."))
                   || name.startsWith(QLatin1String("Frame."));
        };
        const QMetaObject *meta = c->metaObject();
        const auto dataOk = [&](TvdxView *v) { return v->DataField().isEmpty() || v->DataSet() == ds; };
        if (meta == &TvdxMemoView::staticMetaObject) {
            auto *memo = static_cast<TvdxMemoView *>(c);
            if (!attributesAllowed(
                    memo,
                    [&](QStringView name, QStringView value) {
                        return viewAttribute(name, value) || listed(name, kMemoAttributes);
                    },
                    why))
                return false;
            if (!dataOk(memo) || (!memo->DataSetName().isEmpty() && memo->DataSet() != ds))
                return refuse(why, QStringLiteral("%1 takes data from another data set than its band's").arg(memo->Name()));
            if (memo->Formats()->Count() > 1
                || (memo->Formats()->Count() == 1 && memo->Formats()->GetItem(0)->Kind() != TvdxFormat::fkText))
                return refuse(why, QStringLiteral("%1 has a display format").arg(memo->Name()));
            for (int i = 0; i < memo->Highlights()->Count(); ++i)
                if (!memo->Highlights()->GetItem(i)->Condition().trimmed().isEmpty())
                    return refuse(why, QStringLiteral("%1 has a highlight").arg(memo->Name()));
            if (memo->FlowTo() || !memo->AllowExpressions() || memo->ExpressionDelimiters() != QLatin1String("[,]"))
                return refuse(why, QStringLiteral("%1: its text flows on or is not expanded").arg(memo->Name()));
            if (!memo->IsDataField() && !plainMemoText(report, memo, ds))
                return refuse(why, QStringLiteral("%1: its text is more than literal text and [dataset.\"Field\"] references on one line").arg(memo->Name()));
            if (!memo->Visibility().testFlag(TvdxView::vsExport))
                return refuse(why, QStringLiteral("%1 is not exported").arg(memo->Name()));
        } else if (meta == &TvdxBarCodeView::staticMetaObject) {
            auto *bc = static_cast<TvdxBarCodeView *>(c);
            if (!attributesAllowed(
                    bc,
                    [&](QStringView name, QStringView value) {
                        return viewAttribute(name, value) || listed(name, kBarcodeAttributes)
                               || name.startsWith(QLatin1String("BarcodeText."));
                    },
                    why))
                return false;
            if (const QString reason = barcodeReason(bc, dataOk(bc), supportedBarType(bc->BarType())); !reason.isEmpty())
                return refuse(why, reason);
            if (!bc->IsDataField() && !plainExpression(report, bc->Expression(), ds))
                return refuse(why, expressionReason(bc));
        } else if (meta == &TvdxBarcode2DView::staticMetaObject) {
            auto *bc = static_cast<TvdxBarcode2DView *>(c);
            if (!attributesAllowed(
                    bc,
                    [&](QStringView name, QStringView value) {
                        return viewAttribute(name, value) || listed(name, kBarcode2DAttributes)
                               || startsWithAny(name, {"BarProperties.", "BarcodeText."});
                    },
                    why))
                return false;
            if (const QString reason = barcodeReason(bc, dataOk(bc), supportedBarType2D(bc->BarType())); !reason.isEmpty())
                return refuse(why, reason);
            if (bc->AutoSize() && movesOthers(band, bc))
                return refuse(why, QStringLiteral("%1 sizes itself to its symbol (AutoSize) and would move the "
                                                  "objects below it")
                                       .arg(bc->Name()));
            if (!bc->IsDataField() && !plainExpression(report, bc->Expression(), ds))
                return refuse(why, expressionReason(bc));
        } else {
            return refuse(why, QStringLiteral("%1 is a %2").arg(c->Name(), QString::fromLatin1(c->metaObject()->className())));
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
TvdxZplLabelPlan::TvdxZplLabelPlan(TvdxZPLExport &filter, TvdxReport *report) : m_filter(filter), m_report(report)
{
    m_page = reportPage(report);
    // Refused as the engine refuses it, before anything is made or written.
    if (const QString fault = vdxPageSizeFault(m_page); !fault.isEmpty())
        throw EZPLExportError(fault);
    m_band = static_cast<TvdxBand *>(m_page->Objects().List().at(0));
    m_dataSet = static_cast<TvdxDataBand *>(m_band)->DataSet();
    m_bitmap = filter.PrintAsBitmap();
    for (TvdxComponent *c : m_band->Objects().List()) {
        Object o;
        o.view = static_cast<TvdxView *>(c);
        if (c->metaObject() == &TvdxMemoView::staticMetaObject) {
            o.kind = Kind::Memo;
            auto *memo = static_cast<TvdxCustomMemoView *>(c);
            o.savedText = memo->Text();
            std::vector<MemoPart> parts;
            // Without charset conversion the expression is the reference as written.
            const bool convert
                = memo->Font() && memo->Font()->Charset() != DEFAULT_CHARSET && !memo->UseDefaultCharset();
            const bool textFormat
                = memo->Formats()->Count() == 0 || memo->Formats()->GetItem(0)->Kind() == TvdxFormat::fkText;
            if (memo->IsDataField() && !convert && !memo->HideZeros() && textFormat) {
                o.displayText = true;
            } else if (!memo->IsDataField() && !convert && !memo->HideZeros()
                       && plainMemoText(report, memo, m_dataSet, &parts)) {
                o.expand = true;
                for (const MemoPart &p : parts)
                    o.parts.push_back({p.literal, p.field});
                if (memo->Formats()->Count() > 0) {
                    o.format = memo->Formats()->GetItem(0);
                } else {
                    if (!m_textFormat)
                        m_textFormat = std::make_unique<TvdxFormat>();
                    o.format = m_textFormat.get();
                }
            }
        } else if (c->metaObject() == &TvdxBarCodeView::staticMetaObject) {
            o.kind = Kind::Barcode;
            auto *bc = static_cast<TvdxBarCodeView *>(c);
            o.savedText = bc->Text();
            o.savedZoom = bc->Zoom();
            o.field = expressionField(report, bc, m_dataSet);
        } else {
            o.kind = Kind::Barcode2D;
            auto *bc = static_cast<TvdxBarcode2DView *>(c);
            o.savedText = bc->Text();
            o.savedZoom = bc->Zoom();
            o.field = expressionField(report, bc, m_dataSet);
        }
        m_objects.push_back(std::move(o));
    }
    // Bitmap labels are drawn whole, each as the export loop draws a page.
    if (m_bitmap)
        return;
    // The label's first lines and its end, as StartPage and FinishPage write them.
    QByteArray saved;
    std::swap(saved, m_filter.FBuffer);
    {
        PreparedPlace place(m_page, m_band);
        m_filter.StartPage(m_page, 0);
        std::swap(m_labelHead, m_filter.FBuffer);
        m_filter.FBuffer += "^XZ";
        std::swap(m_labelTail, m_filter.FBuffer);
        // The layout of texts and linear barcodes does not change per row.
        for (Object &o : m_objects)
            if (o.kind != Kind::Barcode2D)
                o.piece = capture(o.view);
    }
    std::swap(saved, m_filter.FBuffer);
}

TvdxZplLabelPlan::~TvdxZplLabelPlan()
{
    for (Object &o : m_objects) {
        switch (o.kind) {
        case Kind::Memo:
            static_cast<TvdxCustomMemoView *>(o.view)->SetText(o.savedText);
            break;
        case Kind::Barcode: {
            // Drawing a barcode of a fixed size sets its zoom.
            auto *bc = static_cast<TvdxBarCodeView *>(o.view);
            bc->SetText(o.savedText);
            bc->SetZoom(o.savedZoom);
            break;
        }
        case Kind::Barcode2D: {
            auto *bc = static_cast<TvdxBarcode2DView *>(o.view);
            bc->SetText(o.savedText);
            bc->SetZoom(o.savedZoom);
            break;
        }
        }
    }
}

TvdxZplLabelPlan::Piece TvdxZplLabelPlan::capture(TvdxView *view)
{
    TvdxZPLExport::FieldCapture field;
    m_filter.FCapture = &field;
    QByteArray out;
    try {
        if (view->metaObject() == &TvdxMemoView::staticMetaObject)
            m_filter.exportMemo(static_cast<TvdxCustomMemoView *>(view));
        else if (view->metaObject() == &TvdxBarCodeView::staticMetaObject)
            m_filter.exportBarcode(static_cast<TvdxBarCodeView *>(view));
        else
            m_filter.exportBarcode2D(static_cast<TvdxBarcode2DView *>(view));
    } catch (...) {
        m_filter.FCapture = nullptr;
        throw;
    }
    m_filter.FCapture = nullptr;
    std::swap(out, m_filter.FBuffer);
    if (field.count != 1)
        throw EZPLExportError(QStringLiteral("%1: no single field to write").arg(view->Name()));
    return Piece{out.left(field.at), out.mid(field.at), field.prefix};
}

void TvdxZplLabelPlan::readRow(Label &label)
{
    // The values as preparing takes them, object by object in the band's
    // order (errors are listed in that order).
    label.values.resize(m_objects.size());
    for (size_t i = 0; i < m_objects.size(); ++i) {
        Object &o = m_objects[i];
        Value &v = label.values[i];
        switch (o.kind) {
        case Kind::Memo: {
            auto *memo = static_cast<TvdxCustomMemoView *>(o.view);
            v.memo = true;
            if (o.expand) {
                // As ExpandExpressions with CalcAndFormat: the value as the
                // report's Calc resolves a field reference, formatted by the
                // memo's first format; the lines then as SetText splits them.
                QString text;
                bool breaks = false;
                for (const TextPart &p : o.parts) {
                    if (p.field.isEmpty()) {
                        text += p.literal;
                        continue;
                    }
                    const Variant value = m_report->DataSetFieldValue(m_dataSet, p.field);
                    const QString piece = vdxFormatData(value, o.format, false,
                                                        memo->Font() ? memo->Font()->Charset() : DEFAULT_CHARSET);
                    breaks = breaks || piece.contains(u'\r') || piece.contains(u'\n');
                    text += piece;
                }
                if (breaks) {
                    TvdxMemoView scratch;
                    scratch.SetText(text + QLatin1String("\r\n"));
                    v.text = scratch.Text();
                } else {
                    setLine(v, std::move(text));
                }
            } else if (o.displayText && !m_dataSet->IsBlobField(memo->DataField())) {
                const QString value = m_dataSet->GetDisplayText(memo->DataField());
                if (value.contains(u'\r') || value.contains(u'\n')) {
                    TvdxMemoView scratch;
                    scratch.SetText(value);
                    v.text = scratch.Text();
                } else {
                    setLine(v, value);
                }
            } else {
                // A memo expands its own text: the template's, as each row starts.
                if (!memo->IsDataField())
                    memo->SetText(o.savedText);
                memo->GetData();
                v.text = memo->Text();
            }
            v.piece = &o.piece;
            break;
        }
        case Kind::Barcode: {
            auto *bc = static_cast<TvdxBarCodeView *>(o.view);
            if (o.field.isEmpty())
                bc->GetData();
            else
                bc->GetFieldData(m_report->DataSetFieldValue(m_dataSet, o.field));
            v.text = bc->Text();
            v.piece = &o.piece;
            break;
        }
        case Kind::Barcode2D: {
            auto *bc = static_cast<TvdxBarcode2DView *>(o.view);
            if (o.field.isEmpty())
                bc->GetData();
            else
                bc->GetFieldData(m_report->DataSetFieldValue(m_dataSet, o.field));
            v.text = bc->Text();
            v.zoom = bc->Zoom();
            // Drawn, the symbol sizes itself.
            if (m_bitmap)
                break;
            // A symbol sizing itself is measured as the engine stretches it:
            // its size for the row, the template's put back after.
            struct Bounds {
                TvdxBarcode2DView *bc;
                bool measured;
                ~Bounds()
                {
                    if (measured)
                        bc->TvdxReportComponent::AfterPrint();
                }
            } bounds{bc, bc->AutoSize()};
            if (bounds.measured) {
                bc->TvdxReportComponent::BeforePrint();
                long double change = 0;
                bc->StretchToContent(change);
            }
            // The symbol's size sets the zoom and so the printed module, and
            // the field's height.
            qint64 fw = 0, fh = 0;
            m_filter.fieldSize(bc, bc->Rotation(), fw, fh);
            const std::pair<qint64, qint64> key{m_filter.module2D(bc), fh};
            auto it = o.module.find(key);
            if (it == o.module.end()) {
                QByteArray saved;
                std::swap(saved, m_filter.FBuffer);
                struct Restore {
                    QByteArray &saved;
                    QByteArray &buffer;
                    ~Restore() { std::swap(saved, buffer); }
                } restore{saved, m_filter.FBuffer};
                PreparedPlace place(m_page, m_band);
                it = o.module.emplace(key, capture(bc)).first;
            }
            v.piece = &it->second;
            break;
        }
        }
    }
}

void TvdxZplLabelPlan::drawLabel(const Label &label, bool stopped)
{
    // As the export loop draws a page built from its records: the band, then
    // its objects with the row's values where the engine placed them; a
    // label that fails half way is finished and sent.
    PreparedPlace place(m_page, m_band);
    m_filter.StartPage(m_page, label.index);
    try {
        if (!stopped && !label.values.empty()) {
            m_filter.ExportObject(m_band);
            for (size_t i = 0; i < label.values.size(); ++i)
                drawObject(m_objects[i], label.values[i]);
        }
    } catch (...) {
        m_filter.FinishPage(m_page, label.index);
        throw;
    }
    m_filter.FinishPage(m_page, label.index);
}

void TvdxZplLabelPlan::drawObject(Object &o, const Value &v)
{
    TvdxView *view = o.view;
    // Each page's object starts from the template's place and size: drawing
    // a barcode sizes it, and the template gets them back.
    const std::array<long double, 4> bounds{view->Left(), view->Top(), view->Width(), view->Height()};
    struct Restore {
        TvdxView *view;
        const std::array<long double, 4> &bounds;
        ~Restore() { view->SetBounds(bounds[0], bounds[1], bounds[2], bounds[3]); }
    } restore{view, bounds};
    switch (o.kind) {
    case Kind::Memo: {
        auto *memo = static_cast<TvdxCustomMemoView *>(view);
        memo->SetText(v.text);
        // The page-count and copy-name markers, as the export loop fills them in.
        memo->SetTotalPages(m_pages);
        memo->SetCopyNo(1);
        memo->ExtractMacros();
        break;
    }
    case Kind::Barcode:
        static_cast<TvdxBarCodeView *>(view)->SetText(v.text);
        break;
    case Kind::Barcode2D: {
        auto *bc = static_cast<TvdxBarcode2DView *>(view);
        bc->SetText(v.text);
        // A page's symbol holds the template's text before the row's, and a
        // text that does not encode leaves the symbol of the one before.
        if (!bc->ErrorText().isEmpty()) {
            bc->SetText(o.savedText);
            bc->SetText(v.text);
        }
        bc->SetZoom(v.zoom);
        break;
    }
    }
    m_filter.ExportObject(view);
}

void TvdxZplLabelPlan::writeLabel(const Label &label, bool stopped)
{
    if (m_bitmap) {
        drawLabel(label, stopped);
        return;
    }
    // As StartPage, ExportObject and FinishPage write it; a label that fails
    // half way is finished and sent as the export loop does.
    QByteArray &out = m_filter.FBuffer;
    // Room for a label like the last one (a flush keeps the room it had).
    out.reserve(out.size() + m_lastLabelSize + 256);
    const qsizetype start = out.size();
    out += m_labelHead;
    if (!stopped) {
        try {
            for (size_t i = 0; i < label.values.size(); ++i) {
                const Value &v = label.values[i];
                // Refused before anything of it is written, as the export does.
                if (m_objects[i].kind != Kind::Memo)
                    m_filter.checkBarcodeData(m_objects[i].view, v.text, v.piece->prefix);
                out += v.piece->head;
                if (QString shown; m_objects[i].kind == Kind::Memo && cutToField(m_objects[i], v, shown)) {
                    m_filter.WriteZplField(TvdxZPLExport::memoFieldText(shown), v.piece->prefix);
                } else if (v.memo) {
                    // Page-count and copy-name markers, as the export loop fills them in.
                    m_filter.WriteZplField(TvdxZPLExport::memoFieldText(TvdxZPLExport::filledMarkers(v.text, m_pages)),
                                           v.piece->prefix);
                } else {
                    m_filter.WriteZplField(v.text, v.piece->prefix);
                }
                out += v.piece->tail;
                m_filter.flushWhenFull();
            }
        } catch (...) {
            out += m_labelTail;
            m_filter.Flush();
            throw;
        }
    }
    out += m_labelTail;
    m_lastLabelSize = out.size() - start;
    m_filter.Flush();
}

bool TvdxZplLabelPlan::cutToField(const Object &o, const Value &v, QString &shown)
{
    // Most texts are far shorter than a field: no measuring.
    if (m_filter.writtenBytesPerUnit() * (v.text.size() + 2) <= TvdxZPLExport::FieldBytes)
        return false;
    // The memo with the row's text, its markers filled in, placed as on its
    // page, as the export takes it; the template's text back after.
    auto *memo = static_cast<TvdxCustomMemoView *>(o.view);
    struct Restore {
        TvdxCustomMemoView *memo;
        QString text;
        ~Restore() { memo->SetText(text); }
    } restore{memo, memo->Text()};
    PreparedPlace place(m_page, m_band);
    memo->SetText(v.memo ? TvdxZPLExport::filledMarkers(v.text, m_pages) : v.text);
    return m_filter.cutToField(memo, shown);
}

void TvdxZplLabelPlan::addPage()
{
    // A page is added: progress of the run, and the pages before the
    // previous one are final.
    ++m_pages;
    m_report->InternalOnProgress(TvdxReport::ptRunning, m_pages);
    writeUpTo(m_pages - 2);
    // Labels written before hand their value lists on: no allocation per row.
    Label label{m_pages - 1, std::move(m_spare)};
    label.values.clear();
    m_pending.push_back(std::move(label));
}

void TvdxZplLabelPlan::writeUpTo(int end)
{
    while (!m_pending.empty() && m_pending.front().index < end) {
        Label label = std::move(m_pending.front());
        m_pending.pop_front();
        const bool going = m_report->PreviewPages()->StreamPageDirect(
            label.index, [&](bool stopped) { writeLabel(label, stopped); });
        m_spare = std::move(label.values);
        if (!going)
            m_pending.clear();
    }
}

void TvdxZplLabelPlan::Build()
{
    // As the engine's run: the data sets set up, the first page, the rows,
    // the data sets closed whatever happens.
    m_report->DataSets()->Initialize();
    struct Finalize {
        TvdxReport *r;
        ~Finalize()
        {
            try {
                r->DataSets()->Finalize();
            } catch (...) {
            }
        }
    } finalize{m_report};
    addPage();
    TvdxDataSet *ds = m_dataSet;
    ds->First();
    // No row: the job fails, and its blank label is not written.
    if (ds->Eof()) {
        m_pending.clear();
        // Named as the engine names it: a data set without a user name by its name.
        m_filter.FNoRows = vdxNoRowsMessage({ds->UserName().isEmpty() ? ds->Name() : ds->UserName()});
        throw EZPLExportError(m_filter.FNoRows);
    }
    bool first = true;
    while (!ds->Eof()) {
        if (!first)
            addPage();
        first = false;
        readRow(m_pending.back());
        ds->Next();
        if (m_report->Terminated())
            break;
    }
}

void TvdxZplLabelPlan::End()
{
    writeUpTo(m_pages);
}
