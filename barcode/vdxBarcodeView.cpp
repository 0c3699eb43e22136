/*
 * Turns a report object's text and settings into a painted linear barcode. The text stays in
 * m_text, whether it comes from a data field, an expression, the dictionary calls or the designer,
 * and loadEngine copies it with the settings into m_barcode before the engine measures, checks or
 * paints. Draw settles size, zoom and alignment, then paints fill, symbol, bearer bars and frame,
 * or an error in the symbol's place. Drawing therefore changes the object, and GetRealBounds
 * relies on this by drawing on a scratch canvas.
 */
#include "barcode/vdxBarcodeView.h"
#include "core/vdUtils.h"
#include "barcode/vdxBarcodeContent.h"
#include "core/vdVariant.h"
#include "core/vdxRes.h"
#include "core/vdxUtils.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_report.h"
#include "report/vdxDiffText.h"
#include "platform/CodePage.h"
#include "platform/QPainterCanvas.h"
#include "platform/Rounding.h"

namespace {


bool isHorizontal(int rotation) { return rotation == 0 || rotation == 180; }

// Room in modules for the digits EAN and UPC print outside their bars.
void extraMargins(TvdxBarcode::TvdxBarcodeType type, int rotation, int &left, int &right)
{
    left = right = 0;
    switch (type) {
    case TvdxBarcode::bcCodeEAN13: left = 8; break;
    case TvdxBarcode::bcCodeUPC_A: left = 8; right = 9; break;
    case TvdxBarcode::bcCodeUPC_E0: case TvdxBarcode::bcCodeUPC_E1: right = 9; break;
    default: break;
    }
    // Draw takes left off the left or bottom edge and right off the right or top edge. At 180 and
    // 270 degrees the symbol starts at the right or top, so UPC-A changes from 8 and 9 to 9 and 8.
    if (rotation == 180 || rotation == 270)
        std::swap(left, right);
}

} // namespace

// The main caption claims its edge even when its text is empty; the supplementary one counts only
// with text. A font height of -12 at zoom 1.5 gives 1.5 * (4 + 12) = 24.
int CaptionBandHeight(IvdxBarCodeView *view, TvdFont *mainFont, TvdxTextSettings::TvdxBarTextPos p)
{
    TvdxBarcodeText *text = view->GetBarcodeText();
    if (text->TextSettings()->BarTextPos() == p)
        return RoundInt(view->GetZoom() * (4 - mainFont->Height()));
    if (text->SupSettings()->BarTextPos() == p && !view->GetTextSup().isEmpty())
        return RoundInt(view->GetZoom() * (4 - text->SupSettings()->Font()->Height()));
    return 0;
}

// ---------------------------------------------------------------------------
TvdxBarCodeView::TvdxBarCodeView(TvdComponent *owner) : TvdxView(owner), m_barcode(std::make_unique<TvdxBarcode>())
{
    SetWidth(100);
    SetHeight(50);
    TvdFont *font = BarFont();
    font->SetName(QStringLiteral("Arial"));
    font->SetPixelsPerInch(96);
    font->SetSize(9);
    // The caption band is sized for at most 9 points.
    font->OnChange = [font]() {
        // If SetSize fires OnChange again, the size is already 9 and the nesting ends.
        if (font->Size() > 9)
            font->SetSize(9);
    };
}

TvdxBarCodeView::~TvdxBarCodeView()
{
    // The handler holds a bare pointer to the font, so it is unhooked while m_barcode still
    // exists.
    BarFont()->OnChange = nullptr;
}

TvdxBarCodeView *TvdxBarCodeView::DesignCreate(TvdComponent *owner, int flags)
{
    return TvdxComponent::DesignCreate<TvdxBarCodeView>(owner, flags);
}

void TvdxBarCodeView::DesignInit(int flags)
{
    if (flags >= 0 && flags < TvdxBarcode::TypeCount)
        SetBarTypeValue(TvdxBarcode::TvdxBarcodeType(flags));
    applySample();
}

TvdFont *TvdxBarCodeView::BarFont() const { return m_barcode->BarcodeText()->TextSettings()->Font(); }

