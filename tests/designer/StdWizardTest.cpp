// The report wizards: the column arithmetic on its own, the built-in style
// sheet, and reports built over a real SQLite file that the export tool then
// prepares and writes as PDF (checked by qpdf and pdftotext).
#include "PeripheryTestDesigner.h"
#include "common/TestSupport.h"
#include "core/vdxRes.h"
#include "designer/periphery/wizard/vdxStdWizard.h"
#include "designer/periphery/wizard/vdxWizardLayout.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_styles.h"
#include "report/vdxDBSet.h"
#include "report/vdxDMPClass.h"
#include "report/vdxDsgnIntf.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

// A stand-in for the database table wizard the "New table..." button looks
// for by class name: it adds one data set over the fixture's file.
class TvdxDBTableWizard : public TvdxCustomWizard {
    Q_OBJECT
public:
    // Q_INVOKABLE lets an instance be made from the class's meta-object alone, which is all that
    // the registry is given for this class.
    Q_INVOKABLE explicit TvdxDBTableWizard(TvdComponent *owner = nullptr, TvdxCustomDesigner *designer = nullptr)
        : TvdxCustomWizard(owner, designer)
    {
    }
    // Adds the data set to the list of the report the designer holds, and returns true to report
    // success. The test later expects exactly the two selected columns, InvoiceID and Company, in
    // the wizard's field list, so the SQL and that check must change together.
    bool Execute() override
    {
        query = std::make_unique<TvdxSqlDataSet>();
        query->SetDatabaseFile(DatabaseFile);
        query->SetSQL(QStringLiteral("SELECT InvoiceID, Company FROM HeaderTable"));
        Made = std::make_unique<TvdxDBDataset>(nullptr);
        Made->SetUserName(QStringLiteral("FreshTable"));
        // The data set refers to the query by raw pointer, so the query must live at least as long
        // as Made.
        Made->SetDataSet(query.get());
        Report()->DataSets()->Add(Made.get());
        return true;
    }
    // Static because the button creates the wizard itself, so the test has no instance to hand the
    // path to. It must be set before the click.
    static QString DatabaseFile;
    // Static so that the query and the data set outlive the wizard object. Made is declared after
    // the query it points at, so it is also destroyed first at program exit.
    static inline std::unique_ptr<TvdxSqlDataSet> query;
    static inline std::unique_ptr<TvdxDBDataset> Made;
};
QString TvdxDBTableWizard::DatabaseFile;

