// The check box: its marks drawn to a raster and checked at key pixels, its
// stored properties, its state from data or an expression, and the click.
#include "objects/controls/vdxChBox.h"
#include "platform/EmfRecorderCanvas.h"
#include "platform/EmfRecords.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass.h"
#include "report/vdxClass_bases.h"
#include "report/vdxDsgnIntf.h"
#include "tests/report/ViewSheet.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using vdtest::whiteImage;
using Style = TvdxCheckBoxView::TvdxCheckStyle;
using Unstyle = TvdxCheckBoxView::TvdxUncheckStyle;

// One check box on its own sheet, built afresh for each case so that no state leaks between cases.
// It keeps the constructed state, checked with csCross, until a test changes it.
struct Box {
    vdtest::ViewSheet sheet;
    TvdxCheckBoxView *view;
    explicit Box(double l = 10, double t = 10, double w = 20, double h = 20)
    {
        view = sheet.add<TvdxCheckBoxView>(l, t, w, h, QStringLiteral("CheckBox1"));
        // Red stands out from the white background and from a black or blue frame, so the pixel
        // tests can tell the mark from the rest.
        view->SetCheckColor(clRed);
    }
    // Draws with the same scale on both axes and no offset. The image does not grow with the
    // scale, so the caller must pass a size that holds the scaled box: a box ending at 40 reaches
    // 80 at scale 2.
    QImage render(double scale = 1, int size = 60)
    {
        QImage img = whiteImage(size, size);
        QPainterCanvas canvas(img);
        view->Draw(canvas, scale, scale, 0, 0);
        return img;
    }
};

// Only pure red matches; an edge pixel blended with the background does not count.
bool isRed(const QImage &img, int x, int y) { return img.pixelColor(x, y) == QColor(Qt::red); }

// QRect's bottom() and right() are the last pixels inside the area, hence the <= in both loops:
// QRect(10, 10, 20, 20) covers 10 to 29.
int redCount(const QImage &img, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += isRed(img, x, y);
    return n;
}

TEST(CheckBoxView, ConstructionDefaults)
{
    TvdxCheckBoxView v;
    EXPECT_TRUE(v.Checked());
    EXPECT_EQ(v.CheckStyle(), TvdxCheckBoxView::csCross);
    EXPECT_EQ(v.UncheckStyle(), TvdxCheckBoxView::usEmpty);
    EXPECT_EQ(v.CheckColor(), clBlack);
    EXPECT_NEAR(double(v.Width()), 18.89765, 1e-6);
    EXPECT_NEAR(double(v.Height()), 18.89765, 1e-6);
    EXPECT_EQ(v.Editable(), TvdxComponent::TvdxEditableRights(TvdxComponent::ferAllowInPreview));
    EXPECT_EQ(v.GetDescription(), QStringLiteral("CheckBox object"));
}

// Box (10,10)-(30,30) at scale 1: middle (20,20).
TEST(CheckBoxView, LineMarksAtKeyPixels)
{
    // Points in red must be pure red; points in white need only be something other than red.
    struct Case {
        const char *name;
        bool checked;
        Style style;
        Unstyle unstyle;
        QList<QPoint> red, white;
    };
    // The plus and minus run from 13 to 27, three pixels in from the box edges at 10 and 30, so 12
    // must stay clear. The unchecked rows also set a different checked style: with csPlus behind
    // usMinus, red at (20,14) would mean that the wrong style was drawn.
    const Case cases[] = {
        {"checked line cross", true, TvdxCheckBoxView::csLineCross, TvdxCheckBoxView::usEmpty,
         {{20, 20}, {14, 14}, {25, 15}}, {{20, 13}, {13, 20}}},
        {"checked plus", true, TvdxCheckBoxView::csPlus, TvdxCheckBoxView::usEmpty,
         {{13, 20}, {27, 20}, {20, 13}, {20, 27}}, {{12, 20}, {20, 12}, {14, 14}}},
        {"unchecked minus", false, TvdxCheckBoxView::csPlus, TvdxCheckBoxView::usMinus,
         {{13, 20}, {27, 20}}, {{12, 20}, {20, 14}, {20, 26}}},
        {"unchecked line cross", false, TvdxCheckBoxView::csCross, TvdxCheckBoxView::usLineCross,
         {{20, 20}, {14, 14}}, {{20, 13}}},
        {"unchecked empty", false, TvdxCheckBoxView::csLineCross, TvdxCheckBoxView::usEmpty, {},
         {{20, 20}, {14, 14}, {13, 20}}},
    };
    for (const Case &c : cases) {
        Box b;
        b.view->SetChecked(c.checked);
        b.view->SetCheckStyle(c.style);
        b.view->SetUncheckStyle(c.unstyle);
        const QImage img = b.render();
        for (const QPoint &p : c.red)
            EXPECT_TRUE(isRed(img, p.x(), p.y())) << c.name << " at " << p.x() << "," << p.y();
        for (const QPoint &p : c.white)
            EXPECT_FALSE(isRed(img, p.x(), p.y())) << c.name << " at " << p.x() << "," << p.y();
        // With no red points listed, the whole image is counted, so a stray mark away from the
        // sampled points is caught too.
        if (c.red.isEmpty()) {
            EXPECT_EQ(redCount(img, img.rect()), 0) << c.name;
        }
    }
}

