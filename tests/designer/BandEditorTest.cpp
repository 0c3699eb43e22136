// The data band and group dialogs on a real report with two data sets:
// choices are made with clicks, the result is saved, loaded and compared, and
// Cancel leaves the template byte for byte. Conditions open as a data field
// only when they are alias."field" as a whole.
#include "common/TestSupport.h"
#include "core/vdxRes.h"
#include "designer/DesignerTestSupport.h"
#include "designer/editors/band/vdxDataBandEditorForm.h"
#include "designer/editors/band/vdxGroupEditorForm.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Replaces the interactive expression editor. Each request is recorded in Asked and answered with
// the next entry of Answers; an empty queue gives an empty string, which the dialogs take as a
// cancelled edit. Tests must queue an answer before the click that asks for it.
class BandQueueDesigner : public EditingTestDesigner {
public:
    using EditingTestDesigner::EditingTestDesigner;
    QString InsertExpression(const QString &expr) override
    {
        Asked << expr;
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
    QStringList Answers, Asked;
};

// A report with the data sets Products and Customers (Name, City), a master
// data band and a group header; the fresh report knows the same data sets.
class BandDialogsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each report gets its own data set objects under the same user names, so a template saved
        // from one report can find its data sets in the other.
        for (TvdxReport *r : {&report, &fresh}) {
            for (TvdxUserDataSet *ds : dataSetsFor(r))
                r->DataSets()->Add(ds);
        }
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        group = new TvdxGroupHeader(page);
        group->SetName(QStringLiteral("GroupHeader1"));
        group->SetBounds(0, 20, 700, 30);
        band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 60, 700, 30);
        designer = std::make_unique<BandQueueDesigner>(&report);
    }

    // Sets up and returns the two data sets belonging to the given report: mine for report, theirs
    // for any other. Index 0 is Products with one field and index 1 is Customers with two; the
    // tests rely on these positions.
    QList<TvdxUserDataSet *> dataSetsFor(TvdxReport *r)
    {
        auto &own = r == &report ? mine : theirs;
        own[0].SetUserName(QStringLiteral("Products"));
        own[0].SetFields({QStringLiteral("Code")});
        own[1].SetUserName(QStringLiteral("Customers"));
        own[1].SetFields({QStringLiteral("Name"), QStringLiteral("City")});
        return {&own[0], &own[1]};
    }

    // Saves the edited report, loads the text into fresh and looks the object up by name, so a
    // test sees what was really stored and not just what is in memory. The result is null when the
    // name is missing or belongs to another type, so callers check it before use. The object lives
    // in fresh, not in report.
    template <class T>
    T *reloaded(const char *name)
    {
        QByteArray bytes = designerTemplateText(&report);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        fresh.LoadFromStream(in);
        return qobject_cast<T *>(fresh.FindObject(QLatin1String(name)));
    }

    // Declaration order matters from here on, as members are destroyed in reverse. The designer
    // goes before the reports it points to, the reports before their data sets, and the scoped
    // provider before ui.
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    TvdxUserDataSet mine[2], theirs[2];
    TvdxReport report;
    TvdxReport fresh;
    TvdxGroupHeader *group = nullptr;
    TvdxMasterData *band = nullptr;
    std::unique_ptr<BandQueueDesigner> designer;
};

// The rectangle is in viewport coordinates, so clicks based on it must go to the list's viewport()
// and not to the list itself. The row must exist.
QRect bandEdRowRect(QListWidget *lb, int row) { return lb->visualItemRect(lb->item(row)); }