namespace {

constexpr double kA4Width = 718.1102; // 190 mm at 96 dpi

TEST(StdWizardLayout, FitsTheColumnsThatHaveRoomByTheirExcess)
{
    // Each column starts from its header width and gets a share of the remaining room by how far
    // its data exceeds the header. The headers take 180, leaving 538.1102; the excesses are 250,
    // 340 and 10, together 600, so the factor is 0.89685. The first column becomes 50 + 250 *
    // 0.89685 = 274.2126 and the last 70 + 10 * 0.89685 = 78.9685.
    const TvdxWizardWidths r = vdxWizardColumnWidths({50, 60, 70}, {300, 400, 80}, kA4Width, true);
    ASSERT_EQ(r.Widths.size(), 3);
    EXPECT_TRUE(r.Fitted);
    EXPECT_NEAR(r.Widths[0], 274.2126, 1e-3);
    EXPECT_NEAR(r.Widths[1], 364.9291, 1e-3);
    EXPECT_NEAR(r.Widths[2], 78.9685, 1e-3);
    EXPECT_NEAR(r.Widths[0] + r.Widths[1] + r.Widths[2], kA4Width, 1e-6);
    EXPECT_DOUBLE_EQ(r.MaxHeader, 70);
}

TEST(StdWizardLayout, ScalesTheHeadersWhenEvenTheyDoNotFit)
{
    // The headers alone need 800, more than the page, so the data widths play no part and every
    // header shrinks by the same factor: 400 * 718.1102 / 800 = 359.0551.
    const TvdxWizardWidths r = vdxWizardColumnWidths({400, 400}, {100, 120}, kA4Width, true);
    EXPECT_NEAR(r.Widths[0], 359.0551, 1e-3);
    EXPECT_NEAR(r.Widths[1], 359.0551, 1e-3);
}

// The natural width of a column is the larger of its header and data widths. It is kept when the
// columns already fit (90 + 80 + 70 = 240), when fitting is off, and when the printable width is
// zero or negative. NaN, infinite and negative widths count as 0, so {NAN, -3} against {INFINITY,
// 10} gives {0, 10}.
TEST(StdWizardLayout, NarrowColumnsAndUnfittedOnesKeepTheirNaturalWidths)
{
    struct Case {
        const char *what;
        QList<double> h, d;
        double W;
        bool fit;
        QList<double> want;
    } cases[] = {
        {"headers wider than data, room enough", {90, 80, 70}, {40, 30, 20}, kA4Width, true, {90, 80, 70}},
        {"fit off", {50, 60, 70}, {300, 400, 80}, kA4Width, false, {300, 400, 80}},
        {"no printable width", {50, 60}, {300, 400}, 0, true, {300, 400}},
        {"negative printable width", {50, 60}, {300, 400}, -5, true, {300, 400}},
        {"junk widths count as nothing", {NAN, -3}, {INFINITY, 10}, kA4Width, true, {0, 10}},
    };
    for (const Case &c : cases) {
        const TvdxWizardWidths r = vdxWizardColumnWidths(c.h, c.d, c.W, c.fit);
        // An exact comparison works here because no scaling takes place; the widths come out as
        // they went in.
        EXPECT_EQ(r.Widths, c.want) << c.what;
        EXPECT_FALSE(r.Fitted) << c.what;
    }
}

TEST(StdWizardLayout, WrapsOntoNewRowsButNeverStartsAnEmptyOne)
{
    int rows = 0;
    // 300 + 400 = 700 still fits into 718.11, but adding 80 gives 780, so the third column goes
    // back to x = 0 one row height further down. The row count is returned through the pointer.
    QList<QPointF> at = vdxWizardWrapColumns({300, 400, 80}, kA4Width, 22.67718, &rows);
    EXPECT_EQ(at, (QList<QPointF>{{0, 0}, {300, 0}, {0, 22.67718}}));
    EXPECT_EQ(rows, 2);
    // A column wider than the page stays on the first row.
    at = vdxWizardWrapColumns({900, 100}, kA4Width, 10, &rows);
    // The 900 wide column is already at x = 0, so wrapping it would gain nothing and leave an
    // empty row above it. The next column does wrap, which makes two rows.
    EXPECT_EQ(at, (QList<QPointF>{{0, 0}, {0, 10}}));
    EXPECT_EQ(rows, 2);
    // One pixel of slack before a column wraps.
    at = vdxWizardWrapColumns({500, 219}, 718, 10, &rows);
    // 500 + 219 = 719 is one more than the width of 718, and the column still stays where it is.
    EXPECT_EQ(at.last(), QPointF(500, 0));
    EXPECT_EQ(rows, 1);
    vdxWizardWrapColumns({}, 718, 10, &rows);
    // An empty list still counts as one row.
    EXPECT_EQ(rows, 1);
}

TEST(StdWizardStyles, TheBuiltInSheetHoldsTheFourSets)
{
    TvdxStyleScheme scheme;
    // An empty folder name selects the built-in sheet; the next test passes a folder holding a
    // wizstyle.xml instead.
    vdxLoadWizardStyleSheet(scheme, QString());
    QStringList names;
    scheme.GetList(names);
    EXPECT_EQ(names, (QStringList{"Vendari", "Standard", "Soft gray", "Corporate"}));
    TvdxStyles *v = scheme.Find(QStringLiteral("Vendari"));
    ASSERT_TRUE(v);
    for (const char *s : {"Title", "Header", "Group header", "Data", "Group footer", "Header line"})
        EXPECT_TRUE(v->Find(QString::fromLatin1(s))) << s;
    TvdxStyleItem *title = v->Find(QStringLiteral("Title"));
    EXPECT_EQ(int(title->Color()), 8421504);
    EXPECT_EQ(int(title->Font()->Color()), 16777215);
    EXPECT_EQ(title->Font()->Height(), -16);
    // Style is a set of bits, so the mask tests for bold without ruling out other styles.
    EXPECT_TRUE(title->Font()->Style() & TvdFont::fsBold);
    EXPECT_EQ(int(v->Find(QStringLiteral("Header line"))->Frame()->Typ()), 8);
}

TEST(StdWizardStyles, ABrokenWizstyleFileFallsBackToTheBuiltInSheet)
{
    vdtest::TempDir dir;
    // The XML breaks off inside an attribute, so it cannot be parsed. Four sets afterwards mean
    // that the built-in sheet was loaded instead.
    ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("wizstyle.xml")), "<stylesheet><style Name="));
    TvdxStyleScheme scheme;
    vdxLoadWizardStyleSheet(scheme, dir.path());
    EXPECT_EQ(scheme.Count(), 4);
    // A readable one is taken as it is.
    {
        TvdxStyleScheme mine;
        TvdxStyles *set = mine.Add();
        set->Name = QStringLiteral("Mine");
        set->Add()->SetName(QStringLiteral("Title"));
        mine.SaveToFile(dir.file(QStringLiteral("wizstyle.xml")));
    }
    // The scheme still holds the four built-in sets from the first load. A count of 1 shows that
    // loading replaces the contents and does not append to them.
    vdxLoadWizardStyleSheet(scheme, dir.path());
    ASSERT_EQ(scheme.Count(), 1);
    EXPECT_EQ(scheme.GetItems(0)->Name, QStringLiteral("Mine"));
}

