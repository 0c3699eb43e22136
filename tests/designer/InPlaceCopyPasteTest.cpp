// Text objects copied as one spreadsheet table and pasted back cell by cell:
// reading order, row and column separators, grids of other shapes, and
// clipboard texts that are ragged, huge or hold NULs.
#include "designer/editors/inplace/vdxGridContent.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <gtest/gtest.h>

namespace {

// Checks the grid functions that turn a list of report objects into tab-separated text and back.
// The objects' bounds, not their list order, decide rows and columns: vdxGridOrder sorts them,
// vdxGridCopyText writes them out, and vdxGridPasteText hands cells to them and returns whether a
// text changed. The fixture's grid() lays out memos on the current band, and texts() reads them
// back through the same ordering, so its results also leave out objects that share a place.
class InPlaceCopyPasteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = new TvdxReportPage(&report);
        band = new TvdxMasterData(page);
        band->SetBounds(0, 40, 700, 300);
    }

    // rows × columns memos 100 × 20 apart, texts "r,c"; listed column-major
    // so that the selection order is not the reading order.
    QList<TvdxComponent *> grid(int rows, int columns, double top = 0)
    {
        QList<TvdxComponent *> list;
        // For two rows of three the list runs "1,2", "0,2", "1,1", "0,1", "1,0", "0,0", the exact
        // reverse of column-by-column order. Tops are 30 apart for a height of 20, so rows never
        // overlap.
        for (int c = columns - 1; c >= 0; --c)
            for (int r = rows - 1; r >= 0; --r) {
                auto *m = new TvdxMemoView(band);
                m->SetBounds(10 + 110 * c, top + 30 * r, 100, 20);
                m->SetText(QStringLiteral("%1,%2").arg(r).arg(c));
                list << m;
            }
        return list;
    }

    static QString text(TvdxComponent *c) { return vdxGridCellText(c); }
    // The texts in reading order.
    static QStringList texts(const QList<TvdxComponent *> &list)
    {
        QStringList out;
        for (TvdxComponent *c : vdxGridOrder(list))
            out << text(c);
        return out;
    }

    TvdxReport report;
    TvdxReportPage *page = nullptr;
    TvdxMasterData *band = nullptr;
};

