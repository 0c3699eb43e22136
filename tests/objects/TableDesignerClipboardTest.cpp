// Rows and columns of a table through the clipboard: the header and the
// unindented XML, pasting onto tables of other sizes, and texts that are
// not a table's (which change nothing).
#include "objects/table/design/vdxTableObjectClipboard.h"
#include "objects/table/vdxTableObject.h"
#include "tests/objects/TableFixtures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Walks the row over the current column count, so a comparison with an expected list fails on a
// missing or extra column as well as on a wrong text. Texts are trimmed, which lets the expected
// lists hold bare strings.
QStringList rowTexts(TvdxTableObject *t, int y)
{
    QStringList out;
    for (int x = 0; x < t->ColumnCount(); ++x)
        out << t->Cells(x, y)->Text().trimmed();
    return out;
}

QStringList columnTexts(TvdxTableObject *t, int x)
{
    QStringList out;
    for (int y = 0; y < t->RowCount(); ++y)
        out << t->Cells(x, y)->Text().trimmed();
    return out;
}

// Each text is the prefix, the column and the row: with prefix "s" the cell in column 3 of row 1
// reads "s31". The prefix must hold no place marker such as %1, because the later arg() calls
// would fill it in.
void fillGrid(TvdxTableObject *t, const QString &prefix)
{
    for (int y = 0; y < t->RowCount(); ++y)
        for (int x = 0; x < t->ColumnCount(); ++x)
            t->Cells(x, y)->SetText(QStringLiteral("%1%2%3").arg(prefix).arg(x).arg(y));
}