// The data sets were added as Products, Customers, so finding Customers in row 1 proves the
// sorting. The form must also select the band's current data set, mine[1], and show its row count
// of 3 before anything is clicked.
TEST_F(BandDialogsFixture, BandEditorListsDataSetsSortedAfterNotAssigned)
{
    band->SetDataSet(&mine[1]);
    band->SetRowCount(3);
    TvdxDataBandEditorForm form(designer.get());
    form.SetDataBand(band);
    form.show();
    ASSERT_EQ(form.DatasetsLB->count(), 3);
    EXPECT_EQ(form.DatasetsLB->item(0)->text(), QStringLiteral("[not assigned]"));
    EXPECT_EQ(form.DatasetsLB->item(1)->text(), QStringLiteral("Customers"));
    EXPECT_EQ(form.DatasetsLB->item(2)->text(), QStringLiteral("Products"));
    EXPECT_EQ(form.DatasetsLB->currentRow(), 1);
    EXPECT_EQ(form.RecordsE->value(), 3);
    // A click on a data set resets the record count.
    QTest::mouseClick(form.DatasetsLB->viewport(), Qt::LeftButton, {}, bandEdRowRect(form.DatasetsLB, 2).center());
    EXPECT_EQ(form.DatasetsLB->currentRow(), 2);
    EXPECT_EQ(form.RecordsE->value(), 0);
    // Queued first because the button asks for the expression during the click.
    designer->Answers << QStringLiteral("<Products.\"Code\"> > 5");
    QTest::mouseClick(form.FilterB, Qt::LeftButton);
    EXPECT_EQ(form.FilterE->text(), QStringLiteral("<Products.\"Code\"> > 5"));
    QTest::mouseClick(form.OkB, Qt::LeftButton);
    auto *b = reloaded<TvdxMasterData>("MasterData1");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->DataSet(), nullptr);
    EXPECT_EQ(b->DataSet()->UserName(), QStringLiteral("Products"));
    // The count of 3 set at the start was reset by the click on Products, and that zero must reach
    // the saved band.
    EXPECT_EQ(b->RowCount(), 0);
    EXPECT_EQ(b->Filter(), QStringLiteral("<Products.\"Code\"> > 5"));
}

