/*
 * Builds the picture a digital signature view shows from a logo, a name or imported picture and
 * lines of details, and lends it to the view for the length of one draw. Draw calls CustomFirst,
 * which describes the inputs in a key, reuses or generates a matching picture and swaps it with
 * the view's own; the base class draws it and CustomLast swaps back. The settings object supplies
 * what to show and stores its pictures in the report. Text is sized by trial in one shared layout
 * object, which is locked around each use.
 */
#include "report/vdxClass_signature.h"
#include "report/vdxPictureProperty.h"

#include "core/vdFiler.h"
#include "core/vdFormatSettings.h"
#include "core/vdGraphic.h"
#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "platform/QPainterCanvas.h"
#include "report/vdFont.h"
#include "report/vdxDrawText.h"
#include "report/vdxDsgnIntf.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Larger views get no generated picture: it would not fit in memory.
constexpr qint64 kMaxSignaturePixels = qint64(1) << 24;
// The font search stops growing here whatever the area.
constexpr int kMaxFittedSize = 2000;

// Fitted proportionally into the area and centred.
void drawProportional(Canvas &canvas, const TGraphic &g, const TRect &area)
{
    // Also keeps the divisions below away from zero.
    if (g.Empty() || g.Width() <= 0 || g.Height() <= 0 || area.Width() <= 0 || area.Height() <= 0)
        return;
    // The smaller ratio makes both sides fit: 200 x 100 in an area of 100 x 100 gives 0.5, so the
    // picture becomes 100 x 50 and starts 25 below the top.
    const double factor = std::min(double(area.Height()) / g.Height(), double(area.Width()) / g.Width());
    const int w = vdxRoundPx(g.Width() * factor), h = vdxRoundPx(g.Height() * factor);
    const int x = area.Left + (area.Width() - w) / 2, y = area.Top + (area.Height() - h) / 2;
    g.Draw(canvas, TRect(x, y, x + w, y + h));
}

double nowAsDate()
{
    // Date and time come from a single clock reading, so midnight cannot fall between the two.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

// Lays the text out in the area at the size; True when it fits without a cut word.
bool fitsAt(TvdxDrawText &dt, TvdFont &font, int size, const QStringList &lines, const TRect &area, bool rtl)
{
    // The size stays in the caller's font and the text stays laid out in dt after the call;
    // drawFittedText depends on that to draw right afterwards.
    font.SetSize(size);
    dt.SetFont(font);
    dt.SetOptions(true, false, rtl, false, false, true, 0);
    dt.SetGaps(0, 0, 2);
    dt.SetDimensions(1, 1, 1, area, area);
    dt.SetText(lines);
    // Height alone is not enough: a long word broken over two lines could still be low enough for
    // the area.
    return dt.CalcHeight() <= area.Height() && !dt.ForcedWordBreak();
}

// What a picture inside the generated one draws from. Vector pictures have
// no pixels to compare: they are drawn afresh each time.
struct GraphicKey {
    const TGraphicClass *graphicClass = nullptr;
    bool transparent = false;
    // Filled in for bitmaps only; other classes keep the zeros and so compare equal here.
    TColor transparentColor = 0;
    int alphaFormat = 0;
    // Shares the picture's pixels while they stay as they are, so that
    // comparing costs nothing until the picture changes.
    QImage pixels;
    bool operator==(const GraphicKey &) const = default;
};

// The result tells whether the key may be compared at all. No graphic or an empty one is
// comparable; a graphic that has content but yields no image is not, and makes CustomFirst
// generate again at every draw.
bool graphicKey(const TGraphic *g, GraphicKey &key)
{
    key = GraphicKey();
    if (!g)
        return true;
    key.graphicClass = &g->graphicClass();
    key.transparent = g->Transparent();
    if (const auto *b = dynamic_cast<const TBitmap *>(g)) {
        key.transparentColor = b->TransparentColor();
        key.alphaFormat = int(b->AlphaFormat());
    }
    key.pixels = g->ToImage();
    return !key.pixels.isNull() || g->Empty();
}

} // namespace

// Everything the generated picture is made from.
struct TvdxDigitalSignatureView::CustomKey {
    // A new setting that affects the picture needs a field here and a line in makeCustomKey;
    // otherwise the old picture stays on show after the setting changes.
    int width = 0, height = 0;
    int graphicType = 0;
    bool logo = false, name = false, location = false, date = false, reason = false, dn = false, version = false;
    bool labels = false, rtl = false;
    QString nameText, details;
    QString fontName;
    int fontStyle = 0, fontCharset = 0;
    TColor fontColor = 0;
    // Left in the shared text layout by whatever drew text before.
    bool monoFont = false, defaultCharset = false, oldLineHeight = false;
    GraphicKey logoPicture, namePicture;
    bool operator==(const CustomKey &) const = default;
};

