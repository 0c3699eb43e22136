// Our fixtures drawn by vd-svg2png beside librsvg's rsvg-convert and QtSvg,
// pixel by pixel within a tolerance; the EMF output read by emf2svg-conv and
// replayed by the metafile player against the image drawing.
// Only trees that build the tool have these tests.
#ifdef VD_SVG2PNG_TOOL
#include "SvgToolSupport.h"
#include "common/TestSupport.h"
#include "platform/EmfPlayer.h"
#include "platform/QPainterCanvas.h"
#include "svg/vdSVGRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <cmath>
#include <gtest/gtest.h>
#ifdef VD_HAVE_QTSVG
#include <QSvgRenderer>
#endif

using svgtest::onWhite;
using svgtest::runTool;

namespace {

// The flag matters to the QtSvg comparison alone; librsvg and the metafile replay are run on the
// whole table.
struct Fixture {
    const char *name;
    bool qtSvg; // QtSvg draws everything in it as SVG says
};

// Where the three renderers and the system's rules agree.
const Fixture kFixtures[] = {
    {"shapes", true},  {"paths", true},    {"dashes", true},   {"miter", true},     {"transforms", true},
    {"viewbox", false}, {"use", true},     {"clips", false},   {"gradients", true}, {"radial", false},
    {"patterns", false}, {"images", false},
    // Prolog before the svg element, switch, templates named by href, stops,
    // colour forms, clip rules, group opacity, path data edges, pictures
    // that keep their proportions.
    {"prolog", true}, {"switch", true}, {"hrefs", false}, {"stops", false}, {"colors", false},
    {"cliprules", false}, {"groupopacity", false}, {"pathedges", false}, {"imagefit", false},
};

QString fixturePath(const char *name)
{
    return vdtest::dataPath(QStringLiteral("svg/render/%1.svg").arg(QLatin1String(name)));
}

QSize nativeSize(const char *name)
{
    // The size comes from our own parser and is passed on to the other side as well, so that both
    // images have the same number of pixels. Halves round away from zero here, 2.5 to 3, unlike
    // the half to even rounding of a picture's Width.
    TSVGRootObj root;
    root.LoadFromFile(fixturePath(name));
    return QSize(int(std::lround(root.GetOuterWidth())), int(std::lround(root.GetOuterHeight())));
}

// The defaults are the worst possible result, so a comparison that could not be made exceeds the
// limits instead of passing as a perfect match.
struct Difference {
    double mean = 255;     // of the largest channel difference per pixel
    double farShare = 1;   // share of pixels off by more than a quarter
};

Difference compare(const QImage &a, const QImage &b)
{
    // Two null images have equal sizes, so the size test alone would let them through to a
    // division by zero pixels. Checking one of them is enough once the sizes agree.
    if (a.size() != b.size() || a.isNull())
        return {};
    // Colours are compared after onWhite, not alpha, so a transparent pixel counts as equal to a
    // white one. The rows are read as QRgb below, which needs images with 32 bits per pixel.
    const QImage x = onWhite(a), y = onWhite(b);
    double sum = 0;
    qint64 far = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // A pixel counts by its worst channel. For (10, 20, 30) against (10, 90, 40) the
            // differences are 0, 70 and 10, so 70 is added to the sum and the pixel counts as far
            // off, being above 64.
            const int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                    std::abs(qBlue(p[col]) - qBlue(q[col]))});
            sum += d;
            if (d > 64)
                ++far;
        }
    }
    const double n = double(x.width()) * x.height();
    return {sum / n, far / n};
}

QImage drawWithTool(const vdtest::TempDir &dir, const char *name, const QSize &size, const char *suffix = "png")
{
    // The file is named after the fixture and the suffix. The metafile tests build the same name
    // themselves to find the output, so the pattern has to match theirs.
    const QString out = dir.file(QStringLiteral("%1.%2").arg(QLatin1String(name), QLatin1String(suffix)));
    QString error;
    if (!runTool(QStringLiteral(VD_SVG2PNG_TOOL),
             {fixturePath(name), out, QString::number(size.width()), QString::number(size.height())}, &error)) {
        // An ASSERT cannot be used in a function that returns a value, so the failure is noted and
        // a null image returned, which compare then rates as the worst result.
        ADD_FAILURE() << "vd-svg2png " << name << ": " << qPrintable(error);
        return {};
    }
    // For "emf" the returned image is ignored by the callers, who want the file.
    return QImage(out);
}

} // namespace

TEST(SvgRenderOracle, AgreesWithLibrsvgOnTheFixtures)
{
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (rsvg.isEmpty())
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    vdtest::TempDir dir;
    for (const Fixture &f : kFixtures) {
        const QSize size = nativeSize(f.name);
        const QImage ours = drawWithTool(dir, f.name, size);
        const QString theirsFile = dir.file(QStringLiteral("%1.rsvg.png").arg(QLatin1String(f.name)));
        // A failure here ends the test, so the fixtures after it are not compared. Width and
        // height are both given, which makes the result the same size as ours.
        ASSERT_TRUE(runTool(rsvg, {QStringLiteral("-w"), QString::number(size.width()), QStringLiteral("-h"),
                               QString::number(size.height()), fixturePath(f.name), QStringLiteral("-o"), theirsFile}))
            << f.name;
        const Difference d = compare(ours, QImage(theirsFile));
        // The two limits catch different faults. A black square of 10 by 10 missing from a white
        // image of 100 by 100 gives a mean of 255 * 100 / 10000 = 2.55, which passes, but a far
        // share of 0.01, which does not. A slight shift of colour over the whole image shows in
        // the mean instead.
        EXPECT_LT(d.mean, 3.0) << f.name;
        EXPECT_LT(d.farShare, 0.01) << f.name;
    }
}

