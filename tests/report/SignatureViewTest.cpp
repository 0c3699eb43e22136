// The digital-signature view: when it draws, the generated picture (logo,
// name, details), the split of name and details, the fitted font size, the
// details text and its placeholders, storing, and drawing that leaves the
// model alone.
#include "core/vdGraphic.h"
#include "core/vdPNGGraphics.h"
#include "core/vdxRes.h"
#include "platform/QPainterCanvas.h"
#include "report/vdFont.h"
#include "report/vdxClass.h"
#include "report/vdxDrawText.h"
#include "report/vdxDsgnIntf.h"
#include "tests/report/ViewSheet.h"

#include <QBuffer>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace {

using vdtest::saveBytes;
using vdtest::whiteImage;

// A signature view on a sheet.
struct SignatureViewSheet : vdtest::ViewSheet {
    // The view starts at 10, 10, so its pixels in a drawn image begin at that offset and not at
    // the corner. The base's add is named in full because this add hides it. The fixed object name
    // is the one the storing test looks up after loading.
    TvdxDigitalSignatureView *add(double w, double h)
    {
        return ViewSheet::add<TvdxDigitalSignatureView>(10, 10, w, h, QStringLiteral("Signature1"));
    }
};

// Counts the pixels in r that differ from opaque white. QRect::right() and bottom() are the last
// column and row inside the rectangle, hence the <= in both loops. r must lie within img:
// QRect(10, 10, 160, 80) reads columns 10 to 169 and rows 10 to 89.
int nonWhite(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}

// Opaque pixels of the generated picture inside r.
int opaque(const QImage &img, const QRect &r)
{
    int n = 0;
    // Any alpha above zero counts, so half-transparent edge pixels of text are counted too.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qAlpha(img.pixel(x, y)) != 0;
    return n;
}

// Gives a null image when the view has nothing to generate, so callers check isNull() before
// reading pixels. The conversion to ARGB32 gives the pixels an alpha channel in a known format,
// whatever format the graphic hands out.
QImage generated(TvdxDigitalSignatureView &v)
{
    std::unique_ptr<TGraphic> g = v.GenerateCustomPicture();
    return g ? g->ToImage().convertToFormat(QImage::Format_ARGB32) : QImage();
}

} // namespace

TEST(SignaturePicture, DefaultIsA500PixelSquare)
{
    std::unique_ptr<TGraphic> g = vdxCreateDefaultSignaturePicture();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Width(), 500);
    EXPECT_EQ(g->Height(), 500);
    // No logo is set on this object, so the width of 500 below can only come from the fallback.
    TvdxCustomSignatureData d;
    ASSERT_TRUE(d.LogoPicture()->Graphic()) << "the logo falls back to the default picture";
    EXPECT_EQ(d.LogoPicture()->Width(), 500);
}

TEST(SignatureView, DefaultsAndRegistration)
{
    TvdxDigitalSignatureView v;
    EXPECT_EQ(v.Kind(), TvdxDigitalSignatureView::skInvisible);
    EXPECT_FALSE(v.Customizable());
    EXPECT_EQ(v.CustomData()->GraphicType(), TvdxCustomSignatureData::gtName);
    EXPECT_TRUE(v.CustomData()->ShowLabels());
    EXPECT_FALSE(v.CustomData()->RTL());
    EXPECT_EQ(v.GetDescription(), QStringLiteral("Digital Signature"));
    // Registering comes before the lookup by name and the scan of the registry, so neither depends
    // on another test having run first.
    vdxRegisterReportClasses();
    EXPECT_TRUE(vdFindClass(QStringLiteral("TvdxDigitalSignatureView")));
    // Stays false when the registry has no entry for the class, so a missing entry fails as a
    // wrong hint or image index does.
    bool onPalette = false;
    for (int i = 0; i < vdxObjectRegistry().Count(); ++i) {
        const TvdxObjectItem *item = vdxObjectRegistry().GetObjectItem(i);
        if (item->ClassRef == &TvdxDigitalSignatureView::staticMetaObject)
            onPalette = item->ButtonHint == QLatin1String("obDigitalSignature") && item->ButtonImageIndex == 83;
    }
    EXPECT_TRUE(onPalette);
}