TEST(CheckBoxView, PlusStaysInsideItsInsetsOnATenPixelBox)
{
    // The box spans (100,10)-(110,20), with its middle at (105,15), which is why the image has to
    // be 130 wide.
    Box b(100, 10, 10, 10);
    b.view->SetCheckStyle(TvdxCheckBoxView::csPlus);
    const QImage img = b.render(1, 130);
    // Horizontal from 103 toward 108 at y 15; vertical at x 105 from 13.
    EXPECT_FALSE(isRed(img, 102, 15));
    // The inset is three pixels here as well: 100 + 3 = 103 is the first red pixel and 110 - 3 =
    // 107 the last.
    EXPECT_TRUE(isRed(img, 103, 15));
    EXPECT_TRUE(isRed(img, 107, 15));
    EXPECT_FALSE(isRed(img, 108, 15));
    EXPECT_TRUE(isRed(img, 105, 13));
    EXPECT_FALSE(isRed(img, 105, 12));
    EXPECT_FALSE(isRed(img, 104, 13));
}

// The diagonals are as wide as the scaled frame width (one pixel for 0).
TEST(CheckBoxView, DiagonalWidthFollowsTheFrameWidth)
{
    // run is the number of red pixels expected where one image row crosses the diagonal.
    struct Case {
        double frameWidth, scale;
        int run;
    };
    // The expected run is width times scale, so 3 x 2 gives 6, while width 0 still gives 1.
    for (const Case &c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 1, 2}, Case{3, 2, 6}}) {
        Box b(10, 10, 30, 30);
        b.view->SetCheckStyle(TvdxCheckBoxView::csLineCross);
        b.view->Frame()->SetWidth(c.frameWidth);
        const QImage img = b.render(c.scale, 100);
        // A row near the top crosses the first diagonal only, left of the middle.
        const int y = int(10 * c.scale) + 8, x0 = int(10 * c.scale) - 4, x1 = int(25 * c.scale);
        // At scale 1 this is row 18, searched from x 6 to 25. The first diagonal crosses it near x
        // 18 and the second near 32, outside the search. At scale 2 it is row 28 from 16 to 50,
        // with the crossings near 28 and 72.
        EXPECT_EQ(redCount(img, QRect(QPoint(x0, y), QPoint(x1, y))), c.run)
            << "frame " << c.frameWidth << " scale " << c.scale;
    }
}

