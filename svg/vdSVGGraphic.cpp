/*
 * Makes an SVG document usable as a picture: it loads, saves, draws, rasterizes and recognizes SVG
 * data, and registers the format with its driver at startup. FRootObj holds the document together
 * with the external bounds, scale and opacity set from outside. LoadFromStream and LoadFromFile
 * report a bad document as EInvalidGraphic, while LoadFromText stays silent; all three end in
 * Changed(). Drawing goes through Draw to paintInto, which gives the root the target rectangle for
 * one painting and then puts the remembered bounds back.
 */
#include "svg/vdSVGGraphic.h"

#include "core/vdGraphicUtils.h"
#include "core/vdXML.h"
#include "core/vdXMLEncoding.h"
#include "platform/QPainterCanvas.h"

#include <QBuffer>
#include <QtEndian>
#include <cmath>
#include <cstring>

VD_DEFINE_GRAPHIC_CLASS(TvdxSVGGraphic, TGraphic)

namespace {

// In the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4. The clamp
// comes before the conversion because an int cannot take a larger value, and infinities and NaN
// give 0.
int roundHalfEven(float v)
{
    const double r = std::nearbyint(double(v));
    return std::isfinite(r) ? int(std::clamp(r, -2147483648.0, 2147483647.0)) : 0;
}

} // namespace

// The root exists from the start and Assign only replaces it with another, so the methods use it
// without a null check.
TvdxSVGGraphic::TvdxSVGGraphic() : FRootObj(std::make_unique<TSVGRootObj>()) { m_transparent = true; }

TvdxSVGGraphic::~TvdxSVGGraphic() = default;

int TvdxSVGGraphic::Width() const { return roundHalfEven(FRootObj->GetOuterWidth()); }
int TvdxSVGGraphic::Height() const { return roundHalfEven(FRootObj->GetOuterHeight()); }

void TvdxSVGGraphic::SetWidth(int value)
{
    // Position and height are read along with the width, so that they go back unchanged.
    TSingleBounds b = FRootObj->ExternalBounds();
    if (SameSingle(float(value), b.Width))
        return;
    b.Width = float(value);
    FRootObj->SetExternalBounds(b);
}

void TvdxSVGGraphic::SetHeight(int value)
{
    TSingleBounds b = FRootObj->ExternalBounds();
    if (SameSingle(float(value), b.Height))
        return;
    b.Height = float(value);
    FRootObj->SetExternalBounds(b);
}

void TvdxSVGGraphic::Assign(const TGraphic &source)
{
    const auto *svg = dynamic_cast<const TvdxSVGGraphic *>(&source);
    if (!svg) {
        TGraphic::Assign(source);
        return;
    }
    // Assigning to itself would only parse the same text again.
    if (svg == this)
        return;
    const TSVGRootObj &from = *svg->FRootObj;
    // The copy is built aside and swapped in at the end, so an exception on the way leaves this
    // graphic as it was.
    auto copy = std::make_unique<TSVGRootObj>(from.CanvasClass());
    // The source text is parsed again: the copy shares nothing with the original.
    try {
        copy->LoadFromText(from.Source());
    } catch (const Exception &) {
    }
    // These settings are not part of the source text and are carried over one by one, even when
    // parsing failed. A new external setting of the root has to be added here too.
    copy->SetExternalBounds(from.ExternalBounds());
    copy->SetExternalScale(from.ExternalScale());
    copy->SetExternalCentered(from.ExternalCentered());
    copy->SetExternalOpacity(from.ExternalOpacity());
    copy->SetExternalFontSize(from.ExternalFontSize());
    copy->SetExternalFontName(from.ExternalFontName());
    copy->SetIsFullOpacity(from.GetIsFullOpacity());
    FRootObj = std::move(copy);
    Changed();
}

// Runs load and turns its failure into one message for the user. With blank set, a document that
// comes out empty is accepted.
void TvdxSVGGraphic::loadNamingFailures(const std::function<void()> &load, bool blank)
{
    QString why;
    try {
        load();
        // A text of another kind loads as an empty document without a source.
        if (!blank && FRootObj->Source().isEmpty() && Empty())
            why = QStringLiteral("it holds no svg element");
    } catch (const TvdInvalidXMLException &e) {
        // The general prefix is cut off, so "Invalid file format: X" ends up as "The SVG image is
        // not valid: X" and not with two introductions.
        why = e.message();
        // The reader's messages begin with its general one.
        static const QLatin1String general("Invalid file format: ");
        if (why.startsWith(general))
            why.remove(0, general.size());
    } catch (...) {
        // A failed load may already have altered the document, so the change is announced before
        // the exception goes on.
        Changed();
        throw;
    }
    Changed();
    if (!why.isEmpty())
        throw EInvalidGraphic(QStringLiteral("The SVG image is not valid: %1").arg(why));
}

