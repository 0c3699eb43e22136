// The report data dialog on a real report and the process's data sets:
// check states, "Select All", sorting and the filters, data sets held only by
// name, the standalone connection list; OK results are saved, loaded and
// compared, and Cancel leaves the template byte for byte.
#include "common/TestSupport.h"
#include "core/vdxRes.h"
#include "designer/DesignerTestSupport.h"
#include "designer/editors/report/vdxReportDataForm.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_options.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vdtest;

namespace {

// Opens the data dialog on a report that holds three of four known data sets, changes check
// states, sorting or filters, and then reads the outcome back. What the user sees is compared as
// row texts with a check mark suffix; what OK stored is compared by saving the report to template
// text and loading that into a second report. The same form has a standalone mode, chosen by its
// second constructor argument, that lists connections and writes a single connection name.
class ReportEditorDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *names[] = {"Products", "Customers", "Orders", "Suppliers"};
        // Naming the sets makes them available to the dialog even when the report doesn't hold
        // them, which is how Suppliers comes to be listed unchecked.
        for (int i = 0; i < 4; ++i)
            sets[i].SetUserName(QLatin1String(names[i]));
        new TvdxReportPage(&report);
        for (int i = 0; i < 3; ++i)
            report.DataSets()->Add(&sets[i]);
    }

    QStringList rows(TvdxReportDataForm &f)
    {
        // Writes a checked row as "Products+" and an unchecked one as "Suppliers-". It goes
        // through every item, so rows a filter leaves out must really be gone from the list and
        // not just hidden.
        QStringList r;
        for (int i = 0; i < f.DatasetsLB->count(); ++i)
            r << f.DatasetsLB->item(i)->text() + (f.DatasetsLB->item(i)->checkState() == Qt::Checked ? "+" : "-");
        return r;
    }

    QStringList reloadedNames()
    {
        QByteArray bytes = designerTemplateText(&report);
        // The buffer reads from the local byte array without owning it, so both have to live until
        // loading ends.
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        fresh.LoadFromStream(in);
        QStringList r;
        for (int i = 0; i < fresh.DataSets()->Count(); ++i)
            r << fresh.DataSets()->GetItem(i)->DataSetName();
        return r;
    }

    QListWidgetItem *row(TvdxReportDataForm &f, const QString &text)
    {
        // Matches by prefix because a missing data set has a note after its name: "Ghost" finds
        // "Ghost(No data available.)". Gives null when nothing matches.
        const auto found = f.DatasetsLB->findItems(text, Qt::MatchStartsWith);
        return found.isEmpty() ? nullptr : found.first();
    }

    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    // Declared before the reports, which are given pointers to these sets, so the sets are
    // destroyed after them.
    TvdxUserDataSet sets[4];
    TvdxReport report;
    TvdxReport fresh;
};

TEST_F(ReportEditorDataTest, SelectAllIsGreyAtThreeOfFourAndCheckedAtFour)
{
    TvdxReportDataForm f(&report, false);
    f.show();
    EXPECT_EQ(rows(f), (QStringList{"Products+", "Customers+", "Orders+", "Suppliers-"}));
    EXPECT_EQ(f.SelAllCB->checkState(), Qt::PartiallyChecked);
    // Setting the state from code must update "Select All" just as a click on the row would.
    row(f, QStringLiteral("Suppliers"))->setCheckState(Qt::Checked);
    EXPECT_EQ(f.SelAllCB->checkState(), Qt::Checked);
    // Six pixels from the left at half height hits the box itself. From fully checked, one click
    // clears all four rows and doesn't stop at the grey state.
    QTest::mouseClick(f.SelAllCB, Qt::LeftButton, {}, QPoint(6, f.SelAllCB->height() / 2));
    EXPECT_EQ(rows(f), (QStringList{"Products-", "Customers-", "Orders-", "Suppliers-"}));
    QTest::mouseClick(f.SelAllCB, Qt::LeftButton, {}, QPoint(6, f.SelAllCB->height() / 2));
    EXPECT_EQ(f.SelAllCB->checkState(), Qt::Checked);
    QTest::mouseClick(f.OKB, Qt::LeftButton);
    EXPECT_EQ(reloadedNames(), (QStringList{"Products", "Customers", "Orders", "Suppliers"}));
}

TEST_F(ReportEditorDataTest, SortingAndFilters)
{
    TvdxReportDataForm f(&report, false);
    f.show();
    // In this menu action 1 sorts ascending and action 2 descending; check marks must travel with
    // their rows.
    f.SortMenu->actions().at(1)->trigger();
    EXPECT_EQ(rows(f), (QStringList{"Customers+", "Orders+", "Products+", "Suppliers-"}));
    f.SortMenu->actions().at(2)->trigger();
    EXPECT_EQ(rows(f), (QStringList{"Suppliers-", "Products+", "Orders+", "Customers+"}));
    f.ShowMenu->actions().at(2)->trigger(); // unselected only
    EXPECT_EQ(rows(f), (QStringList{"Suppliers-"}));
    // "Select All" reflects the listed rows alone: Suppliers is the one row shown and it is
    // unchecked, so the box is clear although three hidden data sets are checked.
    EXPECT_EQ(f.SelAllCB->checkState(), Qt::Unchecked);
    f.ShowMenu->actions().at(1)->trigger(); // selected only
    EXPECT_EQ(rows(f), (QStringList{"Products+", "Orders+", "Customers+"}));
    f.ShowMenu->actions().at(0)->trigger();
    // The filter ignores case and matches inside a name: "rOD" is found in "Products" and in none
    // of the others.
    QTest::keyClicks(f.FilterE, QStringLiteral("rOD"));
    EXPECT_EQ(rows(f), (QStringList{"Products+"}));
    // Unchecking a listed row and OK drops only that data set.
    row(f, QStringLiteral("Products"))->setCheckState(Qt::Unchecked);
    f.FilterE->clear();
    QTest::mouseClick(f.OKB, Qt::LeftButton);
    // The remaining names keep the report's own order, although the dialog was last sorted
    // descending.
    EXPECT_EQ(reloadedNames(), (QStringList{"Customers", "Orders"}));
}

