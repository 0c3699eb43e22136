// A table printed in parts across pages, part by part as the engine asks:
// which rows each part holds, rows too tall for a part, rows cut, merged
// cells crossing the top of a part, and the template after printing.
#include "objects/table/vdxTableObject.h"
#include "tests/objects/TableFixtures.h"

#include <gtest/gtest.h>

using tabletest::Grid;

namespace {

// Prints the table in parts of the given free heights, as the engine does:
// each part's free space is the table's height on entry.
struct Parts {
    TvdxTableObject *t;
    explicit Parts(TvdxTableObject *table) : t(table)
    {
        t->BeforePrint();
        t->GetData();
        t->InitPart();
        t->SetSaveHeight(double(t->Height()));
    }
    // The part's free height goes in; whether more parts follow comes out
    // of the engine's test, made before it takes off what the part used.
    double next(double free)
    {
        t->SetHeight(free);
        const double r = t->DrawPart();
        more = t->HasNextDataPart(free + double(t->Top()));
        if (more)
            t->SetSaveHeight(t->SaveHeight() - double(t->Height()) + r);
        return r;
    }
    bool more = true;
    QStringList texts(int column = 0) const
    {
        QStringList out;
        for (int y = 0; y < t->RowCount(); ++y)
            if (TvdxTableCell *c = t->Cells(column, y))
                out << c->Text().trimmed().replace(QLatin1String("\r\n"), QLatin1String("|"));
        return out;
    }
    void end() { t->AfterPrint(); }
};

void tenRows(TvdxTableObject *t)
{
    for (int y = 0; y < t->RowCount(); ++y) {
        t->Rows(y)->SetHeight(20);
        t->Cells(0, y)->SetText(QStringLiteral("r%1").arg(y));
    }
    t->UpdateBounds();
}

} // namespace

TEST(TableObjectSplit, RowsThatFitMakeAPartAndTheNextStartsAfterThem)
{
    Grid g(2, 10);
    tenRows(g.table);
    Parts p(g.table);
    EXPECT_EQ(p.next(95), 0);
    EXPECT_EQ(p.texts(), (QStringList{"r0", "r1", "r2", "r3"}));
    EXPECT_NEAR(double(g.table->Height()), 80, 1e-9);
    EXPECT_EQ(g.table->BreakRowIndex(), 4);
    EXPECT_TRUE(p.more);
    EXPECT_EQ(p.next(1000), 0);
    EXPECT_EQ(p.texts(), (QStringList{"r4", "r5", "r6", "r7", "r8", "r9"}));
    EXPECT_FALSE(p.more);
    p.end();
    EXPECT_EQ(g.table->RowCount(), 10);
}

TEST(TableObjectSplit, AFirstRowTooTallGivesTheSpaceBack)
{
    Grid g(2, 3);
    tenRows(g.table);
    g.table->Rows(0)->SetHeight(120);
    Parts p(g.table);
    EXPECT_EQ(p.next(95), 95);
    EXPECT_EQ(g.table->RowCount(), 0);
    EXPECT_EQ(g.table->BreakRowIndex(), 0);
    EXPECT_EQ(p.next(500), 0);
    EXPECT_EQ(p.texts(), (QStringList{"r0", "r1", "r2"}));
    p.end();
}

TEST(TableObjectSplit, AMergedCellCrossingThePartTopRepeatsThere)
{
    Grid g(2, 10);
    tenRows(g.table);
    g.table->Cells(0, 2)->SetRowSpan(6);
    g.table->Cells(0, 2)->SetText(QStringLiteral("SPAN"));
    g.table->Cells(0, 2)->SetColor(clAqua);
    Parts p(g.table);
    p.next(101);
    EXPECT_EQ(g.table->RowCount(), 5);
    p.next(1000);
    ASSERT_EQ(g.table->RowCount(), 5);
    TvdxTableCell *top = g.table->Cells(0, 0);
    EXPECT_EQ(top->Text().trimmed(), QStringLiteral("SPAN"));
    EXPECT_EQ(top->RowSpan(), 3);
    EXPECT_EQ(top->Color(), clAqua);
    g.table->UpdateBounds();
    EXPECT_TRUE(g.table->Cells(0, 2)->Hidden());
    EXPECT_FALSE(g.table->Cells(0, 3)->Hidden());
    p.end();
    // The template's own cell of row 5 is as it was.
    EXPECT_EQ(g.table->Cells(0, 5)->Text().trimmed(), QStringLiteral("r5"));
}

