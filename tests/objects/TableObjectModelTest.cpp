// The table's model: a table dropped in the designer, what templates store,
// spans, the designer's resizing, calls scripts can reach with any values,
// and templates that are broken.
#include "objects/table/vdxTableObject.h"
#include "platform/QPainterCanvas.h"
#include "tests/objects/TableFixtures.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <limits>

using tabletest::Grid;

namespace {

// Decoding the saved bytes as UTF-8 lets the tests search the text by substring and edit it before
// loading it back. Two of these texts are equal just when the two saves match in full.
QString savedText(TvdxComponent &c) { return QString::fromUtf8(vdtest::saveBytes(c)); }

// The attributes of the first element of that name in a saved text.
QString elementAttributes(const QString &xml, const QString &element, int nth = 0)
{
    // The space after the name keeps an element from matching a longer name that starts the same
    // way. An element without attributes is not matched, so it does not count towards nth either.
    const QRegularExpression re(QStringLiteral("<%1 ([^>]*)>").arg(element));
    auto it = re.globalMatch(xml);
    for (int i = 0; it.hasNext(); ++i) {
        const auto m = it.next();
        if (i == nth)
            return m.captured(1);
    }
    // With fewer than nth + 1 matches the result is empty, and a search for an attribute in it
    // finds nothing.
    return QString();
}

TvdxTableObject *loadTable(vdtest::ViewSheet &sheet, const QByteArray &xml)
{
    // The table hangs on the sheet's band, so the caller keeps the sheet alive for as long as it
    // uses the returned pointer.
    auto *t = new TvdxTableObject(sheet.band);
    QBuffer in;
    // The data goes in before open(), because QBuffer ignores setData() while it is open.
    in.setData(xml);
    in.open(QIODevice::ReadOnly);
    t->LoadFromStream(in);
    return t;
}

} // namespace

TEST(TableObjectModel, DesignCreateMakesFiveByFiveNamedCells)
{
    vdtest::ViewSheet sheet;
    TvdxTableObject *t = TvdxTableObject::DesignCreate(sheet.band, 0);
    t->CreateUniqueName();
    EXPECT_EQ(t->Name(), QStringLiteral("TableObject1"));
    EXPECT_EQ(t->ColumnCount(), 5);
    EXPECT_EQ(t->RowCount(), 5);
    EXPECT_EQ(t->Cells(0, 0)->Name(), QStringLiteral("TableCell1"));
    // The number in the name runs to 5 * 5 = 25. The first and last cells are the same whether
    // counting goes along rows or down columns, so this test does not fix that order.
    EXPECT_EQ(t->Cells(4, 4)->Name(), QStringLiteral("TableCell25"));
    EXPECT_TRUE(t->IsDesigning());
    EXPECT_NEAR(double(t->Width()), 5 * 75.5906, 1e-6);
}

