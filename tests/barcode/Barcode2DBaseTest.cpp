/*
 * Tests how the common 2D barcode base turns a module grid into drawable figures, sizes the symbol
 * and places its captions. T2DBooleanArrayToVectorPrimitives covers the dark modules with
 * rectangles and leaves single ones as dots; its output must equal, order included, that of a
 * plain search written here, on random grids and large shaped ones. The drawing tests feed a grid
 * through the same call, set the module counts by hand and inspect the painted pixels, one of them
 * against stored pictures. Random grids use fixed seeds, so a failure repeats.
 */
#include "Barcode2DTestUtil.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class TestEngine : public TvdxBarcode2DBaseWithUnion {
public:
    // Counts in modules, not pixels. The size test needs no grid, while the drawing tests also
    // convert one of the same size.
    void setSymbol(int cols, int rows) { m_width = cols; m_height = rows; }
};

// Each string is a row and '#' a dark module. The width comes from the first row, so the list must
// not be empty and no later row may be shorter.
T2DBooleanArray matrixOf(std::initializer_list<const char *> rows)
{
    const int h = int(rows.size());
    const int w = int(strlen(*rows.begin()));
    T2DBooleanArray m(w, h);
    int r = 0;
    for (const char *row : rows) {
        for (int c = 0; c < w; ++c)
            m.Set(c, r, row[c] == '#');
        ++r;
    }
    return m;
}

// The cover as a plain restart-from-column-0 search.
void referenceCover(const T2DBooleanArray &in, std::vector<TvdxVectorPrimitive> &rects, std::vector<int> &dotsR,
                    std::vector<int> &dotsL)
{
    const int x = in.Columns(), y = in.Rows();
    std::vector<std::vector<char>> grid(static_cast<size_t>(x), std::vector<char>(static_cast<size_t>(y)));
    for (int i = 0; i < x; ++i)
        for (int j = 0; j < y; ++j)
            grid[size_t(i)][size_t(j)] = in.Get(i, j);
    // Greedy: each pass takes the largest dark rectangle left, records it and clears its cells,
    // until none of two or more cells remains.
    for (;;) {
        // Starts with area 1, so a lone cell never wins; its position is not used, because the
        // loop ends if nothing better turns up.
        TvdxVectorPrimitive best{1, 1, 1, 1};
        for (int i = 0; i < x; ++i)
            for (int j = 0; j < y; ++j) {
                if (!grid[size_t(i)][size_t(j)])
                    continue;
                // limit is the first row the rectangle may not reach. It only shrinks as k moves
                // right, because a light cell in one column also bars that row for the wider
                // rectangles after it.
                int limit = y, count = 0;
                for (int k = i; k < x && grid[size_t(k)][size_t(j)]; ++k) {
                    ++count;
                    for (int r = j; r < limit; ++r) {
                        if (!grid[size_t(k)][size_t(r)]) {
                            limit = r;
                            break;
                        }
                        // Strictly larger, so on a tie the first find stays. For "##" over "#."
                        // column 0 gives 1 wide by 2 high, area 2; the rectangle 2 wide by 1 high
                        // found next has the same area and loses. The tested cover has to break
                        // ties the same way.
                        if (best.Width * best.Height < count * (r - j + 1))
                            best = {i, j, count, r - j + 1};
                    }
                }
            }
        if (best.Width * best.Height < 2)
            break;
        rects.push_back(best);
        for (int i = best.Left; i < best.Left + best.Width; ++i)
            for (int j = best.Top; j < best.Top + best.Height; ++j)
                grid[size_t(i)][size_t(j)] = false;
    }
    // Cells left now have no dark neighbour above, below or beside them, since such a pair would
    // have made a rectangle. The column goes to dotsR, the row to dotsL.
    for (int i = 0; i < x; ++i)
        for (int j = 0; j < y; ++j)
            if (grid[size_t(i)][size_t(j)]) {
                dotsR.push_back(i);
                dotsL.push_back(j);
            }
}

} // namespace

TEST(Barcode2DCover, Table)
{
    struct Case {
        std::initializer_list<const char *> rows;
        std::vector<TvdxVectorPrimitive> rects;
        std::vector<int> dotsR, dotsL;
    };
    const Case cases[] = {
        {{"...", "..."}, {}, {}, {}},
        {{".#.", "..."}, {}, {1}, {0}},
        {{"##", ".."}, {{0, 0, 2, 1}}, {}, {}},
        {{"##", "#."}, {{0, 0, 1, 2}}, {1}, {0}},
        {{"###", "###", "###"}, {{0, 0, 3, 3}}, {}, {}},
    };
    for (const Case &c : cases) {
        TestEngine e;
        const T2DBooleanArray m = matrixOf(c.rows);
        e.T2DBooleanArrayToVectorPrimitives(m, m.Columns(), m.Rows(), 0);
        EXPECT_EQ(e.VectorPrimitives(), c.rects) << *c.rows.begin();
        EXPECT_EQ(e.DotsR(), c.dotsR) << *c.rows.begin();
        EXPECT_EQ(e.DotsL(), c.dotsL) << *c.rows.begin();
    }
}

