/*
 * Checks the ^GFA graphic fields that the ZPL filter writes, for a single picture in vector mode
 * and for a whole page drawn as one bitmap. Tests build report objects, export them into memory,
 * then compare header and bytes directly or turn the field back into dots with decodeGfa and probe
 * chosen points. A header gives the total bytes twice and then the bytes per row, so its numbers
 * follow from the size in dots. Density test1to1 makes one pixel one dot, which lets tests probe
 * with the objects' own coordinates.
 */
#include "GfaDecode.h"
#include "ZplTestUtil.h"

#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"

#include "core/vdGIFGraphic.h"
#include "core/vdICOGraphics.h"
#include "platform/Canvas.h"
#include "core/vdGraphic.h"
#include "core/vdGraphicUtils.h"
#include "core/vdJPEGGraphics.h"
#include "core/vdPNGGraphics.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <functional>

using namespace zpltest;

namespace {

// Dots printed within r pixels of (x, y).
bool dotNear(const GfaField &f, int x, int y, int r = 1)
{
    // The window is cut to the field, so a point near an edge does not read outside the rows.
    // Padding bits at the end of a row count as part of the field. The radius allows for an
    // outline drawn a pixel to either side.
    for (int yy = std::max(0, y - r); yy <= std::min(f.height() - 1, y + r); ++yy)
        for (int xx = std::max(0, x - r); xx <= std::min(f.bytesPerRow * 8 - 1, x + r); ++xx)
            if (f.dot(xx, yy))
                return true;
    return false;
}

int dotCount(const GfaField &f)
{
    // Counts set bits over whole bytes, padding included. The cast is needed because std::popcount
    // accepts unsigned types only.
    int n = 0;
    for (const QByteArray &row : f.rows)
        for (const char c : row)
            n += std::popcount(uchar(c));
    return n;
}

// Black square in the middle of a white picture of 40 x 20 pixels.
QImage squareImage()
{
    // Black covers x 10 to 29 and y 5 to 14. The points probed later, (20, 10), (2, 2) and (37,
    // 17), keep clear of those edges, where JPEG loss could change a dot.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(10, 5, 20, 10, Qt::black);
    return img;
}

// Each maker returns the base type, so one loop can pass every format through the same SetGraphic
// call.
struct PictureCase {
    const char *format;
    std::function<std::unique_ptr<TGraphic>()> make;
};

TEST(ZplPictures, EveryFormatIsDrawnIntoTheField)
{
    const PictureCase cases[] = {
        {"BMP",
         [] {
             auto b = std::make_unique<TBitmap>();
             b->SetImage(squareImage(), pf24bit);
             return std::unique_ptr<TGraphic>(std::move(b));
         }},
        {"PNG",
         [] {
             QByteArray bytes;
             QBuffer buf(&bytes);
             buf.open(QIODevice::WriteOnly);
             squareImage().save(&buf, "PNG");
             auto g = std::make_unique<TPngImage>();
             g->LoadFromBytes(bytes);
             return std::unique_ptr<TGraphic>(std::move(g));
         }},
        {"JPEG",
         [] {
             QByteArray bytes;
             QBuffer buf(&bytes);
             buf.open(QIODevice::WriteOnly);
             squareImage().save(&buf, "JPG", 95);
             auto g = std::make_unique<TJPEGImage>();
             g->LoadFromBytes(bytes);
             return std::unique_ptr<TGraphic>(std::move(g));
         }},
        {"EMF",
         [] {
             // Recorded: the black square on white, as vectors.
             auto g = std::make_unique<TMetafile>();
             g->SetWidth(40);
             g->SetHeight(20);
             Canvas &c = g->GetCanvas();
             c.brush().color = clWhite;
             c.FillRect(TRect{0, 0, 40, 20});
             c.brush().color = clBlack;
             // TRect takes two corners where QPainter's fillRect above takes a size: 10, 5, 30, 15
             // is the same square as 10, 5, 20, 10.
             c.FillRect(TRect{10, 5, 30, 15});
             g->ReleaseCanvas();
             return std::unique_ptr<TGraphic>(std::move(g));
         }},
        {"WMF",
         [] {
             auto g = std::make_unique<TMetafile>();
             g->LoadFromFile(vdtest::dataPath(QStringLiteral("canvas/sample.wmf")));
             return std::unique_ptr<TGraphic>(std::move(g));
         }},
        {"GIF",
         [] {
             auto g = std::make_unique<TvdxGIFGraphic>();
             g->LoadFromFile(vdtest::dataPath(QStringLiteral("gif/noise256.gif")));
             return std::unique_ptr<TGraphic>(std::move(g));
         }},
        {"ICO",
         [] {
             auto g = std::make_unique<TIcon>();
             g->LoadFromFile(vdtest::dataPath(QStringLiteral("pictures/two.ico")));
             return std::unique_ptr<TGraphic>(std::move(g));
         }},
    };
    TvdxReportPage page;
    setPage(page, 400, 300);
    for (const PictureCase &c : cases) {
        std::unique_ptr<TGraphic> g = c.make();
        // Stops here if a picture did not load, which would otherwise look like a fault in the
        // export.
        ASSERT_FALSE(g->Empty()) << c.format;
        // Declared after g and so destroyed before it: the view does not outlive the graphic it
        // was given.
        TvdxPictureView pic;
        pic.SetGraphic(g.get());
        pic.SetBounds(10, 20, 40, 20);
        TvdxZPLExport f(nullptr, true);
        vectorMode(f);
        f.SetFZplDensity(TvdxZPLExport::test1to1);
        const QByteArray b = body(f, page, {&pic});
        // 40 dots fill 5 bytes per row, and 5 x 20 rows make 100 bytes.
        ASSERT_TRUE(b.startsWith("^FO10,20\r\n^GFA,100,100,5,\r\n")) << c.format << ": " << b.left(60).constData();
        const GfaField field = decodeGfa(b);
        ASSERT_TRUE(field.ok) << c.format << ": " << field.error.toStdString();
        EXPECT_EQ(field.height(), 20) << c.format;
        EXPECT_GT(dotCount(field), 0) << c.format << " came out blank";
        // These four pictures are drawn by the test, so the place of the square is known. WMF, GIF
        // and ICO come from sample files and are checked for size and for some ink.
        if (QByteArray(c.format) == "BMP" || QByteArray(c.format) == "PNG" || QByteArray(c.format) == "JPEG"
            || QByteArray(c.format) == "EMF") {
            // The square, and white around it.
            EXPECT_TRUE(field.dot(20, 10)) << c.format;
            EXPECT_FALSE(field.dot(2, 2)) << c.format;
            EXPECT_FALSE(field.dot(37, 17)) << c.format;
        }
    }
}

TEST(ZplPictures, SizeInDotsRoundsUp)
{
    TBitmap b;
    b.SetImage(squareImage(), pf24bit);
    TvdxPictureView pic;
    pic.SetGraphic(&b);
    pic.SetBounds(10, 20, 40, 20);
    TvdxReportPage page;
    setPage(page, 400, 300);
    TvdxZPLExport f(nullptr, true);
    vectorMode(f);
    // Ceil(40 x 2.11458) = 85 dots: 11 bytes per row; Ceil(20 x 2.11458) = 43 rows.
    const QByteArray out = body(f, page, {&pic});
    // 11 bytes x 43 rows make 473. The position is rounded to the nearest dot while the size is
    // rounded up: 20 x 2.11458 = 42.3 gives 42 in ^FO but 43 rows.
    EXPECT_TRUE(out.startsWith("^FO21,42\r\n^GFA,473,473,11,\r\n")) << out.left(40).constData();
    const GfaField field = decodeGfa(out);
    ASSERT_TRUE(field.ok) << field.error.toStdString();
    // No dots past the 85th column (cleared padding).
    for (int y = 0; y < field.height(); ++y)
        for (int x = 85; x < 88; ++x)
            EXPECT_FALSE(field.dot(x, y)) << x << "," << y;
}

TEST(ZplPictures, EmptyPictureSendsAnEmptyField)
{
    // No graphic is set, yet the field keeps the size of the view.
    TvdxPictureView pic;
    pic.SetBounds(0, 0, 16, 2);
    TvdxReportPage page;
    setPage(page, 400, 300);
    TvdxZPLExport f(nullptr, true);
    vectorMode(f);
    f.SetFZplDensity(TvdxZPLExport::test1to1);
    // 16 dots are 2 bytes per row, and 2 rows make 4 bytes. In ZPL's compressed hex a comma fills
    // the rest of a row with zeros and a colon repeats the row above, so these two lines are two
    // blank rows.
    EXPECT_EQ(body(f, page, {&pic}), QByteArray("^FO0,0\r\n^GFA,4,4,2,\r\n,\r\n:\r\n^FS\r\n"));
}

// ---------------------------------------------------------------------------
class ZplBitmapMode : public ::testing::Test {
protected:
    // The probe points in the tests follow from these bounds. The rectangle covers x 10 to 49 and
    // y 10 to 29, and the ellipse has its centre at (75, 25). Moving a shape means moving its
    // points.
    void SetUp() override
    {
        rect.SetShape(TvdxShapeView::skRectangle);
        rect.SetBounds(10, 10, 40, 20);
        ellipse.SetShape(TvdxShapeView::skEllipse);
        ellipse.SetBounds(60, 10, 30, 30);
    }
    TvdxShapeView rect, ellipse;
    TvdxReportPage page;
};

TEST_F(ZplBitmapMode, PageWithRectangleAndEllipseAtTest1to1)
{
    setPage(page, 100, 50);
    // Without a call to vectorMode the filter draws the page as one bitmap, so both shapes end up
    // in a single field at 0,0.
    TvdxZPLExport f(nullptr, true);
    f.SetFZplDensity(TvdxZPLExport::test1to1);
    const QByteArray out = exportPages(f, page, {{&rect, &ellipse}});
    // 100 dots need 13 bytes, and 13 x 50 rows make 650.
    ASSERT_TRUE(out.startsWith("\r\n^XA^CI28\r\n\r\n^FO0,0\r\n^GFA,650,650,13,\r\n")) << out.left(60).constData();
    EXPECT_TRUE(out.endsWith("^FS\r\n^XZ\r\n"));
    const GfaField field = decodeGfa(out);
    ASSERT_TRUE(field.ok) << field.error.toStdString();
    ASSERT_EQ(field.height(), 50);
    // Rectangle outline, empty inside.
    EXPECT_TRUE(dotNear(field, 10, 10));
    EXPECT_TRUE(dotNear(field, 30, 10));
    // The bounds end at 50, 30, which makes (49, 29) the last pixel inside them.
    EXPECT_TRUE(dotNear(field, 49, 29));
    EXPECT_FALSE(field.dot(30, 20));
    // Ellipse: top and left of its outline, not its corner or centre.
    EXPECT_TRUE(dotNear(field, 75, 10));
    EXPECT_TRUE(dotNear(field, 60, 25));
    EXPECT_FALSE(field.dot(61, 11));
    EXPECT_FALSE(field.dot(75, 25));
    // Nothing elsewhere, nothing past the width.
    EXPECT_FALSE(field.dot(5, 45));
    // Columns 100 to 103 pad the 13th byte and lie outside the page, so they have to stay clear.
    for (int y = 0; y < 50; ++y)
        for (int x = 100; x < 104; ++x)
            EXPECT_FALSE(field.dot(x, y));
}

TEST_F(ZplBitmapMode, PageAtD8IsScaled)
{
    setPage(page, 100, 50);
    // No density is set, so the default d8 applies.
    TvdxZPLExport f(nullptr, true);
    const QByteArray out = exportPages(f, page, {{&rect, &ellipse}});
    // 100 x 2.11458 = 211 dots (27 bytes), 50 x 2.11458 = 106 rows.
    ASSERT_TRUE(out.contains("^FO0,0\r\n^GFA,2862,2862,27,\r\n")) << out.left(60).constData();
    const GfaField field = decodeGfa(out);
    ASSERT_TRUE(field.ok) << field.error.toStdString();
    ASSERT_EQ(field.height(), 106);
    // The points are those of the unscaled page times 2.11458: (10, 10) becomes (21, 21). The
    // radius is 2 because scaling and rounding can move an outline further than at test1to1.
    EXPECT_TRUE(dotNear(field, 21, 21, 2));
    EXPECT_TRUE(dotNear(field, 105, 63, 2));  // rectangle's bottom right (50 x 2.11, 30 x 2.11)
    EXPECT_FALSE(field.dot(63, 42));          // inside the rectangle
    EXPECT_TRUE(dotNear(field, 159, 21, 2));  // ellipse top (75 x 2.11)
    EXPECT_FALSE(field.dot(159, 53));         // ellipse centre
}

TEST_F(ZplBitmapMode, MarginsPlaceTheField)
{
    struct Case {
        double left, top;
        bool mm;
        const char *origin;
    };
    const Case cases[] = {
        {10, 5, false, "^FO10,5\r\n"},
        {10, 5, true, "^FO38,19\r\n"}, // x 3.78
    };
    // In millimetres the margins are multiplied by 3.78 and rounded: 10 gives 37.8 and so 38, 5
    // gives 18.9 and so 19. The blank line in the searched text ties the position to the field
    // that follows the page header.
    for (const Case &c : cases) {
        setPage(page, 100, 50, c.left, c.top);
        TvdxZPLExport f(nullptr, true);
        f.SetFZplDensity(TvdxZPLExport::test1to1);
        f.SetBMillimeters(c.mm);
        const QByteArray out = exportPages(f, page, {{&rect}});
        EXPECT_TRUE(out.contains(QByteArray("\r\n\r\n") + c.origin + "^GFA,")) << out.left(60).constData();
    }
    // With millimetres the page size is multiplied too: 378 x 189 dots.
    setPage(page, 100, 50);
    TvdxZPLExport f(nullptr, true);
    f.SetFZplDensity(TvdxZPLExport::test1to1);
    f.SetBMillimeters(true);
    // 378 dots need 48 bytes per row, and 48 x 189 rows make 9072.
    EXPECT_TRUE(exportPages(f, page, {{&rect}}).contains("^GFA,9072,9072,48,"));
}

TEST_F(ZplBitmapMode, PageBackgroundIsSkipped)
{
    setPage(page, 16, 2);
    TBitmap black;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::black);
    black.SetImage(img, pf24bit);
    TvdxPictureView background;
    // The exporter knows the background by this name. The black picture covers the whole page, so
    // if it were drawn both rows would be full of dots instead of blank.
    background.SetName(QStringLiteral("_pagebackground"));
    background.SetGraphic(&black);
    background.SetBounds(0, 0, 16, 2);
    TvdxZPLExport f(nullptr, true);
    f.SetFZplDensity(TvdxZPLExport::test1to1);
    EXPECT_EQ(exportPages(f, page, {{&background}}),
              QByteArray("\r\n^XA^CI28\r\n\r\n^FO0,0\r\n^GFA,4,4,2,\r\n,\r\n:\r\n^FS\r\n^XZ\r\n"));
}