TEST_F(InPlaceCopyPasteFixture, AMemoCopiesItsLinesJoinedByASpace)
{
    auto *m = new TvdxMemoView(band);
    m->SetText(QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(vdxGridCopyText({m}), "first second");
}

TEST_F(InPlaceCopyPasteFixture, TwoRowsOfThreeCopyAsTabCellsAndCrlfRows)
{
    const QList<TvdxComponent *> list = grid(2, 3);
    // Separators stand only between cells and between rows; nothing follows the last cell.
    EXPECT_EQ(vdxGridCopyText(list), "0,0\t0,1\t0,2\r\n1,0\t1,1\t1,2");
}

TEST_F(InPlaceCopyPasteFixture, PastedTablesFillGridsOfOtherShapes)
{
    const QString table = QStringLiteral("a\tb\tc\r\nd\te\tf");
    const struct {
        int columns;
        QStringList expected;
    } cases[] = {
        {3, {"a", "b", "c", "d", "e", "f"}},
        {2, {"a", "b", "d", "e"}},                           // third cells dropped
        {4, {"a", "b", "c", "0,3", "d", "e", "f", "1,3"}},   // fourth objects keep theirs
    };
    for (const auto &c : cases) {
        // grid() places its memos on whatever band points to, so replacing the band keeps each
        // case's objects apart from the earlier ones.
        band = new TvdxMasterData(page); // a fresh grid per case
        const QList<TvdxComponent *> list = grid(2, c.columns);
        EXPECT_TRUE(vdxGridPasteText(list, table));
        EXPECT_EQ(texts(list), c.expected) << c.columns;
        // What was pasted copies back as the same table.
        if (c.columns == 3) {
            EXPECT_EQ(vdxGridCopyText(list), table);
        }
    }
}

TEST_F(InPlaceCopyPasteFixture, TheFirstObjectTakesAnEmptyFirstCellAndLfEndsARow)
{
    const QList<TvdxComponent *> list = grid(2, 2);
    // The leading tab makes the first cell empty, which clears "0,0" instead of leaving it. The
    // closing line feed ends the second row and adds no cell.
    EXPECT_TRUE(vdxGridPasteText(list, QStringLiteral("\tb\nc\td\n")));
    EXPECT_EQ(texts(list), (QStringList{"", "b", "c", "d"}));
    // The same text again changes nothing.
    EXPECT_FALSE(vdxGridPasteText(list, QStringLiteral("\tb\nc\td\n")));
}

TEST_F(InPlaceCopyPasteFixture, ObjectsOrderNumericallyAndSamePlacesCountOnce)
{
    auto *a = new TvdxMemoView(band);
    a->SetBounds(10, -5, 50, 20);
    a->SetText("neg5");
    auto *b = new TvdxMemoView(band);
    b->SetBounds(10, -40, 50, 20);
    b->SetText("neg40");
    auto *c = new TvdxMemoView(band);
    c->SetBounds(10, 100, 50, 20);
    c->SetText("pos100");
    auto *d = new TvdxMemoView(band);
    // 9.5 against 100 is the telling pair: compared as text, "100" would come before "9.5".
    d->SetBounds(10, 9.5, 50, 20);
    d->SetText("pos9.5");
    auto *twin = new TvdxMemoView(band);
    // Only 0.001 away from c in both directions, so the two count as one place, and c, listed
    // first, is the one that stays.
    twin->SetBounds(10.001, 100.001, 50, 20);
    twin->SetText("twin");
    const QList<TvdxComponent *> list{c, twin, a, b, d};
    EXPECT_EQ(texts(list), (QStringList{"neg40", "neg5", "pos9.5", "pos100"}));
}

TEST_F(InPlaceCopyPasteFixture, CopyAndPasteShareOneRowTest)
{
    auto *a = new TvdxMemoView(band);
    a->SetBounds(10, 0, 100, 20);
    a->SetText("a");
    auto *b = new TvdxMemoView(band);
    // b overlaps a by 0.00005, yet both directions must treat it as a new row. If paste put b in
    // a's row, "y" would reach no object and b would keep its text.
    b->SetBounds(120, 19.99995, 100, 20); // a hair above the row's bottom
    b->SetText("b");
    EXPECT_EQ(vdxGridCopyText({a, b}), "a\r\nb");
    vdxGridPasteText({a, b}, QStringLiteral("x\r\ny"));
    EXPECT_EQ(text(a), "x");
    EXPECT_EQ(text(b), "y");
}

TEST_F(InPlaceCopyPasteFixture, PicturesTakeTheirPlaceButNoText)
{
    QList<TvdxComponent *> list = grid(1, 2);
    auto *p = new TvdxPictureView(band);
    // x = 230 continues the grid's step of 110, making the picture the third cell. It copies as an
    // empty cell after the last tab, and "c" is dropped when pasted.
    p->SetBounds(10 + 220, 0, 100, 20);
    list << p;
    EXPECT_EQ(vdxGridCopyText(list), "0,0\t0,1\t");
    EXPECT_TRUE(vdxGridPasteText(list, QStringLiteral("a\tb\tc")));
    EXPECT_EQ(texts(list), (QStringList{"a", "b", ""}));
}

TEST_F(InPlaceCopyPasteFixture, RestrictedObjectsKeepTheirText)
{
    const QList<TvdxComponent *> list = grid(1, 2);
    // Indexed through vdxGridOrder because list[0] is the right-hand memo here. The restricted
    // object still uses up cell "b", and the result is true because the first memo changed.
    vdxGridOrder(list)[1]->SetRestrictions(TvdxComponent::rfDontModify);
    EXPECT_TRUE(vdxGridPasteText(list, QStringLiteral("a\tb")));
    EXPECT_EQ(texts(list), (QStringList{"a", "0,1"}));
}

TEST_F(InPlaceCopyPasteFixture, RaggedHugeAndNulTextsPasteWithoutHarm)
{
    const QList<TvdxComponent *> list = grid(3, 3);
    QString huge(200000, QLatin1Char('x'));
    const QString cases[] = {
        QString(),
        QStringLiteral("\t\t\t\t\t\r\n\r\n\r\n\n\n"),
        QStringLiteral("a\r\n\tb\tc\td\te\r\nf"),
        QString(QChar(0)) + QStringLiteral("\tz") + QChar(0),
        huge + QStringLiteral("\t") + huge,
        QStringLiteral("\r\r\r"),
    };
    // The cases run on the same nine memos one after another, so each starts with the texts the
    // previous one left.
    for (const QString &t : cases) {
        vdxGridPasteText(list, t);
        EXPECT_EQ(texts(list).size(), 9);
        // Only the case with two huge cells is this long: 200000 + 1 + 200000 = 400001. Both cells
        // must arrive uncut.
        if (t.size() > 400000) {
            EXPECT_EQ(text(vdxGridOrder(list)[0]).size(), 200000);
            EXPECT_EQ(text(vdxGridOrder(list)[1]).size(), 200000);
        }
    }
    EXPECT_FALSE(vdxGridPasteText({}, QStringLiteral("a")));
}

} // namespace
