// The links of the shift tree: the fast search against the plain
// all-pairs search it replaced (every pair of boxes, every box between
// them), on random layouts and on the awkward ones, and crowded bands that
// the plain search could not finish.
#include "engine/vdxShiftLinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// The all-pairs search, kept as the reference.
TvdxShiftLinks plainLinks(const std::vector<TvdxShiftBox> &boxes)
{
    const int n = int(boxes.size());
    TvdxShiftLinks out;
    out.children.resize(size_t(n));
    out.kept.assign(size_t(n), 0);
    if (n)
        out.kept[0] = 1;
    for (int i = 0; i < n; ++i) {
        if (!out.kept[size_t(i)])
            continue;
        const TvdxRectArea &a = boxes[size_t(i)].rect;
        for (int j = i + 1; j < n; ++j) {
            const TvdxRectArea &b = boxes[size_t(j)].rect;
            if (a.InterceptsY(b) || !(b.Top > a.Top) || !a.InterceptsX(b))
                continue;
            const TvdxRectArea span(std::max(a.Left, b.Left), 0, std::min(a.Right, b.Right), 0);
            bool hidden = false;
            for (int k = j - 1; k > i && !hidden; --k) {
                const TvdxRectArea &kr = boxes[size_t(k)].rect;
                const bool heights =
                    (boxes[size_t(k)].positiveHeight && boxes[size_t(j)].positiveHeight) || b.Top - kr.Top > 1e-4;
                hidden = heights && !kr.InterceptsY(a) && !kr.InterceptsY(b) && span.InterceptsX(kr);
            }
            if (!hidden) {
                out.children[size_t(i)].push_back(j);
                out.kept[size_t(j)] = 1;
            }
        }
    }
    return out;
}

qint64 keyOf(double top) { return qint64(std::nearbyint(top * 100)); }

struct Obj {
    double left, top, width, height;
};

// The boxes as the tree builder makes them: the container's strip first,
// then the objects stably sorted by Top to the hundredth.
std::vector<TvdxShiftBox> boxesOf(std::vector<Obj> objs, double containerLeft, double containerTop,
                                  double containerWidth)
{
    std::stable_sort(objs.begin(), objs.end(), [](const Obj &a, const Obj &b) { return keyOf(a.top) < keyOf(b.top); });
    std::vector<TvdxShiftBox> boxes;
    TvdxShiftBox root;
    root.rect = TvdxRectArea::FromBounds(containerLeft, containerTop - 1, containerWidth + 1, 1);
    root.positiveHeight = true;
    boxes.push_back(root);
    for (const Obj &o : objs) {
        TvdxShiftBox b;
        b.rect = TvdxRectArea::FromBounds(containerLeft + o.left, containerTop + o.top, o.width, o.height);
        b.relTop = o.top;
        b.key = keyOf(o.top);
        b.positiveHeight = o.height > 0;
        boxes.push_back(b);
    }
    return boxes;
}

void expectSameLinks(const std::vector<TvdxShiftBox> &boxes, const std::string &what)
{
    const TvdxShiftLinks fast = vdxShiftLinks(boxes), plain = plainLinks(boxes);
    ASSERT_FALSE(fast.stopped);
    EXPECT_EQ(fast.kept, plain.kept) << what;
    for (size_t i = 0; i < boxes.size(); ++i)
        ASSERT_EQ(fast.children[i], plain.children[i]) << what << ": children of box " << i;
}

} // namespace

// Random layouts of every kind the designer allows: coordinates on a coarse
// grid (touching edges, equal tops), free ones, tops a fraction of a
// hundredth apart, lines without height or width, objects wider than the band.
TEST(ShiftLinks, SameAsThePlainSearchOnRandomLayouts)
{
    struct Style {
        const char *name;
        double step;       // coordinates are multiples of it (0: free)
        double zeroShare;  // share of lines without height or width
        double negative;   // share of negative sizes
    };
    const Style styles[] = {
        {"grid of 10", 10, 0, 0},     {"grid of 10 with lines", 10, 0.2, 0},
        {"free", 0, 0, 0},            {"free with lines", 0, 0.15, 0},
        {"hundredths", 0.001, 0.1, 0}, {"thin rounding", 0.0037, 0.3, 0},
        {"negative sizes", 5, 0.1, 0.1},
    };
    std::mt19937 rng(20261213);
    for (const Style &style : styles)
        for (int round = 0; round < 60; ++round) {
            std::uniform_real_distribution<double> u(0, 1);
            const int count = 1 + int(u(rng) * 60);
            const double bandWidth = 200 + u(rng) * 400, bandHeight = 50 + u(rng) * 300;
            auto snap = [&](double v) { return style.step > 0 ? std::round(v / style.step) * style.step : v; };
            std::vector<Obj> objs;
            for (int k = 0; k < count; ++k) {
                Obj o;
                o.left = snap(u(rng) * bandWidth * 1.1 - bandWidth * 0.05);
                o.top = snap(u(rng) * bandHeight);
                o.width = snap(u(rng) < style.zeroShare ? 0 : 5 + u(rng) * bandWidth * 0.6);
                o.height = snap(u(rng) < style.zeroShare ? 0 : 1 + u(rng) * 40);
                if (u(rng) < style.negative)
                    o.width = -o.width;
                if (u(rng) < style.negative)
                    o.height = -o.height;
                objs.push_back(o);
            }
            const double left = u(rng) < 0.5 ? 0 : snap(u(rng) * 30), top = u(rng) < 0.5 ? 0 : 100.25;
            expectSameLinks(boxesOf(objs, left, top, bandWidth),
                            std::string(style.name) + " round " + std::to_string(round));
            if (HasFailure())
                return;
        }
}