TEST_F(ZplBitmapMode, TextIsDrawn)
{
    setPage(page, 200, 40);
    TvdxMemoView m;
    m.SetBounds(5, 5, 150, 30);
    m.SetParentFont(false);
    m.Font()->SetHeight(-20);
    m.SetText(QStringLiteral("HELLO"));
    TvdxZPLExport f(nullptr, true);
    f.SetFZplDensity(TvdxZPLExport::test1to1);
    const GfaField field = decodeGfa(exportPages(f, page, {{&m}}));
    ASSERT_TRUE(field.ok) << field.error.toStdString();
    // The shape of the letters depends on the font the machine supplies, so the test asks for a
    // least amount of ink and not for exact dots.
    EXPECT_GT(dotCount(field), 50);
}

TEST_F(ZplBitmapMode, PageTooLargeIsAClearError)
{
    // 1e7 x 1e7 pixels is far beyond what an image can hold; the filter has to report this as its
    // own error type with a readable message.
    setPage(page, 1e7, 1e7);
    TvdxZPLExport f(nullptr, true);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    f.SetStream(&buffer);
    ASSERT_TRUE(f.DoStart());
    // Caught by hand because the message is checked as well as the type. FAIL() returns from the
    // test, so the calls after the block run only when the expected error came.
    try {
        f.StartPage(&page, 0);
        FAIL() << "no error for a page of 1e7 pixels";
    } catch (const EZPLExportError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Page too large for a ZPL bitmap"))) << e.message().toStdString();
    }
    // The loop still finishes the export.
    f.ExportObject(&rect);
    f.DoFinish();
}

} // namespace