TEST(CheckBoxView, GlyphMarksStayInTheBoxAndCrossesMatch)
{
    Box checkedCross;
    const QImage cross = checkedCross.render();
    Box uncheckedCross;
    uncheckedCross.view->SetChecked(false);
    uncheckedCross.view->SetUncheckStyle(TvdxCheckBoxView::usCross);
    Box tick;
    tick.view->SetCheckStyle(TvdxCheckBoxView::csCheck);
    const QImage check = tick.render();
    const QRect box(10, 10, 20, 20);
    EXPECT_GT(redCount(cross, box), 10);
    // Equal counts for the whole image and for the box mean that no red pixel lies outside it.
    EXPECT_EQ(redCount(cross, cross.rect()), redCount(cross, box));
    // The unchecked cross must equal the checked one pixel for pixel.
    EXPECT_EQ(uncheckedCross.render(), cross);
    EXPECT_GT(redCount(check, box), 10);
    EXPECT_NE(check, cross);
    // A box narrower than its glyph clips it.
    Box narrow(10, 10, 4, 20);
    const QImage clipped = narrow.render();
    EXPECT_EQ(redCount(clipped, clipped.rect()), redCount(clipped, QRect(10, 10, 4, 20)));
}

TEST(CheckBoxView, FrameIsDrawnOverTheMark)
{
    Box b;
    b.view->SetCheckStyle(TvdxCheckBoxView::csLineCross);
    b.view->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0xF));
    b.view->Frame()->SetColor(clBlue);
    const QImage img = b.render();
    // The corner shows the frame's blue while the middle keeps the red mark, so the frame does not
    // cover the inside.
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_TRUE(isRed(img, 20, 20));
}

TEST(CheckBoxView, StoredPropertiesRoundTrip)
{
    Box b;
    // Box paints in red, so the colour goes back to its default before the first save, which shows
    // what is stored for a box at its defaults.
    b.view->SetCheckColor(clBlack);
    const QString plain = QString::fromUtf8(vdtest::saveBytes(*b.view));
    EXPECT_TRUE(plain.contains(QStringLiteral("CheckColor=\"0\""))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("CheckStyle=\"csCross\""))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("Checked="))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("UncheckStyle="))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("Editable="))) << plain.toStdString();

    // Each of these values differs from the constructed one, so a property that is not read back
    // cannot pass by luck. The expression also contains angle brackets, which must survive being
    // stored in an attribute.
    b.view->SetChecked(false);
    b.view->SetCheckStyle(TvdxCheckBoxView::csPlus);
    b.view->SetUncheckStyle(TvdxCheckBoxView::usMinus);
    b.view->SetCheckColor(0x00FF00);
    b.view->SetExpression(QStringLiteral("<a> = 1"));
    const QByteArray saved = vdtest::saveBytes(*b.view);
    vdtest::ViewSheet other;
    auto *loaded = other.add<TvdxCheckBoxView>(0, 0, 1, 1, QStringLiteral("CheckBox1"));
    QBuffer in;
    in.setData(saved);
    in.open(QIODevice::ReadOnly);
    loaded->LoadFromStream(in);
    EXPECT_FALSE(loaded->Checked());
    EXPECT_EQ(loaded->CheckStyle(), TvdxCheckBoxView::csPlus);
    EXPECT_EQ(loaded->UncheckStyle(), TvdxCheckBoxView::usMinus);
    EXPECT_EQ(loaded->CheckColor(), 0x00FF00);
    EXPECT_EQ(loaded->Expression(), QStringLiteral("<a> = 1"));
    // Saving again and comparing bytes also covers stored properties that have no check of their
    // own above. The new box has the same name, so the name causes no difference.
    EXPECT_EQ(vdtest::saveBytes(*loaded), saved);
}