TEST(SignatureView, InvisibleDrawsOnlyInTheDesigner)
{
    SignatureViewSheet s;
    auto *v = s.add(120, 60);
    // Frame lines give the view something to draw; without them an empty preview would say little
    // about the invisible kind.
    v->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0xF));
    QImage preview = whiteImage(150, 90);
    {
        // The inner block destroys the canvas before the image's pixels are read. The drawing
        // blocks below do the same.
        QPainterCanvas canvas(preview);
        v->Draw(canvas, 1, 1, 0, 0);
    }
    EXPECT_EQ(nonWhite(preview, preview.rect()), 0);
    // The same view is drawn a second time with only this flag changed, so the difference between
    // the two images comes from the designer mode alone.
    v->SetIsDesigning(true);
    QImage designer = whiteImage(150, 90);
    {
        QPainterCanvas canvas(designer);
        v->Draw(canvas, 1, 1, 0, 0);
    }
    EXPECT_GT(nonWhite(designer, designer.rect()), 0);
}

TEST(SignatureView, NotCustomizableDrawsItsOwnPicture)
{
    SignatureViewSheet s;
    // The view covers 10 to 50 in both directions, which makes 30, 30 its centre, where the red of
    // the loaded picture is expected.
    auto *v = s.add(40, 40);
    v->SetKind(TvdxDigitalSignatureView::skVisible);
    QByteArray png = vdtest::pngBytes(8, 8);
    QBuffer b(&png);
    b.open(QIODevice::ReadOnly);
    ASSERT_EQ(v->LoadPictureFromStream(b, true), vdS_OK);
    QImage img = whiteImage(60, 60);
    {
        QPainterCanvas canvas(img);
        v->Draw(canvas, 1, 1, 0, 0);
    }
    EXPECT_EQ(img.pixel(30, 30), qRgb(255, 0, 0));
}

TEST(SignatureView, NameAndDetailsSplitTallTopBottomWideLeftRight)
{
    // An area taller than wide is cut into top and bottom, any other into left and right; the
    // 80x80 square counts as wide. Halves are whole numbers and the rest goes to the details: 101
    // wide gives 50 for the name and 51 for the details. With no name graphic or no details there
    // is nothing to split, and both rectangles are the whole area. TRect takes left, top, right
    // and bottom.
    const struct {
        int w, h;
        TvdxCustomSignatureData::TvdxCustomSignatureGraphicType type;
        bool details;
        TRect name, rest;
    } cases[] = {
        {100, 200, TvdxCustomSignatureData::gtName, true, TRect(0, 0, 100, 100), TRect(0, 100, 100, 200)},
        {101, 51, TvdxCustomSignatureData::gtName, true, TRect(0, 0, 50, 51), TRect(50, 0, 101, 51)},
        {80, 80, TvdxCustomSignatureData::gtImported, true, TRect(0, 0, 40, 80), TRect(40, 0, 80, 80)},
        {100, 200, TvdxCustomSignatureData::gtNo, true, TRect(0, 0, 100, 200), TRect(0, 0, 100, 200)},
        {100, 200, TvdxCustomSignatureData::gtName, false, TRect(0, 0, 100, 200), TRect(0, 0, 100, 200)},
    };
    for (const auto &c : cases) {
        TvdxDigitalSignatureView v;
        v.CustomData()->SetGraphicType(c.type);
        // Switches the six detail flags together through member pointers. The case without details
        // needs all of them off.
        for (auto set : {&TvdxCustomSignatureData::SetShowName, &TvdxCustomSignatureData::SetShowLocation,
                         &TvdxCustomSignatureData::SetShowDate, &TvdxCustomSignatureData::SetShowReason,
                         &TvdxCustomSignatureData::SetShowDistinguishedName,
                         &TvdxCustomSignatureData::SetShowProgramVersion})
            (v.CustomData()->*set)(c.details);
        TRect name, rest;
        v.SplitAreas(c.w, c.h, name, rest);
        EXPECT_EQ(name, c.name) << c.w << "x" << c.h;
        EXPECT_EQ(rest, c.rest) << c.w << "x" << c.h;
    }
}

