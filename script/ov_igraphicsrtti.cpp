/*
 * Gives scripts fonts, pens, brushes, canvases and pictures on top of the native drawing classes.
 * The font, pen and brush objects only hold values; each drawing or measuring call on a script
 * canvas first fetches the current native canvas through a callback and applies all three to it.
 * The picture classes in namespace ovs own a native graphic, and loading builds the new one
 * completely before it replaces the old. Script calls arrive in one dispatcher that picks the
 * branch by class and upper-case method name, and the module's constructor registers the matching
 * declarations, so the two have to be changed together.
 */
#include "script/ov_igraphicsrtti.h"

#include "platform/Canvas.h"
#include "script/ov_iclasses.h"
#include "script/ov_iclassesrtti.h"

#include <QColor>
#include <QFileInfo>
#include <cmath>

namespace {

// nearbyint follows the current rounding mode, which by default sends ties to the even neighbour:
// 2.5 gives 2 and 3.5 gives 4. The font conversions below rely on this, and the result has to fit
// an int.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

// ---------------------------------------------------------------------------
int TFont::Height() const
{
    // Uses a fixed 96 dots per inch, whatever the device. Size 10 gives 960 / 72 = 13.33, so the
    // height is -13; a positive size always gives a height of the opposite sign.
    return -roundEven(m_size * 96 / 72.0);
}

void TFont::SetHeight(int v)
{
    // The inverse of Height(), but rounding makes it inexact. Height -13 gives -9.75, rounded to
    // -10, so size 10. Height -14 gives -10.5, which also rounds to -10, so it is read back as
    // -13.
    m_size = -roundEven(v * 72 / 96.0);
}

void TFont::Assign(const TvdPersistent *source)
{
    // Another font, or one of a derived class, is copied field by field. Anything else, null
    // included, fails the cast and is left to the base class. TPen and TBrush follow the same
    // pattern.
    if (auto *f = qobject_cast<const TFont *>(source)) {
        m_charset = f->m_charset;
        m_color = f->m_color;
        m_name = f->m_name;
        m_pitch = f->m_pitch;
        m_size = f->m_size;
        m_style = f->m_style;
        return;
    }
    TvdPersistent::Assign(source);
}

// Translates for a given device resolution, unlike Height(). Size 10 becomes -13 at 96 pixels per
// inch but -17 at 120, since 1200 / 72 is 16.67.
CanvasFont TFont::ToCanvasFont(int ppi) const
{
    CanvasFont f;
    f.name = m_name;
    // A negative size is already a character height in pixels.
    f.height = m_size < 0 ? m_size : -roundEven(m_size * ppi / 72.0);
    // There are just two weights, because the style set only knows bold or not bold.
    f.weight = m_style.testFlag(fsBold) ? FW_BOLD : FW_NORMAL;
    f.italic = m_style.testFlag(fsItalic);
    f.underline = m_style.testFlag(fsUnderline);
    f.strikeOut = m_style.testFlag(fsStrikeout);
    // The casts keep the low eight bits of the character set and the pitch.
    f.charset = std::uint8_t(m_charset);
    f.pitchAndFamily = std::uint8_t(m_pitch);
    return f;
}

void TPen::Assign(const TvdPersistent *source)
{
    if (auto *p = qobject_cast<const TPen *>(source)) {
        m_color = p->m_color;
        m_mode = p->m_mode;
        m_style = p->m_style;
        m_width = p->m_width;
        return;
    }
    TvdPersistent::Assign(source);
}

CanvasPen TPen::ToCanvasPen() const
{
    CanvasPen p;
    p.color = m_color;
    p.width = m_width;
    // Indexed by the ordinal of the pen style, so the order must stay that of the script's
    // TPenStyle: psClear is number 5 there and finds PenStyle::Null here. A new style needs an
    // entry at its own position.
    static const PenStyle styles[] = {PenStyle::Solid,      PenStyle::Dash, PenStyle::Dot,        PenStyle::DashDot,
                                      PenStyle::DashDotDot, PenStyle::Null, PenStyle::InsideFrame};
    p.style = styles[m_style];
    // Runs after colour and style are filled in, because some modes overwrite them. Modes without
    // a case, pmCopy among them, keep the pen's own colour and the mode a CanvasPen starts with.
    switch (m_mode) {
    case pmXor:
        p.mode = PenMode::Xor;
        break;
    case pmNotXor:
        p.mode = PenMode::NotXor;
        break;
    case pmNot:
        p.mode = PenMode::Not;
        break;
    case pmNop:
        // A pen that must leave no mark is expressed as a null pen, replacing the style looked up
        // above.
        p.style = PenStyle::Null;
        break;
    case pmBlack:
        // Black and white modes ignore the pen's colour but keep its width and style.
        p.color = clBlack;
        break;
    case pmWhite:
        p.color = clWhite;
        break;
    default:
        break;
    }
    return p;
}

void TBrush::Assign(const TvdPersistent *source)
{
    if (auto *b = qobject_cast<const TBrush *>(source)) {
        m_color = b->m_color;
        m_style = b->m_style;
        return;
    }
    TvdPersistent::Assign(source);
}

CanvasBrush TBrush::ToCanvasBrush() const
{
    CanvasBrush b;
    b.color = m_color;
    // A straight cast, without a table as for pens, so TBrush's style values and BrushStyle must
    // keep the same numbering.
    b.style = BrushStyle(m_style);
    return b;
}

// ---------------------------------------------------------------------------
TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

// The device is a function and not a canvas pointer, so a native canvas can be released and
// created anew between two calls. The bitmap for pixel access is a borrowed raw pointer: the owner
// must call this again whenever it replaces that bitmap.
void TCanvas::SetDevice(DeviceFn device, ::TBitmap *pixels)
{
    m_device = std::move(device);
    m_pixels = pixels;
}

// The single gate to the native canvas for drawing and text measuring. All tools are applied on
// each call, since a script may have changed the pen, brush or font in the meantime and the
// callback may answer a different canvas.
Canvas &TCanvas::prepare()
{
    // No callback at all and a callback that answers null are treated alike: both raise.
    Canvas *c = m_device ? m_device() : nullptr;
    if (!c)
        throw EovCanvasError(QStringLiteral("Canvas does not allow drawing"));
    c->setPen(m_pen.ToCanvasPen());
    c->setBrush(m_brush.ToCanvasBrush());
    // The font is converted with this device's own resolution, so one font object keeps its point
    // size on devices of different density.
    c->setFont(m_font.ToCanvasFont(c->LogPixelsY()));
    c->SetTextColor(m_font.Color());
    // Only a solid brush fills text cells and hatch gaps; hatches and clear
    // brushes leave the background as it is.
    if (m_brush.Style() == TBrush::bsSolid) {
        c->SetBkColor(m_brush.Color());
        c->SetBkMode(BkMode::Opaque);
    } else {
        // The colour is resolved to plain RGB before it is inverted, and the mask drops the top
        // byte that the inversion sets. Red, 0x0000FF, becomes 0xFFFF00.
        c->SetBkColor(~ColorToRGB(m_brush.Color()) & 0xFFFFFF);
        c->SetBkMode(BkMode::Transparent);
    }
    return *c;
}

void TCanvas::Draw(int x, int y, const ::TGraphic *graphic)
{
    // Leaves before prepare(), so drawing nil or an empty picture does nothing and raises no error
    // even on a canvas without a device.
    if (!graphic || graphic->Empty())
        return;
    // Uses the picture's own size: one of 32 by 16 drawn at 10, 20 fills the rectangle 10, 20, 42,
    // 36.
    graphic->Draw(prepare(), TRect(x, y, x + graphic->Width(), y + graphic->Height()));
}

void TCanvas::StretchDraw(int x1, int y1, int x2, int y2, const ::TGraphic *graphic)
{
    if (!graphic || graphic->Empty())
        return;
    graphic->Draw(prepare(), TRect(x1, y1, x2, y2));
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    prepare().Ellipse(x1, y1, x2, y2);
}

void TCanvas::LineTo(int x, int y)
{
    // The current position lives in the native canvas and is not stored here, so a line continues
    // from an earlier MoveTo only while the callback keeps answering the same canvas.
    prepare().LineTo(x, y);
}

void TCanvas::MoveTo(int x, int y)
{
    prepare().MoveTo(x, y);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    prepare().Rectangle(x1, y1, x2, y2);
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    prepare().RoundRect(TRect(x1, y1, x2, y2), x3, y3);
}

int TCanvas::TextHeight(const QString &text)
{
    // Measuring needs the prepared canvas as much as drawing does, because the script's font must
    // be selected first; without a device it raises too.
    return prepare().TextHeight(text);
}

void TCanvas::TextOut(int x, int y, const QString &text)
{
    prepare().TextOut(x, y, text);
}

int TCanvas::TextWidth(const QString &text)
{
    return prepare().TextWidth(text);
}

int TCanvas::Pixel(int x, int y)
{
    // Pixels are read from the bitmap and not from the canvas, so a canvas that can draw but has
    // no bitmap behind it still raises here.
    if (!m_pixels)
        throw EovCanvasError(QStringLiteral("Canvas does not allow drawing"));
    // Pending painting must reach the pixels first.
    m_pixels->ReleaseCanvas();
    return m_pixels->Pixel(x, y);
}

void TCanvas::SetPixel(int x, int y, int color)
{
    if (!m_pixels)
        throw EovCanvasError(QStringLiteral("Canvas does not allow drawing"));
    // Earlier painting has to land before the pixel is set, or it could cover it. The next drawing
    // call obtains a canvas again through the callback.
    m_pixels->ReleaseCanvas();
    // The colour may be a system colour, so it is resolved to plain RGB before it is stored.
    m_pixels->SetPixel(x, y, ColorToRGB(color));
}

// ---------------------------------------------------------------------------
namespace ovs {

TGraphic::~TGraphic() = default;

void TGraphic::SetHeight(int v)
{
    // The native call takes both dimensions at once, so the current width is fetched to be passed
    // along unchanged. Without a graphic only the wanted height is remembered. SetWidth mirrors
    // this.
    const int w = Width();
    m_height = v;
    if (m_graphic)
        m_graphic->SetSize(w, v);
}

void TGraphic::SetWidth(int v)
{
    const int h = Height();
    m_width = v;
    if (m_graphic)
        m_graphic->SetSize(v, h);
}

void TGraphic::LoadFromFile(const QString &fileName)
{
    // The format is chosen by the file name alone, from the text after the last dot: "a.b.bmp" is
    // treated as "bmp".
    const TGraphicClassRef cls = ::TPicture::GraphicClassOfExtension(QFileInfo(fileName).suffix());
    if (!cls)
        throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(QFileInfo(fileName).suffix()));
    std::unique_ptr<::TGraphic> g = cls->create();
    // Loads into a local object first, so a file that fails to load leaves the present graphic in
    // place.
    g->LoadFromFile(fileName);
    m_graphic = std::move(g);
    // Called after the move, so that a class reacting to the change already finds the new graphic.
    graphicReplaced();
}

void TGraphic::SaveToFile(const QString &fileName) const
{
    if (!m_graphic)
        throw EInvalidGraphicOperation(QStringLiteral("Cannot save an empty picture"));
    // No class is looked up from the extension here, unlike in loading: the graphic that is held
    // does the writing.
    m_graphic->SaveToFile(fileName);
}

TBitmap::TBitmap()
{
    // A script bitmap starts with a native one, so the canvas callback below has something to work
    // on from the beginning.
    m_graphic = std::make_unique<::TBitmap>();
    // The callback asks Bitmap() each time and so follows a later replacement. The second argument
    // is a pointer fixed at this moment and does not.
    m_canvas.SetDevice([this]() -> ::Canvas * { return &Bitmap()->GetCanvas(); }, Bitmap());
}

void TBitmap::LoadFromFile(const QString &fileName)
{
    // A bitmap stays a bitmap: other formats are converted into it.
    auto loaded = std::make_unique<::TBitmap>();
    const TGraphicClassRef cls = ::TPicture::GraphicClassOfExtension(QFileInfo(fileName).suffix());
    // Only a known format that is not a bitmap takes the converting path. An unknown extension is
    // not refused, as it is in TGraphic::LoadFromFile, but read as a bitmap.
    if (cls && !cls->inheritsFrom(&::TBitmap::staticClass())) {
        std::unique_ptr<::TGraphic> g = cls->create();
        g->LoadFromFile(fileName);
        loaded->Assign(*g);
    } else {
        loaded->LoadFromFile(fileName);
    }
    // Must come before the move, while Bitmap() still means the old bitmap, so that its canvas is
    // let go before the bitmap itself is destroyed.
    Bitmap()->ReleaseCanvas();
    m_graphic = std::move(loaded);
    // Set again because the old pixel pointer would now refer to the destroyed bitmap.
    m_canvas.SetDevice([this]() -> ::Canvas * { return &Bitmap()->GetCanvas(); }, Bitmap());
}

TMetafile::TMetafile()
{
    m_graphic = std::make_unique<::TMetafile>();
}

void TMetafile::LoadFromFile(const QString &fileName)
{
    // The extension plays no part: the file is read as a metafile whatever its name. Nothing has
    // to be rewired afterwards, since TMetafileCanvas looks up the native metafile at each call.
    auto loaded = std::make_unique<::TMetafile>();
    loaded->LoadFromFile(fileName);
    m_graphic = std::move(loaded);
}

void TPicture::LoadFromFile(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix();
    const TGraphicClassRef cls = ::TPicture::GraphicClassOfExtension(ext);
    if (!cls)
        throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(ext));
    std::unique_ptr<::TGraphic> g = cls->create();
    g->LoadFromFile(fileName);
    // Ownership passes to the picture only after loading has succeeded, so a failed load keeps the
    // old contents.
    m_picture.SetGraphicOwned(std::move(g));
}