// A row filling the space exactly does not fit (the test is "more room
// than the row"): without AllowSplit it waits for the next part; with it,
// it is cut as one piece of its full height.
TEST(TableObjectSplit, ARowFillingTheSpaceExactlyCountsAsNotFitting)
{
    for (const bool split : {false, true}) {
        Grid g(2, 6);
        tenRows(g.table);
        g.table->Rows(4)->SetAllowSplit(split);
        Parts p(g.table);
        p.next(100);
        if (!split) {
            EXPECT_EQ(p.texts(), (QStringList{"r0", "r1", "r2", "r3"}));
        } else {
            EXPECT_EQ(p.texts(), (QStringList{"r0", "r1", "r2", "r3", "r4"}));
            EXPECT_NEAR(double(g.table->Rows(4)->Height()), 20, 1e-6);
        }
        EXPECT_NEAR(double(g.table->Height()), split ? 100 : 80, 1e-6);
        p.end();
    }
}

namespace {

QString lines(int from, int to)
{
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << QStringLiteral("line %1").arg(i);
    return l.join(QLatin1Char('\n'));
}

} // namespace

// A row cut over three parts: each part after the first starts with its
// rest, a part ends after a rest that still goes on, and every line prints
// once. The template is unchanged afterwards.
TEST(TableObjectSplit, ACutRowContinuesAndEveryLinePrintsOnce)
{
    Grid g(2, 4);
    tenRows(g.table);
    TvdxCustomTableRow *tall = g.table->Rows(1);
    tall->SetAllowSplit(true);
    TvdxTableCell *cell = g.table->Cells(0, 1);
    cell->Font()->SetName(QStringLiteral("Arial"));
    cell->SetText(lines(1, 30));
    const double need = cell->CalcHeight();
    tall->SetHeight(need);
    g.table->UpdateBounds();
    const QByteArray before = vdtest::saveBytes(*g.table);

    Parts p(g.table);
    QStringList printed;
    QList<int> rowsPerPart;
    for (int part = 0; part < 10 && p.more; ++part) {
        p.next(150);
        rowsPerPart << g.table->RowCount();
        for (const QString &t : p.texts())
            printed << t.split(QLatin1Char('|'));
    }
    printed.removeAll(QString());
    QStringList want = {QStringLiteral("r0")};
    want << lines(1, 30).split(QLatin1Char('\n'));
    want << QStringLiteral("r2") << QStringLiteral("r3");
    EXPECT_EQ(printed, want);
    ASSERT_GE(rowsPerPart.size(), 3);
    // A part whose continued row still goes on holds nothing else.
    EXPECT_EQ(rowsPerPart[1], 1);
    p.end();
    EXPECT_EQ(vdtest::saveBytes(*g.table), before);
}

TEST(TableObjectSplit, TheTemplateIsUnchangedAfterPrinting)
{
    Grid g(3, 10);
    tenRows(g.table);
    g.table->Cells(1, 2)->SetRowSpan(6);
    g.table->Cells(1, 2)->SetText(QStringLiteral("[1+1] merged"));
    g.table->Rows(6)->SetAllowSplit(true);
    g.table->Rows(6)->SetHeight(60);
    g.table->Cells(2, 6)->SetText(lines(1, 6));
    g.table->UpdateBounds();
    const QByteArray before = vdtest::saveBytes(*g.table);
    Parts p(g.table);
    for (int guard = 0; guard < 20 && p.more; ++guard)
        p.next(70);
    p.end();
    EXPECT_EQ(vdtest::saveBytes(*g.table), before);
    EXPECT_EQ(g.table->RowCount(), 10);
    EXPECT_EQ(g.table->HoldingTable(), nullptr);
}