void TvdxSVGGraphic::LoadFromStream(QIODevice &stream)
{
    QByteArray bytes = stream.readAll();
    const qsizetype bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The test is made on the bytes because the loaded document no longer tells blank input from a
    // foreign text. An empty stream counts as blank, and so does a lone byte-order mark.
    const bool blank = std::all_of(bytes.cbegin() + bom, bytes.cend(), [](char c) { return uchar(c) <= 32; });
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    loadNamingFailures([&] { FRootObj->LoadFromStream(buffer); }, blank);
}

void TvdxSVGGraphic::SaveToStream(QIODevice &stream) const { FRootObj->SaveToStream(stream); }

// Text that cannot be parsed raises no exception here, and the change is announced either way.
void TvdxSVGGraphic::LoadFromText(const QString &text)
{
    try {
        FRootObj->LoadFromText(text);
    } catch (const Exception &) {
    }
    Changed();
}

void TvdxSVGGraphic::LoadFromFile(const QString &fileName)
{
    // Nothing looks at the file's bytes first, so blank is false and a file that loads as an empty
    // document without a source is refused.
    loadNamingFailures([&] { FRootObj->LoadFromFile(fileName); }, false);
}

void TvdxSVGGraphic::SwitchFullOpacity() { FRootObj->SetIsFullOpacity(!FRootObj->GetIsFullOpacity()); }

// Reads what WriteData writes: a length of four bytes, low byte first, then that many bytes of the
// document.
void TvdxSVGGraphic::ReadData(QIODevice &stream)
{
    char raw[4];
    if (stream.read(raw, 4) != 4)
        throw EInvalidGraphic(QStringLiteral("SVG data is truncated"));
    const qint32 count = qFromLittleEndian<qint32>(raw);
    // A sequential device has no usable size, so only the bytes that have arrived count there.
    const qint64 left = stream.isSequential() ? stream.bytesAvailable() : stream.size() - stream.pos();
    // The length is checked before the read, so a damaged one cannot ask for a huge buffer.
    if (count < 0 || count > left)
        throw EInvalidGraphic(QStringLiteral("SVG data length %1 is invalid").arg(count));
    QByteArray bytes = stream.read(count);
    if (bytes.size() != count)
        throw EInvalidGraphic(QStringLiteral("SVG data is truncated"));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    FRootObj->LoadFromStream(buffer);
}

void TvdxSVGGraphic::WriteData(QIODevice &stream) const
{
    QByteArray bytes;
    {
        // The length goes before the data, so the document is first saved to memory. The block
        // ends the buffer before the size is taken.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        FRootObj->SaveToStream(buffer);
    }
    char raw[4];
    // 300 bytes are announced as 2C 01 00 00 on every platform.
    qToLittleEndian<qint32>(qint32(bytes.size()), raw);
    stream.write(raw, 4);
    stream.write(bytes);
}

namespace {

// Drawing programs put comments, processing instructions and a document
// type (with entities in its internal subset) before the svg element; that
// prolog is looked for within these many bytes.
constexpr qint64 kPrologLimit = 64 * 1024;

// With anyCase only the character from s is raised, so word must be given in capitals.
bool startsWithAt(const QByteArray &s, qsizetype at, const char *word, bool anyCase = false)
{
    const qsizetype n = qsizetype(std::strlen(word));
    if (at + n > s.size())
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = s.at(at + i);
        if (c != word[i] && !(anyCase && QChar::toUpper(char16_t(uchar(c))) == char16_t(uchar(word[i]))))
            return false;
    }
    return true;
}

