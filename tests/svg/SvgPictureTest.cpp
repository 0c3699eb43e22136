// SVG pictures: the stored "Data" form, stream recognition, the registry's
// driver, drawing on metafile canvases and copies.
#include "SvgRecordingCanvas.h"
#include "core/vdGraphicUtils.h"
#include "core/vdPictureGraphics.h"
#include "platform/EmfRecorderCanvas.h"
#include "platform/QPainterCanvas.h"
#include "svg/vdSVGGraphic.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Returns the bytes WriteData produces, count included, so that tests can compare the stored form
// exactly.
QByteArray dataOf(const TvdxSVGGraphic &g)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    g.WriteData(b);
    return b.data();
}

bool sniff(const QByteArray &bytes, qint64 at = 0)
{
    // QBuffer wants a byte array it may modify, hence the copy of the const argument.
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    b.seek(at);
    const bool yes = TvdxSVGGraphic::CanLoadFromStream(b);
    // Recognition has to put the stream back where it found it, since the caller goes on to load
    // from that same position. This is checked for accepted and refused input alike.
    EXPECT_EQ(b.pos(), at) << bytes.constData();
    return yes;
}

// Its own size of 10 by 10 is what later tests look for when they check that a picture was loaded,
// kept or copied.
const char *kSmall = "<svg width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\"/></svg>";

} // namespace

TEST(SvgPicture, DataIsACountAndTheSourceInCrLfLines)
{
    TvdxSVGGraphic g;
    // The source mixes a lone line feed and a lone carriage return and has no break at its end. In
    // the stored form all three lines end in CR LF, the last one included.
    g.LoadFromText(QStringLiteral("<svg width=\"10\" height=\"10\">\n<rect width=\"5\" height=\"5\"/>\r</svg>"));
    const QByteArray body = "\xEF\xBB\xBF<svg width=\"10\" height=\"10\">\r\n<rect width=\"5\" height=\"5\"/>\r\n</svg>\r\n";
    const QByteArray data = dataOf(g);
    // The count is four bytes, lowest first, and covers the byte order mark but not itself. Here
    // the body has 3 + 30 + 30 + 8 = 71 bytes, so the first byte is 71 and the next three are
    // zero. Comparing a single byte works because the body stays under 256.
    ASSERT_EQ(data.size(), 4 + body.size());
    EXPECT_EQ(quint8(data[0]), body.size());
    EXPECT_EQ(data.mid(1, 3), QByteArray(3, '\0'));
    EXPECT_EQ(data.mid(4), body);

    TvdxSVGGraphic back;
    QByteArray copy = data;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    back.ReadData(in);
    EXPECT_EQ(in.pos(), data.size());
    // Reading drops the three bytes of the mark but keeps the CR LF endings. Writing the picture
    // again must then give identical bytes, so repeated saving does not add a line break each
    // time.
    EXPECT_EQ(back.Source(), QString::fromUtf8(body.mid(3)));
    EXPECT_FALSE(back.Empty());
    EXPECT_EQ(dataOf(back), data);

    TvdxSVGGraphic empty;
    // An empty picture still stores the mark, with a count of 3. The length 7 is passed explicitly
    // because the literal has zero bytes in it, at which a plain C string would end.
    EXPECT_EQ(dataOf(empty), QByteArray("\x03\x00\x00\x00\xEF\xBB\xBF", 7));
    QByteArray emptyData = dataOf(empty);
    QBuffer e(&emptyData);
    e.open(QIODevice::ReadOnly);
    TvdxSVGGraphic readEmpty;
    readEmpty.ReadData(e);
    EXPECT_TRUE(readEmpty.Empty());
    EXPECT_TRUE(readEmpty.Source().isEmpty());
}

TEST(SvgPicture, BadDataLengthsAreRefusedAndKeepThePicture)
{
    // A valid start is a four byte count followed by that many bytes. Here the counts are -1 when
    // read as a signed number, 64 with six bytes left, and two bytes that are too few for a count
    // at all.
    const QByteArray cases[] = {
        QByteArray("\xFF\xFF\xFF\xFF<svg/>", 10),         // negative
        QByteArray("\x40\x00\x00\x00<svg/>", 10),         // past the end
        QByteArray("\x02\x00", 2),                        // no count
    };
    for (const QByteArray &c : cases) {
        TvdxSVGGraphic g;
        g.LoadFromText(QString::fromLatin1(kSmall));
        QByteArray copy = c;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        // The length has to be checked before the old content is given up: after the exception the
        // picture is still loaded and 10 wide.
        EXPECT_THROW(g.ReadData(in), EInvalidGraphic) << c.toHex().constData();
        EXPECT_FALSE(g.Empty());
        EXPECT_EQ(g.Width(), 10);
    }
}

