/*
 * Shows a 2D symbol as a report object: an engine chosen by bar type encodes and draws the text,
 * while the object keeps position, size and data source. A table maps types to factories for
 * engines and their settings objects, and the engine is made at first use. A text for an engine
 * that is not scaled waits as pending until the engine's result is needed. FitToSymbol turns the
 * symbol's size, zoom and rotation into the object's size, and drawing repeats it. With automatic
 * sizing off, setting the object's size changes the zoom instead.
 */
#include "barcode/vdxBarcode2DView.h"
#include "core/vdUtils.h"

#include "barcode/vdxAztecProperties.h"
#include "barcode/vdxBarcodeContent.h"
#include "barcode/vdxBarcodePDF417Properties.h"
#include "barcode/vdxGS1DatabarProperties.h"
#include "barcode/vdxMaxiCodeProperties.h"
#include "core/vdVariant.h"
#include "core/vdxRes.h"
#include "core/vdxUtils.h"
#include "core/vdxXMLSerializer.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"
#include "report/vdxDiffText.h"

#include <QMetaEnum>
#include <cmath>
#include <map>
#include "platform/Rounding.h"

// From core/vdUtils.h, whose charset constants clash with the canvas's.
QString WideStrToHex(const QString &text);
QString HexToWideStr(const QString &hex);

namespace {

// The table is a local static, filled on the first call. Code that registers a type during static
// initialization therefore finds it ready, whatever the order of the source files.
std::map<int, TvdxBarcode2DFactory> &factories()
{
    static std::map<int, TvdxBarcode2DFactory> table = [] {
        std::map<int, TvdxBarcode2DFactory> t;
        t[bcCodePDF417] = {[] { return std::make_unique<TvdxBarcodePDF417>(); }, [] { return std::make_unique<TvdxPDF417Properties>(); }};
        t[bcCodeDataMatrix] = {[] { return std::make_unique<TvdxBarcodeDataMatrix>(); }, [] { return std::make_unique<TvdxDataMatrixProperties>(); }};
        t[bcCodeQR] = {[] { return std::make_unique<TvdxBarcodeQR>(); },
                       [] { return std::make_unique<TvdxQRProperties>(); }};
        t[bcCodeAztec] = {[] { return std::make_unique<TvdxBarcodeAztec>(); },
                          [] { return std::make_unique<TvdxAztecProperties>(); }};
        t[bcCodeMaxiCode] = {[] { return std::make_unique<TvdxBarcodeMaxiCode>(); },
                             [] { return std::make_unique<TvdxMaxiCodeProperties>(); }};
        t[bcGS1DatabarE] = {[] { return std::make_unique<TvdxGS1DatabarE>(); },
                            [] { return std::make_unique<TvdxGS1DatabarEProperties>(); }};
        t[bcGS1DatabarES] = {[] { return std::make_unique<TvdxGS1DatabarES>(); },
                             [] { return std::make_unique<TvdxGS1DatabarESProperties>(); }};
        t[bcPharmacodeTT] = {[] { return std::make_unique<TvdxPTTDatabar>(); },
                             [] { return std::make_unique<TvdxPTTDatabarProperties>(); }};
        return t;
    }();
    return table;
}

// Stands in for a type whose engine is not built in.
class TvdxMissingEngine : public TvdxBarcode2DBaseWithUnion {
public:
    // valueToKey gives the enumerator's name, so type 2 would read "Bar type bcCodeQR is not
    // available". The text is kept in m_message because m_errorText is written again later.
    explicit TvdxMissingEngine(TvdxBarcode2DType type)
    {
        m_message = QStringLiteral("Bar type %1 is not available")
                        .arg(QString::fromLatin1(QMetaEnum::fromType<TvdxBarcode2DType>().valueToKey(type)));
        m_errorText = m_message;
    }
    // The message is put back after the base class has taken the text, so the engine stays in its
    // error state whatever text it gets, and Draw shows the message instead of a symbol.
    void SetText(const QString &value) override
    {
        TvdxBarcode2DBase::SetText(value);
        m_errorText = m_message;
    }

private:
    QString m_message;
};


} // namespace