// Labels as a label job draws them, byte for byte: a coloured caption on a
// grey ground, Code 128 and QR codes straight and turned, one label after
// another in one image (the spare image path), then a label of another size.
// VD_UPDATE_GOLDEN=1 rewrites the golden file.
TEST(ZplBitmapLabels, BarcodeLabelsKeepTheirBytes)
{
    // One page, one filter and one set of objects serve all the labels; the loop changes just the
    // page size and the texts. Bounds, fonts and colours here all show in the golden bytes.
    TvdxReportPage page;
    TvdxMemoView caption;
    caption.SetBounds(10, 10, 200, 20);
    caption.SetParentFont(false);
    caption.Font()->SetHeight(-14);
    caption.Font()->SetColor(0x000080);
    caption.SetColor(0xC0C0C0);
    TvdxBarCodeView code128, code128Turned;
    for (TvdxBarCodeView *b : {&code128, &code128Turned}) {
        b->SetAutoSize(false);
        b->SetBarTypeValue(TvdxBarcode::bcCode128);
    }
    code128.SetBounds(10, 40, 200, 50);
    code128Turned.SetRotation(90);
    code128Turned.SetBounds(360, 10, 40, 150);
    TvdxBarcode2DView qr, qrTurned;
    for (TvdxBarcode2DView *q : {&qr, &qrTurned}) {
        q->SetAutoSize(false);
        q->SetBarType(vdx2D::bcCodeQR);
    }
    qr.SetBounds(240, 10, 110, 110);
    qrTurned.SetRotation(90);
    qrTurned.SetBounds(10, 100, 70, 70);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TvdxZPLExport f(nullptr, true);
    f.SetStream(&buffer);
    ASSERT_TRUE(f.DoStart());
    const int labels = 4;
    for (int i = 0; i < labels; ++i) {
        // Labels 0 to 2 measure 420 x 190 and the last one 300 x 180. On that one the turned Code
        // 128 at x 360 lies outside the page, and the QR code from 240 to 350 is cut by its edge.
        setPage(page, i + 1 < labels ? 420 : 300, i + 1 < labels ? 190 : 180);
        // Padded to six digits this gives SHIP-000000, SHIP-007919, SHIP-015838 and SHIP-023757.
        // As the texts differ, dots left over from the label before would change the bytes.
        const QString id = QStringLiteral("SHIP-%1").arg(i * 7919, 6, 10, QLatin1Char('0'));
        caption.SetText(QStringLiteral("Parcel ") + id);
        code128.SetText(id);
        code128Turned.SetText(id + QStringLiteral("X"));
        qr.SetText(QStringLiteral("https://example.org/p/") + id);
        qrTurned.SetText(id);
        f.StartPage(&page, i);
        for (TvdxComponent *o : std::initializer_list<TvdxComponent *>{&caption, &code128, &code128Turned, &qr, &qrTurned})
            f.ExportObject(o);
        f.FinishPage(&page, i);
    }
    f.DoFinish();

    const QString golden = vdtest::dataPath(QStringLiteral("zpl/bitmap_labels.zpl"));
    // With the variable set the file is written first and read back below, so such a run compares
    // the output with itself. The changed file has to be looked at separately.
    if (qEnvironmentVariableIsSet("VD_UPDATE_GOLDEN"))
        vdtest::writeFile(golden, buffer.data());
    const QByteArray expected = vdtest::readFile(golden);
    // Tells a missing golden file apart from an export that differs.
    ASSERT_FALSE(expected.isEmpty()) << "no golden file";
    EXPECT_EQ(buffer.data(), expected);
}