// Past the comment, processing instruction or document type at "at"; -1
// when there is none or it does not end in the bytes given.
qsizetype skipPrologItem(const QByteArray &s, qsizetype at)
{
    // The search starts after the opening mark, so its own dashes cannot count as part of the end.
    if (startsWithAt(s, at, "<!--")) {
        const qsizetype end = s.indexOf("-->", at + 4);
        return end < 0 ? -1 : end + 3;
    }
    if (startsWithAt(s, at, "<?")) {
        const qsizetype end = s.indexOf("?>", at + 2);
        return end < 0 ? -1 : end + 2;
    }
    if (!startsWithAt(s, at, "<!DOCTYPE", true))
        return -1;
    // The internal subset in brackets holds declarations of its own; quoted
    // literals may hold any of the delimiters.
    int brackets = 0;
    char quote = 0;
    // Starts after the nine characters of the keyword.
    for (qsizetype i = at + 9; i < s.size(); ++i) {
        const char c = s.at(i);
        if (quote) {
            // Only the same kind of quote ends a literal; an apostrophe within double quotes is
            // plain text.
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            brackets = std::max(0, brackets - 1);
        } else if (c == '>' && brackets == 0) {
            // The > of an ENTITY declaration inside the brackets is passed over because brackets
            // is 1 there; the one after the closing bracket ends the item.
            return i + 1;
        }
    }
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the document's start (its first bytes; the prolog's up to the
// limit, fetched when asked for) is that of an SVG.
template <class Prolog> bool startsLikeSvg(const QByteArray &head, Prolog prolog)
{
    // Both callers pass eight bytes, so at least five are left behind a byte-order mark: enough
    // for the longer signature and for s.at(0) below.
    const qsizetype bom = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArray s = head.mid(bom).toUpper();
    // An XML declaration is enough; what follows it is not examined.
    if (s.startsWith("<SVG") || s.startsWith("<?XML"))
        return true;
    if (!s.startsWith("<!") && !s.startsWith("<?") && !isBlank(s.at(0)))
        return false;
    // A prolog without a declaration, or blanks before the first tag (where
    // no declaration stands): the svg element must follow.
    const QByteArray text = prolog();
    // The prolog text is read from the stream's start again, so the byte-order mark is skipped a
    // second time.
    qsizetype at = bom;
    // Each round skips blanks, then either finds the element or passes one item. Every item moves
    // the position forward, so the loop ends at the element, at anything else or at the end of the
    // bytes.
    for (;;) {
        while (at < text.size() && isBlank(text.at(at)))
            ++at;
        if (startsWithAt(text, at, "<SVG", true))
            return true;
        at = skipPrologItem(text, at);
        if (at < 0)
            return false;
    }
}

} // namespace

// Only peeks, so the stream keeps its position and can be loaded from the same place afterwards.
bool TvdxSVGGraphic::CanLoadFromStream(QIODevice &stream)
{
    if (vdXmlIsUtf16(stream.peek(2))) {
        // Its start in UTF-8.
        QByteArray bytes = stream.peek(2 * kPrologLimit);
        // An odd last byte is half a UTF-16 unit and cannot be converted.
        bytes.chop(bytes.size() % 2);
        QByteArray text;
        try {
            text = vdXmlUtf16ToUtf8(bytes);
        } catch (const Exception &) {
            return false;
        }
        return text.size() >= 8 && startsLikeSvg(text.left(8), [&] { return text; });
    }
    // The longer signature with room for a byte-order mark.
    const QByteArray head = stream.peek(8);
    if (head.size() < 8)
        return false;
    // The longer peek is made only if the first eight bytes leave the question open.
    return startsLikeSvg(head, [&] { return stream.peek(kPrologLimit); });
}

void TvdxSVGGraphic::paintInto(Canvas &canvas, const TRect &rect) const
{
    TSVGRootObj &root = *FRootObj;
    const TSingleBounds remembered = root.ExternalBounds();
    // The destructor puts the bounds back even when painting throws. Scale and centering are not
    // restored, as each call sets them anew.
    struct Restore {
        TSVGRootObj &root;
        TSingleBounds bounds;
        ~Restore() { root.SetExternalBounds(bounds); }
    } restore{root, remembered};
    // A side with a fixed length scales by target over own size: 200 drawn into 100 gives 0.5. A
    // percentage side compares the remembered bounds with its computed length instead. A zero
    // divisor gives 1.
    auto scale = [&](TSVGAttribute a, float external, float target, int own) {
        if (root.atIsPercent(a)) {
            const float computed = root.atLengthAuto(a);
            return computed != 0 ? external / computed : 1.0f;
        }
        return own != 0 ? target / float(own) : 1.0f;
    };
    // Both factors are taken before the bounds are replaced, so they rest on the document's
    // remembered size and not on the target.
    const float sx = scale(at_width, remembered.Width, float(rect.Width()), Width());
    const float sy = scale(at_height, remembered.Height, float(rect.Height()), Height());
    root.SetExternalBounds({float(rect.Left), float(rect.Top), float(rect.Width()), float(rect.Height())});
    root.SetExternalScale({sx, sy});
    root.SetExternalCentered(false);
    root.PaintTo(canvas);
}