void TvdxBarCodeView::SetBarTypeValue(TvdxBarcode::TvdxBarcodeType value)
{
    // As unsigned, a negative value becomes a large one, so one test rejects both ends of the
    // range. An unchanged type leaves m_firstTry as it was.
    if (unsigned(value) >= unsigned(TvdxBarcode::TypeCount) || value == m_barType)
        return;
    m_barType = value;
    // Only an edit in the designer may replace the text by a sample; a
    // template that loads or a report that runs keeps its text and shows the error.
    m_firstTry = IsDesigning() && !IsLoading();
}

void TvdxBarCodeView::SetBarType(int value) { SetBarTypeValue(TvdxBarcode::TvdxBarcodeType(value)); }

void TvdxBarCodeView::SetBarcodeText(TvdxBarcodeText *value)
{
    if (value)
        m_barcode->BarcodeText()->Assign(value);
}

void TvdxBarCodeView::SetText(const QString &value)
{
    m_text = value;
    // The result is dropped: the call is made for its scratch Draw, which fits size or zoom to the
    // new text.
    if (Align() == baRight || Align() == baCenter)
        GetRealBounds();
}

QString TvdxBarCodeView::SampleText(TvdxBarcode::TvdxBarcodeType type, bool *checksum)
{
    bool cs = false;
    QString s = QStringLiteral("12345678");
    switch (type) {
    case TvdxBarcode::bcCode_ITF_14: s = QStringLiteral("12345678912345"); cs = true; break;
    case TvdxBarcode::bcCodeUSPSIntelligentMail: s = QStringLiteral("12345678901234567890"); break;
    case TvdxBarcode::bcCodePlessey: s = QStringLiteral("0123456789ABCDEF"); cs = true; break;
    case TvdxBarcode::bcGS1Code128: s = QStringLiteral("(01)12345678901234"); break;
    case TvdxBarcode::bcPharmacode: s = QStringLiteral("123456"); break;
    case TvdxBarcode::bcDeutsche_Post_Identcode: s = QStringLiteral("01234567890"); cs = true; break;
    // Add-ons and UPC-E take no more digits than they encode.
    case TvdxBarcode::bcCodeUPC_Supp2: s = QStringLiteral("12"); break;
    case TvdxBarcode::bcCodeUPC_Supp5: s = QStringLiteral("12345"); break;
    case TvdxBarcode::bcCodeUPC_E0: case TvdxBarcode::bcCodeUPC_E1:
        s = QStringLiteral("1234565");
        cs = true;
        break;
    case TvdxBarcode::bcDeutsche_Post_Leitcode: s = QStringLiteral("0123456789012"); cs = true; break;
    // EAN and UPC samples get their check digit computed so they encode.
    case TvdxBarcode::bcCodeEAN8: case TvdxBarcode::bcCodeEAN13: case TvdxBarcode::bcCodeUPC_A:
        cs = true;
        break;
    default: break;
    }
    if (checksum)
        *checksum = cs;
    return s;
}

void TvdxBarCodeView::applySample()
{
    bool cs = false;
    m_text = SampleText(m_barType, &cs);
    // Check digits are only switched on here; a sample that does not need them keeps the present
    // setting.
    if (cs)
        m_calcCheckSum = true;
}

QString TvdxBarCodeView::GetDescription() const { return GetResStrByName(QStringLiteral("obBarC")); }

int TvdxBarCodeView::GetFontHeightTop() { return CaptionBandHeight(this, BarFont(), TvdxTextSettings::btpTop); }

int TvdxBarCodeView::GetFontHeightBottom()
{
    return CaptionBandHeight(this, BarFont(), TvdxTextSettings::btpBottom);
}

// The bar colour and the caption settings live in the engine itself. The other settings are
// refreshed here, so their setters need only store a value.
void TvdxBarCodeView::loadEngine()
{
    TvdxBarcode &bc = *m_barcode;
    bc.Angle = m_rotation;
    bc.Checksum = m_calcCheckSum;
    bc.SetTyp(m_barType);
    bc.Ratio = m_ratio;
    // The symbol's background: none over a gradient or glass fill, else the
    // fill's colour, white when it has none.
    bc.Color = clWhite;
    if (FillType() != ftBrush)
        bc.Color = clNone;
    else if (Color() != clNone)
        bc.Color = Color();
    bc.Text = EncodeAnsi(m_text);
    bc.TextSup = EncodeAnsi(m_textSup);
}