TEST(SignatureView, GeneratedPictureShowsNameAndDetailsInTheirHalves)
{
    for (const bool tall : {true, false}) {
        SignatureViewSheet s;
        auto *v = s.add(tall ? 120 : 300, tall ? 240 : 80);
        // The logo would put opaque pixels into both halves and hide a missing name or missing
        // details.
        v->CustomData()->SetShowLogo(false);
        v->CommonName = QStringLiteral("Jane Roe");
        const QImage img = generated(*v);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), tall ? QSize(120, 240) : QSize(300, 80));
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "the background stays transparent";
        // QRect takes width and height, unlike TRect: the lower half of 120x240 starts at row 120
        // and is 120 rows high, so it ends at row 239.
        const QRect first = tall ? QRect(0, 0, 120, 120) : QRect(0, 0, 150, 80);
        const QRect second = tall ? QRect(0, 120, 120, 120) : QRect(150, 0, 150, 80);
        EXPECT_GT(opaque(img, first), 0) << (tall ? "top" : "left");
        EXPECT_GT(opaque(img, second), 0) << (tall ? "bottom" : "right");
    }
    // Nothing to show: no picture.
    TvdxDigitalSignatureView none;
    none.SetBounds(0, 0, 50, 50);
    none.CustomData()->SetShowLogo(false);
    none.CustomData()->SetGraphicType(TvdxCustomSignatureData::gtNo);
    // Logo and name graphic are already off; with the six detail flags off as well, no part is
    // left to draw and the result is a null pointer instead of an empty picture.
    for (auto set : {&TvdxCustomSignatureData::SetShowName, &TvdxCustomSignatureData::SetShowLocation,
                     &TvdxCustomSignatureData::SetShowDate, &TvdxCustomSignatureData::SetShowReason,
                     &TvdxCustomSignatureData::SetShowDistinguishedName,
                     &TvdxCustomSignatureData::SetShowProgramVersion})
        (none.CustomData()->*set)(false);
    EXPECT_FALSE(none.GenerateCustomPicture());
    // The logo alone fills the middle of a wide picture, proportionally.
    none.SetBounds(0, 0, 200, 100);
    // The default logo is square, so in 200x100 it is scaled to 100x100 and centred, taking
    // columns 50 to 149. The check for emptiness stops at column 44, which leaves a few columns of
    // tolerance at the edge.
    none.CustomData()->SetShowLogo(true);
    const QImage logo = generated(none);
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(opaque(logo, QRect(0, 0, 45, 100)), 0);
    EXPECT_GT(opaque(logo, QRect(50, 0, 100, 100)), 0);
}

TEST(SignatureView, DetailsLinesPlaceholdersAndLabels)
{
    TvdxDigitalSignatureView v;
    // With the date off, the expected list holds fixed texts only. Unset fields show their
    // placeholders, one line per shown field, joined by CR LF.
    v.CustomData()->SetShowDate(false);
    QStringList lines = v.DetailsText().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Digitally signed by: your common name here"),
                                  QStringLiteral("DN: your distinguished name here"),
                                  QStringLiteral("Reason: your signing reason here"),
                                  QStringLiteral("Location: ") + GetResStrByName(QStringLiteral("csLocationText")),
                                  QStringLiteral("Vendari Version: 2023.2")}));
    v.CommonName = QStringLiteral("Jane Roe");
    v.Reason = QStringLiteral("approved");
    // The trailing space is part of the value: the text is put directly in front of the version
    // line, with no separator added. It shows only while labels are on, so the list below has the
    // plain version line and the check after it has the prefixed one.
    v.ProgramVersion = QStringLiteral("App ");
    v.Date = QStringLiteral("2024-01-02");
    v.CustomData()->SetShowDate(true);
    // Without labels each line is the bare value. The hidden name and location lines drop out
    // entirely and leave no empty lines behind.
    v.CustomData()->SetShowLabels(false);
    v.CustomData()->SetShowDistinguishedName(false);
    v.CustomData()->SetShowLocation(false);
    lines = v.DetailsText().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Jane Roe"), QStringLiteral("approved"), QStringLiteral("2024-01-02"),
                                  QStringLiteral("Vendari Version: 2023.2")}));
    v.CustomData()->SetShowLabels(true);
    EXPECT_TRUE(v.DetailsText().endsWith(QStringLiteral("App Vendari Version: 2023.2")))
        << "the version line's label is the signer's text";
}