// The sample database, made by the sqlite3 tool from the checked-in script,
// with a data set per table.
class StdWizardData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so without the tool these tests
        // are reported as skipped, not failed.
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
        vdxRegisterReportClasses();
        db = dir.file(QStringLiteral("products.sqlite"));
        const QByteArray script = vdtest::readFile(vdtest::dataPath(QStringLiteral("../../samples/products.sql")));
        ASSERT_FALSE(script.isEmpty());
        ASSERT_TRUE(vdtest::runSqlite(db, script));
        for (const char *table : {"DetailTable", "HeaderTable"}) {
            auto q = std::make_unique<TvdxSqlDataSet>();
            q->SetDatabaseFile(db);
            // The fixed order by rowid makes the row sequence repeatable, which the group values
            // and row counts checked later depend on.
            q->SetSQL(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
            auto ds = std::make_unique<TvdxDBDataset>(nullptr);
            ds->SetUserName(QLatin1String(table));
            // The data set keeps a raw pointer to the query. Moving the unique_ptr into the vector
            // afterwards does not move the query itself, so the pointer stays valid.
            ds->SetDataSet(q.get());
            queries.push_back(std::move(q));
            sets.push_back(std::move(ds));
        }
        report = std::make_unique<TvdxReport>();
    }

    // Finish over DetailTable with those groups.
    void build(const QStringList &groups, bool columnar = false, bool dotMatrix = false)
    {
        TvdxStdWizardForm form(nullptr, nullptr, report.get(), dotMatrix);
        ASSERT_TRUE(form.SelectDataSet(QStringLiteral("DetailTable")));
        // The group fields come first and the standard five follow without duplicates. Groups
        // InvoiceID and Quantity give InvoiceID, Quantity, Position, Description, Price, Amount.
        QStringList fields = groups;
        for (const char *f : {"Position", "Description", "Quantity", "Price", "Amount"})
            if (!fields.contains(QLatin1String(f)))
                fields << QLatin1String(f);
        ASSERT_TRUE(form.ChooseFields(fields));
        // Groups are chosen after the fields, since they are picked from the chosen fields and a
        // change to the field order clears them.
        ASSERT_TRUE(form.ChooseGroups(groups));
        // The dot-matrix form has no style step, so no style set is chosen for it.
        if (!dotMatrix) {
            ASSERT_TRUE(form.SelectStyle(QStringLiteral("Vendari")));
        }
        form.ColumnarRB->setChecked(columnar);
        form.Finish();
        // The form is never shown; Finish itself builds the report and sets the dialog's result.
        ASSERT_EQ(form.result(), QDialog::Accepted);
    }

    // Returns null when there is no object of that name or it is not a report page, so tests check
    // it before use. A dot-matrix page is found here too, as its class derives from
    // TvdxReportPage.
    TvdxReportPage *page() const { return qobject_cast<TvdxReportPage *>(report->FindObject(QStringLiteral("Page1"))); }

    // Collects the bands of class B, including derived classes, in the order GetAllObjects lists
    // them. Tests that index the result, such as groups[0] for the outer group, rely on that
    // order.
    template <class B>
    QList<B *> bands() const
    {
        QList<B *> out;
        for (TvdxComponent *c : report->GetAllObjects())
            if (auto *b = qobject_cast<B *>(c))
                out << b;
        return out;
    }

    // The text objects below the parent in listing order, which the title and field lists are
    // compared against; a different creation order would fail those checks.
    static QList<TvdxCustomMemoView *> texts(TvdxComponent *parent)
    {
        QList<TvdxCustomMemoView *> out;
        for (TvdxComponent *c : parent->GetAllObjects())
            if (auto *m = qobject_cast<TvdxCustomMemoView *>(c))
                out << m;
        return out;
    }

    struct Run {
        // Stays -1 when the program does not start, does not finish in time or crashes, so a check
        // against 0 or 1 fails in those cases.
        int rc = -1;
        QString out, err;
    };
    static Run run(const QString &program, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the Qt based tools run on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        Run r;
        // Waits up to two minutes. On a timeout or a failed start the result has rc -1 and empty
        // texts, and the QProcess destructor kills a program that is still running.
        if (!p.waitForFinished(120000))
            return r;
        r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Paper width less both side margins, from millimetres to pixels at 96 dpi: 190 mm * 96 / 25.4
    // = 718.1102. Needs a built page, since page() is used unchecked.
    double printableWidth() const
    {
        TvdxReportPage *p = page();
        return double(p->PaperWidth() - p->LeftMargin() - p->RightMargin()) * 96 / 25.4;
    }

    // The members are destroyed in reverse order: first the report, then the data sets it may
    // refer to, then their queries, and last the folder with the database file. Keep this order
    // when adding members.
    vdtest::TempDir dir;
    QString db;
    std::vector<std::unique_ptr<TvdxSqlDataSet>> queries;
    std::vector<std::unique_ptr<TvdxDBDataset>> sets;
    std::unique_ptr<TvdxReport> report;
};