// ---------------------------------------------------------------------------
namespace {

// A 2,000 x 1,500 picture of 4 x 3 blocks, black and light grey in turn;
// with alpha the light blocks are transparent instead.
QImage largeBlocks(bool alpha)
{
    // Blocks are 500 pixels square, and an even sum of column and row index makes a block black: 6
    // of the 12. Grey 210 is above the limit of 128 used by WholeDrawing, so it counts as white,
    // just as a transparent block over white does.
    QImage img(2000, 1500, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        // Both formats hold 32 bits per pixel, so a line can be written as QRgb values. qRgb gives
        // full opacity, while 0u is fully transparent.
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            row[x] = (x / 500 + y / 500) % 2 == 0 ? qRgb(0, 0, 0) : alpha ? 0u : qRgb(210, 210, 210);
    }
    return img;
}

QByteArray encoded(const QImage &img, const char *format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // The quality affects the pixels of a JPEG; PNG is lossless at any setting.
    img.save(&buf, format, 95);
    return bytes;
}

// Whether the picture, decoded whole by Qt and drawn over white into w x h
// dots, makes the dot at (x, y) black.
class WholeDrawing {
public:
    WholeDrawing(const QByteArray &file, int w, int h) : m_img(w, h, QImage::Format_RGB32)
    {
        // A QImage made from a size has undefined pixels, and this white is also what shows
        // through the transparent blocks.
        m_img.fill(Qt::white);
        QPainter p(&m_img);
        p.drawImage(QRect(0, 0, w, h), QImage::fromData(file));
    }
    bool black(int x, int y) const { return qGray(m_img.pixel(x, y)) < 128; }

private:
    QImage m_img;
};

} // namespace