void TvdxSVGGraphic::Draw(Canvas &canvas, const TRect &rect) const
{
    if (Empty())
        return;
    // Drawing reports nothing: a picture that cannot paint shows what it got to.
    try {
        if (canvas.isMetafile()) {
            // The smaller ratio is used, so neither side of the intermediate exceeds
            // MetafileDetail by more than rounding; max keeps an empty rectangle from dividing by
            // zero.
            const double x = std::min(double(MetafileDetail) / std::max(1, rect.Height()),
                                      double(MetafileDetail) / std::max(1, rect.Width()));
            if (x > 1) {
                // Finer intermediate units keep detail in integer records.
                const int w = int(std::nearbyint(x * rect.Width())), h = int(std::nearbyint(x * rect.Height()));
                TvdxMetafile mf;
                mf.SetWidth(w);
                mf.SetHeight(h);
                // Images of paint keep twice the target's resolution, not the intermediate's.
                struct RasterScope {
                    TSVGRootObj &root;
                    // Resets the scale on an exception too; the handler below swallows it, and
                    // later drawings would otherwise keep the reduced scale.
                    ~RasterScope() { root.SetRasterScale(1); }
                } scope{*FRootObj};
                // The intermediate is x times the target, so 2 / x of its resolution is twice the
                // target's: 0.25 for x = 8. Up to x = 2 the full resolution is kept.
                FRootObj->SetRasterScale(float(std::min(1.0, 2 / x)));
                paintInto(mf.GetCanvas(), TRect(0, 0, w, h));
                // The canvas is released first, so the recording is complete when it is played
                // into rect.
                mf.ReleaseCanvas();
                mf.Draw(canvas, rect);
                return;
            }
        }
        // Other canvases, and metafile targets that already reach the detail size, are painted
        // directly.
        paintInto(canvas, rect);
    } catch (const std::exception &) {
    }
}

QImage TvdxSVGGraphic::ToImage() const
{
    const int w = Width(), h = Height();
    // The product is formed in 64 bits: 50000 by 50000 would overflow an int and could slip past
    // the limit.
    if (w <= 0 || h <= 0 || qint64(w) * h > vdMaxGraphicPixels)
        return {};
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return {};
    // A new QImage has undefined pixels; the fill makes it transparent.
    img.fill(0);
    {
        // The canvas has a block of its own, so it has let go of the image before the image is
        // returned.
        QPainterCanvas canvas(img);
        Draw(canvas, TRect(0, 0, w, h));
    }
    return img;
}

// The picture is stretched to the size asked for, whatever its own proportions; a size without
// area gives a null image.
QImage TSVGDocumentImage::Render(int width, int height) const
{
    if (width <= 0 || height <= 0)
        return {};
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return {};
    img.fill(0);
    {
        QPainterCanvas canvas(img);
        m_graphic->Draw(canvas, TRect(0, 0, width, height));
    }
    return img;
}

// ---- the driver ------------------------------------------------------------------------------

TvdxGraphicCanvasHelperClass TvdxSVGGraphicFormat::GetCanvasHelperClass() const
{
    return &TvdxGraphicCanvasHelper::Make<TvdxSVGCanvasHelper>;
}

// Only the size matters; pixel format, transparency and quality have no meaning for a vector
// picture and are ignored.
std::unique_ptr<TGraphic> TvdxSVGGraphicFormat::CreateNew(int Width, int Height, TPixelFormat, bool, int) const
{
    auto g = std::make_unique<TvdxSVGGraphic>();
    g->SetWidth(Width);
    g->SetHeight(Height);
    return g;
}

std::unique_ptr<TGraphic> TvdxSVGGraphicFormat::ConvertFrom(const TGraphic *Graphic, TPixelFormat DestPixelFormat,
                                                            int DestQuality) const
{
    if (!Graphic)
        return nullptr;
    // Any other kind of graphic therefore yields an empty SVG with the source's size.
    auto g = CreateNew(Graphic->Width(), Graphic->Height(), DestPixelFormat, true, DestQuality);
    // Raster content is not turned into a drawing.
    if (dynamic_cast<const TvdxSVGGraphic *>(Graphic))
        g->Assign(*Graphic);
    return g;
}