// The largest fitting size of the form 1 + 2k (or 1), found with few
// layouts: the same size as growing by 8 while it fits, then by 4, then by
// 2, one layout per step.
TEST(SignatureView, FontSearchFindsTheSizeOfTheStepwiseSearch)
{
    TvdFont font;
    // Lays the text out once at the given size. The size is set on a copy, so the font passed to
    // FitFontSize stays as it was. The locker holds the global text drawer while its settings are
    // in use. A size fits when the height stays within the area and no word had to be broken.
    auto fits = [&](const QStringList &lines, int size, const TRect &area) {
        TvdxDrawText &dt = vdxGlobalDrawText();
        TvdxDrawTextLocker lock(dt);
        TvdFont f;
        f.Assign(&font);
        f.SetSize(size);
        dt.SetFont(f);
        dt.SetOptions(true, false, false, false, false, true, 0);
        dt.SetGaps(0, 0, 2);
        dt.SetDimensions(1, 1, 1, area, area);
        dt.SetText(lines);
        return dt.CalcHeight() <= area.Height() && !dt.ForcedWordBreak();
    };
    // The plain search used as the reference. If 21 is the largest size that fits, it goes 1, 9,
    // 17, fails at 25, halves the step to 4 and reaches 21, fails at 25 again, halves to 2, fails
    // at 23 and returns 21. Size 1 is the start and is never tested, so it is also the answer when
    // nothing fits.
    auto stepwise = [&](const QString &text, const TRect &area) {
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        int size = 1, step = 8;
        for (;;) {
            // The ceiling is tested before the layout, so no size above 2000 is laid out. Steps of
            // 8 end at 1993, one step of 4 gives 1997 and one of 2 gives 1999, the highest result
            // possible.
            if (size + step <= 2000 && fits(lines, size + step, area)) {
                size += step;
                continue;
            }
            if (step < 4)
                break;
            step /= 2;
        }
        return size;
    };
    // From a single letter to six lines, plus a word too long for narrow areas, where the forced
    // word break and not only the height limits the size.
    const QString texts[] = {
        QStringLiteral("Digitally signed by: Jane Roe\r\nReason: approved"),
        QStringLiteral("J"),
        QStringLiteral("Jane Roe"),
        QStringLiteral("Digitally signed by: Jane Roe\r\nDN: CN=Jane Roe, O=Example\r\nReason: approved\r\n"
                       "Location: Here\r\nDate: 2024.01.02 10:11:12\r\nVendari Version: 2023.2"),
        QStringLiteral("Averyveryverylongwordthatcannotwrap and more"),
    };
    const TRect areas[] = {TRect(0, 0, 400, 120), TRect(0, 0, 150, 60), TRect(0, 0, 60, 200),
                           TRect(0, 0, 30, 8),    TRect(0, 0, 5, 5),    TRect(0, 0, 1200, 300),
                           TRect(0, 0, 2500, 2500), TRect(0, 0, 90, 2400), TRect(0, 0, 6000, 90)};
    for (const QString &text : texts)
        for (const TRect &area : areas)
            EXPECT_EQ(TvdxDigitalSignatureView::FitFontSize(text, font, area, false), stepwise(text, area))
                << qPrintable(text.left(12)) << " in " << area.Width() << "x" << area.Height();
    // The largest area ends at the search's ceiling.
    EXPECT_EQ(TvdxDigitalSignatureView::FitFontSize(QStringLiteral("J"), font, TRect(0, 0, 20000, 20000), false), 1999);
    EXPECT_EQ(TvdxDigitalSignatureView::FitFontSize(texts[0], font, TRect(0, 0, 5, 5), false), 1);
}