TEST(SvgPicture, RecognisesSvgAndXmlSignaturesOnly)
{
    struct Case {
        QByteArray bytes;
        bool svg;
    };
    // Several entries hold a ">" that does not end the construct around it: in the quoted entity
    // value inside the document type, and in the comment after the stylesheet instruction. A scan
    // that stopped there would take the rest for text and refuse the file. The length limit counts
    // the byte order mark, so "<svg/>" with 6 bytes is refused while the same text after a mark,
    // with 9, is accepted.
    const Case cases[] = {
        {"<svg width=\"1\"/>", true},
        {"<SVG width=\"1\"/>", true},
        {"<?xml version=\"1.0\"?><svg/>", true},
        {"<?XmL version", true},
        {"\xEF\xBB\xBF<svg xmlns", true},
        {"\xEF\xBB\xBF<?xml", true},
        // Blanks before the first tag, as well-formed XML without a declaration may have.
        {"  <svg width=\"1\"/>", true},
        {"\xEF\xBB\xBF\r\n\t <svg/>", true},
        {"\n<!-- c -->\n<svg/>", true},
        {"        ", false},
        {"  x <svg width=\"1\"/>", false},
        {"  <html><svg/></html>", false},
        // Comments, processing instructions and a document type may come first.
        {"<!-- c --><svg/>", true},
        {"<!-- c -->\r\n  <SVG width=\"1\"/>", true},
        {"\xEF\xBB\xBF<!DOCTYPE svg><svg/>", true},
        {"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\" [<!ENTITY a \"<b>\">]>\n<svg/>", true},
        {"<?xml-stylesheet href=\"a.css\"?><!-- > --><svg/>", true},
        {"<!-- c --><html><svg/></html>", false},
        {"<!-- never ends <svg/>", false},
        {"<!-- c -->x<svg/>", false},
        {"<svg/>", false}, // fewer than 8 bytes
        {"\xEF\xBB\xBF<svg/>", true},
        {"<html><svg/></html>", false},
        {"\x89PNG\r\n\x1a\n", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sniff(c.bytes), c.svg) << c.bytes.constData();
    // From the stream's position on.
    EXPECT_TRUE(sniff("abc<svg width=\"1\"/>", 3));
    // From position 1 the first bytes are "bc", which is text before the tag, so the svg element
    // further on does not help.
    EXPECT_FALSE(sniff("abc<svg width=\"1\"/>", 1));
}

TEST(SvgPicture, TheRegistryKnowsTheFormatBetweenGifAndIco)
{
    TvdxGraphicFormats *formats = GetGraphicFormats();
    const TvdxCustomGraphicFormatClass svg = TvdxSVGGraphicFormat::Class();
    // Constant, extension and name must all lead to the one driver class. The driver lookup takes
    // the extension with its dot, whereas GraphicClassOfExtension below is given it without.
    EXPECT_EQ(formats->FindByConst(6), svg);
    EXPECT_EQ(formats->FindByExt(QStringLiteral(".svg")), svg);
    EXPECT_EQ(formats->FindByName(QStringLiteral("SVG")), svg);
    EXPECT_EQ(svg->GetGraphicMime(), QStringLiteral("image/svg+xml"));
    EXPECT_EQ(svg->GetGraphicExt(), QStringLiteral(".svg"));
    EXPECT_EQ(svg->GetFormatCapabilities(),
              (TvdxGraphicFormatCaps{gcSaveTo, gcLoadFrom, gcDraw, gcConvert, gcConvertToBitmap}));
    const TvdxGraphicProps props = svg->GetGraphicProps(nullptr);
    EXPECT_TRUE(props.HasAlpha);
    EXPECT_TRUE(props.Transparent);
    EXPECT_EQ(props.TransparentColor, TColor(0x1FFFFFFF));
    EXPECT_EQ(props.Quality, 100);
    EXPECT_TRUE(svg->IsTranslucent());
    EXPECT_TRUE(svg->IsTextData(nullptr));
    // Places in the list are compared with one another and not with fixed numbers, so other
    // formats may be registered without breaking the check.
    int gif = -1, ico = -1, at = -1;
    for (int i = 0; i < formats->Count(); ++i) {
        const QString name = formats->GetItem(i)->GetGraphicName();
        if (name == QLatin1String("GIF"))
            gif = i;
        else if (name == QLatin1String("ICO"))
            ico = i;
        else if (formats->GetItem(i) == svg)
            at = i;
    }
    EXPECT_LT(gif, at);
    EXPECT_LT(at, ico);
    EXPECT_EQ(TPicture::GraphicClassOfExtension(QStringLiteral("svg")), &TvdxSVGGraphic::staticClass());

    QByteArray bytes(kSmall);
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    // The buffer is not rewound between the two calls, so loading starts wherever recognition left
    // the position.
    EXPECT_EQ(formats->FindByFormat(b), svg);
    std::unique_ptr<TGraphic> g = formats->LoadFromStream(b);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ClassName(), QStringLiteral("TvdxSVGGraphic"));
    EXPECT_EQ(g->Width(), 10);
}