// Layouts the early end of the search must get right: boxes that overlap
// another only by a hair at its edges, boxes a hair below a cover, a tall
// box under a row, a box of the same top as its cover.
TEST(ShiftLinks, SameAsThePlainSearchAtTheEdgesOfACover)
{
    const std::vector<std::pair<const char *, std::vector<Obj>>> cases = {
        {"column", {{0, 0, 100, 20}, {0, 20, 100, 20}, {0, 40, 100, 20}, {0, 60, 100, 20}}},
        {"hair at the left edge", {{50, 0, 100, 20}, {50, 20, 100, 20}, {0, 60, 50.0005, 20}, {0, 40, 50.00005, 20}}},
        {"hair at the right edge", {{0, 0, 100, 20}, {0, 20, 100, 20}, {99.9995, 60, 30, 20}, {99.99995, 80, 30, 20}}},
        {"cover a hair inside the left edge", {{50, 0, 100, 20}, {50.0003, 20, 99.9994, 20}, {0, 60, 50.0004, 20}}},
        {"cover a hair inside the right edge", {{50, 0, 100, 20}, {50.0003, 20, 99.9994, 20}, {149.9996, 60, 20, 20}}},
        {"wide under narrow", {{40, 0, 20, 10}, {0, 10, 200, 10}, {45, 30, 5, 10}, {0, 50, 200, 0}}},
        {"gap in the cover", {{0, 0, 100, 10}, {0, 10, 49, 10}, {51, 10, 49, 10}, {49.5, 30, 1, 10}}},
        {"cover bottom equals the next top", {{0, 0, 100, 10}, {0, 10, 100, 10.00004}, {0, 20, 100, 10}}},
        {"zero-height cover", {{0, 0, 100, 10}, {0, 10, 100, 0}, {0, 10, 100, 10}, {0, 20, 100, 5}}},
        {"vertical lines", {{10, 0, 0, 100}, {0, 100, 100, 10}, {10, 110, 0, 50}, {5, 160, 10, 10}}},
        {"same key, lower top later", {{0, 10.004, 100, 10}, {0, 9.996, 100, 10}, {0, 20.004, 100, 10}}},
    };
    for (const auto &c : cases)
        expectSameLinks(boxesOf(c.second, 0, 0, 300), c.first);
}

// Crowded bands the plain search could not finish: a grid of 100,000 cells
// and a column of 100,000 (a test case each). Each cell hangs under the one
// above it only.
class ShiftLinksCrowded : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Columns, ShiftLinksCrowded, ::testing::Values(1, 25));

TEST_P(ShiftLinksCrowded, BandsLinkEachObjectToTheOneAbove)
{
    const int columns = GetParam();
    std::vector<Obj> objs;
    const int rows = 100000 / columns;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            objs.push_back({c * 40.0, r * 20.0, 38.0, 20.0});
    const std::vector<TvdxShiftBox> boxes = boxesOf(objs, 0, 0, columns * 40.0);
    const TvdxShiftLinks links = vdxShiftLinks(boxes);
    ASSERT_FALSE(links.stopped);
    ASSERT_EQ(links.children[0].size(), size_t(columns)) << "the first row hangs under the band";
    for (size_t i = 1; i < boxes.size(); ++i) {
        const bool lastRow = i + size_t(columns) >= boxes.size();
        ASSERT_EQ(links.children[i], lastRow ? std::vector<int>{} : std::vector<int>{int(i) + columns})
            << columns << " columns, box " << i;
    }
}

// A stop asked for during the search ends it; what was linked so far stays
// consistent (nothing links to a box that is not kept).
TEST(ShiftLinks, AStopEndsALongSearch)
{
    std::vector<Obj> objs;
    for (int k = 0; k < 20000; ++k)
        objs.push_back({0, 0, 10.0 + k % 7, 10}); // one row: the band's strip sees them all
    int asked = 0;
    const TvdxShiftLinks links = vdxShiftLinks(boxesOf(objs, 0, 0, 100), [&] { return ++asked >= 3; });
    EXPECT_TRUE(links.stopped);
    EXPECT_EQ(asked, 3);
    for (const auto &children : links.children)
        for (int j : children)
            EXPECT_TRUE(links.kept[size_t(j)]);
}
