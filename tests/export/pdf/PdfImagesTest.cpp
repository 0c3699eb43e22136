// Image XObjects, soft masks and patterns as objects of the file: their
// dictionaries, their keys, grey JPEGs, encryption, the resolution of
// pictures and what a failing picture leaves in the report's errors.
#include "PdfExportTestUtil.h"
#include "common/TestSupport.h"
#include "core/vdGraphicUtils.h"
#include "core/vdJPEGGraphics.h"
#include "export/pdf/emf/vdxPDFImages.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace pdftest;

// A view whose drawing fails half way.
class PdfTestBrokenView : public TvdxView {
    Q_OBJECT
public:
    void Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY) override
    {
        (void)canvas, (void)scaleX, (void)scaleY, (void)offsetX, (void)offsetY;
        // This text has to come back word for word in the report's errors.
        throw Exception(QStringLiteral("the pen ran dry"));
    }
};

namespace {

// Flips every byte: keeps the length, changes the bytes.
class ImagesFlipEncryptor : public TPDFObjectEncryptor {
public:
    // The object number is ignored, so a test can pass 0 and still get the bytes the export wrote.
    // Keeping the length lets the same /Length values hold with and without encryption.
    QByteArray Encrypt(const QByteArray &data, int32_t) const override
    {
        QByteArray b = data;
        for (char &c : b)
            c = char(~c);
        return b;
    }
    void WriteEncryptDictionary(QIODevice &, int32_t) const override {}
};

// Stands in for the exporter around the object writers. The helper keeps the addresses of the
// members beside it, so they have to live as long as it is used.
struct Objects {
    QByteArray pdf;
    QBuffer stream{&pdf};
    TvdxPDFXObjectArray table;
    TReferenceArray images, patterns;
    TPDFObjectsHelper poh;
    Objects()
    {
        stream.open(QIODevice::WriteOnly);
        poh.FpdfStream = &stream;
        poh.FXObjects = &table;
        poh.FPageXObjects = &images;
        poh.FPatterns = &patterns;
        poh.FQuality = 90;
    }
    // For looking up dictionary lines. Binary stream bytes are split at their line feeds too, so
    // only the text parts give dependable entries.
    QStringList lines() const
    {
        QStringList l;
        for (const QByteArray &b : pdf.split('\n'))
            l << QString::fromLatin1(b).remove(u'\r');
        return l;
    }
};

QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

} // namespace

TEST(PdfImages, DictionariesOfImagesAndSoftMasks)
{
    Objects o;
    const QImage img = solid(2, 2, Qt::blue);
    // One byte a pixel: 2 x 2 gives the mask's /Length 4, written without a filter.
    TMaskArray mask(4, '\xFF');
    mask[0] = 0;
    const int index = OutJpegImage(o.poh, img, false, mask);
    // Object numbers run one ahead of table entries: the mask at entry 0 is "1 0 obj", the image
    // at entry 1 is "2 0 obj". The name /Im1 uses the entry, not the object number.
    EXPECT_EQ(index, 1); // the mask took entry 0
    const QStringList l = o.lines();
    const QStringList maskDict = {"1 0 obj", "<< /Type /XObject", "/Subtype /Image", "/Width 2", "/Height 2",
                                  "/ColorSpace /DeviceGray", "/BitsPerComponent 8", "/Interpolate false",
                                  " /Length 4 >>", "stream"};
    EXPECT_EQ(l.mid(0, maskDict.size()), maskDict);
    EXPECT_FALSE(o.pdf.contains("/Matte")); // pictures are laid on white, not on black
    const qsizetype at = l.indexOf("2 0 obj");
    ASSERT_GE(at, 0);
    const QStringList imageDict = {"2 0 obj", "<<", "/Type /XObject", "/Subtype /Image", "/ColorSpace /DeviceRGB",
                                   "/BitsPerComponent 8", "/Filter /DCTDecode", "/Width 2", "/Height 2",
                                   "/SMask 1 0 R"};
    EXPECT_EQ(l.mid(at, imageDict.size()), imageDict);
    // Only the start is compared, since the number is the size of the encoded JPEG.
    EXPECT_TRUE(l.value(at + imageDict.size()).startsWith("/Length "));

    // A pattern of that image: the content "q /Im1 Do Q" and its CR LF.
    EXPECT_EQ(OutPattern(o.poh, index, 8, 8), 0);
    // The matrix stretches the unit square an image fills to 8 x 8. Length 13 is 11 characters of
    // content plus the two of the line end.
    EXPECT_TRUE(o.pdf.contains("/Matrix [8 0 0 8 0 0]\r\n/Length 13\r\n>>\r\nstream\r\nq /Im1 Do Q\r\n"));
    EXPECT_EQ(OutPattern(o.poh, index, 8, 8), 0); // the same pattern again adds nothing
    EXPECT_EQ(o.patterns.Count(), 1);
}