TEST(SvgPicture, StoredPicturesReloadByTheirClassName)
{
    TvdxSVGGraphic g;
    g.LoadFromText(QString::fromLatin1(kSmall));
    const QByteArray stored = g.SaveToBytes();
    // What a template keeps: the class name, then the picture's own bytes.
    TGraphicClassRef cls = TPicture::GraphicClassByName(g.ClassName());
    // Class references are compared by address: the name has to lead to the very class object of
    // the picture, whose create then makes an empty instance to load into.
    ASSERT_EQ(cls, &TvdxSVGGraphic::staticClass());
    std::unique_ptr<TGraphic> back = cls->create();
    back->LoadFromBytes(stored);
    // The small document has no line break at its end. Storing adds one, so the reloaded source is
    // longer by exactly that CR LF.
    EXPECT_EQ(static_cast<TvdxSVGGraphic &>(*back).Source(), g.Source() + QStringLiteral("\r\n"));
    EXPECT_EQ(back->Width(), 10);
}

TEST(SvgPicture, TextThatFailsLeavesAnEmptyPictureWithItsSource)
{
    // The rect tag is never closed before the next one opens, so the text is not well-formed XML.
    // Such a source is kept although nothing can be drawn from it, while well-formed text with
    // another root element, further down, leaves no source.
    const QString bad = QStringLiteral("<svg><rect width=\"5\" <g></svg>");
    TvdxSVGGraphic g;
    int changes = 0;
    g.OnChange = [&] { ++changes; };
    g.LoadFromText(bad);
    EXPECT_TRUE(g.Empty());
    EXPECT_EQ(g.Source(), bad);
    // A load that fails still reports the change, and does so once.
    EXPECT_EQ(changes, 1);
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    QPainterCanvas c(img);
    g.Draw(c, TRect(0, 0, 20, 20)); // draws nothing, raises nothing
    // Another root element: empty, and no source either.
    g.LoadFromText(QStringLiteral("<html><body/></html>"));
    EXPECT_TRUE(g.Empty());
    EXPECT_TRUE(g.Source().isEmpty());
}

TEST(SvgPicture, SizesRoundHalfToEven)
{
    TvdxSVGGraphic g;
    g.LoadFromText(QStringLiteral(R"(<svg width="2.5" height="3.5"/>)"));
    // Both values lie halfway between integers and go to the even neighbour: 2.5 to 2 and 3.5 to
    // 4. Rounding halves up would give 3 for the width.
    EXPECT_EQ(g.Width(), 2);
    EXPECT_EQ(g.Height(), 4);
    // The same external width keeps the preparation.
    g.RootObj().Prepare();
    // SetWidth acts on the external width, which is 300 here before anything sets it, and not on
    // the document's own 2.5. A real change, as with 301, has to drop the preparation.
    g.SetWidth(300);
    EXPECT_TRUE(g.RootObj().IsPrepared());
    g.SetWidth(301);
    EXPECT_FALSE(g.RootObj().IsPrepared());
}

