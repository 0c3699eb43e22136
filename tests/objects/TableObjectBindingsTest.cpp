// What report scripts reach of tables and their builder: the enumerations,
// the builder's cell records, and members asked of the wrong class.
#include "objects/table/vdxTableBuilder.h"
#include "objects/table/vdxTableObject.h"
#include "objects/table/vdxTableObjectRTTI.h"
#include "tests/objects/TableFixtures.h"

#include <gtest/gtest.h>

using tabletest::SqliteReport;

namespace {

// These tests run report scripts against a table and check what the scripts could read or change.
// Scripted makes a report whose title band holds a table of three columns and one row, and ties
// the table's manual build event to a script procedure called Build. A test supplies the script
// text, calls PrepareReport to run it, and reads the script's results back as report variables
// through var(); the exported trace shows what the finished cells hold. When make() returns false
// the table may still be null, so each caller skips at once. The last test needs no report run and
// calls the bindings directly on a plain table.
struct Scripted {
    SqliteReport db;
    TvdxTableObject *table = nullptr;
    bool make()
    {
        // create() also makes the report page, so the band and table below can be built only after
        // it has succeeded.
        if (!tabletest::haveSqlite() || !db.create("CREATE TABLE items (n INTEGER);\n", {QStringLiteral("items")}))
            return false;
        auto *band = new TvdxReportTitle(db.page);
        band->SetName(QStringLiteral("Title"));
        band->SetBounds(0, 0, 600, 20);
        band->SetStretched(true);
        table = new TvdxTableObject(band);
        table->SetName(QStringLiteral("TableObject1"));
        table->SetColumnCount(3);
        table->SetRowCount(1);
        // The bracketed part is an expression filled in when the row is printed, so a cell shows
        // "row:column": with row set to 5, the cell of column 2 reads "5:2".
        for (int x = 0; x < 3; ++x)
            table->Cells(x, 0)->SetText(QStringLiteral("[Get('row')]:%1").arg(x));
        table->SetOnManualBuild(QStringLiteral("Build"));
        db.report->Variables()->SetVariable(QStringLiteral("row"), Variant(0));
        return true;
    }
    Variant var(const char *name) const { return db.report->Variables()->GetVariable(QLatin1String(name)); }
};

} // namespace

TEST(TableObjectBindings, EnumerationsAndTheBuildersRecords)
{
    Scripted s;
    if (!s.make())
        GTEST_SKIP() << "sqlite3 is not installed";
    // The one template row is printed seven times, with row set before each PrintRow so that the
    // copies differ. CellData takes the column first, then the row, counted over the printed rows.
    // The records are changed after the last row is printed but still inside the event, and the
    // spans 1000, -3 and 99999 lie outside the 3 x 7 grid on purpose.
    s.db.script(QStringLiteral(
        "procedure Build(Sender: Variant);\n"
        "var b: TvdxCustomTableBuilder; i: Integer;\n"
        "begin\n"
        "  b := TableObject1.TableBuilder;\n"
        "  Set('orders', IntToStr(tpAcrossThenDown) + IntToStr(tpDownThenAcross) + IntToStr(tpDownThenAcrossWrapped));\n"
        "  Set('bands', IntToStr(tbData) + IntToStr(tbHeader) + IntToStr(tbFooter) + IntToStr(tbAggregateFooter)"
        " + IntToStr(tbLocalAggregateFooter));\n"
        "  b.PaginationOrder := tpDownThenAcross;\n"
        "  Set('order', b.PaginationOrder);\n"
        "  for i := 0 to 6 do begin Set('row', i); b.PrintRow(0); b.PrintColumns; end;\n"
        "  Set('cell', b.CellData[2, 5].Text);\n"
        "  Set('span', b.CellData[2, 5].ColSpan);\n"
        "  b.CellData[2, 5].Text := 'changed';\n"
        "  b.CellData[1, 0].ColSpan := 1000;\n"
        "  b.CellData[0, 3].RowSpan := -3;\n"
        "  b.CellData[0, 6].RowSpan := 99999;\n"
        "  Set('counts', IntToStr(b.ColumnCount) + 'x' + IntToStr(b.RowCount));\n"
        "  Set('index', b.PrintingRowIndex);\n"
        "end;\n"
        "begin end."));
    ASSERT_TRUE(s.db.report->PrepareReport(true)) << s.db.report->ErrorMessage().toStdString();
    // Each constant is turned into text before joining, so the string pins both the values and
    // their order: 0, 1, 2.
    EXPECT_EQ(s.var("orders").toString(), QStringLiteral("012"));
    EXPECT_EQ(s.var("bands").toString(), QStringLiteral("01234"));
    EXPECT_EQ(s.var("order").toInt(), 1);
    EXPECT_EQ(s.var("cell").toString().trimmed(), QStringLiteral("5:2"));
    EXPECT_EQ(s.var("span").toInt(), 1);
    // The builder counts the seven printed rows, not the single row of the template.
    EXPECT_EQ(s.var("counts").toString(), QStringLiteral("3x7"));
    EXPECT_EQ(s.var("index").toInt(), 6);
    QStringList texts;
    // Everything from the eighth field on is the cell text, so a text with spaces stays in one
    // piece.
    for (const QString &l : tabletest::traceLines(*s.db.report))
        if (l.startsWith(QLatin1String("ExportObject TvdxTableCell")))
            texts << l.section(QLatin1Char(' '), 7);
    // Column by column: column 2 comes last, row 5 of it is changed. The
    // cell of row 0 spanning columns 1 and 2 (all there are) covers (2, 0).
    ASSERT_EQ(texts.size(), 20);
    // 3 x 7 cells less the covered (2, 0) leave 20 texts. Columns 0 and 1 fill indexes 0 to 13,
    // and column 2 starts at 14 with row 1, so its row 5 is at 14 + 4 = 18.
    EXPECT_EQ(texts[2 * 7 + 4], QStringLiteral("changed"));
    EXPECT_EQ(texts[2 * 7 + 3], QStringLiteral("4:2"));
    EXPECT_EQ(texts[1 * 7 + 5], QStringLiteral("5:1"));
    EXPECT_EQ(texts[7], QStringLiteral("0:1"));
}