TEST(Barcode2DCover, QuietZoneShiftsTheFigures)
{
    TestEngine e;
    // The total of 6 is the 2 module grid plus 2 on both sides. The rectangle moves from (0, 0) to
    // (2, 2) and the dot from (1, 0) to (3, 2); sizes stay.
    e.T2DBooleanArrayToVectorPrimitives(matrixOf({"##", "#."}), 6, 6, 2);
    EXPECT_EQ(e.VectorPrimitives(), (std::vector<TvdxVectorPrimitive>{{2, 2, 1, 2}}));
    EXPECT_EQ(e.DotsR(), (std::vector<int>{3}));
    EXPECT_EQ(e.DotsL(), (std::vector<int>{2}));
}

TEST(Barcode2DCover, SameResultAsTheRestartingSearch)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 40);
        // Gives 20 to 94 percent dark cells, from scattered dots to nearly full grids.
        const int density = 20 + int(rng() % 75);
        T2DBooleanArray m(w, h);
        for (int i = 0; i < w; ++i)
            for (int j = 0; j < h; ++j)
                m.Set(i, j, int(rng() % 100) < density);
        TestEngine e;
        e.T2DBooleanArrayToVectorPrimitives(m, w, h, 0);
        std::vector<TvdxVectorPrimitive> rects;
        std::vector<int> dr, dl;
        referenceCover(m, rects, dr, dl);
        ASSERT_EQ(e.VectorPrimitives(), rects) << "round " << round;
        ASSERT_EQ(e.DotsR(), dr);
        ASSERT_EQ(e.DotsL(), dl);
    }
}

TEST(Barcode2DBase, WidthAndHeight)
{
    TestEngine e;
    e.setSymbol(21, 10);
    e.SetPixelWidth(4);
    e.SetQuietZone(2);
    e.SetShowText(false);
    // 21 columns of 4 pixels make 84; the other 4 are twice the quiet zone.
    EXPECT_EQ(e.Width(), 88);

    TestEngine t;
    t.setSymbol(21, 10);
    t.SetPixelHeight(2);
    t.Font()->SetHeight(-13);
    // 10 rows of 2 pixels make 20, which leaves 16 for the caption.
    EXPECT_EQ(t.Height(), 36);
    t.SetShowText(false);
    t.BarcodeText()->SupSettings()->Font()->SetHeight(-13);
    t.SetTextSup(QStringLiteral("sup"));
    // The supplementary caption with the same font height takes the same 16, while the footer
    // height is 0 because the main caption is off.
    EXPECT_EQ(t.Height(), 36);
    EXPECT_EQ(t.GetFooterHeight(), 0);
}

TEST(Barcode2DBase, CaptionFollowsTheRotation)
{
    // A 20 x 20 block with the caption below it; turning the symbol moves
    // the caption to the side the rotation takes the bottom edge to.
    for (int rotation : {0, 90, 180, 270}) {
        TestEngine e;
        T2DBooleanArray m(10, 10);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j)
                m.Set(i, j, true);
        e.T2DBooleanArrayToVectorPrimitives(m, 10, 10, 0);
        e.setSymbol(10, 10);
        e.SetPixelWidth(4);
        e.SetPixelHeight(4);
        e.SetText(QStringLiteral("WWW"));
        e.Font()->SetName(QStringLiteral("Liberation Sans"));
        e.SetRotation(rotation);
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainterCanvas canvas(image);
        e.Draw2DBarcode(canvas, 1, 1, 100, 100);
        // The symbol's own square.
        QRect sym;
        // The drawing starts at (100, 100) for each angle. A caption above or to the left comes
        // first and pushes the 40 pixel symbol (10 modules of 4) down or right by the footer
        // height.
        switch (rotation) {
        case 90: sym = QRect(100, 100, 40, 40); break;
        case 180: sym = QRect(100, 100 + e.GetFooterHeight(), 40, 40); break;
        case 270: sym = QRect(100 + e.GetFooterHeight(), 100, 40, 40); break;
        default: sym = QRect(100, 100, 40, 40); break;
        }
        const QRect all = darkBounds(image);
        EXPECT_TRUE(all.contains(sym.adjusted(1, 1, -1, -1))) << rotation;
        // Text pixels outside the symbol lie on one side.
        QRect text;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isDark(image, x, y) && !sym.contains(x, y))
                    text = text.isNull() ? QRect(x, y, 1, 1) : text.united(QRect(x, y, 1, 1));
        ASSERT_FALSE(text.isNull()) << rotation;
        switch (rotation) {
        // QRect::bottom() and right() name the last row and column inside, 139 for a 40 pixel
        // square that begins at 100.
        case 0: EXPECT_GE(text.top(), sym.bottom()) << "below"; break;
        case 90: EXPECT_GE(text.left(), sym.right()) << "right"; break;
        case 180: EXPECT_LE(text.bottom(), sym.top()) << "above"; break;
        case 270: EXPECT_LE(text.right(), sym.left()) << "left"; break;
        }
    }
}