TEST(SvgPicture, SizesFollowThePlacementWithoutALayoutOfTheirOwn)
{
    struct Case {
        const char *doc;
        int w, h; // at a placement of 30 x 40
        bool laysOut; // the size comes from the shapes
    };
    // Percentages take the placement as their base: 50% of 30 is 15 and 25% of 40 is 10. A missing
    // height follows the view box, 20 * 5 / 10 = 10, and 4em at a font size of 16 is 64. In the
    // first case the given size wins over a larger shape. The last has neither size nor view box,
    // so the extent of its shapes has to be found, which needs a layout.
    const Case cases[] = {
        {"<svg width=\"12\" height=\"7\"><rect width=\"90\" height=\"90\"/></svg>", 12, 7, false},
        {"<svg width=\"50%\" height=\"25%\"/>", 15, 10, false},
        {"<svg width=\"20\" viewBox=\"0 0 10 5\"/>", 20, 10, false},
        {"<svg height=\"33\"><style>svg { width: 4em }</style></svg>", 64, 33, false},
        {"<svg><rect width=\"9\" height=\"3\"/></svg>", 9, 3, true},
    };
    for (const Case &c : cases) {
        TvdxSVGGraphic g;
        g.LoadFromText(QString::fromLatin1(c.doc));
        g.RootObj().SetExternalBounds({0, 0, 30, 40});
        // Without this check the one after the size is read would prove nothing, as the root could
        // have been prepared beforehand.
        ASSERT_FALSE(g.RootObj().IsPrepared()) << c.doc;
        EXPECT_EQ(g.Width(), c.w) << c.doc;
        EXPECT_EQ(g.Height(), c.h) << c.doc;
        EXPECT_EQ(g.RootObj().IsPrepared(), c.laysOut) << c.doc;
        // Drawn at another size and back, the size is the same.
        QImage img(5, 5, QImage::Format_ARGB32_Premultiplied);
        QPainterCanvas dc(img);
        // Drawing into 5 by 5 must not leave that placement behind. If it did, the width of 50%
        // would afterwards be 2 instead of 15.
        g.Draw(dc, TRect(0, 0, 5, 5));
        EXPECT_EQ(g.Width(), c.w) << c.doc;
        EXPECT_EQ(g.Height(), c.h) << c.doc;
    }
}