TEST_F(StdWizardData, GroupedTabularReportFillsThePrintableWidth)
{
    build({QStringLiteral("InvoiceID")});
    ASSERT_TRUE(page());
    EXPECT_NEAR(printableWidth(), kA4Width, 1e-3);
    // The wizard's result is a new, unsaved design that belongs to no file.
    EXPECT_TRUE(report->FileName().isEmpty());
    // The fixture has two data sets, but only the chosen one is entered in the report.
    ASSERT_EQ(report->DataSets()->Count(), 1);
    EXPECT_EQ(report->DataSets()->GetItem(0)->DataSet()->UserName(), QStringLiteral("DetailTable"));

    const auto headers = bands<TvdxPageHeader>();
    ASSERT_EQ(headers.size(), 1);
    double sum = 0;
    QStringList titles;
    // The style filter leaves out texts in the band that are not column titles. InvoiceID has no
    // title because a group field is not repeated as a column.
    for (TvdxCustomMemoView *m : texts(headers[0]))
        if (m->Style() == QLatin1String("Header")) {
            sum += double(m->Width());
            titles << m->Text().trimmed();
        }
    EXPECT_EQ(titles, (QStringList{"Position", "Description", "Quantity", "Price", "Amount"}));
    EXPECT_NEAR(sum, kA4Width, 0.01);

    const auto groups = bands<TvdxGroupHeader>();
    ASSERT_EQ(groups.size(), 1);
    // The condition is the data set's user name, a dot and the field name in double quotes.
    EXPECT_EQ(groups[0]->Condition(), QStringLiteral("DetailTable.\"InvoiceID\""));
    const auto footers = bands<TvdxGroupFooter>();
    ASSERT_EQ(footers.size(), 1);
    // The first footer is placed at 1000, far below the other bands, with no height. With two
    // groups the second one lands at 970.
    EXPECT_DOUBLE_EQ(double(footers[0]->Top()), 1000);
    EXPECT_DOUBLE_EQ(double(footers[0]->Height()), 0);

    const auto masters = bands<TvdxMasterData>();
    ASSERT_EQ(masters.size(), 1);
    // sets[0] belongs to DetailTable, the first table the fixture sets up.
    EXPECT_EQ(masters[0]->DataSet(), sets[0].get());
    QStringList bound;
    for (TvdxCustomMemoView *m : texts(masters[0]))
        bound << m->DataField();
    EXPECT_EQ(bound, (QStringList{"Position", "Description", "Quantity", "Price", "Amount"}));
    // The style set became the report's.
    EXPECT_TRUE(report->Styles()->Find(QStringLiteral("Group header")));
}