void TPicture::SaveToFile(const QString &fileName) const
{
    if (!m_picture.Graphic())
        throw EInvalidGraphicOperation(QStringLiteral("Cannot save an empty picture"));
    m_picture.Graphic()->SaveToFile(fileName);
}

} // namespace ovs

TMetafileCanvas::~TMetafileCanvas()
{
    // Freeing the canvas finishes the recording.
    if (m_metafile)
        m_metafile->Metafile()->ReleaseCanvas();
}

void TMetafileCanvas::Open(ovs::TMetafile *metafile)
{
    m_metafile = metafile;
    // A nil metafile is accepted at this point; the canvas is left without a device, and the error
    // comes with the first drawing call.
    if (!metafile) {
        SetDevice(nullptr);
        return;
    }
    // The callback holds a weak pointer, so when a script frees the metafile before its canvas,
    // further drawing raises an error and does not touch freed memory.
    QPointer<ovs::TMetafile> mf = metafile;
    SetDevice([mf]() -> Canvas * { return mf ? &mf->Metafile()->GetCanvas() : nullptr; });
}

// ---------------------------------------------------------------------------
const QList<TovColorName> &ovColorNames()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const QList<TovColorName> names = [] {
        QList<TovColorName> l;
        const struct {
            const char *name;
            // Unsigned because values such as 0xFF00000F do not fit a positive int. The cast on
            // storing makes them negative: this one becomes -16777201, the number a script sees.
            unsigned value;
        } fixed[] = {
            {"clBlack", 0x000000},     {"clMaroon", 0x000080},     {"clGreen", 0x008000},
            {"clOlive", 0x008080},     {"clNavy", 0x800000},       {"clPurple", 0x800080},
            {"clTeal", 0x808000},      {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
            {"clRed", 0x0000FF},       {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
            {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
            {"clWhite", 0xFFFFFF},     {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
            {"clCream", 0xF0FBFF},     {"clMedGray", 0xA4A0A0},
            {"clActiveBorder", 0xFF00000A},           {"clActiveCaption", 0xFF000002},
            {"clAppWorkSpace", 0xFF00000C},           {"clBackground", 0xFF000001},
            {"clBtnFace", 0xFF00000F},                {"clBtnHighlight", 0xFF000014},
            {"clBtnShadow", 0xFF000010},              {"clBtnText", 0xFF000012},
            {"clCaptionText", 0xFF000009},            {"clGradientActiveCaption", 0xFF00001B},
            {"clGradientInactiveCaption", 0xFF00001C}, {"clGrayText", 0xFF000011},
            {"clHighlight", 0xFF00000D},              {"clHighlightText", 0xFF00000E},
            {"clHotLight", 0xFF00001A},               {"clInactiveBorder", 0xFF00000B},
            {"clInactiveCaption", 0xFF000003},        {"clInactiveCaptionText", 0xFF000013},
            {"clInfoBk", 0xFF000018},                 {"clInfoText", 0xFF000017},
            {"clMenu", 0xFF000004},                   {"clMenuBar", 0xFF00001E},
            {"clMenuHighlight", 0xFF00001D},          {"clMenuText", 0xFF000007},
            {"clScrollBar", 0xFF000000},              {"cl3DDkShadow", 0xFF000015},
            {"cl3DLight", 0xFF000016},                {"clWindow", 0xFF000005},
            {"clWindowFrame", 0xFF000006},            {"clWindowText", 0xFF000008},
            {"clDefault", 0x20000000},  {"clNone", 0x1FFFFFFF},   {"clNull", 0},
            {"clLtGray", 0xC0C0C0},     {"clDkGray", 0x808080},   {"clLegacySkyBlue", 0xF0CAA6},
        };
        for (const auto &f : fixed)
            l.append({QString::fromLatin1(f.name), int(f.value)});
        // Web colours: the CSS colour of the same name, red in the low byte.
        static const char *const web[] = {
            "Aliceblue", "Antiquewhite", "Aquamarine", "Azure", "Beige", "Bisque", "Blanchedalmond",
            "Blueviolet", "Brown", "Burlywood", "Cadetblue", "Chartreuse", "Chocolate", "Coral",
            "Cornflowerblue", "Cornsilk", "Crimson", "Cyan", "Darkblue", "Darkcyan", "Darkgoldenrod",
            "Darkgray", "Darkgreen", "Darkgrey", "Darkkhaki", "Darkmagenta", "Darkolivegreen", "Darkorange",
            "Darkorchid", "Darkred", "Darksalmon", "Darkseagreen", "Darkslateblue", "Darkslategray",
            "Darkslategrey", "Darkturquoise", "Darkviolet", "Deeppink", "Deepskyblue", "Dimgray", "Dimgrey",
            "Dodgerblue", "Firebrick", "Floralwhite", "Forestgreen", "Gainsboro", "Ghostwhite", "Gold",
            "Goldenrod", "Greenyellow", "Grey", "Honeydew", "Hotpink", "Indianred", "Indigo", "Ivory",
            "Khaki", "Lavender", "Lavenderblush", "Lawngreen", "Lemonchiffon", "Lightblue", "Lightcoral",
            "Lightcyan", "Lightgray", "Lightgreen", "Lightgrey", "Lightpink", "Lightsalmon",
            "Lightseagreen", "Lightskyblue", "Lightslategray", "Lightslategrey", "Lightsteelblue",
            "Lightyellow", "Limegreen", "Linen", "Magenta", "Mediumblue", "Mediumorchid", "Mediumpurple",
            "Mediumseagreen", "Mediumslateblue", "Mediumspringgreen", "Mediumturquoise",
            "Mediumvioletred", "Midnightblue", "Mistyrose", "Moccasin", "Navajowhite", "Oldlace",
            "Olivedrab", "Orange", "Orangered", "Orchid", "Palegoldenrod", "Palegreen", "Paleturquoise",
            "Palevioletred", "Papayawhip", "Peachpuff", "Peru", "Pink", "Plum", "Powderblue", "Rosybrown",
            "Royalblue", "Saddlebrown", "Salmon", "Sandybrown", "Seagreen", "Seashell", "Sienna",
            "Slateblue", "Slategray", "Slategrey", "Snow", "Springgreen", "Steelblue", "Tan", "Thistle",
            "Tomato", "Turquoise", "Violet", "Wheat", "Whitesmoke", "Yellowgreen",
        };
        for (const char *w : web) {
            // The name must be one Qt knows: otherwise the colour is invalid, its parts are zero
            // and the constant would silently be black.
            const QColor c = QColor::fromString(QString::fromLatin1(w).toLower());
            // Orange is 255, 165, 0, so clOrange becomes 255 + 165 * 256 = 42495, or 0x00A5FF.
            l.append({QStringLiteral("cl") + QString::fromLatin1(w), c.red() | (c.green() << 8) | (c.blue() << 16)});
        }
        return l;
    }();
    return names;
}

// ---------------------------------------------------------------------------

namespace {

QString param(TovMethodHelper *caller, int i)
{
    return caller->GetVParam(i).toString();
}
int iparam(TovMethodHelper *caller, int i)
{
    return caller->GetVParam(i).toInt();
}

// Accepts a script graphic or a picture holding one. Nil and an empty picture both give null,
// which Draw and StretchDraw ignore, while an object of another class raises.
const ::TGraphic *graphicParam(TovMethodHelper *caller, int i)
{
    QObject *o = ovValueToObject(caller->GetVParam(i));
    if (!o)
        return nullptr;
    if (auto *g = qobject_cast<ovs::TGraphic *>(o))
        return g->Graphic();
    if (auto *p = qobject_cast<ovs::TPicture *>(o))
        return p->Picture().Graphic();
    throw EovClassError(QStringLiteral("Graphic expected, got %1").arg(QString::fromLatin1(o->metaObject()->className())));
}

QObject *graphicsConstruct(QObject *instance, const QMetaObject *cls)
{
    // A constructor called on an object that already exists creates nothing and hands the same
    // object back.
    if (instance)
        return instance;
    // The class the script named: TBitmap.Create makes a bitmap.
    QObject *o = cls ? cls->newInstance() : nullptr;
    // newInstance answers null when the class has no invokable constructor that works without
    // arguments, so that case and a missing class end in the same error.
    if (!o)
        throw EovClassError(QStringLiteral("Cannot create an instance of %1")
                                .arg(cls ? QString::fromLatin1(cls->className()) : QStringLiteral("nil")));
    return o;
}

} // namespace

Variant TovGraphicsFunctions::CallMethod(QObject *instance, const QMetaObject *classType, const QString &name,
                                         TovMethodHelper *caller)
{
    // Procedures, and names that match no branch, answer this zero.
    Variant result(0);
    // Handled ahead of the nil check, because a constructor normally arrives without an instance.
    if (name == QLatin1String("CREATE")) {
        if (classType == &TMetafileCanvas::staticMetaObject) {
            auto *mc = qobject_cast<TMetafileCanvas *>(graphicsConstruct(instance, classType));
            // A parameter that is nil or not a metafile becomes null in the cast, and Open then
            // leaves the canvas without a device.
            mc->Open(qobject_cast<ovs::TMetafile *>(ovValueToObject(caller->GetVParam(0))));
            return Variant::fromObject(mc);
        }
        return Variant::fromObject(graphicsConstruct(instance, classType));
    }
    if (!instance)
        throw EovNilObjectError(QStringLiteral("Cannot call %1 of a nil object").arg(caller->Name()));

    // Classes are compared by identity, without regard to inheritance. A TMetafileCanvas object
    // therefore reaches these branches only when classType is TCanvas, the class the methods are
    // registered under.
    if (classType == &TCanvas::staticMetaObject) {
        auto *c = qobject_cast<TCanvas *>(instance);
        if (!c)
            return result;
        // The names are compared in upper case and must match the declarations in the constructor
        // below; parameters are counted from 0.
        if (name == QLatin1String("DRAW"))
            c->Draw(iparam(caller, 0), iparam(caller, 1), graphicParam(caller, 2));
        else if (name == QLatin1String("ELLIPSE"))
            c->Ellipse(iparam(caller, 0), iparam(caller, 1), iparam(caller, 2), iparam(caller, 3));
        else if (name == QLatin1String("LINETO"))
            c->LineTo(iparam(caller, 0), iparam(caller, 1));
        else if (name == QLatin1String("MOVETO"))
            c->MoveTo(iparam(caller, 0), iparam(caller, 1));
        else if (name == QLatin1String("RECTANGLE"))
            c->Rectangle(iparam(caller, 0), iparam(caller, 1), iparam(caller, 2), iparam(caller, 3));
        else if (name == QLatin1String("ROUNDRECT"))
            c->RoundRect(iparam(caller, 0), iparam(caller, 1), iparam(caller, 2), iparam(caller, 3),
                         iparam(caller, 4), iparam(caller, 5));
        else if (name == QLatin1String("STRETCHDRAW"))
            c->StretchDraw(iparam(caller, 0), iparam(caller, 1), iparam(caller, 2), iparam(caller, 3),
                           graphicParam(caller, 4));
        else if (name == QLatin1String("TEXTHEIGHT"))
            result = Variant(c->TextHeight(param(caller, 0)));
        else if (name == QLatin1String("TEXTOUT"))
            c->TextOut(iparam(caller, 0), iparam(caller, 1), param(caller, 2));
        else if (name == QLatin1String("TEXTWIDTH"))
            result = Variant(c->TextWidth(param(caller, 0)));
        else if (name == QLatin1String("PIXELS.GET"))
            result = Variant(c->Pixel(iparam(caller, 0), iparam(caller, 1)));
        else if (name == QLatin1String("PIXELS.SET"))
            c->SetPixel(iparam(caller, 0), iparam(caller, 1), iparam(caller, 2));
    } else if (classType == &ovs::TGraphic::staticMetaObject) {
        auto *g = qobject_cast<ovs::TGraphic *>(instance);
        if (!g)
            return result;
        if (name == QLatin1String("LOADFROMFILE"))
            g->LoadFromFile(param(caller, 0));
        else if (name == QLatin1String("SAVETOFILE"))
            g->SaveToFile(param(caller, 0));
    } else if (classType == &ovs::TPicture::staticMetaObject) {
        auto *p = qobject_cast<ovs::TPicture *>(instance);
        if (!p)
            return result;
        if (name == QLatin1String("LOADFROMFILE"))
            p->LoadFromFile(param(caller, 0));
        else if (name == QLatin1String("SAVETOFILE"))
            p->SaveToFile(param(caller, 0));
    }
    return result;
}

TovGraphicsFunctions::TovGraphicsFunctions(TovScript *aScript) : TovRTTIModule(aScript)
{
    TovScript *s = Script;
    // The constants are typed as integers, and TColor is registered as an integer type too, so a
    // script can mix names and computed colour values.
    for (const TovColorName &c : ovColorNames())
        s->AddConst(c.Name, QStringLiteral("Integer"), Variant(c.Value));
    s->AddType(QStringLiteral("TColor"), fvtInt);

    // A set and not a plain enum, since a font can be bold and italic at once; ToCanvasFont tests
    // each flag separately.
    s->AddEnumSet(QStringLiteral("TFontStyles"), QStringLiteral("fsBold, fsItalic, fsUnderline, fsStrikeout"));
    s->AddEnum(QStringLiteral("TFontPitch"), QStringLiteral("fpDefault, fpVariable, fpFixed"));
    s->AddEnum(QStringLiteral("TPenStyle"),
               QStringLiteral("psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame"));
    s->AddEnum(QStringLiteral("TPenMode"),
               QStringLiteral("pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, "
                              "pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor"));
    s->AddEnum(QStringLiteral("TBrushStyle"), QStringLiteral("bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, "
                                                             "bsBDiagonal, bsCross, bsDiagCross"));

    // The methods and constructors below share this one callback, which tells them apart by class
    // and name. A new declaration thus also needs a branch in CallMethod, or calling it just
    // answers zero.
    const TovCallMethodNewEvent call = &TovGraphicsFunctions::CallMethod;
    const QString persistent = QStringLiteral("TPersistent");
    // The members are added only when the registration hands back a class object.
    if (auto *c = s->AddClass(&TFont::staticMetaObject, persistent))
        c->AddConstructor(QStringLiteral("constructor Create"), call);
    if (auto *c = s->AddClass(&TPen::staticMetaObject, persistent))
        c->AddConstructor(QStringLiteral("constructor Create"), call);
    if (auto *c = s->AddClass(&TBrush::staticMetaObject, persistent))
        c->AddConstructor(QStringLiteral("constructor Create"), call);
    if (auto *c = s->AddClass(&TCanvas::staticMetaObject, persistent)) {
        c->AddConstructor(QStringLiteral("constructor Create"), call);
        c->AddMethod(QStringLiteral("procedure Draw(X, Y: Integer; Graphic: TGraphic)"), call);
        c->AddMethod(QStringLiteral("procedure Ellipse(X1, Y1, X2, Y2: Integer)"), call);
        c->AddMethod(QStringLiteral("procedure LineTo(X, Y: Integer)"), call);
        c->AddMethod(QStringLiteral("procedure MoveTo(X, Y: Integer)"), call);
        c->AddMethod(QStringLiteral("procedure Rectangle(X1, Y1, X2, Y2: Integer)"), call);
        c->AddMethod(QStringLiteral("procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)"), call);
        c->AddMethod(QStringLiteral("procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)"), call);
        c->AddMethod(QStringLiteral("function TextHeight(const Text: string): Integer"), call);
        c->AddMethod(QStringLiteral("procedure TextOut(X, Y: Integer; const Text: string)"), call);
        c->AddMethod(QStringLiteral("function TextWidth(const Text: string): Integer"), call);
        // Reading and writing share the callback as well: a read arrives as PIXELS.GET with the
        // two indexes, a write as PIXELS.SET with the new colour as parameter 2.
        c->AddIndexProperty(QStringLiteral("Pixels"), QStringLiteral("Integer, Integer"), QStringLiteral("TColor"), call);
    }
    // The script name is given explicitly because Qt's class name for this type includes the
    // namespace, "ovs::TGraphic".
    if (auto *c = ovAddHostClass(s, &ovs::TGraphic::staticMetaObject, QStringLiteral("TGraphic"), persistent)) {
        c->AddConstructor(QStringLiteral("constructor Create"), call);
        c->AddMethod(QStringLiteral("procedure LoadFromFile(const Filename: string)"), call);
        c->AddMethod(QStringLiteral("procedure SaveToFile(const Filename: string)"), call);
    }
    if (auto *c = ovAddHostClass(s, &ovs::TPicture::staticMetaObject, QStringLiteral("TPicture"), persistent)) {
        c->AddMethod(QStringLiteral("procedure LoadFromFile(const Filename: string)"), call);
        c->AddMethod(QStringLiteral("procedure SaveToFile(const Filename: string)"), call);
    }
    // Registered after TGraphic, which it names as its ancestor; the order of these calls keeps
    // ancestors ahead of descendants.
    ovAddHostClass(s, &ovs::TMetafile::staticMetaObject, QStringLiteral("TMetafile"), QStringLiteral("TGraphic"));
    // Has a constructor of its own because it needs the metafile, which CallMethod takes from
    // parameter 0 and passes to Open.
    if (auto *c = s->AddClass(&TMetafileCanvas::staticMetaObject, QStringLiteral("TCanvas")))
        c->AddConstructor(QStringLiteral("constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)"), call);
    // Declares no members: Create, LoadFromFile and SaveToFile come from TGraphic, and Create
    // still makes a bitmap because the instance is built from the class the script named.
    ovAddHostClass(s, &ovs::TBitmap::staticMetaObject, QStringLiteral("TBitmap"), QStringLiteral("TGraphic"));
}

