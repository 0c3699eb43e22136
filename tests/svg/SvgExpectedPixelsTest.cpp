// Small drawings, one per kind of feature, each with the picture it must
// give: drawn here by QPainter from rectangles and paths, or, for text, as
// areas that must hold ink or stay blank. Both vd-svg2png and librsvg's
// rsvg-convert are held to the same pictures: a drawing passes when at most
// 1 % of its pixels differ by more than 32 in a channel from the expected
// picture on white. Ours must pass every one; librsvg's count is reported
// beside ours, from the same run.
#ifdef VD_SVG2PNG_TOOL
#include "SvgToolSupport.h"
#include "common/TestSupport.h"
#include "platform/QPainterCanvas.h"
#include "svg/vdSVGGraphic.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using svgtest::onWhite;
using svgtest::runTool;

namespace {

// One filled area of an expected picture. The colour may carry alpha, in which case it blends with
// whatever was painted there before it.
struct Shape {
    QPainterPath path;
    QColor color;
};

QPainterPath rect(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath p;
    p.addRect(x, y, w, h);
    return p;
}

// A half disc on the chord from (x1, y) to (x2, y), above or below it.
QPainterPath halfDisc(qreal x1, qreal x2, qreal y, bool above)
{
    // The arc's box is centred on the chord, so 180 degrees falls on (x1, y), where the path
    // already stands. Qt counts angles anticlockwise: a sweep of -180 passes over the top, +180
    // under the bottom. With x1 = 10, x2 = 50, y = 30 and above false, r is 20 and the arc runs
    // through (30, 50).
    const qreal r = (x2 - x1) / 2;
    QPainterPath p(QPointF(x1, y));
    p.arcTo(QRectF(x1, y - r, 2 * r, 2 * r), 180, above ? -180 : 180);
    p.closeSubpath();
    return p;
}

// An area that must hold ink (some pixel off white) or stay white.
struct Probe {
    // In pixels of the drawing, which must hold the whole area, since verdict reads each pixel
    // without a bounds check of its own.
    QRect area;
    // True needs just one dark enough pixel somewhere in the area; false lets none through.
    bool ink;
};

// One drawing and its way of being judged. When probes is not empty it decides alone and shapes is
// not looked at, so a fixture fills one of the two.
struct PixelFixture {
    // Names both the SVG to read and the PNG files written for it, so it must be unique in the
    // list.
    const char *name;
    // The size asked of both tools, and the size their pictures must have.
    QSize size;
    std::vector<Shape> shapes; // the expected picture, painted in order on white
    std::vector<Probe> probes; // or areas to look at
};

// Any two of these differ by more than 32 in some channel, the tolerance in verdict, so a swapped
// colour counts as a difference. The closest pair, red and brown, is 48 apart in green.
const QColor kBlue(0x30, 0x60, 0xc0), kRed(0xc0, 0x30, 0x30), kGreen(0x30, 0xa0, 0x50), kYellow(0xe0, 0xc0, 0x20),
    kPurple(0x80, 0x40, 0xa0), kTeal(0x20, 0xa0, 0xa0), kBrown(0xa0, 0x60, 0x20);

std::vector<PixelFixture> fixtures()
{
    std::vector<PixelFixture> f;
    // Order matters here: the red square covers the lower right quarter of the blue one, which
    // spans 10 to 50 both ways.
    f.push_back({"nested",
                 {100, 100},
                 {{rect(10, 10, 40, 40), kBlue},
                  {rect(30, 30, 20, 20), kRed},
                  {rect(60, 10, 30, 20), kGreen},
                  {rect(60, 30, 30, 20), kYellow},
                  {rect(10, 65, 40, 20), kPurple},
                  {rect(55, 55, 40, 20), kTeal},
                  {rect(55, 75, 40, 20), kBrown}},
                 {}});
    // The last shape is a frame: the 10 by 10 hole cut from it lets the red quadrant painted first
    // show through. The small blue square likewise lies over the corner of the yellow quadrant.
    f.push_back({"fallback",
                 {100, 100},
                 {{rect(0, 0, 50, 50), kRed},
                  {rect(50, 0, 50, 50), kBlue},
                  {rect(0, 50, 50, 50), kGreen},
                  {rect(50, 50, 50, 50), kYellow},
                  {rect(75, 75, 25, 25), kBlue},
                  {rect(0, 0, 30, 30) - rect(10, 10, 10, 10), kBlue}},
                 {}});
    // Two quadrants are half transparent and get their final colour from the white below: (192,
    // 48, 48) at alpha 128 ends near (223, 151, 151).
    f.push_back({"colors",
                 {100, 100},
                 {{rect(0, 0, 50, 50), QColor(48, 96, 192)},
                  {rect(50, 0, 50, 50), QColor(192, 48, 48, 128)},
                  {rect(0, 50, 50, 50), QColor(0, 128, 0, 128)},
                  {rect(50, 50, 50, 50), QColor(64, 64, 191)}},
                 {}});
    {
        QPainterPath triangle(QPointF(10, 50));
        triangle.lineTo(50, 50);
        triangle.lineTo(50, 90);
        triangle.closeSubpath();
        QPainterPath tail(QPointF(60, 50));
        tail.lineTo(80, 50);
        // The box is centred on (80, 60) with radius 10, so the arc starts at the current point
        // (80, 50), bulges right through (90, 60) and ends at (80, 70). Closing the path then
        // draws the slanted edge back to (60, 50).
        tail.arcTo(QRectF(70, 50, 20, 20), 90, -180);
        tail.closeSubpath();
        f.push_back({"arcs",
                     {100, 100},
                     {{halfDisc(10, 50, 30, false), kBlue},
                      {halfDisc(50, 90, 30, true), kRed},
                      {triangle, kGreen},
                      {tail, kYellow}},
                     {}});
    }
    {
        std::vector<Shape> s;
        // Squares of 10 repeated every 20, so the gaps are as wide as the tiles' ink.
        for (int x : {10, 30})
            for (int y : {10, 30})
                s.push_back({rect(x, y, 10, 10), kBlue});
        s.push_back({rect(60, 10, 15, 15), kRed});
        for (int x : {20, 40})
            for (int y : {60, 80})
                s.push_back({rect(x, y, 10, 10), kGreen});
        s.push_back({rect(65, 60, 10, 20), kPurple});
        s.push_back({rect(85, 60, 10, 20), kPurple});
        // The rows are as far apart as the squares are high, so each pair joins into one column 10
        // wide, from y = 80 to 100.
        for (int x : {60, 80})
            for (int y : {80, 90})
                s.push_back({rect(x, y, 10, 10), kBlue});
        f.push_back({"patterns", {100, 100}, s, {}});
    }
    {
        std::vector<Shape> s;
        // Nine squares of 25 pixels each. The 1 % allowance is 100 pixels here, so four of them
        // could go missing unnoticed, but not five.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                s.push_back({rect(10 + 10 * i, 10 + 10 * j, 5, 5), kPurple});
        // The x values are pairs of bars 10 apart, the pair repeating every 40.
        for (int x : {0, 10, 40, 50, 80, 90}) {
            s.push_back({rect(x, 50, 5, 10), kGreen});
            s.push_back({rect(x, 80, 5, 20), kGreen});
        }
        f.push_back({"tinytiles", {100, 100}, s, {}});
    }
    {
        std::vector<Shape> s;
        // Each repeat is 20 by 20 on a grid of 40, blue in its left half and red in its right,
        // with a hard edge between them.
        for (int x : {0, 40, 80})
            for (int y : {0, 40, 80}) {
                s.push_back({rect(x, y, 10, 20), kBlue});
                s.push_back({rect(x + 10, y, 10, 20), kRed});
            }
        f.push_back({"patterngradient", {100, 100}, s, {}});
    }
    {
        std::vector<Shape> s;
        // The same four squares appear twice, the red set 60 to the right of the blue one.
        for (int x : {0, 20})
            for (int y : {0, 20}) {
                s.push_back({rect(x, y, 10, 10), kBlue});
                s.push_back({rect(60 + x, y, 10, 10), kRed});
            }
        for (int x : {0, 20}) {
            s.push_back({rect(x, 60, 10, 40), kPurple});
            s.push_back({rect(60 + x, 60, 10, 40), kGreen});
        }
        f.push_back({"patternboxes", {100, 100}, s, {}});
    }
    {
        std::vector<Shape> s{{rect(0, 0, 5, 20), kGreen}, {rect(10, 0, 5, 20), kGreen}, {rect(25, 25, 20, 20), kRed}};
        // Five bars, at x = 50 to 90, each followed by a gap of its own width.
        for (int x = 50; x < 100; x += 10)
            s.push_back({rect(x, 0, 5, 50), kBlue});
        for (int y : {70, 90})
            s.push_back({rect(0, y, 40, 10), kPurple});
        for (int x : {60, 80})
            for (int y : {60, 80})
                s.push_back({rect(x, y, 10, 10), kYellow});
        f.push_back({"patternnested", {100, 100}, s, {}});
    }
    f.push_back({"css",
                 {100, 100},
                 {{rect(0, 0, 50, 50), kRed},
                  {rect(50, 0, 50, 50), kBlue},
                  {rect(0, 50, 50, 50), kGreen},
                  {rect(50, 50, 50, 50), kPurple}},
                 {}});
    f.push_back({"fontsize",
                 {100, 100},
                 {{rect(0, 0, 40, 20), kBlue},
                  {rect(0, 20, 40, 20), kRed},
                  {rect(0, 40, 40, 20), kGreen},
                  {rect(50, 0, 40, 40), kYellow},
                  {rect(50, 40, 30, 30), kPurple}},
                 {}});
    f.push_back({"fontsizeroot", {100, 100}, {{rect(0, 0, 40, 40), kBlue}, {rect(50, 50, 40, 40), kRed}}, {}});
    // The root's em is the default size, 16; an ex is half an em.
    f.push_back({"fontsizeem",
                 {100, 100},
                 {{rect(0, 0, 32, 16), kBlue},
                  {rect(50, 0, 32, 16), kRed},
                  {rect(50, 50, 24, 24), kGreen},
                  {rect(0, 50, 32, 16), kPurple}},
                 {}});
    // The lower right quadrant has no shape and so must stay white, apart from the pixels the 1 %
    // allowance forgives.
    f.push_back({"xml",
                 {100, 100},
                 {{rect(0, 0, 50, 50), kRed}, {rect(50, 0, 50, 50), kBlue}, {rect(0, 50, 50, 50), kGreen}},
                 {}});
    // No shapes are given, as exact glyph outlines depend on the font; the probes check only where
    // the ink lies. They leave slack around the anchor: the blank area starts at x = 102, so ink
    // may reach columns 100 and 101.
    f.push_back({"text",
                 {200, 100},
                 {},
                 {
                     // End: all the ink left of x = 100.
                     {QRect(60, 8, 40, 18), true},
                     {QRect(102, 0, 98, 30), false},
                     // Middle: ink on both sides of x = 100, none far off.
                     {QRect(86, 38, 12, 18), true},
                     {QRect(102, 38, 12, 18), true},
                     {QRect(0, 32, 70, 28), false},
                     {QRect(130, 32, 70, 28), false},
                     // The bars run under and through the space between the letters.
                     {QRect(29, 86, 4, 6), true},
                     {QRect(29, 60, 4, 24), false},
                     {QRect(129, 72, 4, 10), true},
                     {QRect(129, 60, 4, 8), false},
                 }});
    // The probes are four pixels wide to fit in the gap between letters, where only a bar can
    // leave ink. An ink probe is taller than it needs to be, so the bar may sit on any of its
    // rows, for example y = 25 to 27 for the first underline.
    f.push_back({"decoration",
                 {200, 100},
                 {},
                 {
                     // Each bar shows in the gap between the letters, and only where it belongs.
                     {QRect(29, 25, 4, 3), true}, // underline from the group
                     {QRect(29, 8, 4, 16), false},
                     {QRect(129, 25, 4, 3), true}, // both bars
                     {QRect(129, 16, 4, 5), true},
                     {QRect(129, 8, 4, 7), false},
                     {QRect(29, 50, 4, 6), true}, // line-through on a span
                     {QRect(29, 40, 4, 9), false},
                     {QRect(29, 58, 4, 6), false},
                     {QRect(129, 60, 4, 3), true}, // underline from a style
                     {QRect(129, 40, 4, 18), false},
                 }});
    // The centred line runs from 150 - 104 = 46 to 150 + 104 = 254. The blank areas stop at x = 39
    // and start at 262, which leaves 6 and 8 pixels of slack.
    f.push_back({"textruns",
                 {300, 160},
                 {},
                 {
                     // The third M follows the second at once, and the text ends after four.
                     {QRect(120, 30, 5, 30), true},
                     {QRect(222, 10, 70, 60), false},
                     // Centred as a whole: the first M starts 104 left of x = 150.
                     {QRect(53, 100, 4, 30), true},
                     {QRect(0, 80, 40, 62), false},
                     {QRect(262, 80, 38, 62), false},
                 }});
    return f;
}

QString expectedPixelsPath(const char *name)
{
    // Despite the folder's name this is the input handed to both tools; the expected picture
    // itself is painted by expected(). A new fixture therefore needs an SVG of the same name here.
    return vdtest::dataPath(QStringLiteral("svg/expected/%1.svg").arg(QLatin1String(name)));
}

QImage expected(const PixelFixture &f)
{
    // Opaque and filled with white first, so that half transparent shapes blend as they do in a
    // tool's drawing laid on white.
    QImage img(f.size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Smooths the arcs and slanted edges; the rectangles lie on whole pixels and come out the same
    // either way.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (const Shape &s : f.shapes)
        p.fillPath(s.path, s.color);
    return img;
}

int channelDistance(QRgb a, QRgb b)
{
    // The largest of the three differences, not their sum: (48, 96, 192) against (48, 160, 80)
    // gives 112. Alpha is ignored, so both pictures must be on white before they are compared.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Why the drawing fails its fixture, or empty when it passes.
QString verdict(const PixelFixture &f, const QImage &drawn)
{
    // An unreadable file gives a null image and ends here. The size must match before any pixel is
    // read, because the loops below run over the fixture's coordinates.
    if (drawn.isNull() || drawn.size() != f.size)
        return QStringLiteral("no drawing of the size");
    const QImage got = onWhite(drawn);
    if (!f.probes.empty()) {
        for (const Probe &probe : f.probes) {
            bool ink = false;
            // bottom() and right() are the last row and column inside a QRect, hence <=. Both
            // loops stop at the first ink, since one pixel settles the probe.
            for (int y = probe.area.top(); y <= probe.area.bottom() && !ink; ++y)
                for (int x = probe.area.left(); x <= probe.area.right() && !ink; ++x)
                    ink = channelDistance(got.pixel(x, y), qRgb(255, 255, 255)) > 64;
            // The first probe that disagrees is reported and the rest are not looked at.
            if (ink != probe.ink)
                return QStringLiteral("%1 at %2,%3 %4x%5")
                    .arg(probe.ink ? QStringLiteral("no ink") : QStringLiteral("ink"))
                    .arg(probe.area.x())
                    .arg(probe.area.y())
                    .arg(probe.area.width())
                    .arg(probe.area.height());
        }
        return {};
    }
    const QImage want = expected(f);
    qint64 far = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            far += channelDistance(got.pixel(x, y), want.pixel(x, y)) > 32;
    const double share = double(far) / (double(want.width()) * want.height());
    // For a 100 by 100 drawing 100 differing pixels still pass and 101 fail, although the message
    // then rounds to 1.0 %.
    return share <= 0.01 ? QString() : QStringLiteral("%1 % of the pixels differ").arg(share * 100, 0, 'f', 1);
}

} // namespace

TEST(SvgExpectedPixels, EachKindDrawsItsPictureAndLibrsvgIsCountedBeside)
{
    // Empty when the tool is not installed; our drawings are still checked in that case.
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    vdtest::TempDir dir;
    int ours = 0, theirs = 0, total = 0;
    for (const PixelFixture &f : fixtures()) {
        ++total;
        const QString w = QString::number(f.size.width()), h = QString::number(f.size.height());
        const QString out = dir.file(QStringLiteral("%1.png").arg(QLatin1String(f.name)));
        QString error;
        // A tool that fails to run ends the whole test, whereas a wrong picture below is only
        // recorded, so the remaining fixtures are still drawn.
        ASSERT_TRUE(runTool(QStringLiteral(VD_SVG2PNG_TOOL), {expectedPixelsPath(f.name), out, w, h}, &error))
            << f.name << ": " << qPrintable(error);
        const QString why = verdict(f, QImage(out));
        EXPECT_TRUE(why.isEmpty()) << f.name << ": " << qPrintable(why);
        ours += why.isEmpty();
        if (rsvg.isEmpty())
            continue;
        const QString other = dir.file(QStringLiteral("%1.rsvg.png").arg(QLatin1String(f.name)));
        // A failure of librsvg is printed but does not fail the test. The fixture stays in total,
        // so it counts as one librsvg did not pass.
        if (!runTool(rsvg, {QStringLiteral("-w"), w, QStringLiteral("-h"), h, expectedPixelsPath(f.name), QStringLiteral("-o"), other},
                 &error)) {
            std::printf("librsvg cannot draw %s: %s\n", f.name, qPrintable(error));
            continue;
        }
        const QString whyNot = verdict(f, QImage(other));
        if (!whyNot.isEmpty())
            std::printf("librsvg fails %s: %s\n", f.name, qPrintable(whyNot));
        theirs += whyNot.isEmpty();
    }
    std::printf("fixtures passed: vd-svg2png %d of %d, librsvg %d of %d\n", ours, total, theirs, total);
    // Skipping waits until after the loop, so failures of our own drawings are already recorded
    // and still stand.
    if (rsvg.isEmpty())
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed: librsvg was not counted";
    EXPECT_GE(ours, theirs);
}

// Icons of the installed theme: a fixed sample, each drawn by both at the
// size the designer's image lists use at 200 %, held to the same share of
// differing pixels as the fixtures.
TEST(SvgExpectedPixels, ThemeIconsDrawAsLibrsvgDrawsThem)
{
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    const QString theme = QStringLiteral("/usr/share/icons/breeze");
    // Here librsvg's drawing is the reference, so without it there is nothing to compare and the
    // test skips at once.
    if (rsvg.isEmpty() || !QFileInfo(theme).isDir())
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or the breeze icon theme is not installed";
    QStringList files;
    QDirIterator it(theme, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // Links are left out so that one drawing is not sampled again under another name.
        if (!QFileInfo(f).isSymLink())
            files << f;
    }
    // The directory iterator promises no order; sorting keeps the sample the same from run to run.
    files.sort();
    // Also guards the step below: with fewer than 60 files it would be 0 and the sampling loop
    // would never end.
    ASSERT_GT(files.size(), 100);
    // Every n-th icon, and one whose transforms use the compact number form.
    QStringList sample;
    // Rounded down, so the loop takes at least 60 icons: 250 files give a step of 4 and 63 icons,
    // while 101 files give a step of 1 and all of them.
    const qsizetype step = files.size() / 60;
    for (qsizetype i = 0; i < files.size(); i += step)
        sample << files.at(i);
    sample << theme + QStringLiteral("/apps/48/kwalletmanager.svg");
    constexpr int size = 64;
    vdtest::TempDir dir;
    QStringList failed;
    for (const QString &file : sample) {
        // Drawn in this process through the graphic class itself, not by running vd-svg2png as the
        // fixtures do.
        TvdxSVGGraphic g;
        g.LoadFromFile(file);
        QImage ours(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; 0 makes them fully transparent, so what the icon
        // leaves bare becomes white in onWhite.
        ours.fill(0);
        {
            // The inner block destroys the canvas before the image it draws on is read.
            QPainterCanvas canvas(ours);
            g.Draw(canvas, TRect(0, 0, size, size));
        }
        // The same file is overwritten for each icon, which works because it is loaded before the
        // next one is drawn.
        const QString out = dir.file(QStringLiteral("icon.png"));
        QString error;
        ASSERT_TRUE(runTool(rsvg, {QStringLiteral("-w"), QString::number(size), QStringLiteral("-h"), QString::number(size),
                               file, QStringLiteral("-o"), out},
                        &error))
            << qPrintable(file) << ": " << qPrintable(error);
        // The librsvg drawing is the expected picture here.
        const QImage theirs = onWhite(QImage(out).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // Also catches a PNG that could not be read, before the loop asks for its pixels.
        if (theirs.size() != QSize(size, size)) {
            failed << file.mid(theme.size() + 1) + QStringLiteral(" (librsvg drew no picture of the size)");
            continue;
        }
        qint64 far = 0;
        const QImage mine = onWhite(ours);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                far += channelDistance(mine.pixel(x, y), theirs.pixel(x, y)) > 32;
        // Whole-number division: 64 * 64 / 100 is 40, so 40 differing pixels pass and 41 fail.
        if (far > size * size / 100)
            failed << QStringLiteral("%1 (%2 pixels)").arg(file.mid(theme.size() + 1)).arg(far);
    }
    std::printf("theme icons drawn as librsvg draws them: %lld of %lld\n", qlonglong(sample.size() - failed.size()),
                qlonglong(sample.size()));
    // Failures are gathered over the whole sample, so a single run lists every icon that differs,
    // by its path within the theme.
    EXPECT_TRUE(failed.isEmpty()) << qPrintable(failed.join(QStringLiteral("\n")));
}
#endif