// Mark styles outside their enumerations load as the defaults; the rest of
// the object still loads and it draws.
TEST(CheckBoxView, OutOfRangeStylesLoadAsTheDefaults)
{
    Box b;
    // Both styles must differ from their defaults: usEmpty is not written at all, which would
    // leave no attribute to replace below.
    b.view->SetCheckStyle(TvdxCheckBoxView::csPlus);
    b.view->SetUncheckStyle(TvdxCheckBoxView::usMinus);
    b.view->SetCheckColor(0x00FF00);
    const QByteArray saved = vdtest::saveBytes(*b.view);
    // QByteArray::replace silently does nothing when the text is absent, so the exact spelling is
    // confirmed first.
    ASSERT_TRUE(saved.contains("CheckStyle=\"csPlus\"")) << saved.toStdString();
    ASSERT_TRUE(saved.contains("UncheckStyle=\"usMinus\"")) << saved.toStdString();
    // The bad values cover plain numbers, a negative one, an unknown name, empty text and a number
    // too large for 32 bits.
    for (const char *bad : {"9", "-1", "4", "csNothing", "", "99999999999"}) {
        QByteArray text = saved;
        // The match is case-sensitive, so the capital C keeps this replacement from touching
        // UncheckStyle, which has its own below.
        text.replace("CheckStyle=\"csPlus\"", QByteArray("CheckStyle=\"") + bad + '"');
        text.replace("UncheckStyle=\"usMinus\"", QByteArray("UncheckStyle=\"") + bad + '"');
        vdtest::ViewSheet other;
        auto *loaded = other.add<TvdxCheckBoxView>(0, 0, 1, 1, QStringLiteral("CheckBox1"));
        QBuffer in;
        in.setData(text);
        in.open(QIODevice::ReadOnly);
        loaded->LoadFromStream(in);
        EXPECT_EQ(loaded->CheckStyle(), TvdxCheckBoxView::csCross) << bad;
        EXPECT_EQ(loaded->UncheckStyle(), TvdxCheckBoxView::usEmpty) << bad;
        EXPECT_EQ(loaded->CheckColor(), 0x00FF00) << bad;
        // Drawing in both states uses the checked and the unchecked style in turn. No pixels are
        // compared; the point is that drawing completes.
        for (bool checked : {true, false}) {
            loaded->SetChecked(checked);
            QImage img = whiteImage(40, 40);
            QPainterCanvas canvas(img);
            loaded->Draw(canvas, 1, 1, 0, 0);
        }
    }
}

TEST(CheckBoxView, StateFromFieldOrExpression)
{
    // before is the state set ahead of GetData and after the state expected from it.
    struct Case {
        const char *name;
        bool bound;
        Variant fieldValue;
        QString expression;
        bool before, after;
    };
    // In the first row both the starting state and the expression say checked, so only the null
    // field can give unchecked. The last row starts unchecked, unlike a newly constructed box, so
    // a reset to the default would show.
    const Case cases[] = {
        {"null field reads unchecked, expression ignored", true, Variant::null(), QStringLiteral("1 = 1"), true, false},
        {"true field", true, Variant(true), QString(), false, true},
        {"non-zero number field", true, Variant(5), QString(), false, true},
        {"expression true", false, Variant(), QStringLiteral("2 > 1"), false, true},
        {"expression false", false, Variant(), QStringLiteral("2 < 1"), true, false},
        {"nothing keeps the template state", false, Variant(), QString(), false, false},
    };
    for (const Case &c : cases) {
        Box b;
        TvdxUserDataSet ds;
        ds.SetUserName(QStringLiteral("Data"));
        ds.SetFields({QStringLiteral("Flag")});
        int asked = 0;
        // GetData is expected to reach this callback through the bound field; the counter shows
        // whether the data set was asked at all.
        ds.OnGetValue = [&](const QString &, Variant &value) {
            ++asked;
            value = c.fieldValue;
        };
        if (c.bound) {
            b.view->SetDataSet(&ds);
            b.view->SetDataField(QStringLiteral("Flag"));
        }
        b.view->SetExpression(c.expression);
        b.view->SetChecked(c.before);
        b.view->GetData();
        EXPECT_EQ(b.view->Checked(), c.after) << c.name;
        // An unbound box must not ask the data set, even though one exists.
        EXPECT_EQ(asked > 0, c.bound) << c.name;
        // ds is declared after b and so is destroyed first; detaching it keeps the view from
        // holding a pointer to a dead data set.
        b.view->SetDataSet(nullptr);
    }
}

TEST(CheckBoxView, ClickTogglesOutsideTheDesignerOnly)
{
    for (bool designing : {false, true}) {
        Box b;
        b.view->SetIsDesigning(designing);
        for (TvdxMouseButton button : {mbLeft, mbRight}) {
            TvdxInteractiveEventsParams params;
            params.EventSender = designing ? esDesigner : esPreview;
            // The state is read again before each click, because outside the designer the left
            // click has already toggled it when the right one comes.
            const bool before = b.view->Checked();
            b.view->MouseDown(15, 15, button, 0, params);
            EXPECT_EQ(b.view->Checked(), designing ? before : !before) << designing;
            // A toggle must report both a change and a need to redraw; in the designer neither
            // flag may be set. params is new for each click, so no flag carries over.
            EXPECT_EQ(params.Modified, !designing);
            EXPECT_EQ(params.Refresh, !designing);
        }
    }
}

