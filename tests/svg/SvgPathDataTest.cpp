// Path data: commands, numbers, implicit repeats, curves and arcs, checked
// through the geometry listing of the built path.
#include "svg/vdSVGGDIPPath.h"
#include "svg/vdSVGPath.h"
#include "svg/vdSVGRoot.h"

#include <QPointF>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace {

QString pathLog(const QString &d)
{
    TSVGGDIGraphicsPath path;
    for (const auto &seg : ParsePathData(d))
        seg->AddToPath(path);
    return path.Log();
}

std::vector<TSVGGDIGraphicsPath::PathPoint> pathPoints(const QString &d)
{
    TSVGGDIGraphicsPath path;
    for (const auto &seg : ParsePathData(d))
        seg->AddToPath(path);
    return path.Points();
}

struct LogCase {
    const char *d;
    const char *log;
};

} // namespace

TEST(SvgPathData, ListsTheGeometryOfEachCommandForm)
{
    const LogCase cases[] = {
        // An implicit repeat of a move draws lines.
        {"M10 10 20 20 30 30", "3: (10 10) (20 20) (30 30) "},
        {"M10,10L20-5", "2: (10 10) (20 -5) "},
        {"M0 0L1.5.5", "2: (0 0) (1.50 0.50) "},
        {"M0 0L1e1-2E+1", "2: (0 0) (10 -20) "},
        // Left-over numbers that fill no set are ignored.
        {"M 0 0 L 10 10 20", "2: (0 0) (10 10) "},
        // Every further complete set repeats the command, as in SVG.
        {"M 0 0 L 1 2 3 4 5", "3: (0 0) (1 2) (3 4) "},
        {"m 1 1 2 2 3 3", "3: (1 1) (3 3) (6 6) "},
        // Closing goes back to the figure's start; the next command starts there.
        {"m 10 10 l 5 0 z l 0 5", "4: (10 10) (15 10) (10 10) (10 15) "},
        {"M10 10 h 5 v 5 H 0 V 0", "5: (10 10) (15 10) (15 15) (0 15) (0 0) "},
        {"M0 0 C 10 0 20 10 20 20 S 30 40 40 40", "7: (0 0) (10 0) (20 10) (20 20) (20 30) (30 40) (40 40) "},
        // After a line, S takes the current point as its first control point.
        {"M0 0 L 10 0 S 20 10 30 0", "5: (0 0) (10 0) (10 0) (20 10) (30 0) "},
        {"M0 0 Q 30 0 30 30 T 30 60", "7: (0 0) (20 0) (30 10) (30 30) (30 50) (30 60) (30 60) "},
        // After a quadratic curve too: S reflects only a cubic control point.
        {"M0 0 Q 30 0 30 30 T 30 60 S 40 70 50 60",
         "10: (0 0) (20 0) (30 10) (30 30) (30 50) (30 60) (30 60) (30 60) (40 70) (50 60) "},
        // A figure that is only a move and a close keeps its point (caps show it).
        {"M5 5 Z M 9 9", "2: (5 5) (5 5) "},
        {"M0 0 A0 5 0 0 1 10 0", "2: (0 0) (10 0) "},
        {"M10 10 A5 5 0 0 1 10 10", "0: "},
        {"", "0: "},
    };
    for (const LogCase &c : cases)
        EXPECT_EQ(pathLog(QString::fromLatin1(c.d)), QString::fromLatin1(c.log)) << c.d;
}

TEST(SvgPathData, ListedNumbersAreWholeOrHaveTwoDecimals)
{
    const struct {
        float v;
        const char *shown;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {-7.0f, "-7"},
        {999999936.0f, "999999936"},
        // From 1e9 on whole numbers get decimals too.
        {1e9f, "1000000000.00"},
        {-3e9f, "-3000000000.00"},
        {1e30f, "1000000015047466219876688855040.00"},
        {1.5f, "1.50"},
        {-0.004f, "-0.00"},
        {0.006f, "0.01"},
        // Exact halves of a hundredth round away from zero.
        {77.625f, "77.63"},
        {-77.625f, "-77.63"},
        {0.125f, "0.13"},
        {-0.375f, "-0.38"},
        {1294538.125f, "1294538.13"},
        // Just below a half rounds down.
        {std::nextafter(77.625f, 0.0f), "77.62"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SVGLogNumber(c.v), QString::fromLatin1(c.shown)) << c.v;
        QByteArray listed("x");
        AppendSVGLogNumber(listed, c.v);
        EXPECT_EQ(listed, QByteArray("x") + c.shown) << c.v;
    }
}

TEST(SvgPathData, StopsAtTheFirstCommandItCannotRead)
{
    const LogCase cases[] = {
        {"M0 0 L10 10 L20", "2: (0 0) (10 10) "},
        {"M0 0 L10 10 C1 2 3", "2: (0 0) (10 10) "},
        {"M0 0 L10 10 L - 5 L 1 1", "2: (0 0) (10 10) "},
        {"M0 0 L10 10 A 1 1 0 0", "2: (0 0) (10 10) "},
        {"M", "0: "},
        {"Z Z z", "0: "},
        {"junk 12 M0 0 L 3 3", "2: (0 0) (3 3) "},
        // Data must begin with a move.
        {"L 10 10 M 0 0 L 5 5", "0: "},
        {"z M 0 0 L 5 5", "0: "},
    };
    for (const LogCase &c : cases)
        EXPECT_EQ(pathLog(QString::fromLatin1(c.d)), QString::fromLatin1(c.log)) << c.d;
}