// ---- appearance settings ----------------------------------------------------

TvdxCustomSignatureData::TvdxCustomSignatureData()
    : m_namePicture(std::make_unique<TPicture>()), m_logoPicture(std::make_unique<TPicture>())
{
}

TvdxCustomSignatureData::~TvdxCustomSignatureData() = default;

TPicture *TvdxCustomSignatureData::LogoPicture() const
{
    // The default is created on first reading, even through a const object. Code that must know
    // whether a logo was really set reads m_logoPicture directly, as HasOwnLogo does.
    if (!m_logoPicture->Graphic())
        m_logoPicture->SetGraphicOwned(vdxCreateDefaultSignaturePicture());
    return m_logoPicture.get();
}

bool TvdxCustomSignatureData::ShowsDetails() const
{
    return m_showName || m_showLocation || m_showDate || m_showReason || m_showDistinguishedName
           || m_showProgramVersion;
}

void TvdxCustomSignatureData::Assign(const TvdPersistent *source)
{
    auto *s = qobject_cast<const TvdxCustomSignatureData *>(source);
    if (!s) {
        TvdPersistent::Assign(source);
        return;
    }
    if (s == this)
        return;
    m_graphicType = s->m_graphicType;
    m_showName = s->m_showName;
    m_showLocation = s->m_showLocation;
    m_showDate = s->m_showDate;
    m_showReason = s->m_showReason;
    m_showDistinguishedName = s->m_showDistinguishedName;
    m_showProgramVersion = s->m_showProgramVersion;
    m_showLogo = s->m_showLogo;
    m_showLabels = s->m_showLabels;
    m_rtl = s->m_rtl;
    m_namePicture->SetGraphic(s->m_namePicture->Graphic());
    // Read from the field, not through LogoPicture(), so that copying does not create a default
    // logo in the source.
    m_logoPicture->SetGraphic(s->m_logoPicture->Graphic());
}

bool TvdxCustomSignatureData::HasOwnLogo() const
{
    const TGraphic *logo = m_logoPicture->Graphic();
    if (!logo)
        return false;
    // The default is built once and kept for comparison. Class and size are checked first, so
    // pixels are compared only for a logo that could be the default.
    static const std::unique_ptr<TGraphic> fallback = vdxCreateDefaultSignaturePicture();
    static const QImage fallbackPixels = fallback ? fallback->ToImage() : QImage();
    if (!fallback || &logo->graphicClass() != &fallback->graphicClass() || logo->Width() != fallback->Width()
        || logo->Height() != fallback->Height())
        return true;
    return logo->ToImage() != fallbackPixels;
}

void TvdxCustomSignatureData::WriteBinaryProperties(TvdBinaryWriter &writer) const
{
    TvdPersistent::WriteBinaryProperties(writer);
    vdxWritePictureProperty(writer, QStringLiteral("NamePicture.Data"), *m_namePicture);
    // The default logo is put in whenever it is read: writing it would
    // store the same 500 x 500 picture with every signature view.
    if (HasOwnLogo())
        vdxWritePictureProperty(writer, QStringLiteral("LogoPicture.Data"), *m_logoPicture);
}

// The names must match those written above. When the logo entry is absent, m_logoPicture stays as
// it is and LogoPicture() supplies the default if it is empty.
bool TvdxCustomSignatureData::ReadBinaryProperty(const QString &name, TvdBinaryReader &reader)
{
    if (name == QLatin1String("NamePicture.Data"))
        vdxReadPictureProperty(reader, *m_namePicture, QStringLiteral("NamePicture"));
    else if (name == QLatin1String("LogoPicture.Data"))
        vdxReadPictureProperty(reader, *m_logoPicture, QStringLiteral("LogoPicture"));
    else
        return TvdPersistent::ReadBinaryProperty(name, reader);
    return true;
}

// ---- the view -------------------------------------------------------------------

TvdxDigitalSignatureView::TvdxDigitalSignatureView(TvdComponent *owner)
    : TvdxPictureView(owner), m_customData(std::make_unique<TvdxCustomSignatureData>())
{
}

// Defined here because CustomKey is complete only in this file, and the owning pointer needs the
// full type to delete it.
TvdxDigitalSignatureView::~TvdxDigitalSignatureView() = default;

QString TvdxDigitalSignatureView::GetDescription() const
{
    return GetResStrByName(QStringLiteral("obDigitalSignature"));
}