TEST(PdfImages, KeysTellKindAndSizeApart)
{
    // The same 400 mask bytes at 20 x 20 and 40 x 10 are two masks; each
    // image names its own.
    Objects o;
    // 20 x 20 and 40 x 10 both make 400 equal bytes, so a key made of the bytes alone would hand
    // the second image a mask of the wrong shape.
    const TMaskArray mask(400, '\0');
    const int a = OutJpegImage(o.poh, solid(20, 20, Qt::red), false, mask);
    const int b = OutJpegImage(o.poh, solid(40, 10, Qt::red), false, mask);
    EXPECT_NE(a, b);
    EXPECT_EQ(o.pdf.count("/ColorSpace /DeviceGray"), 2);
    EXPECT_EQ(o.pdf.count("/SMask "), 2);
    // Each call writes its mask before its image: objects 1 and 2 for the first, 3 and 4 for the
    // second.
    EXPECT_TRUE(o.pdf.contains("/SMask 1 0 R"));
    EXPECT_TRUE(o.pdf.contains("/SMask 3 0 R"));
    // The same image twice is one object.
    EXPECT_EQ(OutJpegImage(o.poh, solid(40, 10, Qt::red), false, mask), b);
}

TEST(PdfImages, GreyJpegsAtRaisedQualityAndEncryptedStreams)
{
    for (int quality : {90, 98}) {
        Objects o;
        o.poh.FQuality = quality;
        const QImage img = solid(16, 16, QColor(90, 90, 90));
        OutJpegImage(o.poh, img, true);
        EXPECT_TRUE(o.pdf.contains("/ColorSpace /DeviceGray"));
        // Grey images are encoded 5 above the set quality, with 100 as the ceiling: 90 gives 95,
        // while 98 would give 103 and gives 100.
        const QByteArray expected = TJPEGImage::EncodeImage(img, std::min(quality + 5, 100), true);
        EXPECT_TRUE(o.pdf.contains("/Length " + QByteArray::number(expected.size()) + "\r\n>>\r\nstream\r\n" + expected))
            << quality;
    }
    Objects o;
    ImagesFlipEncryptor enc;
    // Both the flag and the encryptor are set before anything is written.
    o.poh.FProtection = true;
    o.poh.FEncryptor = &enc;
    const QImage img = solid(8, 8, Qt::green);
    TMaskArray mask(64, '\x80');
    OutJpegImage(o.poh, img, false, mask);
    // Colour images use the set quality as it is, without the 5 added for grey ones.
    const QByteArray jpeg = TJPEGImage::EncodeImage(img.convertToFormat(QImage::Format_RGB32), 90, false);
    // Each mask byte 0x80 flips to 0x7F. Dictionaries stay readable; only what follows "stream" is
    // encrypted.
    EXPECT_TRUE(o.pdf.contains(" /Length 64 >>\r\nstream\r\n" + QByteArray(64, '\x7F')));
    // The JPEG is compressed first and encrypted afterwards; the other order would give different
    // bytes.
    EXPECT_TRUE(o.pdf.contains("/Length " + QByteArray::number(jpeg.size()) + "\r\n>>\r\nstream\r\n"
                               + enc.Encrypt(jpeg, 0)));
    OutPattern(o.poh, 1, 8, 8);
    EXPECT_TRUE(o.pdf.contains("/Length 13\r\n>>\r\nstream\r\n" + enc.Encrypt("q /Im1 Do Q\r\n", 0)));
}