// Replaces the entry if the type already has one. Engines that exist by then stay as they are;
// only those made later come from the new factory.
void vdxRegister2DBarcode(TvdxBarcode2DType type, TvdxBarcode2DFactory factory)
{
    factories()[type] = std::move(factory);
}

TvdxBarcode2DView::TvdxBarcode2DView(TvdComponent *owner)
    : TvdxStretcheable(owner), m_preset(std::make_unique<TvdxObjectDataPreset>(this))
{
    // The engine comes with the first use: a loaded object names its type
    // before, so that only the engine of that type is made.
    SetWidth(0);
    SetHeight(0);
    SetStretchMode(smActualHeight);
}

TvdxBarcode2DView::~TvdxBarcode2DView()
{
    // The preset puts the settings it changed back first.
    m_preset.reset();
}

TvdxBarcode2DView *TvdxBarcode2DView::DesignCreate(TvdComponent *owner, int flags)
{
    return TvdxComponent::DesignCreate<TvdxBarcode2DView>(owner, flags);
}

// For this object the design flags are the number of the bar type.
void TvdxBarcode2DView::DesignInit(int flags) { SetBarType(flags); }

QString TvdxBarcode2DView::GetDescription() const { return GetResStrByName(QStringLiteral("obBarC")); }

// Takes numbers from outside the enumeration's type, so the range is tested before the cast;
// others leave the type as it was.
void TvdxBarcode2DView::SetBarType(int value)
{
    if (value >= bcCodePDF417 && value <= bcPharmacodeTT)
        SetBarType(TvdxBarcode2DType(value));
}

int TvdxBarcode2DView::GetFontHeightTop() { return CaptionBandHeight(this, BarFont(), TvdxTextSettings::btpTop); }

int TvdxBarcode2DView::GetFontHeightBottom()
{
    return CaptionBandHeight(this, BarFont(), TvdxTextSettings::btpBottom);
}

// Built on the first call and kept by the object; callers get a pointer they do not own. The
// preset is offered with a getter and a null setter, so it can be read here but not replaced.
TvdxExtPropList *TvdxBarcode2DView::GetExtProperties()
{
    if (!m_extPropList) {
        m_extPropList = std::make_unique<TvdxExtPropList>();
        m_extPropList->AddProperty(
            QStringLiteral("ExpressionPreset"), QMetaType::fromType<TvdxObjectDataPreset *>(),
            [](const QObject *o) {
                auto *v = qobject_cast<const TvdxBarcode2DView *>(o);
                return v ? QVariant::fromValue(v->ExpressionPreset()) : QVariant();
            },
            nullptr);
    }
    return m_extPropList.get();
}

// The preset travels as XML text in a string property. Without preset data the result is empty, in
// step with IsPropertyStored, which then leaves the property out.
QString TvdxBarcode2DView::Formats() const
{
    if (!m_preset->IsHasPresetData())
        return QString();
    TvdxXMLSerializer s;
    return s.ObjToXML(m_preset.get()).trimmed();
}

// Parse errors do not stop the load: they go to the report's error list, or are dropped when the
// object has no report.
void TvdxBarcode2DView::SetFormats(const QString &value)
{
    TvdxXMLSerializer s;
    s.XMLToObj(value, m_preset.get());
    if (TvdxReport *report = Report())
        for (const QString &e : s.Errors())
            report->AddError(e);
}

bool TvdxBarcode2DView::IsPropertyStored(const char *propName) const
{
    if (qstrcmp(propName, "Formats") == 0)
        return m_preset->IsHasPresetData();
    return TvdxStretcheable::IsPropertyStored(propName);
}