TEST_F(StdWizardData, TwoGroupsNestOuterFirstWithFootersFromTheBottom)
{
    build({QStringLiteral("InvoiceID"), QStringLiteral("Quantity")});
    const auto groups = bands<TvdxGroupHeader>();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]->Condition(), QStringLiteral("DetailTable.\"InvoiceID\""));
    EXPECT_EQ(groups[1]->Condition(), QStringLiteral("DetailTable.\"Quantity\""));
    EXPECT_LT(groups[0]->Top(), groups[1]->Top());
    const auto footers = bands<TvdxGroupFooter>();
    ASSERT_EQ(footers.size(), 2);
    // The headers' tops grow along the list while the footers' tops shrink in steps of 30, 1000
    // and then 970, so the footers nest in mirror image of the headers.
    EXPECT_DOUBLE_EQ(double(footers[0]->Top()), 1000);
    EXPECT_DOUBLE_EQ(double(footers[1]->Top()), 970);
}

TEST_F(StdWizardData, ColumnarLayoutHasNoPageHeader)
{
    build({}, true);
    EXPECT_TRUE(bands<TvdxPageHeader>().isEmpty());
    const auto masters = bands<TvdxMasterData>();
    ASSERT_EQ(masters.size(), 1);
    // A label and a value per field, one row each.
    EXPECT_EQ(texts(masters[0]).size(), 10);
    // Five rows of 6 mm at 3.77953 pixels per millimetre, about 113.39 pixels.
    EXPECT_NEAR(double(masters[0]->Height()), 6 * 5 * 3.77953, 1e-3);
}

TEST_F(StdWizardData, DotMatrixWizardHasFourStepsAndNoStyles)
{
    {
        // This form is closed without Finish before build() makes another one over the same
        // report.
        TvdxStdWizardForm form(nullptr, nullptr, report.get(), true);
        EXPECT_EQ(form.StepCount(), 4);
        // Steps count from 0, so step 3 is the last of four: there is nothing to go on to, but
        // there is a way back.
        form.SetStep(3);
        EXPECT_FALSE(form.NextB->isEnabled());
        EXPECT_TRUE(form.BackB->isEnabled());
    }
    build({}, false, true);
    EXPECT_TRUE(report->DotMatrixReport());
    EXPECT_TRUE(qobject_cast<TvdxDMPPage *>(page()));
    EXPECT_EQ(report->Styles()->Count(), 0);
    int dmp = 0;
    for (TvdxComponent *c : report->GetAllObjects()) {
        // Every text must be of the dot-matrix kind; one ordinary memo on the page fails the test.
        EXPECT_FALSE(qobject_cast<TvdxMemoView *>(c)) << c->Name().toStdString();
        dmp += qobject_cast<TvdxDMPMemoView *>(c) != nullptr;
    }
    EXPECT_GT(dmp, 5);
}

TEST_F(StdWizardData, FieldButtonsMoveSelectionsAndResetTheGroups)
{
    TvdxStdWizardForm form(nullptr, nullptr, report.get(), false);
    EXPECT_EQ(form.StepCount(), 5);
    EXPECT_FALSE(form.BackB->isEnabled());
    // The data sets sorted by name.
    ASSERT_EQ(form.DatasetsCB->count(), 2);
    EXPECT_EQ(form.DatasetsCB->itemText(0), QStringLiteral("DetailTable"));
    ASSERT_GT(form.FieldsLB->count(), 3);
    // The first field starts selected.
    EXPECT_TRUE(form.FieldsLB->item(0)->isSelected());
    // Drops the initial selection so that exactly the second and third fields are moved.
    form.FieldsLB->clearSelection();
    form.FieldsLB->item(1)->setSelected(true);
    form.FieldsLB->item(2)->setSelected(true);
    // The texts are read before AddField, because afterwards the moved items are gone from this
    // list and the row numbers mean other fields.
    const QString second = form.FieldsLB->item(1)->text(), third = form.FieldsLB->item(2)->text();
    const QString fourth = form.FieldsLB->item(3)->text();
    form.AddField();
    ASSERT_EQ(form.SelectedFieldsLB->count(), 2);
    EXPECT_EQ(form.SelectedFieldsLB->item(0)->text(), second);
    EXPECT_EQ(form.SelectedFieldsLB->item(1)->text(), third);
    // After the move the current item is the one that followed the moved fields, ready for the
    // next click.
    EXPECT_EQ(form.FieldsLB->currentItem()->text(), fourth);
    // The fields offered for grouping are the selected ones, so there are two of them as well.
    EXPECT_EQ(form.AvailableFieldsLB->count(), 2);
    form.AvailableFieldsLB->setCurrentRow(0);
    form.AddGroup();
    EXPECT_EQ(form.GroupsLB->count(), 1);
    // Reordering the fields clears the groups.
    form.SelectedFieldsLB->setCurrentRow(0);
    form.FieldDown();
    EXPECT_EQ(form.SelectedFieldsLB->item(1)->text(), second);
    // The moved field stays current, so repeated clicks carry the same field further down.
    EXPECT_EQ(form.SelectedFieldsLB->currentRow(), 1);
    EXPECT_EQ(form.GroupsLB->count(), 0);
    // The field that had become a group is offered again, which brings the count back to two.
    EXPECT_EQ(form.AvailableFieldsLB->count(), 2);
    form.RemoveAllFields();
    EXPECT_EQ(form.SelectedFieldsLB->count(), 0);
}