void TvdxBarCodeView::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    TvdxBarcode &bc = *m_barcode;
    loadEngine();
    const bool horizontal = isHorizontal(m_rotation);
    const long double oldSize = horizontal ? Width() : Height();
    // Written as a negated test so that NaN, for which >= is false, is reset too.
    if (!(m_zoom >= 0.0001) || !std::isfinite(m_zoom))
        m_zoom = 1;
    int left = 0, right = 0;
    extraMargins(m_barType, m_rotation, left, right);

    m_errorText.clear();
    try {
        // A refused text raises its exception here, before the object's size is touched. W counts
        // modules, outside digits included: with W = 110, AutoSize at zoom 2 makes the object 220
        // long, and without AutoSize a length of 220 gives zoom 2.
        const int W = bc.Width() + left + right;
        if (m_autoSize) {
            if (horizontal)
                SetWidth(W * m_zoom);
            else
                SetHeight(W * m_zoom);
        } else {
            m_zoom = double(horizontal ? Width() : Height()) / W;
            if (!(m_zoom >= 0.0001))
                m_zoom = 1;
        }
    } catch (const Exception &e) {
        if (m_firstTry) {
            // Cleared before the nested call, so a sample that fails too ends in the error message
            // and not in endless recursion. The nested Draw does the painting, hence the return.
            m_firstTry = false;
            applySample();
            Draw(canvas, scaleX, scaleY, offsetX, offsetY);
            return;
        }
        m_errorText = e.message();
        if (TvdxReport *r = Report())
            r->AddError(QStringLiteral("%1: %2").arg(Name(), m_errorText));
    }

    const long double diff = oldSize - (horizontal ? Width() : Height());
    // An object that shrinks from 120 to 100 has a diff of 20: right alignment moves it by 20 and
    // so holds the far edge, centre moves it by 10. The other two values keep the near edge.
    if (m_hAlign == haRight || m_hAlign == haCenter) {
        const long double d = m_hAlign == haRight ? diff : diff / 2;
        if (horizontal)
            SetLeft(Left() + d);
        else
            SetTop(Top() + d);
    }

    // Follows the size and alignment steps, because the pixel bounds must reflect their result.
    PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
    const int X = FX(), Y = FY(), X1 = FX1(), Y1 = FY1();
    double sx = 1, sy = 1;
    GetScreenScale(false, sx, sy);
    PaintFill();

    if (m_errorText.isEmpty()) {
        const double z = m_zoom;
        const int l = RoundInt(left * scaleX * z), r = RoundInt(right * scaleX * z);
        // At 90 degrees the symbol starts at the bottom, so l comes off the bottom and r off the
        // top.
        const TRect symbol = horizontal ? TRect(X + l, Y, X1 - r, Y1) : TRect(X, Y + r, X1, Y1 - l);
        try {
            bc.DrawBarcode(canvas, symbol, m_showText, sx, sy, false);
            drawBearers(canvas, TRect(X, Y, X1, Y1), scaleY, l, r);
        } catch (const Exception &e) {
            // An error raised while painting is shown but not added to the report. Because it can
            // appear this late, m_errorText is tested again below.
            m_errorText = e.message();
        }
    }
    if (!m_errorText.isEmpty())
        vdxDrawBarcodeError(canvas, TRect(X + 2, Y + 2, X1, Y1), scaleY, m_errorText);
    PaintFrame();
}

void TvdxBarCodeView::GetData()
{
    TvdxView::GetData();
    // A data field wins over an expression. With neither, or with an expression but no report, the
    // text stays as it was.
    if (IsDataField())
        m_text = VarToStr(DataSet()->GetValue(DataField()));
    else if (!m_expression.isEmpty())
        if (TvdxReport *r = Report())
            // The form text objects use, "[Table.\"Field\"]", names the same expression.
            m_text = VarToStr(r->Calc(UnbracketExpression(m_expression)));
    checkData();
}

void TvdxBarCodeView::GetFieldData(const Variant &value)
{
    // Calls the base class directly, since this class's GetData would read the field or evaluate
    // the expression again.
    TvdxView::GetData();
    m_text = VarToStr(value);
    checkData();
}