void TvdxBarcode2DView::SetBarType(TvdxBarcode2DType value)
{
    // Setting the same type again keeps the engine with its text and settings.
    if (value == m_barType)
        return;
    m_barType = value;
    // Settings of the old engine do not carry over: the new one starts fresh,
    // now or at its first use. A text meant for the old one goes with it.
    if (m_engine) {
        // Pending texts are dropped before the new engine exists, or it would be given them at its
        // first use.
        m_pendingText.reset();
        m_pendingBefore.reset();
        makeEngine();
    }
    if (TvdxReport *report = Report())
        if (TvdxCustomDesigner *designer = report->Designer())
            designer->UpdateInspector();
}

// Const because reading a property may be what first needs the engine. Engine and settings object
// are replaced as a pair, and SetWhose comes last so that the settings point at the new engine.
void TvdxBarcode2DView::makeEngine() const
{
    const auto it = factories().find(m_barType);
    if (it != factories().end()) {
        m_engine = it->second.Engine();
        m_prop = it->second.Properties();
    } else {
        m_engine = std::make_unique<TvdxMissingEngine>(m_barType);
        m_prop = std::make_unique<TvdxPTTDatabarProperties>();
    }
    // A scaled engine takes its bar height from the object, which may have been sized before the
    // engine existed.
    if (m_engine->IsScaled())
        m_engine->SetHeight(RoundInt(double(Height())));
    m_prop->SetWhose(m_engine.get());
}

// Copies the values and does not take over the object passed in. Null and the object's own
// settings are ignored.
void TvdxBarcode2DView::SetBarProperties(TvdxBarcode2DProperties *value)
{
    if (value && value != BarProperties())
        m_prop->Assign(value);
}

void TvdxBarcode2DView::setEngineText(const QString &value)
{
    // Bar-height symbologies build their symbol from sizes as they change:
    // their texts go in at once.
    if (settings()->IsScaled()) {
        engine()->SetText(value);
        return;
    }
    // Only the latest text waits, along with the different one it displaced. If the engine holds
    // "A" and then "B" and "A" are set, "A" is pending and "B" is kept as the text before it.
    if (m_pendingText && *m_pendingText != value)
        m_pendingBefore = std::move(*m_pendingText);
    m_pendingText = value;
}

void TvdxBarcode2DView::applyPendingText() const
{
    const QString text = std::move(*m_pendingText);
    // Moving the string out leaves the optional engaged, so the reset is what marks that no text
    // is waiting. The same holds for m_pendingBefore below.
    m_pendingText.reset();
    std::optional<QString> before = std::move(m_pendingBefore);
    m_pendingBefore.reset();
    // The engine meets the text as it would have: a text it already holds,
    // set again after another one, is encoded again.
    if (before && text == m_engine->Text())
        m_engine->SetText(*before);
    m_engine->SetText(text);
}

void TvdxBarcode2DView::SetText(const QString &value)
{
    setEngineText(value);
    // Stored settings that shape the symbol (its encoding, zoom, quiet zone,
    // caption font) are read after the text: the size waits for them.
    if (HasState(csLoading)) {
        m_fitPending = true;
        return;
    }
    fitToText();
}

// With automatic sizing off, the zoom is chosen so that the symbol fills the present width: width
// 200 and a symbol 50 wide give zoom 4. An extent of 0 keeps the zoom, avoiding a division by
// zero.
void TvdxBarcode2DView::fitToText()
{
    m_fitPending = false;
    const bool turned = Rotation() == 90 || Rotation() == 270;
    const int along = turned ? engine()->Height() : engine()->Width();
    if (!m_autoSize && along != 0)
        SetZoom(double(Width()) / along);
    FitToSymbol();
}

// Gives the symbol's height when across is true, else its width, both before zoom. The callers
// choose by rotation which one lies along the side being set.
int TvdxBarcode2DView::symbolExtent(bool across, bool needed) const
{
    // Reading the size settles a pending text only when the size is used;
    // otherwise the engine is read as it is, for what reading changes besides.
    TvdxBarcode2DBase *e = needed || !m_pendingText ? engine() : settings();
    return across ? e->Height() : e->Width();
}

// Fits only if a text was read during loading; otherwise the stored size stands.
void TvdxBarcode2DView::Loaded()
{
    TvdxStretcheable::Loaded();
    if (m_fitPending)
        fitToText();
}