TEST(TableObjectModel, TemplatesStoreOnlyWhatTheTableNeeds)
{
    Grid g(2, 1);
    // The two sizes differ from the defaults, 75.5906 and 18.89765, and from each other, so the
    // stored attributes can be told apart below.
    g.table->Columns(0)->SetWidth(50);
    g.table->Rows(0)->SetHeight(30);
    // Just the second cell gets a restriction of its own. The first keeps the implied one and
    // serves as the contrast.
    g.table->Cells(1, 0)->SetRestrictions(TvdxComponent::rfDontMove);
    g.table->UpdateBounds();
    const QString xml = savedText(*g.table);
    const QString table = elementAttributes(xml, QStringLiteral("TvdxTableObject"));
    EXPECT_TRUE(table.contains(QLatin1String("Left=\""))) << table.toStdString();
    EXPECT_TRUE(table.contains(QLatin1String("Top=\""))) << table.toStdString();
    // The table's size follows from its parts, here 50 + 75.5906 across and 30 down, so storing it
    // would add a second value that could disagree with them.
    EXPECT_FALSE(table.contains(QLatin1String("Width=\""))) << table.toStdString();
    EXPECT_FALSE(table.contains(QLatin1String("Height=\""))) << table.toStdString();
    const QString col = elementAttributes(xml, QStringLiteral("TvdxTableColumn"));
    EXPECT_TRUE(col.contains(QLatin1String("Width=\"50\""))) << col.toStdString();
    // A column stores its width alone: its position follows from the columns before it and its
    // height from the rows. Rows are the mirror image of this.
    for (const char *bound : {"Left=", "Top=", "Height="})
        EXPECT_FALSE(col.contains(QLatin1String(bound))) << bound << col.toStdString();
    const QString row = elementAttributes(xml, QStringLiteral("TvdxTableRow"));
    EXPECT_TRUE(row.contains(QLatin1String("Height=\"30\""))) << row.toStdString();
    for (const char *bound : {"Left=", "Top=", "Width="})
        EXPECT_FALSE(row.contains(QLatin1String(bound))) << bound << row.toStdString();
    const QString cell0 = elementAttributes(xml, QStringLiteral("TvdxTableCell"), 0);
    for (const char *bound : {"Left=", "Top=", "Width=", "Height=", "Restrictions="})
        EXPECT_FALSE(cell0.contains(QLatin1String(bound))) << bound << cell0.toStdString();
    // A restriction of the cell's own is stored, and reads back with the implied one.
    const QString cell1 = elementAttributes(xml, QStringLiteral("TvdxTableCell"), 1);
    EXPECT_TRUE(cell1.contains(QLatin1String("Restrictions="))) << cell1.toStdString();
    vdtest::ViewSheet other;
    TvdxTableObject *loaded = loadTable(other, xml.toUtf8());
    EXPECT_TRUE(loaded->Cells(1, 0)->Restrictions().testFlag(TvdxComponent::rfDontMove));
    // The first cell stored no restrictions at all, yet it may not be deleted after loading: the
    // implied restriction is put back without help from the template.
    EXPECT_TRUE(loaded->Cells(0, 0)->Restrictions().testFlag(TvdxComponent::rfDontDelete));
    // Saving the loaded table has to give the same text, so neither the implied restriction nor
    // the derived bounds leak into the second save.
    EXPECT_EQ(savedText(*loaded), xml);
}

TEST(TableObjectModel, CountsFollowTheStoredColumnsAndRows)
{
    Grid g(3, 2);
    QString xml = savedText(*g.table);
    // This stops the test at once because the attribute is added by hand below. If the save
    // already held one, the element would carry it twice and would no longer be well-formed XML.
    ASSERT_FALSE(xml.contains(QLatin1String("ColumnCount")));
    vdtest::ViewSheet other;
    TvdxTableObject *t = loadTable(other, xml.toUtf8());
    EXPECT_EQ(t->ColumnCount(), 3);
    EXPECT_EQ(t->RowCount(), 2);
    // Counts written by hand are not obeyed: the children are.
    xml.replace(QLatin1String("<TvdxTableObject "), QLatin1String("<TvdxTableObject ColumnCount=\"9\" RowCount=\"1000000\" "));
    vdtest::ViewSheet third;
    TvdxTableObject *u = loadTable(third, xml.toUtf8());
    // Nine columns and a million rows are claimed, three and two are present. Following the
    // children also keeps a damaged number from making the loader create a huge grid.
    EXPECT_EQ(u->ColumnCount(), 3);
    EXPECT_EQ(u->RowCount(), 2);
}

TEST(TableObjectModel, ACellInsideAnotherBlockSpansNothing)
{
    Grid g(3, 2);
    // The block covers columns 0 and 1 of rows 0 and 1, so (1, 1) is its lower right cell. That
    // cell's own span would reach on to (2, 1).
    g.table->Cells(0, 0)->SetColSpan(2);
    g.table->Cells(0, 0)->SetRowSpan(2);
    g.table->Cells(1, 1)->SetColSpan(2);
    g.table->UpdateBounds();
    EXPECT_TRUE(g.table->Cells(1, 1)->Hidden());
    // If the span of a hidden cell still counted, (2, 1) would be hidden too.
    EXPECT_FALSE(g.table->Cells(2, 1)->Hidden());
    EXPECT_EQ(g.table->CollectSpans().size(), 1);
    // It keeps its own span for when the block goes.
    EXPECT_EQ(g.table->Cells(1, 1)->ColSpan(), 2);
}