// The previews draw the chosen style set and the chosen layout.
TEST_F(StdWizardData, PreviewsFollowTheStyleAndTheLayout)
{
    TvdxStdWizardForm form(nullptr, nullptr, report.get(), false);
    ASSERT_TRUE(form.SelectStyle(QStringLiteral("Vendari")));
    QImage style = form.StylePB->pixmap().toImage();
    ASSERT_FALSE(style.isNull());
    // The title row is filled with the set's title colour (8421504: grey).
    EXPECT_EQ(style.pixelColor(14, 14), QColor(128, 128, 128));
    ASSERT_TRUE(form.SelectStyle(QStringLiteral("Corporate")));
    style = form.StylePB->pixmap().toImage();
    // The same point lies in the title row of both sets, so a change from grey to black shows that
    // the picture was redrawn for the new choice.
    EXPECT_EQ(style.pixelColor(14, 14), QColor(0, 0, 0));

    const QImage tabular = form.LayoutPB->pixmap().toImage();
    form.ColumnarRB->setChecked(true);
    const QImage columnar = form.LayoutPB->pixmap().toImage();
    EXPECT_NE(tabular, columnar);
    const QImage portrait = form.OrientationPB->pixmap().toImage();
    form.LandscapeRB->setChecked(true);
    EXPECT_NE(portrait, form.OrientationPB->pixmap().toImage());
    // Saves pictures of the style and layout steps on request. The result of save is not checked,
    // so a missing folder does not fail the test.
    if (qEnvironmentVariableIsSet("VD_KEEP_SHOTS")) {
        form.SetStep(4);
        form.grab().save(QStringLiteral("/tmp/periphB-shots/wizard-style.png"));
        form.SetStep(3);
        form.grab().save(QStringLiteral("/tmp/periphB-shots/wizard-layout.png"));
    }
}

// At another density the pictures are drawn anew at that size, the same
// picture only larger.
TEST_F(StdWizardData, PicturesAreDrawnForTheDensity)
{
    // The image density is global. Restore is declared before the form, so it sets 96 again after
    // the form is gone, also when an ASSERT leaves the test early, and later tests start from the
    // usual density.
    struct Restore {
        ~Restore() { SetImagesPPI(96); }
    } restore;
    TvdxStdWizardForm form(nullptr, nullptr, report.get(), false);
    ASSERT_TRUE(form.SelectStyle(QStringLiteral("Vendari")));
    // Sets a known starting density, so the sizes compared below do not depend on the screen the
    // test runs on.
    form.HandleDPIChanged(96);
    const QImage style96 = form.StylePB->pixmap().toImage();
    const QSize orientation96 = form.OrientationPB->pixmap().size();
    form.HandleDPIChanged(192);
    const QImage style192 = form.StylePB->pixmap().toImage();
    EXPECT_EQ(style192.size(), style96.size() * 2);
    EXPECT_EQ(form.OrientationPB->pixmap().size(), orientation96 * 2);
    // Twice the 260 by 200 the layout picture has at 96 dpi.
    EXPECT_EQ(form.LayoutPB->pixmap().size(), QSize(520, 400));
    // The title row's grey lies twice as far in.
    EXPECT_EQ(style192.pixelColor(28, 28), QColor(128, 128, 128));
    // Choices made later keep the density.
    form.LandscapeRB->setChecked(true);
    EXPECT_EQ(form.OrientationPB->pixmap().size(), orientation96 * 2);
}