QString TvdxBarcode2DView::HexData() const
{
    return WideStrToHex(Text());
}

// Goes through SetText, so a hex value is also fitted, or waits for Loaded, like a plain text.
void TvdxBarcode2DView::SetHexData(const QString &value)
{
    SetText(HexToWideStr(value));
}

// Corrects for a caption that does not grow with the zoom. With a footer of 12 and zoom 2, y is 12
// - 24 = -12: a symbol 62 high including the footer becomes 124 - 12 = 112, which is 50 * 2 + 12.
void TvdxBarcode2DView::calcTextExtra(double &x, double &y) const
{
    x = y = 0;
    if (FontScaled() || !ShowText())
        return;
    const int footer = engine()->GetFooterHeight();
    if (Rotation() == 90 || Rotation() == 270)
        x = footer;
    else
        y = footer;
    x -= Zoom() * x;
    y -= Zoom() * y;
}

// Rotation snaps to a quarter turn: 30 becomes 0, 100 becomes 90, 200 becomes 180. Angles from 316
// up and negative ones match no branch and become 0.
void TvdxBarcode2DView::FitToSymbol()
{
    const int r = Rotation();
    int snapped = 0;
    if (r >= 0 && r <= 44)
        snapped = 0;
    else if (r >= 45 && r <= 135)
        snapped = 90;
    else if (r >= 136 && r <= 224)
        snapped = 180;
    else if (r >= 225 && r <= 315)
        snapped = 270;
    // The rotation is set before the sizes are read, since turning a scaled engine can change its
    // height.
    SetRotation(snapped);
    int w = engine()->Width(), h = engine()->Height();
    const bool turned = snapped == 90 || snapped == 270;
    if (turned)
        std::swap(w, h);
    double x, y;
    calcTextExtra(x, y);
    // For a scaled engine the side along the bar height is set by the user and passed to the
    // engine, so it is not overwritten here. That side is the width when turned, else the height.
    if (!(engine()->IsScaled() && turned))
        SetWidth(w * Zoom() + x);
    if (!(engine()->IsScaled() && !turned))
        SetHeight(h * Zoom() + y);
}

// Only a change between upright and turned matters to a scaled engine: its bar height then lies
// along the other side of the object and is read from there. Going from 0 to 180 leaves it alone.
void TvdxBarcode2DView::SetRotation(int value)
{
    const auto isTurned = [](int r) { return r == 90 || r == 270; };
    const bool wasTurned = isTurned(engine()->Rotation());
    engine()->SetRotation(value);
    if (engine()->IsScaled() && wasTurned != isTurned(engine()->Rotation()))
        engine()->SetHeight(RoundInt(double(isTurned(engine()->Rotation()) ? Width() : Height())));
}

// Turned by a quarter, the object's width runs along the symbol's height and
// its height along the symbol's width.
void TvdxBarcode2DView::SetWidth(long double value)
{
    // A fresh engine is neither turned nor zoomed by an automatic size: it
    // needs making only when the size sets its zoom.
    if (!m_engine && m_autoSize) {
        TvdxStretcheable::SetWidth(value);
        return;
    }
    const bool turned = Rotation() == 90 || Rotation() == 270;
    // The tolerance keeps an unchanged width, off by rounding alone, from recomputing the zoom.
    const bool zoomFollows = !m_autoSize && std::fabs(double(value - Width())) > 1e-9;
    const int along = symbolExtent(turned, zoomFollows);
    if (settings()->IsScaled() && turned) {
        engine()->SetHeight(RoundInt(double(value)));
    } else if (zoomFollows && along != 0) {
        double x, y;
        calcTextExtra(x, y);
        SetZoom((double(value) - x) / along);
    }
    TvdxStretcheable::SetWidth(value);
}

