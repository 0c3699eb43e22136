/*
 * Compares PolygonRegion with the region Qt builds from the same polygon, which serves as the
 * reference. One test lists outlines chosen by hand around the edge of what counts as an upright
 * rectangle, and the other generates thousands from a fixed seed.
 */
#include "platform/PolygonRegion.h"

#include <QPainterPath>
#include <QTransform>
#include <gtest/gtest.h>
#include <random>

namespace {

QPolygon polygonOf(std::initializer_list<QPoint> points) { return QPolygon(QList<QPoint>(points)); }

} // namespace

// Rectangles take a short cut; whatever the polygon, the region is the one
// Qt's scan conversion gives, under both fill rules.
TEST(PolygonRegion, EqualsTheScanConvertedRegion)
{
    // The first outline covers x 2 to 11 and y 3 to 8, as right and bottom edges are left out.
    // Near-rectangles such as the bow tie have the same four corners in another order and must not
    // be taken for one. The huge span is 4000000000 wide, which overflows a 32-bit int.
    const struct {
        const char *name;
        QPolygon polygon;
    } cases[] = {
        {"upright rectangle, closed", polygonOf({{2, 3}, {12, 3}, {12, 9}, {2, 9}, {2, 3}})},
        {"upright rectangle, open, turning the other way", polygonOf({{2, 3}, {2, 9}, {12, 9}, {12, 3}})},
        {"rectangle starting at another corner", polygonOf({{12, 9}, {2, 9}, {2, 3}, {12, 3}, {12, 9}})},
        {"negative corners", polygonOf({{-40, -7}, {-3, -7}, {-3, 5}, {-40, 5}})},
        {"one pixel wide", polygonOf({{5, 5}, {6, 5}, {6, 9}, {5, 9}})},
        {"no width", polygonOf({{5, 5}, {5, 5}, {5, 9}, {5, 9}})},
        {"there and back along one edge", polygonOf({{0, 0}, {10, 0}, {0, 0}, {0, 10}})},
        {"a corner twice", polygonOf({{0, 0}, {10, 0}, {10, 10}, {10, 0}, {0, 0}})},
        {"crossing corners (a bow tie)", polygonOf({{0, 0}, {10, 10}, {10, 0}, {0, 10}})},
        {"fifth point not closing", polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}})},
        {"turned square", polygonOf({{5, 0}, {10, 5}, {5, 10}, {0, 5}})},
        {"triangle", polygonOf({{0, 0}, {10, 0}, {5, 8}})},
        {"huge span", polygonOf({{-2000000000, 0}, {2000000000, 0}, {2000000000, 3}, {-2000000000, 3}})},
    };
    for (const auto &c : cases)
        for (Qt::FillRule rule : {Qt::WindingFill, Qt::OddEvenFill})
            EXPECT_EQ(PolygonRegion(c.polygon, rule), QRegion(c.polygon, rule)) << c.name << " rule " << rule;
}

// Outlines as shapes make them (a rectangle path under scales and half-pixel
// moves, now and then turned) and walks over the corners of a box in any
// order.
TEST(PolygonRegion, EqualsTheScanConvertedRegionForManyOutlines)
{
    std::mt19937 rng(7);
    // Gives values from -span/2 up to span/2 - 1 for even spans, so any(20) lies between -10 and
    // 9.
    auto any = [&](int span) { return int(rng() % unsigned(span)) - span / 2; };
    for (int k = 0; k < 4000; ++k) {
        QPolygon polygon;
        if (k % 2 == 0) {
            QPainterPath path;
            // The second corner may lie left of or above the first, so widths and heights can be
            // negative and the outline runs either way round.
            path.addRect(QRectF(QPointF(any(400), any(400)), QPointF(any(400), any(400))));
            QTransform t = QTransform::fromScale((rng() % 5 + 1) / 2.0, (rng() % 5 + 1) / 2.0) *
                           QTransform::fromTranslate(any(50) + (rng() % 2) * 0.5, any(50));
            if (rng() % 5 == 0)
                t.rotate(90.0 * (rng() % 4));
            // Rounds to whole coordinates, which is where half-pixel moves and scales matter.
            polygon = t.map(path).toFillPolygon().toPolygon();
        } else {
            // The two x or y values may be equal, and corners are picked with repeats, which
            // yields flat, crossing and doubled-back outlines.
            const int xs[2] = {any(20), any(20)}, ys[2] = {any(20), any(20)};
            const int n = 4 + int(rng() % 2);
            for (int i = 0; i < n; ++i)
                polygon << QPoint(xs[rng() % 2], ys[rng() % 2]);
        }
        ASSERT_EQ(PolygonRegion(polygon, Qt::WindingFill), QRegion(polygon, Qt::WindingFill)) << "case " << k;
    }
}