TEST(SignatureView, DrawingLeavesTheModelAlone)
{
    SignatureViewSheet s;
    auto *v = s.add(160, 80);
    v->SetKind(TvdxDigitalSignatureView::skVisible);
    v->SetCustomizable(true);
    v->CommonName = QStringLiteral("Jane Roe");
    // The own picture is 5 pixels wide, far from the width of the view, so the width checked after
    // drawing tells it from the generated one.
    QByteArray png = vdtest::pngBytes(5, 7);
    QBuffer b(&png);
    b.open(QIODevice::ReadOnly);
    ASSERT_EQ(v->LoadPictureFromStream(b, true), vdS_OK);
    v->SetAutoSize(false);
    // Fractional bounds make a rounding visible: if drawing wrote 10 or 160 back into the view,
    // the saved bytes would no longer match.
    v->SetBounds(10.4, 10, 160.3, 80.6);
    // Taken after the whole setup and just before the draw, so any later difference in the saved
    // report was caused by drawing.
    const QByteArray before = saveBytes(s.report);
    const int fontSize = v->Font()->Size();
    QImage img = whiteImage(200, 120);
    {
        QPainterCanvas canvas(img);
        v->Draw(canvas, 1, 1, 0, 0);
    }
    EXPECT_GT(nonWhite(img, QRect(10, 10, 160, 80)), 0);
    EXPECT_EQ(img.pixel(90, 50) == qRgb(255, 0, 0), false) << "the generated picture shows, not the own one";
    EXPECT_EQ(v->Font()->Size(), fontSize);
    EXPECT_EQ(v->GraphicWidth(), 5) << "the own picture is back";
    EXPECT_EQ(saveBytes(s.report), before);
}

// What the signer fills in, the size and the logo's pixels changed in
// place: each draw shows the same as an object drawing for the first time.
TEST(SignatureView, TheGeneratedPictureIsMadeAgainWhenWhatItShowsChanges)
{
    SignatureViewSheet s;
    auto *v = s.add(300, 80);
    v->SetKind(TvdxDigitalSignatureView::skVisible);
    v->SetCustomizable(true);
    // A fixed date text keeps repeated draws comparable.
    v->Date = QStringLiteral("2024-01-02 10:11:12");
    // The image has room for the view at both sizes used here: 300x80 ends at 310, 90 and 200x100
    // at 210, 110.
    auto draw = [](TvdxDigitalSignatureView &view) {
        QImage img = whiteImage(340, 120);
        QPainterCanvas canvas(img);
        view.Draw(canvas, 1, 1, 0, 0);
        return img;
    };
    // Builds a new view on its own sheet at each call and draws it once. The signer's fields and
    // the logo are copied one by one, while kind, bounds and font reach it only through Assign.
    auto fresh = [&] {
        SignatureViewSheet other;
        auto *w = other.add(300, 80);
        w->Assign(v);
        w->CommonName = v->CommonName;
        w->Date = v->Date;
        w->Reason = v->Reason;
        w->Location = v->Location;
        w->DistinguishedName = v->DistinguishedName;
        w->ProgramVersion = v->ProgramVersion;
        w->CustomData()->LogoPicture()->SetGraphic(v->CustomData()->LogoPicture()->Graphic());
        return draw(*w);
    };
    QImage before = draw(*v);
    ASSERT_EQ(before, fresh());
    ASSERT_EQ(draw(*v), before) << "drawn again unchanged";
    // The changes add up: each step is compared with the image left by the step before, so their
    // order matters for what is on screen but each must still be visible by itself.
    const struct {
        const char *what;
        std::function<void()> change;
    } steps[] = {
        {"common name", [&] { v->CommonName = QStringLiteral("Jane Roe"); }},
        {"date", [&] { v->Date = QStringLiteral("2025-03-04 05:06:07"); }},
        {"reason", [&] { v->Reason = QStringLiteral("approved"); }},
        {"size", [&] { v->SetBounds(10, 10, 200, 100); }},
        {"font", [&] { v->Font()->SetName(QStringLiteral("Courier New")); }},
        {"logo pixels", [&] {
             // ASSERT_TRUE inside the lambda leaves only the lambda; the loop goes on and the
             // comparison with the previous image then fails too.
             auto *logo = dynamic_cast<TPngImage *>(v->CustomData()->LogoPicture()->Graphic());
             ASSERT_TRUE(logo);
             // The pixels change while the graphic object stays the same, so comparing pointers
             // would not reveal it.
             logo->MutablePixels().fill(1);
         }},
    };
    for (const auto &step : steps) {
        step.change();
        // The other view first: it makes the picture, this view takes it
        // alike only when it tells the change.
        const QImage expected = fresh();
        const QImage now = draw(*v);
        // Makes sure the step had a visible effect; otherwise two equally outdated images would
        // pass the comparison below.
        EXPECT_NE(now, before) << step.what;
        EXPECT_EQ(now, expected) << step.what;
        before = now;
    }
}