TEST(SvgPathData, ArcFlagsAreOneCharacterEach)
{
    // Written apart and packed, the same arc; a flag that is not 0 or 1 ends
    // the data before its arc, keeping what came before.
    const QString apart = pathLog(QStringLiteral("M0 0 a10 10 0 0 0 20 0 L 30 0"));
    EXPECT_EQ(pathLog(QStringLiteral("M0 0 a10 10 0 0020 0 L 30 0")), apart);
    EXPECT_EQ(pathLog(QStringLiteral("M0 0 a10,10,0,0,0,20,0L30,0")), apart);
    EXPECT_EQ(pathLog(QStringLiteral("M0 0 a10 10 0 00 20 0 L 30 0")), apart);
    const QString large = pathLog(QStringLiteral("M0 0 a20 20 0 1 1 20 0"));
    EXPECT_EQ(pathLog(QStringLiteral("M0 0 a20 20 0 1120 0")), large);
    EXPECT_NE(large, pathLog(QStringLiteral("M0 0 a20 20 0 0 1 20 0")));
    // Repeated sets keep reading flags by their place in each set of seven.
    EXPECT_EQ(pathLog(QStringLiteral("M0 0 a10 10 0 0 0 20 0 10 10 0 1 1 20 0")),
              pathLog(QStringLiteral("M0 0 a10 10 0 00 20 0 10 10 0 11 20 0")));
    const LogCase errors[] = {
        {"M0 0 L10 0 a10 10 0 2 0 20 0 L 50 50", "2: (0 0) (10 0) "},
        {"M0 0 L10 0 a10 10 0 0 -1 20 0 L 50 50", "2: (0 0) (10 0) "},
        {"M0 0 L10 0 a10 10 0 0 .5 20 0 L 50 50", "2: (0 0) (10 0) "},
        {"M0 0 L10 0 a10 10 0 1 20 0", "2: (0 0) (10 0) "},
    };
    for (const LogCase &c : errors)
        EXPECT_EQ(pathLog(QString::fromLatin1(c.d)), QString::fromLatin1(c.log)) << c.d;
}

TEST(SvgPathData, ArcsBecomeBezierCurvesOfAtMostAQuarterTurn)
{
    // Radius 10 cannot span 100 units: it grows to 50, a half circle.
    const auto half = pathPoints(QStringLiteral("M0 0 A10 10 0 0 1 100 0"));
    ASSERT_EQ(half.size(), 7u); // the start and two curves
    EXPECT_NEAR(half[3].X, 50, 1e-3);
    EXPECT_NEAR(half[3].Y, -50, 1e-3);
    EXPECT_NEAR(half[6].X, 100, 1e-3);
    EXPECT_NEAR(half[6].Y, 0, 1e-3);
    // The other sweep passes below.
    const auto below = pathPoints(QStringLiteral("M0 0 A10 10 0 0 0 100 0"));
    ASSERT_EQ(below.size(), 7u);
    EXPECT_NEAR(below[3].Y, 50, 1e-3);
    // Three quarters of a circle take three curves.
    const auto large = pathPoints(QStringLiteral("M0 0 A50 50 0 1 1 50 50"));
    ASSERT_EQ(large.size(), 10u);
    EXPECT_NEAR(large[9].X, 50, 1e-3);
    EXPECT_NEAR(large[9].Y, 50, 1e-3);
    // Every point of a circular arc lies on the circle (control points aside).
    const auto quarter = pathPoints(QStringLiteral("M100 50 A50 50 0 0 1 50 100"));
    ASSERT_EQ(quarter.size(), 4u);
    EXPECT_NEAR(std::hypot(quarter[3].X - 50, quarter[3].Y - 50), 50, 1e-3);
}

TEST(SvgPathData, PathElementsBuildTheirSegmentsOnceAndClonesKeepThem)
{
    TSVGRootObj root;
    root.LoadFromText(QStringLiteral(R"(<svg><path id="p" d="M0 0 L 10 0 L 10 10 z"/></svg>)"));
    auto *p = dynamic_cast<Tel_path *>(root.FindByID(QStringLiteral("p")));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Segments().size(), 4u);
    const TSingleBounds b = p->GetBounds();
    EXPECT_FLOAT_EQ(b.Width, 10);
    EXPECT_FLOAT_EQ(b.Height, 10);
    TSVGElementObj *copy = p->Clone(&root);
    auto *cp = dynamic_cast<Tel_path *>(copy);
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->Segments().size(), 4u);
    cp->ConstructPath();
    EXPECT_EQ(cp->Path()->Log(), p->Path()->Log());
    delete copy;
}