TEST(TableObjectModel, DesignerWidthSpreadsOverTheColumns)
{
    Grid g(3, 1);
    g.table->Columns(0)->SetWidth(30);
    g.table->Columns(1)->SetWidth(30);
    g.table->Columns(2)->SetWidth(40);
    g.table->UpdateBounds();
    // Design mode comes before the resize: there an assigned width is passed on to the columns,
    // while in printing an assigned height is just the free space offered to a part.
    g.table->SetIsDesigning(true);
    ASSERT_NEAR(double(g.table->Width()), 100, 1e-9);
    // The 30 extra pixels are shared equally, 10 to each of the three columns. Sharing by
    // proportion would give 39, 39 and 52 instead of 40, 40 and 50.
    g.table->SetWidth(130);
    EXPECT_NEAR(double(g.table->Columns(0)->Width()), 40, 1e-9);
    EXPECT_NEAR(double(g.table->Columns(1)->Width()), 40, 1e-9);
    EXPECT_NEAR(double(g.table->Columns(2)->Width()), 50, 1e-9);
    // A change of a hundredth of a pixel is no change.
    g.table->SetHeight(g.table->Height() + 0.005);
    // The tolerance of 1e-9 is far below the 0.005 that was added, so a row that took even that
    // small change would fail here.
    EXPECT_NEAR(double(g.table->Rows(0)->Height()), 18.89765, 1e-9);
    // There is one row, so it takes the whole difference and ends at exactly the height asked for.
    g.table->SetTableHeight(30);
    EXPECT_NEAR(double(g.table->Rows(0)->Height()), 30, 1e-9);
    // Nothing to spread over: nothing changes, nothing breaks.
    vdtest::ViewSheet sheet;
    // With no columns or rows there is no count to divide the difference by, and the width stays 0
    // instead of keeping the 200 asked for.
    auto *empty = new TvdxTableObject(sheet.band);
    empty->SetTableWidth(200);
    empty->SetTableHeight(200);
    EXPECT_EQ(empty->Width(), 0);
}

TEST(TableObjectModel, TheBuilderOnlyInsideTheManualBuildEvent)
{
    Grid g(2, 2);
    try {
        // No manual-build event is running here, so the call has to throw. FAIL() is reached just
        // when it returns normally.
        g.table->TableBuilder();
        FAIL() << "no exception";
    } catch (const Exception &e) {
        // The message is compared letter for letter, so a change to its wording has to be made
        // here as well.
        EXPECT_EQ(e.message(), QStringLiteral("The table builder availeble only in OnManualBuild event"));
    }
    // The refused call must leave no trace: the table has not gone over to its dynamic state and
    // still has both rows.
    EXPECT_FALSE(g.table->IsDynamicTable());
    EXPECT_EQ(g.table->RowCount(), 2);
}