TEST_F(ReportEditorDataTest, ADataSetHeldByNameOnlyIsMissingUntilChecked)
{
    report.DataSets()->Add(QStringLiteral("Ghost"));
    {
        TvdxReportDataForm f(&report, false);
        QListWidgetItem *ghost = row(f, QStringLiteral("Ghost"));
        ASSERT_NE(ghost, nullptr);
        EXPECT_EQ(ghost->text(), QStringLiteral("Ghost(No data available.)"));
        EXPECT_EQ(ghost->checkState(), Qt::Unchecked);
        // The row was left unchecked, so OK removes the name from the report, even though the user
        // changed nothing.
        QTest::mouseClick(f.OKB, Qt::LeftButton);
        EXPECT_FALSE(report.DataSets()->Find(QStringLiteral("Ghost")));
    }
    // The OK above dropped the name, so it has to be added again for the second half.
    report.DataSets()->Add(QStringLiteral("Ghost"));
    TvdxReportDataForm f(&report, false);
    row(f, QStringLiteral("Ghost"))->setCheckState(Qt::Checked);
    QTest::mouseClick(f.OKB, Qt::LeftButton);
    EXPECT_TRUE(reloadedNames().contains(QStringLiteral("Ghost")));
}

TEST_F(ReportEditorDataTest, DataSetsOfAnotherReportAreNotOffered)
{
    TvdxReport other;
    auto *page = new TvdxDataPage(&other);
    // Owned by a page of the other report; unlike the free-standing sets of the fixture it must
    // not turn up in this report's list.
    auto *theirs = new TvdxUserDataSet(page);
    theirs->SetUserName(QStringLiteral("Theirs"));
    TvdxReportDataForm f(&report, false);
    EXPECT_EQ(rows(f), (QStringList{"Products+", "Customers+", "Orders+", "Suppliers-"}));
}

TEST_F(ReportEditorDataTest, CancelLeavesTheTemplateByteForByte)
{
    const QByteArray before = designerTemplateText(&report);
    TvdxReportDataForm f(&report, false);
    f.show();
    // Changes the check marks from their mixed start, so Cancel really has something to discard.
    QTest::mouseClick(f.SelAllCB, Qt::LeftButton, {}, QPoint(6, f.SelAllCB->height() / 2));
    QTest::mouseClick(f.CancelB, Qt::LeftButton);
    EXPECT_EQ(designerTemplateText(&report), before);
}

TEST_F(ReportEditorDataTest, StandaloneChecksOneConnection)
{
    TempDir dir;
    vdSetSettingsRoot(dir.path() + QStringLiteral("/user"), dir.path() + QStringLiteral("/machine"));
    {
        // One connection goes into the machine settings and one into the user's, to show that the
        // list merges both. UpdateFile writes them out before the dialog reads.
        auto machine = vdCreateSettingsStore(QStringLiteral("\\Software\\Quennet"), TvdSettingsScope::LocalMachine);
        machine->WriteString(QStringLiteral("Connections"), QStringLiteral("Main"), QStringLiteral("x"));
        machine->UpdateFile();
        auto user = vdCreateSettingsStore(QStringLiteral("\\Software\\Quennet"), TvdSettingsScope::CurrentUser);
        user->WriteString(QStringLiteral("Connections"), QStringLiteral("Mine"), QStringLiteral("y"));
        user->UpdateFile();
    }
    // Lower case on purpose: the stored name must still check the row "Mine".
    report.ReportOptions()->SetConnectionName(QStringLiteral("mine"));
    {
        TvdxReportDataForm f(&report, true);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Connections"));
        EXPECT_EQ(rows(f), (QStringList{"Main(No data available.)-", "Mine(No data available.)+"}));
        // Checking one connection unchecks the other, so at most one is chosen.
        f.DatasetsLB->item(0)->setCheckState(Qt::Checked);
        EXPECT_EQ(rows(f), (QStringList{"Main(No data available.)+", "Mine(No data available.)-"}));
        QTest::mouseClick(f.OKB, Qt::LeftButton);
        // The note shown after the name in the row is not part of what gets stored.
        EXPECT_EQ(report.ReportOptions()->ConnectionName(), QStringLiteral("Main"));
    }
    TvdxReportDataForm f(&report, true);
    // Main is checked at opening because the first dialog stored it; with no row checked, OK
    // clears the connection name.
    f.DatasetsLB->item(0)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(f.OKB, Qt::LeftButton);
    EXPECT_TRUE(report.ReportOptions()->ConnectionName().isEmpty());
    vdSetSettingsRoot(QString());
}

} // namespace