TEST(Barcode2DBase, CaptionsMatchTheirReferenceImages)
{
    // Main caption below, supplementary caption above, in Liberation Sans;
    // VD_WRITE_REFERENCES=1 writes the pictures anew after a deliberate change.
    const bool write = qEnvironmentVariableIntValue("VD_WRITE_REFERENCES") == 1;
    for (int rotation : {0, 90, 180, 270}) {
        TestEngine e;
        T2DBooleanArray m(6, 6);
        // A checkerboard with a solid left column and bottom row looks different after each
        // quarter turn, so a symbol turned the wrong way shows.
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                m.Set(i, j, (i + j) % 2 == 0 || i == 0 || j == 5);
        e.T2DBooleanArrayToVectorPrimitives(m, 6, 6, 0);
        e.setSymbol(6, 6);
        e.SetPixelWidth(8);
        e.SetPixelHeight(8);
        e.SetText(QStringLiteral("Vd 2D"));
        e.SetTextSup(QStringLiteral("sup"));
        e.Font()->SetName(QStringLiteral("Liberation Sans"));
        e.BarcodeText()->SupSettings()->Font()->SetName(QStringLiteral("Liberation Sans"));
        e.SetRotation(rotation);
        QImage image(160, 160, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainterCanvas canvas(image);
            e.Draw2DBarcode(canvas, 1, 1, 40, 40);
        }
        const QString file = QStringLiteral(VD_TEST_DATA_DIR "/barcode/caption2d_%1.png").arg(rotation);
        if (write) {
            ASSERT_TRUE(image.convertToFormat(QImage::Format_Grayscale8).save(file));
            continue;
        }
        QImage reference(file);
        ASSERT_FALSE(reference.isNull()) << file.toStdString();
        ASSERT_EQ(reference.size(), image.size());
        // Counts pixels whose grey differs by more than 96 of 255; up to 3 of the 25600 may, so
        // small changes in text smoothing pass.
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                differing += std::abs(qGray(image.pixel(x, y)) - qGray(reference.pixel(x, y))) > 96;
        EXPECT_LE(differing, 3) << "rotation " << rotation;
    }
}

// Grids taller than one, two and three 64-row words, the wide short rows of
// PDF417, large blocks that are cut again and again, and full grids.
TEST(Barcode2DCover, SameResultAsTheRestartingSearchOnLargeGrids)
{
    enum Kind { Random, Rows, Blocks, Full };
    const struct {
        int w, h;
        Kind kind;
    } cases[] = {
        {171, 20, Rows}, {120, 13, Rows},  {30, 70, Random},  {20, 140, Random}, {12, 200, Random},
        {64, 64, Random}, {65, 1, Random}, {1, 65, Random},   {3, 129, Rows},    {40, 40, Blocks},
        {25, 130, Blocks}, {9, 260, Blocks}, {17, 64, Full},   {6, 193, Full},    {1, 1, Full},
    };
    std::mt19937 rng(11);
    for (const auto &c : cases) {
        T2DBooleanArray m(c.w, c.h);
        switch (c.kind) {
        case Random:
            for (int i = 0; i < c.w; ++i)
                for (int j = 0; j < c.h; ++j)
                    m.Set(i, j, rng() % 2);
            break;
        case Rows: // runs of 1 to 6 along each row, a dark band at both ends
            for (int j = 0; j < c.h; ++j) {
                bool dark = true;
                for (int i = 0; i < c.w;) {
                    // Only the run at column 0 gets 8, and it starts dark; the last 7 columns are
                    // forced dark below. The grid of width 3 thus becomes wholly dark.
                    const int run = i < 8 ? 8 : 1 + int(rng() % 6);
                    for (int k = i; k < std::min(c.w, i + run); ++k)
                        m.Set(k, j, dark || k >= c.w - 7);
                    i += run;
                    dark = !dark;
                }
            }
            break;
        case Blocks:
            // Every fifth block, the first included, writes light modules and cuts into what is
            // there: 48 of the 240 on the 40 x 40 grid.
            for (int b = 0; b < 3 * (c.w + c.h); ++b) {
                const int x = int(rng() % unsigned(c.w)), y = int(rng() % unsigned(c.h));
                const int bw = 1 + int(rng() % 7), bh = 1 + int(rng() % 9);
                for (int i = x; i < std::min(c.w, x + bw); ++i)
                    for (int j = y; j < std::min(c.h, y + bh); ++j)
                        m.Set(i, j, (b % 5) != 0);
            }
            break;
        case Full:
            for (int i = 0; i < c.w; ++i)
                for (int j = 0; j < c.h; ++j)
                    m.Set(i, j, true);
            break;
        }
        TestEngine e;
        e.T2DBooleanArrayToVectorPrimitives(m, c.w, c.h, 0);
        std::vector<TvdxVectorPrimitive> rects;
        std::vector<int> dr, dl;
        referenceCover(m, rects, dr, dl);
        ASSERT_EQ(e.VectorPrimitives(), rects) << c.w << " x " << c.h;
        ASSERT_EQ(e.DotsR(), dr) << c.w << " x " << c.h;
        ASSERT_EQ(e.DotsL(), dl) << c.w << " x " << c.h;
    }
}