TEST_F(BandDialogsFixture, BandEditorNotAssignedClearsDataSetButKeepsRowCount)
{
    band->SetDataSet(&mine[0]);
    TvdxDataBandEditorForm form(designer.get());
    form.SetDataBand(band);
    form.show();
    QTest::mouseClick(form.DatasetsLB->viewport(), Qt::LeftButton, {}, bandEdRowRect(form.DatasetsLB, 0).center());
    // Entered after the row is clicked, since choosing a row can reset the count.
    form.RecordsE->setValue(7);
    QTest::mouseClick(form.OkB, Qt::LeftButton);
    auto *b = reloaded<TvdxMasterData>("MasterData1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->DataSet(), nullptr);
    EXPECT_EQ(b->RowCount(), 7);
}

TEST_F(BandDialogsFixture, BandEditorDoubleClickIsOkAndCancelChangesNothing)
{
    // Taken before any dialog opens, as the reference for the byte comparison after Cancel.
    const QByteArray before = designerTemplateText(&report);
    {
        // The inner scope destroys the cancelled form before a second one opens on the same band.
        TvdxDataBandEditorForm form(designer.get());
        form.SetDataBand(band);
        form.show();
        QTest::mouseClick(form.DatasetsLB->viewport(), Qt::LeftButton, {}, bandEdRowRect(form.DatasetsLB, 1).center());
        form.FilterE->setText(QStringLiteral("1 = 0"));
        QTest::mouseClick(form.CancelB, Qt::LeftButton);
        EXPECT_EQ(designerTemplateText(&report), before);
    }
    TvdxDataBandEditorForm form(designer.get());
    form.SetDataBand(band);
    form.show();
    const QPoint at = bandEdRowRect(form.DatasetsLB, 1).center();
    QTest::mouseClick(form.DatasetsLB->viewport(), Qt::LeftButton, {}, at);
    // The double click alone must close the dialog as OK; no button is pressed.
    QTest::mouseDClick(form.DatasetsLB->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Row 1 is Customers because of sorting, and mine[1] is Customers because of the fixture's
    // order. The two numbers match by coincidence: Products is row 2 but mine[0].
    EXPECT_EQ(band->DataSet(), &mine[1]);
}

// The text must be an alias, a dot and a quoted field, with nothing before or after. My
// data."Field 1" splits into My data and Field 1, spaces included. An empty alias or field,
// missing quotes, a trailing + 1 or a further quote inside the field all make it an expression.
TEST(GroupEditorCondition, OnlyAWholeAliasFieldIsADataField)
{
    struct Case {
        const char *text;
        bool field;
        const char *alias, *name;
    } cases[] = {{"Customers.\"Name\"", true, "Customers", "Name"},
                 {"Customers.\"Name\" + 1", false, "", ""},
                 {"[Customers.\"Name\"] + 1", false, "", ""},
                 {".\"", false, "", ""},
                 {"Customers.\"\"", false, "", ""},
                 {"Customers.Name", false, "", ""},
                 {"", false, "", ""},
                 {"A.\"B.\"C\"", false, "", ""},
                 {"My data.\"Field 1\"", true, "My data", "Field 1"}};
    for (const Case &c : cases) {
        QString alias, field;
        EXPECT_EQ(vdxSplitGroupCondition(QString::fromUtf8(c.text), alias, field), c.field) << c.text;
        // The output strings are compared only on success; their content after a failed split is
        // left open.
        if (c.field) {
            EXPECT_EQ(alias, QString::fromUtf8(c.alias));
            EXPECT_EQ(field, QString::fromUtf8(c.name));
        }
    }
}

// Being well formed is not enough: Unknown."Name" splits correctly, but the report has no such
// data set, so it opens as an expression. Pressing OK without an edit must write back exactly the
// condition that was loaded, in both modes.
TEST_F(BandDialogsFixture, GroupEditorOpensDataFieldOrExpression)
{
    struct Case {
        const char *condition;
        bool field;
    } cases[] = {{"Customers.\"Name\"", true},
                 {"[Customers.\"Name\"] + 1", false},
                 {"Customers.\"Name\" + 1", false},
                 {"Unknown.\"Name\"", false},
                 {".\"", false}};
    for (const Case &c : cases) {
        // The same group serves every case, so its condition is set before the form reads it.
        group->SetCondition(QString::fromUtf8(c.condition));
        TvdxGroupEditorForm form(designer.get());
        form.SetGroupHeader(group);
        EXPECT_EQ(form.DataFieldRB->isChecked(), c.field) << c.condition;
        EXPECT_EQ(form.ExpressionE->isEnabled(), !c.field) << c.condition;
        if (c.field) {
            EXPECT_EQ(form.DataSetCB->currentText(), QStringLiteral("Customers"));
            EXPECT_EQ(form.DataFieldCB->currentText(), QStringLiteral("Name"));
            // Name and City, the fields of Customers alone.
            EXPECT_EQ(form.DataFieldCB->count(), 2);
        } else {
            // The text is kept as it was, not rewritten.
            EXPECT_EQ(form.ExpressionE->text(), QString::fromUtf8(c.condition));
        }
        QTest::mouseClick(form.OkB, Qt::LeftButton);
        EXPECT_EQ(group->Condition(), QString::fromUtf8(c.condition)) << c.condition;
    }
}

// An empty condition opens in data field mode with Products chosen, whose only field is Code. The
// test then moves to another data set and field, ticks three options and checks the group after a
// reload.
TEST_F(BandDialogsFixture, GroupEditorCommitsFieldAndOptions)
{
    TvdxGroupEditorForm form(designer.get());
    form.SetGroupHeader(group);
    form.show();
    EXPECT_TRUE(form.DataFieldRB->isChecked()); // empty condition
    EXPECT_EQ(form.DataSetCB->currentText(), QStringLiteral("Products"));
    EXPECT_EQ(form.DataFieldCB->count(), 1);
    form.DataSetCB->setCurrentText(QStringLiteral("Customers"));
    // Choosing another data set refills the field list. The test stops here if that failed,
    // because index 1 (City) would not exist.
    ASSERT_EQ(form.DataFieldCB->count(), 2);
    form.DataFieldCB->setCurrentIndex(1);
    for (QCheckBox *b : {form.KeepGroupTogetherCB, form.OutlineCB, form.ResetCB})
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    QTest::mouseClick(form.OkB, Qt::LeftButton);
    auto *g = reloaded<TvdxGroupHeader>("GroupHeader1");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Condition(), QStringLiteral("Customers.\"City\""));
    // The outline option stores the condition itself as the outline text, so both must name the
    // newly chosen field.
    EXPECT_EQ(g->OutlineText(), QStringLiteral("Customers.\"City\""));
    EXPECT_TRUE(g->KeepTogether());
    EXPECT_TRUE(g->ResetPageNumbers());
    // These options were not clicked and must stay off.
    EXPECT_FALSE(g->StartNewPage());
    EXPECT_FALSE(g->DrillDown());
}

// Only one answer is queued. The first form uses it up and is then cancelled, so the same button
// in the second form gets an empty reply.
TEST_F(BandDialogsFixture, GroupEditorExpressionFromTheEditorAndCancel)
{
    group->SetCondition(QStringLiteral("[Line#] mod 2"));
    const QByteArray before = designerTemplateText(&report);
    {
        TvdxGroupEditorForm form(designer.get());
        form.SetGroupHeader(group);
        form.show();
        designer->Answers << QStringLiteral("[Line#] mod 3");
        QTest::mouseClick(form.ExpressionB, Qt::LeftButton);
        // The editor is opened with the current text, so the user continues from the existing
        // expression.
        EXPECT_EQ(designer->Asked, QStringList{QStringLiteral("[Line#] mod 2")});
        EXPECT_EQ(form.ExpressionE->text(), QStringLiteral("[Line#] mod 3"));
        QTest::mouseClick(form.CancelB, Qt::LeftButton);
        EXPECT_EQ(designerTemplateText(&report), before);
    }
    // Loads the group afresh; seeing mod 2 again shows that the cancelled mod 3 never reached it.
    TvdxGroupEditorForm form(designer.get());
    form.SetGroupHeader(group);
    form.show();
    QTest::mouseClick(form.ExpressionB, Qt::LeftButton); // cancelled: the text stays
    EXPECT_EQ(form.ExpressionE->text(), QStringLiteral("[Line#] mod 2"));
    QTest::mouseClick(form.DrillCB, Qt::LeftButton, {}, QPoint(6, form.DrillCB->height() / 2));
    QTest::mouseClick(form.OkB, Qt::LeftButton);
    auto *g = reloaded<TvdxGroupHeader>("GroupHeader1");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Condition(), QStringLiteral("[Line#] mod 2"));
    EXPECT_TRUE(g->DrillDown());
    // The outline option was left alone, so no outline text is written even though the group has a
    // condition.
    EXPECT_TRUE(g->OutlineText().isEmpty());
}

// Checks that each key exists, both numbered and named, so that a missing one is reported by its
// key. The two named captions are also compared word for word.
TEST(BandEditorStrings, CaptionsResolve)
{
    for (const char *key : {"3100", "3101", "3102", "3103", "3200", "3201", "3202", "3203", "3204", "3205", "3206",
                            "3207", "bvDrillDown", "bvResetPageNo", "dbNotAssigned", "4800"})
        EXPECT_TRUE(GetResources()->Contains(QLatin1String(key))) << key;
    EXPECT_EQ(GetResStrByName(QStringLiteral("bvDrillDown")), QStringLiteral("Drill-Down"));
    EXPECT_EQ(GetResStrByName(QStringLiteral("bvResetPageNo")), QStringLiteral("Reset Page Numbers"));
}

} // namespace