void TvdxBarCodeView::checkData()
{
    // A text that does not encode is listed with the report's errors at once.
    if (TvdxReport *r = Report()) {
        // The check works on the engine's copy, so the new text must be loaded first. A refusal is
        // only listed; m_errorText is left to Draw.
        loadEngine();
        try {
            m_barcode->CheckText();
        } catch (const Exception &e) {
            r->AddError(QStringLiteral("%1: %2").arg(Name(), e.message()));
        }
    }
}

// The serializer leaves out a text emptied against the template, and the page
// would then read back the template's placeholder: an empty value is said.
QString TvdxBarCodeView::Diff(TvdxComponent *aComponent)
{
    QString s = TvdxView::Diff(aComponent);
    if (auto *a = qobject_cast<TvdxBarCodeView *>(aComponent); a && m_text.isEmpty() && !a->m_text.isEmpty())
        vdxDiffAttr(s, "Text", QString());
    return s;
}

void TvdxBarCodeView::BeforePrint()
{
    TvdxView::BeforePrint();
    m_savedText = m_text;
    // An empty text can be a saved one, so a flag tells whether there is anything to restore.
    m_textSaved = true;
}

void TvdxBarCodeView::AfterPrint()
{
    if (m_textSaved)
        m_text = m_savedText;
    m_textSaved = false;
    TvdxView::AfterPrint();
}

void TvdxBarCodeView::SaveContentToDictionary(TvdxReport *, TvdxPostProcessor *postProcessor)
{
    // The helper writes m_text through the accessor and not through SetText, so no scratch Draw is
    // started.
    vdxBarcodeContent::Save(this, [this] { return m_text; }, [this](const QString &t) { m_text = t; },
                            postProcessor);
}

bool TvdxBarCodeView::LoadContentFromDictionary(TvdxReport *, TvdxMacrosItem *aItem)
{
    vdxBarcodeContent::Load(aItem, m_macroLoaded, [this] { return m_text; }, [this](const QString &t) { m_text = t; });
    return false;
}

void TvdxBarCodeView::ProcessDictionary(TvdxMacrosItem *aItem, TvdxReport *aReport, TvdxPostProcessor *)
{
    vdxBarcodeContent::Process(this, aItem, aReport, [this] { return m_text; },
                               [this](const QString &t) { m_text = t; });
}

void vdxDrawBarcodeError(Canvas &canvas, const TRect &r, double scaleY, const QString &message)
{
    canvas.SaveDC();
    CanvasFont f;
    f.name = QStringLiteral("Arial");
    canvas.setFont(f);
    canvas.SetFontSize(std::max(1, RoundInt(scaleY * 8)));
    canvas.SetTextColor(clRed);
    canvas.SetBkMode(BkMode::Transparent);
    canvas.pen().color = clBlack;
    canvas.IntersectClipRect(r);
    // Word-wrapped into the rectangle.
    const int width = r.Right - r.Left;
    const int lineHeight = std::max(1, canvas.TextHeight(QStringLiteral("Wg")));
    int y = r.Top;
    QString line;
    auto flush = [&]() {
        canvas.TextOut(r.Left, y, line);
        y += lineHeight;
        line.clear();
    };
    for (const QString &word : message.split(QLatin1Char(' '))) {
        const QString tryLine = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // An empty line takes a word of whatever width, so a word wider than r gets its own line
        // and is cut by the clip.
        if (!line.isEmpty() && canvas.TextWidth(tryLine) > width)
            flush(), line = word;
        else
            line = tryLine;
        if (y > r.Bottom)
            break;
    }
    if (!line.isEmpty())
        flush();
    canvas.RestoreDC(-1);
}