// Mirrors SetWidth with the sides exchanged: here a scaled engine takes the value as its bar
// height when it is not turned.
void TvdxBarcode2DView::SetHeight(long double value)
{
    // A scaled engine made later takes its height from the object then.
    if (!m_engine && m_autoSize) {
        TvdxStretcheable::SetHeight(value);
        return;
    }
    const bool turned = Rotation() == 90 || Rotation() == 270;
    const bool zoomFollows = !m_autoSize && std::fabs(double(value - Height())) > 1e-9;
    const int along = symbolExtent(!turned, zoomFollows);
    if (settings()->IsScaled() && !turned) {
        engine()->SetHeight(RoundInt(double(value)));
    } else if (zoomFollows && along != 0) {
        double x, y;
        calcTextExtra(x, y);
        SetZoom((double(value) - y) / along);
    }
    TvdxStretcheable::SetHeight(value);
}

// The first source present wins: preset, then data field, then expression. With none of them the
// text stays as it is.
void TvdxBarcode2DView::GetData()
{
    TvdxStretcheable::GetData();
    if (m_preset->IsHasPresetData())
        setEngineText(m_preset->GetData(Report()));
    else if (IsDataField())
        setEngineText(VarToStr(DataSet()->GetValue(DataField())));
    else if (!m_expression.isEmpty())
        if (TvdxReport *report = Report())
            // The form text objects use, "[Table.\"Field\"]", names the same expression.
            setEngineText(VarToStr(report->Calc(UnbracketExpression(m_expression))));
    finishData();
}

// Takes a value the caller already has instead of reading the data field. A preset still comes
// first, and then the value is not used.
void TvdxBarcode2DView::GetFieldData(const Variant &value)
{
    if (m_preset->IsHasPresetData()) {
        GetData();
        return;
    }
    TvdxStretcheable::GetData();
    setEngineText(VarToStr(value));
    finishData();
}

// Asking for the error text through engine() comes after the new text was set, so the errors
// reported belong to it. The symbol may have changed size, hence the new zoom for a fixed width.
void TvdxBarcode2DView::finishData()
{
    // Encoding errors also reach the report's error list.
    if (!engine()->ErrorText().isEmpty())
        if (TvdxReport *report = Report())
            report->AddError(QStringLiteral("%1: %2").arg(Name(), engine()->ErrorText()));
    const bool turned = Rotation() == 90 || Rotation() == 270;
    const int along = turned ? engine()->Height() : engine()->Width();
    if (!m_autoSize && along != 0)
        SetZoom(double(Width()) / along);
}

// As for linear barcodes: an emptied text is written, not left to the template.
QString TvdxBarcode2DView::Diff(TvdxComponent *aComponent)
{
    QString s = TvdxStretcheable::Diff(aComponent);
    if (auto *a = qobject_cast<TvdxBarcode2DView *>(aComponent); a && Text().isEmpty() && !a->Text().isEmpty())
        vdxDiffAttr(s, "Text", QString());
    return s;
}

// Remembers the template's text, since GetData overwrites it during printing; AfterPrint puts it
// back.
void TvdxBarcode2DView::BeforePrint()
{
    TvdxStretcheable::BeforePrint();
    m_savedText = Text();
    m_textSaved = true;
}

void TvdxBarcode2DView::AfterPrint()
{
    // m_textSaved guards against a call without a matching BeforePrint, which would otherwise
    // restore an old or empty text. Equal texts are skipped, saving an encoding.
    if (m_textSaved && m_savedText != Text())
        setEngineText(m_savedText);
    m_textSaved = false;
    TvdxStretcheable::AfterPrint();
}

void TvdxBarcode2DView::SaveContentToDictionary(TvdxReport *, TvdxPostProcessor *postProcessor)
{
    vdxBarcodeContent::Save(this, [this] { return Text(); }, [this](const QString &t) { SetText(t); },
                            postProcessor);
}

// The text is restored through SetText, so the object is fitted to it as well.
bool TvdxBarcode2DView::LoadContentFromDictionary(TvdxReport *, TvdxMacrosItem *aItem)
{
    vdxBarcodeContent::Load(aItem, m_macroLoaded, [this] { return Text(); },
                            [this](const QString &t) { SetText(t); });
    return false;
}