// The requested size is ignored: an SVG is copied with its own size and can be scaled when drawn.
std::unique_ptr<TGraphic> TvdxSVGGraphicFormat::ScaleGraphicToNew(const TGraphic *Graphic, int, int) const
{
    if (!Graphic)
        return nullptr;
    const TvdxGraphicProps p = GetGraphicProps(Graphic);
    auto g = CreateNew(Graphic->Width(), Graphic->Height(), p.PixelFormat, p.Transparent, p.Quality);
    if (dynamic_cast<const TvdxSVGGraphic *>(Graphic))
        g->Assign(*Graphic);
    return g;
}

void TvdxSVGGraphicFormat::DrawExt(const TvdxDrawGraphicExt &GProps, Canvas &canvas, const TGraphic *AGraphic,
                                   const TRect &Area, double ScaleX, double ScaleY) const
{
    const auto *svg = dynamic_cast<const TvdxSVGGraphic *>(AGraphic);
    // One side in percent is enough to leave the base class's way.
    if (svg && (svg->RootObj().atIsPercent(at_width) || svg->RootObj().atIsPercent(at_height))) {
        // Percentages resolve against the area itself.
        DrawByProps(GProps, canvas, AGraphic, Area, ScaleX, ScaleY);
        return;
    }
    TvdxCustomVectorGraphicFormat::DrawExt(GProps, canvas, AGraphic, Area, ScaleX, ScaleY);
}

// The answer is the same for every graphic, null included, as the argument is not read.
TvdxGraphicProps TvdxSVGGraphicFormat::GetGraphicProps(const TGraphic *) const
{
    TvdxGraphicProps p;
    p.HasAlpha = true;
    p.Transparent = true;
    p.TransparentColor = clNone;
    p.Quality = 100;
    p.PixelFormat = pfDevice;
    return p;
}

QString TvdxSVGGraphicFormat::GetTextData(const TGraphic *Graphic) const
{
    // The cast gives null for a null pointer as well as for another class, so both return an empty
    // text.
    const auto *svg = dynamic_cast<const TvdxSVGGraphic *>(Graphic);
    return svg ? svg->Source() : QString();
}

void TvdxSVGGraphicFormat::SetTextData(TGraphic *Graphic, const QString &st) const
{
    if (auto *svg = dynamic_cast<TvdxSVGGraphic *>(Graphic))
        svg->LoadFromText(st);
}

// LoadFromText swallows parse errors, so the caller gets a graphic even for text that is no SVG.
std::unique_ptr<TGraphic> TvdxSVGGraphicFormat::CreateFromText(const QString &st) const
{
    auto g = std::make_unique<TvdxSVGGraphic>();
    g->LoadFromText(st);
    return g;
}

void TvdxSVGCanvasHelper::SwitchFullOpacity()
{
    TvdxGraphicCanvasHelper::SwitchFullOpacity();
    // The base class has already switched by now; a null graphic or one of another class then
    // raises the exception.
    auto *svg = dynamic_cast<TvdxSVGGraphic *>(FGraphic);
    if (!svg)
        throw EInvalidGraphicOperation(QStringLiteral("Invalid class typecast"));
    svg->SwitchFullOpacity();
}

// Both registrations look for an existing entry first, so calling this again adds nothing.
void vdSVGGraphicsStartup()
{
    if (TPicture::GraphicClassOfExtension(QStringLiteral("svg")) != &TvdxSVGGraphic::staticClass())
        TPicture::RegisterFileFormat(QStringLiteral("SVG"), QStringLiteral("Scalable Vector Graphics"),
                                     &TvdxSVGGraphic::staticClass());
    TvdxGraphicFormats *formats = GetGraphicFormats();
    for (int i = 0; i < formats->Count(); ++i)
        if (formats->GetItem(i) == TvdxSVGGraphicFormat::Class())
            return;
    formats->RegisterFormat(TvdxSVGGraphicFormat::Class());
}

namespace {
// Initializing this constant hands the startup function over under vdStartupSVG while the
// program's static objects are set up; the value itself is not read here.
const bool g_registered = vdAddPictureFormatStartup(vdStartupSVG, &vdSVGGraphicsStartup);
}