void TvdxBarCodeView::drawBearers(Canvas &canvas, const TRect &o, double scaleY, int l, int r)
{
    const bool itf = m_barType == TvdxBarcode::bcCode_ITF_14;
    if (!itf && !m_testLine)
        return;
    canvas.SaveDC();
    canvas.pen().style = PenStyle::Null;
    canvas.brush().style = BrushStyle::Solid;
    canvas.brush().color = m_barcode->ColorBar;
    // The bearer rectangles of the upright symbol, turned with it below.
    const int w = isHorizontal(m_rotation) ? o.Right - o.Left : o.Bottom - o.Top;
    const int h = isHorizontal(m_rotation) ? o.Bottom - o.Top : o.Right - o.Left;
    QList<TRect> bars;
    if (itf) {
        // With zoom, scaleY and frame width 1, font height -12 and h = 80, t is 5, a is 16 and k
        // is 1: the top bar covers 0 to 5 and the bottom bar 60 to 65, reaching k into the caption
        // band.
        const int t = RoundInt(m_zoom * (Frame()->Width() + 4) * scaleY);
        const int a = m_showText ? RoundInt(m_zoom * (4 - BarFont()->Height()) * scaleY) : 0;
        const int k = m_showText ? RoundInt(scaleY * m_zoom) : 0;
        bars << TRect(l, 0, w - r, t) << TRect(l, h - a - t + k, w - r, h - a + k);
        // A test line leaves out the two side bars and keeps the top and bottom ones.
        if (!m_testLine)
            bars << TRect(l, 0, l + t, h - a) << TRect(w - r - t, 0, w - r, h - a);
    } else {
        bars << TRect(0, 0, w, RoundInt(scaleY * 2));
    }
    for (const TRect &b : bars) {
        TRect d;
        // b runs along the reading direction and down from the symbol's top. At 90 degrees a top
        // bar (0, 0, w, 5) becomes a strip 5 wide along the object's left edge, at 270 along its
        // right edge.
        switch (m_rotation) {
        case 90: // the symbol's top edge at the object's left
            d = TRect(o.Left + b.Top, o.Bottom - b.Right, o.Left + b.Bottom, o.Bottom - b.Left);
            break;
        case 180:
            d = TRect(o.Right - b.Right, o.Bottom - b.Bottom, o.Right - b.Left, o.Bottom - b.Top);
            break;
        case 270:
            d = TRect(o.Right - b.Bottom, o.Top + b.Left, o.Right - b.Top, o.Top + b.Right);
            break;
        default:
            d = TRect(o.Left + b.Left, o.Top + b.Top, o.Left + b.Right, o.Top + b.Bottom);
            break;
        }
        canvas.FillRect(d);
    }
    canvas.RestoreDC(-1);
}

// Draws at scale 1 into a throwaway image for what Draw leaves behind: the object's size and the
// engine's texts, which are measured below.
TvdRectF TvdxBarCodeView::GetRealBounds()
{
    {
        QImage scratch(4, 4, QImage::Format_RGB32);
        QPainterCanvas canvas(scratch);
        Draw(canvas, 1, 1, 0, 0);
    }
    TvdRectF b = TvdxView::GetRealBounds();
    // The main digits of these types sit in fixed fields or in margins already counted in the
    // size, so the bounds are not widened.
    if (m_barType == TvdxBarcode::bcCodeEAN13 || m_barType == TvdxBarcode::bcCodeUPC_A ||
        m_barType == TvdxBarcode::bcCodeUPC_E0 || m_barType == TvdxBarcode::bcCodeUPC_E1)
        return b;
    const bool vertical = m_rotation == 90 || m_rotation == 270;
    if (!vertical && !isHorizontal(m_rotation))
        return b;
    const int w = RoundInt(double(vertical ? Height() : Width()));
    QImage scratch(4, 4, QImage::Format_RGB32);
    QPainterCanvas canvas(scratch);
    auto widthIn = [&](const TvdFont *font, const QByteArray &text) {
        CanvasFont f;
        f.name = font->Name();
        f.height = font->Height();
        canvas.setFont(f);
        return canvas.TextWidth(DecodeAnsi(text));
    };
    const int tw = std::max(widthIn(BarFont(), m_barcode->Text),
                            widthIn(BarcodeText()->SupSettings()->Font(), m_barcode->TextSup));
    if (tw > w) {
        // Captions are centred, so the excess is split between both ends with 2 units to spare: a
        // text of 130 over a width of 100 adds 17 at each.
        const int e = (tw - w) / 2 + 2;
        if (vertical) {
            b.Top -= e;
            b.Bottom += e;
        } else {
            b.Left -= e;
            b.Right += e;
        }
    }
    return b;
}