// Sets the text without fitting; Draw fits the object before it paints.
void TvdxBarcode2DView::ProcessDictionary(TvdxMacrosItem *aItem, TvdxReport *aReport, TvdxPostProcessor *)
{
    vdxBarcodeContent::Process(this, aItem, aReport, [this] { return Text(); },
                               [this](const QString &t) { setEngineText(t); });
}

// Shared by Draw and GetRealBounds so that measured and painted sizes agree. A transparent object
// gives the engine white as its colour.
void TvdxBarcode2DView::sizeForDrawing()
{
    engine()->SetColor(Color() == clNone ? 0xFFFFFF : Color());
    FitToSymbol();
}

void TvdxBarcode2DView::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    // Has to come before PrepareDrawBounds, which works out the drawing area from the object's
    // size.
    sizeForDrawing();
    PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
    const TRect area(FX(), FY(), FX1(), FY1());
    // On an encoding error the message takes the place of the symbol, and neither fill nor frame
    // is painted.
    if (!engine()->ErrorText().isEmpty()) {
        vdxDrawBarcodeError(canvas, TRect(area.Left + 2, area.Top + 2, area.Right, area.Bottom), scaleY,
                            engine()->ErrorText());
        return;
    }
    PaintFill();
    const bool metafile = ObjAsMetafile();
    if (!metafile)
        m_preset->BeginDraw(canvas, scaleX, scaleY, area);
    try {
        engine()->Draw2DBarcode(canvas, scaleX, scaleY, area.Left, area.Top);
    } catch (...) {
        // The preset's drawing is ended on an exception too, and the exception then goes on to the
        // caller.
        m_preset->EndDraw(canvas, scaleX, scaleY, area);
        throw;
    }
    m_preset->EndDraw(canvas, scaleX, scaleY, area);
    PaintFrame();
}

TvdRectF TvdxBarcode2DView::GetRealBounds()
{
    // The bounds after a paint: all a paint changes of them is the size the
    // symbol gives the object, so the symbol is not drawn (on a scratch
    // bitmap that cost most of a label whose symbol sizes itself).
    sizeForDrawing();
    return TvdxStretcheable::GetRealBounds();
}

// With automatic sizing, GetRealBounds resizes the object to its symbol, so the height is saved
// first and put back: measuring must not alter it. A fixed size is returned as it stands.
double TvdxBarcode2DView::CalcHeight()
{
    if (!m_autoSize)
        return double(Height());
    const long double saved = Height();
    const TvdRectF b = GetRealBounds();
    SetHeight(saved);
    return double(b.Bottom - b.Top);
}

void TvdxBarcode2DView::GetScaleFactor(double &scaleX, double &scaleY)
{
    TvdxStretcheable::GetScaleFactor(scaleX, scaleY);
    // Both factors are replaced by the zoom, whatever the base class worked out.
    scaleX = scaleY = Zoom();
}

// The zoom is divided out of the scales passed on: scale 2 at zoom 4 becomes 0.5. A zoom of 0 or
// less counts as 1, so the division is always defined.
TvdxMetafile *TvdxBarcode2DView::GetVectorGraphic(bool drawFill, double aScaleX, double aScaleY, ShapingFaces *faces)
{
    FitToSymbol();
    const double z = Zoom() > 0 ? Zoom() : 1;
    return TvdxStretcheable::GetVectorGraphic(drawFill, aScaleX / z, aScaleY / z, faces);
}

// Runs during static initialization, so the classes are registered before a template is loaded;
// the constant exists only to make the lambda run.
static const bool kBarcode2DViewRegistered = [] {
    vdRegisterClass<TvdxBarcode2DView>();
    vdRegisterClass<TvdxQRProperties>();
    vdRegisterClass<TvdxPTTDatabarProperties>();
    vdRegisterClass<TvdxAztecProperties>();
    vdRegisterClass<TvdxMaxiCodeProperties>();
    vdRegisterClass<TvdxGS1DatabarEProperties>();
    vdRegisterClass<TvdxGS1DatabarESProperties>();
    return true;
}();