// A picture far larger than its field prints the dots the whole picture
// drawn at the field's size prints, on both roads, whatever its file.
TEST(ZplPictures, LargePicturesPrintAsDrawnWhole)
{
    // The encoded bytes are kept because both sides start from them: the graphic given to the
    // filter and the reference drawing made by Qt.
    const struct {
        const char *what;
        QByteArray file;
        bool jpeg;
    } files[] = {
        {"PNG", encoded(largeBlocks(false), "PNG"), false},
        {"palette PNG", encoded(largeBlocks(false).convertToFormat(QImage::Format_Indexed8), "PNG"), false},
        {"PNG with alpha", encoded(largeBlocks(true), "PNG"), false},
        {"JPEG", encoded(largeBlocks(false), "JPG"), true},
    };
    // The picture shrinks by 10 in both directions, from 2,000 x 1,500 to 200 x 150, so a block of
    // 500 pixels becomes 50 dots.
    constexpr int kW = 200, kH = 150;
    TvdxReportPage page;
    setPage(page, kW, kH);
    for (const auto &file : files) {
        for (const bool bitmapRoad : {false, true}) {
            SCOPED_TRACE(std::string(file.what) + (bitmapRoad ? ", page bitmap" : ", picture field"));
            std::unique_ptr<TGraphic> g;
            if (file.jpeg)
                g = std::make_unique<TJPEGImage>();
            else
                g = std::make_unique<TPngImage>();
            g->LoadFromBytes(file.file);
            TvdxPictureView pic;
            pic.SetGraphic(g.get());
            pic.SetBounds(0, 0, kW, kH);
            pic.SetKeepAspectRatio(false);
            TvdxZPLExport f(nullptr, true);
            f.SetFZplDensity(TvdxZPLExport::test1to1);
            QByteArray out;
            if (bitmapRoad) {
                out = exportPages(f, page, {{&pic}});
            } else {
                vectorMode(f);
                out = body(f, page, {&pic});
            }
            const GfaField field = decodeGfa(out);
            ASSERT_TRUE(field.ok) << field.error.toStdString();
            ASSERT_EQ(field.height(), kH);
            const WholeDrawing whole(file.file, kW, kH);
            int differing = 0, black = 0;
            // Every dot but those next to a block's edge (50 dots a block).
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    // Dots 2 to 47 of each 50 are compared, 46 in each direction. Next to an edge
                    // the result depends on how the scaling mixes pixels, so two correct drawings
                    // may differ there.
                    if (x % 50 < 2 || x % 50 > 47 || y % 50 < 2 || y % 50 > 47)
                        continue;
                    differing += field.dot(x, y) != whole.black(x, y);
                    black += field.dot(x, y);
                }
            // Two blank drawings would also agree in every dot, which is why the black dots are
            // counted too: 6 x 46 x 46 = 12,696.
            EXPECT_EQ(differing, 0);
            // Half the blocks are black.
            EXPECT_EQ(black, 6 * 46 * 46);
        }
    }
}