TEST_F(StdWizardData, WithoutADataSetOnlyTheFixedBandsAreBuilt)
{
    TvdxStdWizardForm form(nullptr, nullptr, report.get(), false);
    // Index -1 chooses no data set, which also empties the field list. Finish still succeeds and
    // builds the bands that need no fields.
    form.SelectDataSet(-1);
    EXPECT_EQ(form.FieldsLB->count(), 0);
    form.Finish();
    EXPECT_EQ(report->DataSets()->Count(), 0);
    QStringList kinds;
    for (TvdxComponent *c : report->GetAllObjects())
        if (qobject_cast<TvdxBand *>(c))
            kinds << QString::fromLatin1(c->metaObject()->className());
    EXPECT_EQ(kinds, (QStringList{"TvdxReportTitle", "TvdxPageHeader", "TvdxMasterData", "TvdxPageFooter"}));
}

TEST_F(StdWizardData, NewTableRunsTheRegisteredTableWizardAndChoosesItsDataSet)
{
    PeripheryTestDesigner designer(report.get());
    TvdxStdWizardForm form(nullptr, &designer, report.get(), false);
    // Without such a wizard the button does nothing.
    form.NewTableB->click();
    EXPECT_EQ(form.DatasetsCB->count(), 2);

    TvdxDBTableWizard::DatabaseFile = db;
    vdxWizardRegistry().Register(&TvdxDBTableWizard::staticMetaObject, QImage());
    const int before = report->DataSets()->Count();
    form.NewTableB->click();
    // The registry is shared by the whole program, so the class is taken out again before the
    // checks; the registry test below expects an empty registry at its end.
    vdxWizardRegistry().Unregister(&TvdxDBTableWizard::staticMetaObject);
    EXPECT_EQ(form.DatasetsCB->currentText(), QStringLiteral("FreshTable"));
    QStringList fields;
    for (int i = 0; i < form.FieldsLB->count(); ++i)
        fields << form.FieldsLB->item(i)->text();
    EXPECT_EQ(fields, (QStringList{"InvoiceID", "Company"}));
    // The report's own list is as it was.
    EXPECT_EQ(report->DataSets()->Count(), before);
    // The data set goes before the query it points at.
    TvdxDBTableWizard::Made.reset();
    TvdxDBTableWizard::query.reset();
}

// The design stays as it was until Finish: a cancelled wizard changes nothing.
TEST_F(StdWizardData, CancellingTheWizardLeavesTheDesignAlone)
{
    auto *keep = new TvdxReportPage(report.get());
    keep->SetName(QStringLiteral("Kept"));
    HeadlessUiProvider ui;
    TvdScopedUiProvider scope(&ui);
    // Answers the modal dialog with Cancel at once instead of showing it. The scope object above
    // puts this provider in place for the length of the test.
    ui.OnShowModal = [](QDialog &) { return int(mrCancel); };
    PeripheryTestDesigner designer(report.get());
    TvdxStdWizard wizard(nullptr, &designer);
    EXPECT_FALSE(wizard.Execute());
    // Comparing the pointer, not just the name, shows that the page was neither deleted nor built
    // again.
    EXPECT_EQ(report->FindObject(QStringLiteral("Kept")), keep);
    EXPECT_FALSE(designer.Modified());
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].caption, QStringLiteral("Report Wizard"));
}

TEST(StdWizardRegistry, TheFourWizardsRegisterInOrder)
{
    vdxRegisterStdWizards();
    vdxRegisterStdWizards(); // once only
    TvdxWizardCollection &reg = vdxWizardRegistry();
    QStringList names;
    QList<int> images;
    for (int i = 0; i < reg.Count(); ++i) {
        // Each wizard is created without owner or designer, so its constructor and GetDescription
        // must work with null for both. The unique_ptr deletes it again.
        std::unique_ptr<TvdxCustomWizard> w(vdxCreateWizard(reg.GetWizardItem(i)->ClassRef, nullptr, nullptr));
        ASSERT_TRUE(w);
        names << w->GetDescription();
        images << reg.GetWizardItem(i)->ButtonImageIndex;
    }
    EXPECT_EQ(names, (QStringList{"Standard Report Wizard", "Standard Report", "Dot-Matrix Report Wizard",
                                  "Dot-Matrix Report"}));
    // The images run parallel to the names: the two wizards with steps use 1, the two plain
    // reports use 0.
    EXPECT_EQ(images, (QList<int>{1, 0, 1, 0}));
    vdxUnregisterStdWizards();
    // Holds only if no other test has left a class registered.
    EXPECT_EQ(reg.Count(), 0);
}