TEST(SignatureView, SavesAndLoadsItsSettings)
{
    SignatureViewSheet s;
    auto *v = s.add(100, 50);
    v->SetKind(TvdxDigitalSignatureView::skEmpty);
    v->SetCustomizable(true);
    // The quotes in the text must survive being written into a quoted attribute and read back.
    v->SetDescription(QStringLiteral("Sign \"here\""));
    v->CustomData()->SetGraphicType(TvdxCustomSignatureData::gtImported);
    v->CustomData()->SetShowReason(false);
    v->CustomData()->SetRTL(true);
    // The two pictures differ in size, 3x2 for the name and 5x4 for the logo, so mixing them up or
    // dropping one shows in the widths after loading.
    QByteArray png = vdtest::pngBytes(3, 2);
    QBuffer b(&png);
    b.open(QIODevice::ReadOnly);
    ASSERT_TRUE(GetGraphicFormats()->LoadFromStream(*v->CustomData()->NamePicture(), b));
    QByteArray logo = vdtest::pngBytes(5, 4, Qt::blue);
    QBuffer lb(&logo);
    lb.open(QIODevice::ReadOnly);
    ASSERT_TRUE(GetGraphicFormats()->LoadFromStream(*v->CustomData()->LogoPicture(), lb));
    const QByteArray bytes = saveBytes(s.report);
    EXPECT_TRUE(bytes.contains("Kind=\"skEmpty\"")) << bytes.constData();
    TvdxReport back;
    // QBuffer takes a pointer to a non-const array, hence the copy.
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    back.LoadFromStream(in);
    // qobject_cast yields null both when the name is not found and when the object has another
    // class; the assertion stops before w is used.
    auto *w = qobject_cast<TvdxDigitalSignatureView *>(back.FindObject(QStringLiteral("Signature1")));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Kind(), TvdxDigitalSignatureView::skEmpty);
    EXPECT_TRUE(w->Customizable());
    EXPECT_EQ(w->Description(), QStringLiteral("Sign \"here\""));
    EXPECT_EQ(w->CustomData()->GraphicType(), TvdxCustomSignatureData::gtImported);
    EXPECT_FALSE(w->CustomData()->ShowReason());
    EXPECT_TRUE(w->CustomData()->RTL());
    EXPECT_EQ(w->CustomData()->NamePicture()->Width(), 3);
    // A lost logo would give 500 here, the width of the default picture.
    EXPECT_EQ(w->CustomData()->LogoPicture()->Width(), 5);
    EXPECT_TRUE(w->CustomData()->HasOwnLogo());
}