void TvdxDigitalSignatureView::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    if (!IsDesigning() && m_kind == skInvisible)
        return;
    CustomFirst();
    try {
        TvdxPictureView::Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    } catch (...) {
        // The swap has to be undone on this path too, or the view would keep the generated picture
        // as its own.
        CustomLast();
        throw;
    }
    CustomLast();
}

void TvdxDigitalSignatureView::CustomFirst()
{
    // A filled m_savedPicture means the swap is already in force; swapping again would overwrite
    // the view's own picture.
    if (!m_customizable || m_savedPicture)
        return;
    // The picture is made again only when something it shows has changed:
    // making it lays its text out many times and scales the logo.
    auto key = std::make_unique<CustomKey>();
    const bool comparable = makeCustomKey(*key);
    if (!comparable || !m_customPicture || !m_customKey || !(*key == *m_customKey)) {
        // This stays empty when nothing can be generated, and the view then shows no picture
        // instead of its own. The key is kept even so, and the attempt is not repeated until an
        // input changes.
        m_customPicture = std::make_unique<TPicture>();
        m_customKey.reset();
        // Views alike (a template opened again, copies of a view) show the
        // same picture: the last few made on this thread are lent out as
        // copies sharing their pixels.
        struct Made {
            CustomKey key;
            std::unique_ptr<TGraphic> graphic;
        };
        constexpr size_t kKept = 4;
        // 1 << 20 is 1,048,576 pixels: a 1000 x 1000 picture is kept, a 1200 x 1000 one is not.
        constexpr qint64 kKeptPixels = qint64(1) << 20;
        // Keyed by all the picture is made of, by value: no view is named in it.
        thread_local std::vector<Made> made;
        const auto hit = comparable ? std::find_if(made.begin(), made.end(), [&](const Made &m) { return m.key == *key; })
                                    : made.end();
        std::unique_ptr<TGraphic> g;
        if (hit != made.end()) {
            g = hit->graphic ? hit->graphic->Clone() : nullptr;
            // Moves the match to the front: A B C with a hit on C becomes C A B. The copy is taken
            // first, because hit refers to another entry after the rotation.
            std::rotate(made.begin(), hit, hit + 1);
        } else {
            g = generateCustomPicture(key->nameText, key->details);
            std::unique_ptr<TGraphic> copy = g && comparable ? g->Clone() : nullptr;
            // An entry with a null graphic means that these inputs produce nothing, so a failed
            // copy of a real picture must not be stored.
            if (comparable && (!g || copy) && qint64(key->width) * key->height <= kKeptPixels) {
                // Matches and new entries go to the front, so the last entry is the one unused for
                // longest.
                if (made.size() >= kKept)
                    made.pop_back();
                made.insert(made.begin(), Made{*key, std::move(copy)});
            }
        }
        if (g)
            m_customPicture->SetGraphicOwned(std::move(g));
        if (comparable)
            m_customKey = std::move(key);
    }
    // The own picture steps aside untouched: drawing leaves the model as it was.
    m_savedChanged = PictureChanged();
    // From here until CustomLast the view's own picture lives in m_savedPicture, which also serves
    // as the mark that a swap is in force.
    m_savedPicture = ExchangePicture(std::move(m_customPicture));
}

void TvdxDigitalSignatureView::CustomLast()
{
    if (!m_savedPicture)
        return;
    m_customPicture = ExchangePicture(std::move(m_savedPicture));
    // Set after the exchange, so that the flag ends as it was before the draw whatever the two
    // exchanges did to it.
    SetPictureChanged(m_savedChanged);
}

bool TvdxDigitalSignatureView::makeCustomKey(CustomKey &k) const
{
    const TvdxCustomSignatureData &d = *m_customData;
    // Rounded as in generateCustomPicture, so a resize too small to change the pixel size keeps
    // the picture.
    k.width = vdxRoundPx(double(Width()));
    k.height = vdxRoundPx(double(Height()));
    k.graphicType = int(d.GraphicType());
    k.logo = d.ShowLogo();
    k.name = d.ShowName();
    k.location = d.ShowLocation();
    k.date = d.ShowDate();
    k.reason = d.ShowReason();
    k.dn = d.ShowDistinguishedName();
    k.version = d.ShowProgramVersion();
    k.labels = d.ShowLabels();
    k.rtl = d.RTL();
    // Texts that are not shown stay empty in the key, and changing them does not cause a new
    // picture.
    if (d.GraphicType() == TvdxCustomSignatureData::gtName)
        k.nameText = shownName();
    if (d.ShowsDetails())
        k.details = DetailsText();
    const TvdFont &font = *Font();
    // The font's size is left out on purpose of the fit: FitFontSize chooses its own, so a
    // different size gives the same picture.
    k.fontName = font.Name();
    k.fontStyle = int(font.Style());
    k.fontCharset = font.Charset();
    k.fontColor = font.Color();
    {
        TvdxDrawText &dt = vdxGlobalDrawText();
        TvdxDrawTextLocker lock(dt);
        k.monoFont = dt.UseMonoFont();
        k.defaultCharset = dt.UseDefaultCharset();
        k.oldLineHeight = dt.UseOldLineHeight();
    }
    bool comparable = true;
    if (d.ShowLogo())
        comparable = graphicKey(d.LogoPicture()->Graphic(), k.logoPicture);
    // graphicKey stands first in the condition so that it runs, and fills namePicture, even when
    // the logo was not comparable.
    if (d.GraphicType() == TvdxCustomSignatureData::gtImported)
        comparable = graphicKey(d.NamePicture()->Graphic(), k.namePicture) && comparable;
    return comparable;
}