// A 32-pixel view at 96 dpi is a third of an inch, so 300 dpi gives 32 x 300 / 96 = 100 pixels.
// Print optimisation triples that, and 0 keeps the view's own 32. The bitmap is 8 pixels wide, so
// no expected width can come from it by accident.
TEST(PdfImages, PictureResolutionFollowsPictureDpi)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    struct Case {
        int dpi;
        bool printOptimized;
        int width; // of the image of a 32-pixel picture
    } cases[] = {{300, false, 100}, {300, true, 300}, {0, false, 32}};
    for (const Case &c : cases) {
        vdtest::TempDir tmp;
        TvdxPictureView pic;
        pic.SetBounds(10, 10, 32, 32);
        pic.Frame()->SetColor(clNone);
        auto bmp = std::make_unique<TBitmap>();
        bmp->SetImage(solid(8, 8, Qt::red), pf24bit);
        pic.SetGraphic(bmp.get());
        TvdxReportPage page;
        page.SetBounds(0, 0, 100, 100);
        const QString file = tmp.file("dpi.pdf");
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetFileName(file);
        f.SetPictureDPI(c.dpi);
        f.SetPrintOptimized(c.printOptimized);
        ASSERT_TRUE(f.DoStart());
        f.StartPage(&page, 0);
        f.ExportObject(&pic);
        f.FinishPage(&page, 0);
        // pdfimages can read the file only once this call has completed it.
        f.DoFinish();
        const ToolResult list = runTool("pdfimages", {"-list", file});
        const QStringList rows = list.output.split(u'\n');
        ASSERT_GE(rows.size(), 3) << list.output.toStdString();
        // The listing opens with two header lines, so row 2 is the first image; its fourth column
        // is the width.
        EXPECT_EQ(rows[2].simplified().split(u' ').value(3).toInt(), c.width) << c.dpi << c.printOptimized;
    }
    TvdxPDFExport f(nullptr, true);
    f.SetPictureDPI(300);
    EXPECT_FALSE(f.SaveOriginalImages());
    f.SetSaveOriginalImages(true);
    // Saving original images and a picture resolution exclude each other: turning the first on
    // resets the 300 to 0.
    EXPECT_EQ(f.PictureDPI(), 0);
}

// Views whose drawing fails are each named in the report's errors, and the
// document is not written: it once went out whole but without them, the
// errors beside it.
TEST(PdfImages, AFailingDrawingIsAReportErrorAndNoFile)
{
    vdtest::TempDir tmp;
    TvdxReport report;
    PdfTestBrokenView first, second;
    first.SetName("Broken");
    second.SetName("AlsoBroken");
    for (PdfTestBrokenView *view : {&first, &second}) {
        view->SetAllowVectorExport(false); // drawn as a picture
        view->SetBounds(10, 10, 50, 50);
    }
    TvdxReportPage page;
    page.SetBounds(0, 0, 100, 100);
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    f.SetFileName(tmp.file("broken.pdf"));
    // The drawing errors are collected in this report, which is where the test reads them.
    f.SetReport(&report);
    ASSERT_TRUE(f.DoStart());
    f.StartPage(&page, 0);
    f.ExportObject(&first);
    // The first failure must not stop the export: neither call lets the view's exception out, and
    // the second view is still tried. The failure surfaces in DoFinish, as an EPDFExportError.
    f.ExportObject(&second);
    f.FinishPage(&page, 0);
    try {
        f.DoFinish();
        ADD_FAILURE() << "the document was finished";
    } catch (const EPDFExportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The PDF is not written: the errors listed came up while it was made"));
    }
    // Each entry joins the view's name and the exception's message. The order is not that of
    // export: AlsoBroken was exported second and stands first.
    EXPECT_EQ(report.Errors(), (QStringList{QStringLiteral("AlsoBroken cannot be drawn: the pen ran dry"),
                                            QStringLiteral("Broken cannot be drawn: the pen ran dry")}));
    // Cleaning up after the failed finish must not leave a file behind either, so the check comes
    // after it.
    f.ClearResources();
    EXPECT_FALSE(QFile::exists(tmp.file("broken.pdf")));
}

#include "PdfImagesTest.moc"