TEST(SvgRenderOracle, AgreesWithQtSvgWhereItDrawsTheFixture)
{
#ifndef VD_HAVE_QTSVG
    GTEST_SKIP() << "QtSvg (qt6-svg-dev) is not installed";
#else
    vdtest::TempDir dir;
    for (const Fixture &f : kFixtures) {
        if (!f.qtSvg)
            continue;
        const QSize size = nativeSize(f.name);
        const QImage ours = drawWithTool(dir, f.name, size);
        QSvgRenderer renderer(fixturePath(f.name));
        ASSERT_TRUE(renderer.isValid()) << f.name;
        QImage theirs(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared to transparent before anything is
        // painted on it.
        theirs.fill(0);
        {
            // The inner scope ends the painter before the image is read. Without target bounds,
            // render fills the painter's whole viewport, here the image.
            QPainter p(&theirs);
            renderer.render(&p);
        }
        const Difference d = compare(ours, theirs);
        EXPECT_LT(d.mean, 3.0) << f.name;
        EXPECT_LT(d.farShare, 0.01) << f.name;
    }
#endif
}

TEST(SvgRenderOracle, MetafileOutputReplaysLikeTheImage)
{
    vdtest::TempDir dir;
    for (const Fixture &f : kFixtures) {
        const QSize size = nativeSize(f.name);
        const QImage ours = drawWithTool(dir, f.name, size);
        const QString emfFile = dir.file(QStringLiteral("%1.emf").arg(QLatin1String(f.name)));
        drawWithTool(dir, f.name, size, "emf");
        const QByteArray emf = vdtest::readFile(emfFile);
        // The drawing call's result is not looked at, so this is where a metafile that was not
        // written comes to light.
        ASSERT_FALSE(emf.isEmpty()) << f.name;
        QImage replay(size, QImage::Format_ARGB32_Premultiplied);
        // The metafile is replayed on white, the same ground that compare puts under our image.
        replay.fill(Qt::white);
        {
            QPainterCanvas canvas(replay);
            EmfPlayer::Play(canvas, emf, TRect(0, 0, size.width(), size.height()));
        }
        // The player draws without anti-aliasing: edges differ, areas do not.
        const Difference d = compare(ours, replay);
        // The limits are twice the mean and four times the far share allowed against the other
        // renderers, as room for the hard edges.
        EXPECT_LT(d.mean, 6.0) << f.name;
        EXPECT_LT(d.farShare, 0.04) << f.name;
    }
}

TEST(SvgRenderOracle, Emf2svgReadsTheFillsOfTheMetafile)
{
    const QString conv = QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv"));
    if (conv.isEmpty())
        GTEST_SKIP() << "emf2svg-conv (emf2svg) is not installed";
    vdtest::TempDir dir;
    struct Case {
        const char *name;
        QStringList fills; // solid fills as path records
        int images;        // other paint as images, at least
    };
    // Solid fills must survive as path records with their colours, while gradients and patterns
    // are expected as images. A minimum of 0 is met by any output, so for the first two fixtures
    // the colours are the real check.
    const Case cases[] = {
        {"shapes", {"#D04020", "#30A050", "#3060C0", "#E0C020", "#A0A0A0"}, 0},
        {"clips", {"#3060C0", "#C03030", "#30A050", "#E0C020"}, 0},
        {"gradients", {}, 5},
        {"patterns", {}, 2},
    };
    for (const Case &c : cases) {
        const QSize size = nativeSize(c.name);
        drawWithTool(dir, c.name, size, "emf");
        const QString emf = dir.file(QStringLiteral("%1.emf").arg(QLatin1String(c.name)));
        const QString out = dir.file(QStringLiteral("%1.emf.svg").arg(QLatin1String(c.name)));
        QString error;
        ASSERT_TRUE(runTool(conv, {QStringLiteral("-i"), emf, QStringLiteral("-o"), out}, &error))
            << c.name << ": " << qPrintable(error);
        const QString svg = QString::fromUtf8(vdtest::readFile(out));
        // The text is searched as it stands, so the match depends on case: the colours are given
        // in capitals with six digits, as the converter has to write them.
        for (const QString &fill : c.fills)
            EXPECT_TRUE(svg.contains(QStringLiteral("fill=\"%1\"").arg(fill))) << c.name << ' ' << qPrintable(fill);
        // Just a lower bound, so paint that is split over several images passes too.
        EXPECT_GE(svg.count(QStringLiteral("<image")), c.images) << c.name;
    }
}
#endif
