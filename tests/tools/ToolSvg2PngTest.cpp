// vd-svg2png starts Qt's GUI side only for a picture that may need fonts.
// Text written any way a file may write it is still drawn, and a picture
// drawn without the GUI side is the one drawn with it. Pictures embedded in
// the SVG are drawn, though libjpeg is opened only when one is a JPEG.
#include "ToolRun.h"
#include "common/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace toolstest;

namespace {

struct Drawn {
    ToolRun run;
    QImage image;
};

Drawn draw(const vdtest::TempDir &dir, const QString &name, const QByteArray &svg, int w = 200, int h = 100,
           const QProcessEnvironment &env = bareEnvironment())
{
    const QString in = dir.file(name + QStringLiteral(".svg")), out = dir.file(name + QStringLiteral(".png"));
    EXPECT_TRUE(vdtest::writeFile(in, svg));
    Drawn d;
    d.run = runTool(QStringLiteral("vd-svg2png"), {in, out, QString::number(w), QString::number(h)}, env);
    d.image = QImage(out);
    return d;
}

// Pixels darker than mid-grey inside the rectangle.
int inkIn(const QImage &image, const QRect &area)
{
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ink += c.alpha() > 128 && qGray(c.rgb()) < 128;
        }
    return ink;
}

const char kHead[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">";

} // namespace

// Large black "MM" at the left of a 200 x 100 picture, written in each way;
// a missed one crashes the tool or leaves the area blank.
TEST(ToolSvg2Png, TextWrittenAnyWayIsDrawn)
{
    const QByteArray text = "<text x=\"10\" y=\"80\" font-family=\"DejaVu Sans\" font-size=\"70\">MM</text>";
    const QByteArray plain = QByteArray(kHead) + text + "</svg>";
    const struct {
        const char *name;
        QByteArray svg;
    } cases[] = {
        {"plain", plain},
        {"in a run", QByteArray(kHead) + "<text x=\"10\" y=\"80\" font-family=\"DejaVu Sans\" font-size=\"70\">"
                                         "<tspan>M</tspan><tspan>M</tspan></text></svg>"},
        {"with a prefix",
         "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
         "<svg:text x=\"10\" y=\"80\" font-family=\"DejaVu Sans\" font-size=\"70\">MM</svg:text></svg:svg>"},
        {"after a byte order mark and a comment", "\xEF\xBB\xBF<!-- a label -->\n" + plain},
        {"from an entity", "<!DOCTYPE svg [<!ENTITY label '" + text + "'>]>" + QByteArray(kHead) + "&label;</svg>"},
    };
    vdtest::TempDir dir;
    int n = 0;
    for (const auto &c : cases) {
        const Drawn d = draw(dir, QString::number(n++), c.svg);
        ASSERT_EQ(d.run.rc, 0) << c.name << ": " << d.run.err.toStdString();
        EXPECT_TRUE(d.run.err.isEmpty()) << c.name << ": " << d.run.err.toStdString();
        ASSERT_EQ(d.image.size(), QSize(200, 100)) << c.name;
        EXPECT_GT(inkIn(d.image, QRect(10, 30, 100, 50)), 1000) << c.name;
        EXPECT_EQ(inkIn(d.image, QRect(150, 0, 50, 100)), 0) << c.name;
    }
}

// Shapes measured in physical units (which depend on the resolution taken
// for the picture), drawn once alone and once beside a text out of sight,
// which brings up the GUI side: the same pixels and the same resolution.
TEST(ToolSvg2Png, APictureIsTheSameWithOrWithoutFonts)
{
    const QByteArray shapes = "<rect x=\"2mm\" y=\"0.1in\" width=\"20mm\" height=\"30pt\" fill=\"#1040c0\"/>"
                              "<circle cx=\"3cm\" cy=\"12mm\" r=\"5mm\" stroke=\"green\" stroke-width=\"1mm\" fill=\"none\"/>"
                              "<path d=\"M 150 90 L 190 10 L 110 10 Z\" fill=\"#c02020\" fill-opacity=\"0.5\"/>";
    const QByteArray hiddenText =
        "<text x=\"-500\" y=\"-500\" font-family=\"DejaVu Sans\" font-size=\"10\">out of sight</text>";
    vdtest::TempDir dir;
    for (const QSize size : {QSize(200, 100), QSize(37, 91)}) {
        const Drawn alone = draw(dir, QStringLiteral("alone"), kHead + shapes + "</svg>", size.width(), size.height());
        const Drawn withText =
            draw(dir, QStringLiteral("text"), kHead + shapes + hiddenText + "</svg>", size.width(), size.height());
        ASSERT_EQ(alone.run.rc, 0) << alone.run.err.toStdString();
        ASSERT_EQ(withText.run.rc, 0) << withText.run.err.toStdString();
        ASSERT_EQ(alone.image.size(), size);
        EXPECT_GT(inkIn(alone.image, alone.image.rect()), 0);
        EXPECT_EQ(alone.image, withText.image) << size.width() << " x " << size.height();
        EXPECT_EQ(alone.image.dotsPerMeterX(), withText.image.dotsPerMeterX());
        EXPECT_EQ(alone.image.dotsPerMeterY(), withText.image.dotsPerMeterY());
    }
}

// A picture carried inside the SVG is drawn whatever its format; libjpeg,
// which the tool opens for the first JPEG it meets, stays unloaded for a
// picture without one (the dynamic loader names each library it looks for).
TEST(ToolSvg2Png, EmbeddedPicturesAreDrawnAndOnlyAJpegLoadsLibjpeg)
{
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(QColor(220, 20, 20));
    const auto embedded = [&](const char *format, const char *mime) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(red.save(&buffer, format)) << format;
        return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "width=\"200\" height=\"100\"><image width=\"200\" height=\"100\" "
                          "preserveAspectRatio=\"none\" xlink:href=\"data:") +
               mime + ";base64," + bytes.toBase64() + "\"/></svg>";
    };
    const struct {
        const char *name;
        QByteArray svg;
        bool loadsLibjpeg;
    } cases[] = {
        {"jpeg", embedded("JPG", "image/jpeg"), true},
        {"png", embedded("PNG", "image/png"), false},
        {"shapes", QByteArray(kHead) + "<rect width=\"200\" height=\"100\" fill=\"rgb(220,20,20)\"/></svg>", false},
    };
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    vdtest::TempDir dir;
    for (const auto &c : cases) {
        const Drawn d = draw(dir, QString::fromLatin1(c.name), c.svg, 200, 100, env);
        ASSERT_EQ(d.run.rc, 0) << c.name << ": " << d.run.err.toStdString();
        ASSERT_EQ(d.image.size(), QSize(200, 100)) << c.name;
        for (const QPoint at : {QPoint(5, 5), QPoint(100, 50), QPoint(194, 94)}) {
            const QColor px = d.image.pixelColor(at);
            EXPECT_TRUE(px.red() > 190 && px.green() < 60 && px.blue() < 60 && px.alpha() == 255)
                << c.name << " at " << at.x() << "," << at.y() << ": " << px.name(QColor::HexArgb).toStdString();
        }
        EXPECT_EQ(d.run.err.contains(QLatin1String("library=libjpeg.so")), c.loadsLibjpeg) << c.name;
    }
}