TEST(CheckBoxView, RegisteredWithImage24)
{
    auto &reg = vdxObjectRegistry();
    // The value stays -1 if the class is not registered, which fails the final check.
    int image = -1;
    for (int i = 0; i < reg.Count(); ++i)
        if (reg.GetObjectItem(i)->ClassRef == &TvdxCheckBoxView::staticMetaObject)
            image = reg.GetObjectItem(i)->ButtonImageIndex;
    EXPECT_EQ(image, 24);
}

// The glyph (or its stand-in) sits in the middle of the box.
TEST(CheckBoxView, GlyphIsCentredInTheBox)
{
    for (Style style : {TvdxCheckBoxView::csCross, TvdxCheckBoxView::csCheck}) {
        Box b(10, 10, 30, 30);
        b.view->SetCheckStyle(style);
        const QImage img = b.render(1, 60);
        // The starting values lie outside the 60-pixel image on either side, so the first red
        // pixel replaces both.
        int minX = 1000, maxX = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (isRed(img, x, y)) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        // Without any red pixel the average of 1000 and -1 would mean nothing, so the test stops
        // here.
        ASSERT_GE(maxX, 0) << style;
        // The box spans 10 to 40, so its middle is 25. Three pixels of play allow for an uneven
        // glyph shape. Only the horizontal position is measured.
        EXPECT_NEAR((minX + maxX) / 2.0, 25, 3) << style;
    }
}

// Recorded metafiles name the symbol font and its character set, whatever
// stands in for it on screen.
TEST(CheckBoxView, RecordedMetafileKeepsTheSymbolFont)
{
    Box b;
    EmfRecorderCanvas rec(60, 60);
    b.view->Draw(rec, 1, 1, 0, 0);
    const QByteArray emf = rec.finish();
    bool found = false;
    // Each metafile record starts with a four-byte type and a four-byte size, both little-endian.
    // The size counts the whole record, so adding it leads to the next one.
    for (qsizetype at = 0; at + 8 <= emf.size();) {
        const quint32 type = qFromLittleEndian<quint32>(emf.constData() + at);
        const quint32 size = qFromLittleEndian<quint32>(emf.constData() + at + 4);
        // A record cannot be smaller than its own header, and a size of zero would keep the loop
        // on the same spot for ever.
        if (size < 8)
            break;
        // LOGFONTW takes 92 bytes: 28 before the face name and 32 UTF-16 units of two bytes each.
        if (type == emf::EMR_EXTCREATEFONTINDIRECTW && at + 12 + 92 <= emf.size()) {
            // LOGFONTW after type, size and handle: charset at 23, face at 28.
            const char *lf = emf.constData() + at + 12;
            const QString face = QString::fromUtf16(reinterpret_cast<const char16_t *>(lf + 28)).left(32);
            if (face.startsWith(QStringLiteral("Wingdings"))) {
                found = true;
                // 2 is SYMBOL_CHARSET in the Windows API.
                EXPECT_EQ(quint8(lf[23]), 2);
            }
        }
        at += size;
    }
    // Without this the test would pass on a metafile that has no matching font record.
    EXPECT_TRUE(found);
}

TEST(CheckBoxView, NullExpressionReadsUnchecked)
{
    Box b;
    // Starting from checked makes the change to unchecked visible as the effect of the Null
    // result.
    b.view->SetChecked(true);
    b.view->SetExpression(QStringLiteral("Null"));
    ASSERT_NO_THROW(b.view->GetData());
    EXPECT_FALSE(b.view->Checked());
}

TEST(CheckBoxView, TemplatesCreateItByClassName)
{
    // Both class names must resolve, so a template may contain either.
    ASSERT_NE(vdFindClass(QStringLiteral("TvdxCheckBoxView")), nullptr);
    ASSERT_NE(vdFindClass(QStringLiteral("TvdxCheckBoxObject")), nullptr);
}

} // namespace