// Calls scripts can make with any numbers change nothing they should not.
TEST(TableObjectModel, ScriptReachableCallsAreRangeChecked)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    // Each case holds its call as a function of the table, so the loop can run it on a grid made
    // for that case alone.
    struct Case {
        const char *name;
        std::function<void(TvdxTableObject *)> call;
    };
    // The grid is 3 x 3, so valid indexes are 0 to 2. The cases use 3, the first index past the
    // end, as well as larger, negative and reversed ones, and null pointers.
    const Case cases[] = {
        {"join outside", [](TvdxTableObject *t) { t->JoinSelection(5, 5, 9, 9); }},
        {"join upside down", [](TvdxTableObject *t) { t->JoinSelection(2, 2, 0, 0); }},
        {"join negative", [](TvdxTableObject *t) { t->JoinSelection(-1, -3, 1, 1); }},
        {"join sentinel without selection", [](TvdxTableObject *t) { t->JoinSelection(kMax, kMax, -1, -1); }},
        {"split nil", [](TvdxTableObject *t) { t->SplitCell(nullptr); }},
        {"move column outside", [](TvdxTableObject *t) { t->MoveColumn(0, 7); }},
        {"move column negative", [](TvdxTableObject *t) { t->MoveColumn(-1, 2); }},
        {"swap rows outside", [](TvdxTableObject *t) { t->SwapRows(0, 3); }},
        {"insert column nil", [](TvdxTableObject *t) { t->InsertColumn(1, nullptr); }},
        {"delete row outside", [](TvdxTableObject *t) { t->DeleteRow(3); }},
        {"delete column negative", [](TvdxTableObject *t) { t->DeleteColumn(-1); }},
    };
    for (const Case &c : cases) {
        Grid g(3, 3);
        // The text holds the column, then the row: "21" is column 2, row 1. As no two cells share
        // a text, a cell that moved would show in the saved text.
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                g.table->Cells(x, y)->SetText(QStringLiteral("%1%2").arg(x).arg(y));
        const QString before = savedText(*g.table);
        c.call(g.table);
        // Bounds and spans are settled before the comparison, so damage that appears just on the
        // next update is caught as well.
        g.table->UpdateBounds();
        EXPECT_EQ(savedText(*g.table), before) << c.name;
    }
    // A column inserted far past the end goes last; one at a negative index
    // is left alone.
    Grid g(3, 2);
    auto *col = new TvdxTableColumn();
    // Index 99 is brought back to 3, the place after the last of the three columns.
    g.table->InsertColumn(99, col);
    EXPECT_EQ(g.table->Columns(3), col);
    // A new column has to bring a cell into the existing rows too, or the grid would have gaps.
    // The second row shows it.
    EXPECT_EQ(g.table->Rows(1)->CellCount(), 4);
    auto *stray = new TvdxTableColumn();
    g.table->InsertColumn(-1, stray);
    EXPECT_EQ(g.table->ColumnCount(), 4);
    // The refused column was not taken over. It still has no parent, so the test deletes it
    // itself, unlike the one the table accepted.
    EXPECT_EQ(stray->Parent(), nullptr);
    delete stray;
}

TEST(TableObjectModel, ColumnsMoveAndRowsSwapWithTheirCells)
{
    Grid g(3, 3);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            g.table->Cells(x, y)->SetText(QStringLiteral("%1%2").arg(x).arg(y));
    // The pointer is kept to show that the same column object changes place and is not replaced by
    // a new one.
    TvdxTableColumn *first = g.table->Columns(0);
    g.table->MoveColumn(0, 2);
    EXPECT_EQ(g.table->Columns(2), first);
    // The two columns trade places: from 0, 1, 2 the order becomes 2, 1, 0. Taking the column out
    // and inserting it at the end would give 1, 2, 0. Text() returns what was set with a line end
    // added.
    EXPECT_EQ(g.table->Cells(0, 1)->Text(), QStringLiteral("21\r\n"));
    EXPECT_EQ(g.table->Cells(2, 1)->Text(), QStringLiteral("01\r\n"));
    EXPECT_EQ(g.table->Cells(1, 1)->Text(), QStringLiteral("11\r\n"));
    TvdxCustomTableRow *top = g.table->Rows(0);
    g.table->SwapRows(0, 2);
    EXPECT_EQ(g.table->Rows(2), top);
    // The left column now holds the texts of old column 2, "20" to "22" downwards, so swapping the
    // outer rows brings "22" to the top and "20" to the bottom.
    EXPECT_EQ(g.table->Cells(0, 0)->Text(), QStringLiteral("22\r\n"));
    EXPECT_EQ(g.table->Cells(0, 2)->Text(), QStringLiteral("20\r\n"));
    // A row of the table inserted elsewhere moves there, cells and all.
    TvdxCustomTableRow *row = g.table->Rows(2);
    // The row already belongs to the table, so it has to leave its old place first. The count
    // stays 3 and the row keeps its three cells.
    g.table->InsertRow(0, row);
    EXPECT_EQ(g.table->Rows(0), row);
    EXPECT_EQ(g.table->RowCount(), 3);
    EXPECT_EQ(g.table->Rows(0)->CellCount(), 3);
}