#if defined(VD_EXPORT_TOOL) && defined(VD_DESIGN_TOOL)
// The saved template prepares over the same file: one page, the twelve rows
// under their two invoice headers; its PDF is sound and shows the texts.
TEST_F(StdWizardData, TheSavedTemplatePreparesAndExports)
{
    const QString file = dir.file(QStringLiteral("wizard.vd3"));
    // InvoiceID is named both as a field and as the group, as build() does in the tests above.
    Run r = run(QStringLiteral(VD_DESIGN_TOOL),
                {"--wizard", "--sqlite", db, "--dataset", "DetailTable", "--fields",
                 "InvoiceID,Position,Description,Quantity,Price,Amount", "--group", "InvoiceID", "-o", file});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();

    // It reloads as it was built.
    TvdxReport loaded;
    // Loads into a separate report, so the checks see what was written to the file and not what
    // was in memory.
    ASSERT_TRUE(loaded.LoadFromFile(file)) << loaded.Errors().join(QLatin1Char(';')).toStdString();
    int headerCount = 0, groupCount = 0;
    for (TvdxComponent *c : loaded.GetAllObjects()) {
        headerCount += qobject_cast<TvdxPageHeader *>(c) != nullptr;
        if (auto *g = qobject_cast<TvdxGroupHeader *>(c)) {
            ++groupCount;
            EXPECT_EQ(g->Condition(), QStringLiteral("DetailTable.\"InvoiceID\""));
        }
    }
    EXPECT_EQ(headerCount, 1);
    EXPECT_EQ(groupCount, 1);

    r = run(QStringLiteral(VD_EXPORT_TOOL), {"--trace", "--sqlite", db, file});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    // The anchor and the trailing space match the whole word at the start of a line, so similar
    // names further along are not counted.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^StartPage "))).size(), 1) << r.out.toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^ExportObject TvdxMasterData "))).size(), 12);
    // Each group header shows its invoice number (the object after the band).
    QStringList groupValues;
    // The loop stops one line early because lines[i + 1] is read. The value is the last word of
    // that following line, so a text ending in " 1" gives "1".
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("ExportObject TvdxGroupHeader ")))
            groupValues << lines[i + 1].section(QLatin1Char(' '), -1);
    EXPECT_EQ(groupValues, (QStringList{"1", "2"}));
    for (const char *text : {"Cable ties 200 mm", "Dimmer switch 400 W", "Copper wire 2.5 mm²", "Page 1"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(text))) << text;

    // The trace checks above have already run by now; a missing tool skips just the PDF part.
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "qpdf or poppler-utils not installed";
    const QString pdf = dir.file(QStringLiteral("wizard.pdf"));
    r = run(QStringLiteral(VD_EXPORT_TOOL), {"--pdf", pdf, "--sqlite", db, file});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    r = run(QStringLiteral("qpdf"), {"--check", pdf});
    EXPECT_EQ(r.rc, 0) << r.out.toStdString();
    r = run(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    ASSERT_EQ(r.rc, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Cable ties 200 mm"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Page 1"))) << r.out.toStdString();
    // pdftotext ends each page with a form feed, so one form feed means one page.
    EXPECT_EQ(r.out.count(QLatin1Char('\f')), 1);
}

TEST_F(StdWizardData, TheToolNamesWhatItCannotFind)
{
    const QString file = dir.file(QStringLiteral("x.vd3"));
    Run r = run(QStringLiteral(VD_DESIGN_TOOL),
                {"--wizard", "--sqlite", db, "--dataset", "NoSuchTable", "-o", file});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("NoSuchTable"))) << r.err.toStdString();
    r = run(QStringLiteral(VD_DESIGN_TOOL),
            {"--wizard", "--sqlite", db, "--dataset", "DetailTable", "--fields", "Nope", "-o", file});
    EXPECT_EQ(r.rc, 1);
    r = run(QStringLiteral(VD_DESIGN_TOOL), {"--wizard", "--sqlite", dir.file(QStringLiteral("none.db")),
                                            "--dataset", "DetailTable", "-o", file});
    EXPECT_EQ(r.rc, 1);
    // All three runs were given the same output name, so this one check shows that none of the
    // failures left a file behind.
    EXPECT_FALSE(QFileInfo::exists(file));
}
#endif

} // namespace

#include "StdWizardTest.moc"