TEST(TableDesignerClipboard, RowCopyIsHeaderThenUnindentedTableXml)
{
    tabletest::Grid src(4, 2);
    fillGrid(src.table, QStringLiteral("s"));
    const QString text = vdxTableClipboardText(src.table->Rows(1));
    ASSERT_TRUE(text.startsWith(QStringLiteral("#VD6 clipboard#table#<TvdxTableObject"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    // One copied row still brings all four column elements and one cell for each of them.
    EXPECT_EQ(text.count(QStringLiteral("<TvdxTableRow")), 1);
    EXPECT_EQ(text.count(QStringLiteral("<TvdxTableColumn")), 4);
    EXPECT_EQ(text.count(QStringLiteral("<TvdxTableCell")), 4);
    // "s31" belongs to the copied row 1; "s30" is the same column in row 0 and would show that a
    // neighbouring row had leaked into the copy.
    EXPECT_TRUE(text.contains(QStringLiteral("s31"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("s30")));
    EXPECT_TRUE(vdxTableClipboardHasTable(text));
}

// A 4-column row pasted on a 3-column table: a new row before the target
// with the first three copied cells.
TEST(TableDesignerClipboard, RowPastedOnANarrowerTable)
{
    tabletest::Grid src(4, 1);
    fillGrid(src.table, QStringLiteral("s"));
    const QString text = vdxTableClipboardText(src.table->Rows(0));
    tabletest::Grid dst(3, 2);
    fillGrid(dst.table, QStringLiteral("d"));
    ASSERT_TRUE(vdxPasteTableClipboardText(dst.table->Rows(1), text));
    // The count is asserted first because row 2, read below, exists only after the paste has added
    // a row.
    ASSERT_EQ(dst.table->RowCount(), 3);
    EXPECT_EQ(rowTexts(dst.table, 0), (QStringList{"d00", "d10", "d20"}));
    EXPECT_EQ(rowTexts(dst.table, 1), (QStringList{"s00", "s10", "s20"}));
    EXPECT_EQ(rowTexts(dst.table, 2), (QStringList{"d01", "d11", "d21"}));
    // Names stay unique in the report.
    QStringList names;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            names << dst.table->Cells(x, y)->Name();
    // Three rows of three cells give nine names. Two equal names, or two empty ones, would
    // collapse here and leave fewer than nine.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 9);
}

TEST(TableDesignerClipboard, ColumnPastedOnATallerTable)
{
    tabletest::Grid src(2, 2);
    fillGrid(src.table, QStringLiteral("s"));
    const QString text = vdxTableClipboardText(src.table->Columns(1));
    tabletest::Grid dst(2, 3);
    fillGrid(dst.table, QStringLiteral("d"));
    ASSERT_TRUE(vdxPasteTableClipboardText(dst.table->Columns(0), text));
    ASSERT_EQ(dst.table->ColumnCount(), 3);
    // The copied column holds two texts and the target has three rows, so the last new cell stays
    // empty. The old column 0 moves to index 1 with its three texts intact.
    EXPECT_EQ(columnTexts(dst.table, 0), (QStringList{"s10", "s11", ""}));
    EXPECT_EQ(columnTexts(dst.table, 1), (QStringList{"d00", "d01", "d02"}));
}

// Only a table of columns, rows and cells after the header is pasted.
TEST(TableDesignerClipboard, ForeignTextChangesNothing)
{
    tabletest::Grid src(2, 1);
    const QString good = vdxTableClipboardText(src.table->Rows(0));
    const QString header = vdxTableClipboardHeader();
    // The entries fail at different depths: a cut header, a header in other letter case, no XML, a
    // wrong root, a wrong child of the table, a wrong child of a row, XML that breaks off, and
    // plain text.
    const QString bad[] = {
        QStringLiteral("#VD6 clipboard#tabl"),
        QStringLiteral("#vd6 clipboard#table#") + good.mid(header.size()),
        header,
        header + QStringLiteral("<TvdxMemoView Name=\"M\"/>"),
        header + QStringLiteral("<TvdxTableObject><TvdxMemoView Name=\"M\"/></TvdxTableObject>"),
        header + QStringLiteral("<TvdxTableObject><TvdxTableRow><TvdxMemoView/></TvdxTableRow></TvdxTableObject>"),
        header + QStringLiteral("<TvdxTableObject><TvdxTableRow"),
        header + QStringLiteral("not xml at all"),
    };
    for (const QString &text : bad) {
        // A new grid for each text keeps a change made by one entry from being blamed on the next.
        tabletest::Grid dst(2, 2);
        EXPECT_FALSE(vdxPasteTableClipboardText(dst.table->Rows(0), text)) << text.toStdString();
        EXPECT_EQ(dst.table->RowCount(), 2) << text.toStdString();
        EXPECT_EQ(dst.table->ColumnCount(), 2) << text.toStdString();
    }
    EXPECT_FALSE(vdxTableClipboardHasTable(QStringLiteral("#VD6 clipboard#tabl")));
    // A table without rows pastes an empty row.
    tabletest::Grid dst(2, 2);
    // An empty table element is well formed and holds nothing foreign, so it is accepted: the row
    // count goes from 2 to 3.
    EXPECT_TRUE(vdxPasteTableClipboardText(dst.table->Rows(0), header + QStringLiteral("<TvdxTableObject/>")));
    EXPECT_EQ(dst.table->RowCount(), 3);
}

TEST(TableDesignerClipboard, EditorGoesThroughTheSystemClipboard)
{
    tabletest::Grid src(3, 2);
    fillGrid(src.table, QStringLiteral("s"));
    TvdxRowColumnCopyPasteEditor editor(&TvdxTableRow::staticMetaObject, nullptr);
    TvdxInteractiveEventsParams p;
    // The system clipboard outlives a single test, so it is first given a text that is not a
    // table's. Otherwise an earlier copy could make paste available.
    QGuiApplication::clipboard()->setText(QStringLiteral("#VD6 clipboard#tabl"));
    EXPECT_FALSE(editor.IsPasteAvailable(src.table->Rows(0), p, cptDefault));
    editor.CopyContent(src.table->Rows(0), p, nullptr, cptDefault);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(vdxTableClipboardHeader()));
    EXPECT_TRUE(editor.IsPasteAvailable(src.table->Rows(0), p, cptDefault));
    // Pastes into the table the copy came from. Row 0 was copied and lands before row 1, so rows 0
    // and 1 then read the same and the old row 1 becomes row 2.
    editor.PasteContent(src.table->Rows(1), p, nullptr, cptDefault);
    EXPECT_TRUE(p.Modified);
    ASSERT_EQ(src.table->RowCount(), 3);
    EXPECT_EQ(rowTexts(src.table, 1), (QStringList{"s00", "s10", "s20"}));
}

} // namespace