// Mirrored for right-to-left objects, the columns come in reverse order
// with their cells; mirroring only allowed objects leaves a table that does
// not allow it alone.
TEST(TableObjectModel, RightToLeftMirroringReversesTheColumns)
{
    Grid g(4, 2);
    for (int x = 0; x < 4; ++x) {
        // Widths of 10, 20, 30 and 40 show the order of the columns themselves, and the texts show
        // that the cells went along.
        g.table->Columns(x)->SetWidth(10 * (x + 1));
        for (int y = 0; y < 2; ++y)
            g.table->Cells(x, y)->SetText(QStringLiteral("%1%2").arg(x).arg(y));
    }
    g.table->SetAllowMirrorMode(false);
    g.table->ApplyMirrorMode(TvdxComponent::TvdxMirrorControlModes(TvdxComponent::mcmRTLObjects) | TvdxComponent::mcmOnlyAllowed);
    EXPECT_NEAR(double(g.table->Columns(0)->Width()), 10, 1e-9);
    // Without mcmOnlyAllowed the table's own setting is not asked, so the same table is mirrored
    // now. Column 0 gets width 40 and column 3 gets 10.
    g.table->ApplyMirrorMode(TvdxComponent::mcmRTLObjects);
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(double(g.table->Columns(x)->Width()), 10 * (4 - x), 1e-9) << x;
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(g.table->Cells(x, y)->Text(), QStringLiteral("%1%2\r\n").arg(3 - x).arg(y)) << x << y;
    }
}

// A template written by hand or damaged: spans below one, rows with too
// few or too many cells, an object where a row belongs. It loads into a
// consistent table that sizes, draws and saves.
TEST(TableObjectModel, BrokenTemplatesLoadConsistent)
{
    Grid g(3, 3);
    // This puts the text ColSpan="2" into the save. The replacement below needs it and would
    // silently do nothing without it.
    g.table->Cells(0, 0)->SetColSpan(2);
    QString xml = savedText(*g.table);
    // Spans of zero and below, and beyond the table.
    xml.replace(QLatin1String("ColSpan=\"2\""), QLatin1String("ColSpan=\"-5\" RowSpan=\"0\""));
    // The position is that of the first cell of the first row. What is inserted there gives the
    // row five cells for three columns, and one object that is no cell.
    int at = xml.indexOf(QLatin1String("<TvdxTableCell "), xml.indexOf(QLatin1String("<TvdxTableRow ")) + 1);
    xml.insert(at, QLatin1String("<TvdxTableCell Name=\"Extra1\" ColSpan=\"2147483647\" RowSpan=\"99999\"/>"
                                 "<TvdxTableCell Name=\"Extra2\"/><TvdxMemoView Name=\"Stray\"/>"));
    // The last row loses its cells.
    const int lastRow = xml.lastIndexOf(QLatin1String("<TvdxTableRow "));
    const int lastRowEnd = xml.indexOf(QLatin1String(">"), lastRow);
    const int close = xml.indexOf(QLatin1String("</TvdxTableRow>"), lastRowEnd);
    // The row element itself stays and just its content goes, so the row count is still 3 while
    // the row has no cells of its own.
    if (close > 0)
        xml.remove(lastRowEnd + 1, close - lastRowEnd - 1);
    vdtest::ViewSheet sheet;
    TvdxTableObject *t = loadTable(sheet, xml.toUtf8());
    ASSERT_EQ(t->ColumnCount(), 3);
    ASSERT_EQ(t->RowCount(), 3);
    for (int y = 0; y < 3; ++y) {
        // These checks stop the test, as the lines after them use the cells. The long row has been
        // cut to three cells and the empty one filled up.
        ASSERT_EQ(t->Rows(y)->CellCount(), 3) << y;
        for (int x = 0; x < 3; ++x) {
            TvdxTableCell *c = t->Cells(x, y);
            ASSERT_NE(c, nullptr);
            EXPECT_GE(c->ColSpan(), 1);
            // The limit depends on the place: a cell in column 0 may span three columns, one in
            // column 2 just itself. A stored span of 2147483647 would overflow if it were added to
            // the column before being cut down.
            EXPECT_LE(x + c->ColSpan(), 3);
            EXPECT_LE(y + c->RowSpan(), 3);
        }
    }
    (void)t->CalcHeight();
    QImage img = vdtest::whiteImage(300, 80);
    QPainterCanvas canvas(img);
    t->Draw(canvas, 1, 1, 0, 0);
    EXPECT_FALSE(savedText(*t).contains(QLatin1String("Stray")));
}