TEST(TableObjectBindings, TheBuilderOutsideTheEventIsAnError)
{
    Scripted s;
    if (!s.make())
        GTEST_SKIP() << "sqlite3 is not installed";
    // With the manual build event cleared, the script reaches for the builder from the
    // before-print event instead, and that must make the whole preparation fail.
    s.table->SetOnManualBuild(QString());
    s.table->SetOnBeforePrint(QStringLiteral("Early"));
    s.db.script(QStringLiteral("procedure Early(Sender: Variant);\n"
                               "begin Set('b', TableObject1.TableBuilder.RowCount) end;\n"
                               "begin end."));
    EXPECT_FALSE(s.db.report->PrepareReport(true));
    EXPECT_TRUE(s.db.report->ErrorMessage().contains(
        QLatin1String("The table builder availeble only in OnManualBuild event")))
        << s.db.report->ErrorMessage().toStdString();
}

// Table calls from scripts reach the table; a name the registering class
// does not handle answers 0 and changes nothing.
TEST(TableObjectBindings, UnknownMembersAnswerZero)
{
    tabletest::Grid g(3, 2);
    const QByteArray before = vdtest::saveBytes(*g.table);
    for (const QMetaObject *cls :
         {&TvdxTableObject::staticMetaObject, &TvdxTableCell::staticMetaObject, &TvdxTableRow::staticMetaObject,
          &TvdxTableRowColumnBase::staticMetaObject, &TvdxCustomTableBuilder::staticMetaObject}) {
        QObject *instance = g.table;
        if (cls == &TvdxTableCell::staticMetaObject)
            instance = g.table->Cells(0, 0);
        else if (cls == &TvdxTableRow::staticMetaObject || cls == &TvdxTableRowColumnBase::staticMetaObject)
            instance = g.table->Rows(0);
        else if (cls == &TvdxCustomTableBuilder::staticMetaObject)
            continue;
        // The class is passed apart from the instance, so a row can also be asked as its
        // row-and-column base class.
        EXPECT_EQ(TvdxTableBindings::CallMethod(instance, cls, QStringLiteral("NOSUCHMETHOD"), nullptr).toInt(), 0);
        EXPECT_EQ(TvdxTableBindings::GetProp(instance, cls, QStringLiteral("NOSUCHPROPERTY")).toInt(), 0);
        TvdxTableBindings::SetProp(instance, cls, QStringLiteral("NOSUCHPROPERTY"), Variant(5));
    }
    EXPECT_EQ(vdtest::saveBytes(*g.table), before);
    // A name that is handled gives the real width, which shows that the zeros above come from the
    // unknown names.
    EXPECT_DOUBLE_EQ(TvdxTableBindings::GetProp(g.table, &TvdxTableObject::staticMetaObject,
                                                QStringLiteral("TABLEWIDTH"))
                         .toDouble(),
                     double(g.table->Width()));
}