TEST(SvgPicture, MetafileLayersKeepOnlyThePixelsOfThePicture)
{
    // A group with opacity reaching far past the picture: its pixels are
    // those of the picture, not a strip of 33 million units.
    TvdxSVGGraphic g;
    // Both ends of the rectangle fit a signed 32-bit integer, but its width of 4000000000 does
    // not, so the layer's extent has to be cut to the picture before it is turned into pixels.
    g.LoadFromText(QStringLiteral(R"(<svg width="48" height="48"><g opacity="0.5">)"
                                  R"(<rect x="-2000000000" width="4000000000" height="10" fill="#0000ff"/></g></svg>)"));
    EmfRecorderCanvas rec(48, 48);
    g.Draw(rec, TRect(0, 0, 48, 48));
    const QByteArray emf = rec.finish();
    // A layer of 48 by 48 pixels at four bytes each takes 9216 bytes, so the limit leaves ample
    // room for the other records. One that followed the rectangle's width would exceed it many
    // times over.
    EXPECT_LT(emf.size(), 200 * 1024);
    TvdxMetafile mf;
    mf.LoadFromBytes(emf);
    QImage out(48, 48, QImage::Format_RGB32);
    out.fill(qRgb(255, 255, 255));
    {
        QPainterCanvas c(out);
        mf.Draw(c, TRect(0, 0, 48, 48));
    }
    // The columns are both edges and the middle, so a layer cut too narrow would show. Half opaque
    // blue on white leaves red at about 255 * 0.5 = 128 and blue at 255. Row 5 lies inside the
    // band of height 10, row 30 below it.
    for (int x : {0, 24, 47}) {
        const QRgb band = out.pixel(x, 5);
        EXPECT_NEAR(qRed(band), 128, 8) << x;
        EXPECT_EQ(qBlue(band), 255) << x;
        EXPECT_EQ(out.pixel(x, 30), qRgb(255, 255, 255)) << x;
    }
}

TEST(SvgPicture, MetafileTargetsUnder8000PaintThroughAFinerMetafile)
{
    struct Case {
        int w, h;
        QSize intermediate; // empty: painted on the target itself
    };
    // The longer side is brought to 8000 and the other follows in proportion: 100 by 50 is scaled
    // by 80 to 8000 by 4000. A side that already has 8000 needs no intermediate, however short the
    // other one is.
    const Case cases[] = {
        {100, 50, QSize(8000, 4000)},
        {50, 100, QSize(4000, 8000)},
        {8000, 100, QSize()},
    };
    for (const Case &c : cases) {
        // The picture is given the address of this object and uses it when drawing, so it is
        // declared first and thereby destroyed after the picture.
        SvgRecordingCanvasClass cls;
        TvdxSVGGraphic g;
        g.RootObj().SetCanvasClass(&cls);
        g.LoadFromText(QString::fromLatin1(kSmall));
        const TSingleBounds before{1, 2, 30, 40};
        g.RootObj().SetExternalBounds(before);
        EmfRecorderCanvas target(c.w, c.h);
        g.Draw(target, TRect(0, 0, c.w, c.h));
        ASSERT_EQ(cls.Devices.size(), 1u) << c.w;
        if (c.intermediate.isEmpty()) {
            EXPECT_EQ(cls.Devices[0], &target) << c.w;
        } else {
            // The intermediate belongs to the drawing call, so its pointer is just compared and
            // not followed. Its size was noted while the canvas was being created.
            EXPECT_NE(cls.Devices[0], &target) << c.w;
            EXPECT_EQ(cls.MetafileSizes[0], c.intermediate) << c.w;
        }
        // The placement used for drawing differs from the bounds set before, which have to be back
        // in force afterwards.
        EXPECT_TRUE(SameBounds(g.RootObj().ExternalBounds(), before)) << c.w;
        EXPECT_FALSE(target.finish().isEmpty());
    }
    // Any other canvas is painted directly.
    SvgRecordingCanvasClass cls;
    TvdxSVGGraphic g;
    g.RootObj().SetCanvasClass(&cls);
    g.LoadFromText(QString::fromLatin1(kSmall));
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    QPainterCanvas dc(img);
    g.Draw(dc, TRect(0, 0, 20, 20));
    ASSERT_EQ(cls.Devices.size(), 1u);
    EXPECT_EQ(cls.Devices[0], &dc);
}

TEST(SvgPicture, DrawingFillsTheRectangleAndKeepsTheAlignment)
{
    // A view box aligned in the middle of a wider picture stays in the middle
    // when the picture is drawn at twice its size.
    TvdxSVGGraphic g;
    g.LoadFromText(QStringLiteral(R"(<svg width="40" height="20" viewBox="0 0 10 10"><rect width="10" height="10" fill="#ff0000"/></svg>)"));
    QImage img(80, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    {
        QPainterCanvas dc(img);
        g.Draw(dc, TRect(0, 0, 80, 40));
    }
    // The view box is scaled evenly by the smaller of 80 / 10 and 40 / 10, so the square is 40
    // wide and centred from x = 20 to 60. Columns 22 and 40 are therefore red, while 10 and 70
    // stay transparent. Stretching to the full width would colour all four.
    EXPECT_EQ(qAlpha(img.pixel(10, 20)), 0);
    EXPECT_EQ(img.pixelColor(40, 20), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(22, 20), QColor(255, 0, 0));
    EXPECT_EQ(qAlpha(img.pixel(70, 20)), 0);
}

TEST(SvgPicture, CopiesParseTheSourceAgainWithTheExternalSettings)
{
    TvdxSVGGraphic a;
    a.LoadFromText(QString::fromLatin1(kSmall));
    a.RootObj().SetExternalBounds({5, 6, 70, 80});
    a.RootObj().SetExternalFontSize(20);
    a.RootObj().SetExternalFontName(QStringLiteral("Courier New"));
    a.RootObj().SetExternalOpacity(0.5f);
    std::unique_ptr<TGraphic> copy = a.Clone();
    auto &b = static_cast<TvdxSVGGraphic &>(*copy);
    // A copy takes the source as it stands, without the final line break that a trip through the
    // stored form adds.
    EXPECT_EQ(b.Source(), a.Source());
    EXPECT_TRUE(SameBounds(b.RootObj().ExternalBounds(), a.RootObj().ExternalBounds()));
    EXPECT_FLOAT_EQ(b.RootObj().ExternalFontSize(), 20);
    EXPECT_EQ(b.RootObj().ExternalFontName(), QStringLiteral("Courier New"));
    EXPECT_FLOAT_EQ(b.RootObj().ExternalOpacity(), 0.5f);
    EXPECT_NE(&b.RootObj(), &a.RootObj());
    // Loading other text into the original must not reach the copy, which has a root of its own.
    a.LoadFromText(QStringLiteral("<svg width=\"3\" height=\"3\"/>"));
    EXPECT_EQ(b.Width(), 10);

    TBitmap bmp(30, 20);
    // Converting a bitmap does not trace it: the result is an empty picture that merely takes over
    // the bitmap's 30 by 20 as its external bounds.
    std::unique_ptr<TGraphic> converted = TvdxSVGGraphicFormat::Class()->ConvertFrom(&bmp, pf24bit, 100);
    ASSERT_NE(converted, nullptr);
    EXPECT_TRUE(converted->Empty());
    const TSingleBounds eb = static_cast<TvdxSVGGraphic &>(*converted).RootObj().ExternalBounds();
    EXPECT_FLOAT_EQ(eb.Width, 30);
    EXPECT_FLOAT_EQ(eb.Height, 20);
    // Scaling to 500 by 500 leaves the width at the document's own 10.
    std::unique_ptr<TGraphic> scaled = TvdxSVGGraphicFormat::Class()->ScaleGraphicToNew(&b, 500, 500);
    EXPECT_EQ(scaled->Width(), 10);
}