QString TvdxDigitalSignatureView::shownName() const
{
    return CommonName.isEmpty() ? GetResStrByName(QStringLiteral("csCommonName")) : CommonName;
}

void TvdxDigitalSignatureView::SplitAreas(int width, int height, TRect &nameArea, TRect &detailsArea) const
{
    // Both areas start as the whole picture, which is right when only one of them is used.
    // Otherwise 300 x 200 is split into left and right halves of 150, and 100 x 200 into upper and
    // lower halves of 100; a square is split left and right.
    nameArea = detailsArea = TRect(0, 0, width, height);
    if (m_customData->GraphicType() == TvdxCustomSignatureData::gtNo || !m_customData->ShowsDetails())
        return;
    if (width < height) {
        nameArea.Bottom = height / 2;
        detailsArea.Top = height / 2;
    } else {
        nameArea.Right = width / 2;
        detailsArea.Left = width / 2;
    }
}

QString TvdxDigitalSignatureView::DetailsText() const
{
    const TvdxCustomSignatureData &d = *m_customData;
    const bool labels = d.ShowLabels();
    QStringList lines;
    // An empty value is replaced by its placeholder, so a line that is switched on always appears.
    auto line = [&](bool on, const char *label, const QString &value, const QString &placeholder) {
        if (!on)
            return;
        QString s = labels ? GetResStrByName(QString::fromLatin1(label)) : QString();
        s += value.isEmpty() ? placeholder : value;
        lines << s;
    };
    line(d.ShowName(), "csDigitallySigned", CommonName, GetResStrByName(QStringLiteral("csCommonName")));
    line(d.ShowDistinguishedName(), "csDN", DistinguishedName, GetResStrByName(QStringLiteral("csDistinguishedName")));
    line(d.ShowReason(), "csReason", Reason, GetResStrByName(QStringLiteral("csReasonText")));
    line(d.ShowLocation(), "csLocation", Location, GetResStrByName(QStringLiteral("csLocationText")));
    if (d.ShowDate()) {
        const double now = nowAsDate();
        // Without a set Date the current time becomes part of the details and so of the key: the
        // picture is made again once the displayed time changes.
        line(true, "csDate", Date, DateToStr(now) + QLatin1Char(' ') + TimeToStr(now));
    }
    if (d.ShowProgramVersion()) {
        // The version line's label is the signer's text looked up as a key.
        QString s = labels ? GetResStrByName(ProgramVersion) : QString();
        lines << s + GetResStrByName(QStringLiteral("csVersion")) + QStringLiteral("2023.2");
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Returns an odd size from 1 to 1999. Size 1 is the fallback and is not tested, so the text may
// still be too large for a tiny area.
int TvdxDigitalSignatureView::FitFontSize(const QString &text, const TvdFont &font, const TRect &area, bool rtl)
{
    if (area.Width() <= 0 || area.Height() <= 0)
        return 1;
    TvdxDrawText &dt = vdxGlobalDrawText();
    TvdxDrawTextLocker lock(dt);
    TvdFont f;
    f.Assign(&font);
    const QStringList lines = vdxWideStringsFromText(text)->Strings();
    // The steps of 8 find the first size 1 + 8k that does not fit. Growing
    // one step at a time laid the text out up to 250 times in a large area:
    // the step count doubles until a size fails, then halves back between
    // the last fit and that failure.
    auto fitsStep = [&](int k) { return fitsAt(dt, f, 1 + 8 * k, lines, area, rtl); };
    // This is 249, making 1 + 8 * 249 = 1993 the largest size tried in this stage.
    constexpr int kMaxSteps = (kMaxFittedSize - 1) / 8;
    int good = 0, bad = 1;
    while (bad <= kMaxSteps && fitsStep(bad)) {
        good = bad;
        bad *= 2;
    }
    bad = std::min(bad, kMaxSteps + 1);
    // good is the last step that fitted, or 0, and bad is one that failed or lies past the limit.
    // If 45 is the largest size that fits, steps 1, 2 and 4 fit and 8 fails; then 6 (size 49)
    // fails and 5 (size 41) fits.
    while (bad - good > 1) {
        const int mid = good + (bad - good) / 2;
        (fitsStep(mid) ? good : bad) = mid;
    }
    int size = 1 + 8 * good, step = 4;
    // Refines by 4 and then by 2. From 41, size 45 fits, 49 fails, 47 fails, and the result is 45.
    for (;;) {
        if (size + step <= kMaxFittedSize && fitsAt(dt, f, size + step, lines, area, rtl)) {
            size += step;
            continue;
        }
        if (step < 4)
            break;
        step /= 2;
    }
    return size;
}

void TvdxDigitalSignatureView::drawFittedText(Canvas &canvas, const QString &text, const TRect &area)
{
    const bool rtl = m_customData->RTL();
    const int size = FitFontSize(text, *Font(), area, rtl);
    TvdxDrawText &dt = vdxGlobalDrawText();
    TvdxDrawTextLocker lock(dt);
    // A copy carries the size found, so that drawing leaves the view's font alone.
    TvdFont f;
    f.Assign(Font());
    // The search may have ended on a size that failed, so the text is laid out again at the chosen
    // size before drawing.
    fitsAt(dt, f, size, vdxWideStringsFromText(text)->Strings(), area, rtl);
    dt.DrawText(canvas, rtl ? haRight : haLeft, vaCenter, ulmNone, -1);
}

std::unique_ptr<TGraphic> TvdxDigitalSignatureView::GenerateCustomPicture()
{
    const bool name = m_customData->GraphicType() == TvdxCustomSignatureData::gtName;
    // Works out the texts afresh, whereas CustomFirst passes those in its key, so that the picture
    // shows the very time the key was made with.
    return generateCustomPicture(name ? shownName() : QString(),
                                 m_customData->ShowsDetails() ? DetailsText() : QString());
}

std::unique_ptr<TGraphic> TvdxDigitalSignatureView::generateCustomPicture(const QString &nameText,
                                                                          const QString &details)
{
    const TvdxCustomSignatureData &d = *m_customData;
    const bool showDetails = d.ShowsDetails();
    const bool name = d.GraphicType() != TvdxCustomSignatureData::gtNo;
    if (!d.ShowLogo() && !name && !showDetails)
        return nullptr;
    const int w = vdxRoundPx(double(Width())), h = vdxRoundPx(double(Height()));
    // The product is taken in 64 bits so that large sides cannot overflow it. The limit is
    // 16,777,216 pixels, which 4096 x 4096 just meets.
    if (w <= 0 || h <= 0 || qint64(w) * h > kMaxSignaturePixels)
        return nullptr;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainterCanvas canvas(img);
        const TRect whole(0, 0, w, h);
        // Painted first and over the whole area, so the logo lies beneath the name and the
        // details.
        if (d.ShowLogo())
            if (const TGraphic *logo = d.LogoPicture()->Graphic())
                drawProportional(canvas, *logo, whole);
        TRect nameArea, detailsArea;
        SplitAreas(w, h, nameArea, detailsArea);
        if (d.GraphicType() == TvdxCustomSignatureData::gtImported) {
            if (const TGraphic *g = d.NamePicture()->Graphic())
                drawProportional(canvas, *g, nameArea);
        } else if (d.GraphicType() == TvdxCustomSignatureData::gtName) {
            drawFittedText(canvas, nameText, nameArea);
        }
        if (showDetails)
            drawFittedText(canvas, details, detailsArea);
    }
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetImage(img, pf32bit);
    // The image starts fully transparent; declaring its alpha here lets what is behind the view
    // show through the unpainted parts.
    bmp->SetAlphaFormat(afDefined);
    bmp->SetTransparent(true);
    return bmp;
}

void vdxRegisterSignatureView()
{
    // The static initialiser runs once, so calling this function again registers nothing twice.
    static const bool done = [] {
        vdRegisterClass<TvdxCustomSignatureData>();
        vdxObjectRegistry().RegisterObject1<TvdxDigitalSignatureView>(QImage(), QStringLiteral("obDigitalSignature"),
                                                                      QString(), 0, 83);
        return true;
    }();
    Q_UNUSED(done)
}
