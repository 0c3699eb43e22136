// The text object editors on a real report over a SQLite table: the
// system text editor builds aggregates and recognises system variables, the
// memo editor encloses expressions from the designer's expression editor
// (answered here from a queue) and aggregates, and closes on Ctrl+Enter (OK)
// and Escape (Cancel).
#include "common/TestSupport.h"
#include "designer/DesignerTestSupport.h"
#include "designer/editors/format/vdxFormatEditorForm.h"
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/editors/memo/vdxEditSysMemo.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxDBSet.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The expression editor's answers come from a queue; every call is recorded.
class QueueDesigner : public EditingTestDesigner {
public:
    using EditingTestDesigner::EditingTestDesigner;
    // Answers are handed out front to back. The emptiness test is needed because takeFirst must
    // not run on an empty list; with nothing queued the caller gets a null QString, which the
    // forms treat like a cancelled dialog. A test that queues too few answers therefore sees no
    // insertion instead of a crash.
    QString InsertExpression(const QString &expr) override
    {
        Asked << expr;
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
    // Asked holds the text each call was given, in call order, so a test can also check what the
    // form passed in.
    QStringList Answers, Asked;
};

// Members are destroyed in reverse order of declaration, and the order here matters: the designer
// goes before the report it works on, the report before the dataset added to it, and the temporary
// folder outlives the query that reads a file inside it. Keep that order when adding members.
class MemoEditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString conn = QStringLiteral("memo-editor-fixture");
        {
            // The handle and the query live in an inner block because removeDatabase wants no
            // QSqlDatabase or QSqlQuery still using the connection; Qt warns and the connection
            // breaks otherwise.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(dir.file(QStringLiteral("orders.sqlite")));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // The column order counts: the aggregate test expects two fields and picks Amount by
            // index 1.
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE orders (Name TEXT, Amount REAL)")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO orders VALUES ('Bolt', 2.5)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
        query.SetDatabaseFile(dir.file(QStringLiteral("orders.sqlite")));
        query.SetSQL(QStringLiteral("SELECT * FROM orders"));
        // This user name is the part before the dot in the expressions the tests expect, as in
        // <Orders."Amount">.
        orders.SetUserName(QStringLiteral("Orders"));
        orders.SetDataSet(&query);
        report.DataSets()->Add(&orders);
        // The editor keeps its preferences beside the test, not in the user's.
        report.SetIniFile(dir.file(QStringLiteral("designer.ini")));
        // Page, band and memo are each given their parent in the constructor. The fixture only
        // keeps plain pointers to them and deletes none.
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 40, 700, 100);
        // A band bound to the dataset is what the aggregate form can offer: its band list is
        // expected to hold exactly this one.
        band->SetDataSet(&orders);
        memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(10, 10, 200, 20);
        designer.SetPage(page);
    }

    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    vdtest::TempDir dir;
    TvdxSqlDataSet query;
    TvdxDBDataset orders;
    TvdxReport report;
    QueueDesigner designer{&report};
    TvdxReportPage *page = nullptr;
    TvdxMasterData *band = nullptr;
    TvdxMemoView *memo = nullptr;
};

TEST(MemoEditorEnclose, ExpressionsGoBetweenTheDelimiters)
{
    // The delimiters come as one string, opening and closing part split by a comma, and an empty
    // string falls back to square brackets. One enclosing pair of angle brackets is dropped, but
    // only if it wraps the whole expression: <A> + <B> also starts with < and ends with >, yet
    // must keep both, or it would turn into A> + <B.
    const struct {
        const char *expr, *delimiters, *out;
    } cases[] = {
        {"<Orders.\"Name\">", "[,]", "[Orders.\"Name\"]"},
        {"<A> + <B>", "[,]", "[<A> + <B>]"},
        {"1 + 2", "<%,%>", "<%1 + 2%>"},
        {"<Orders.\"Name\">", "<%,%>", "<%Orders.\"Name\"%>"},
        {"x", "", "[x]"},
        {"<>", "[,]", "[]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vdxEncloseExpression(QString::fromUtf8(c.expr), QString::fromUtf8(c.delimiters)),
                  QString::fromUtf8(c.out))
            << c.expr << " " << c.delimiters;
}

TEST_F(MemoEditorFixture, AggregatesAreBuiltFromTheChosenBandSetFieldAndOptions)
{
    TvdxSysMemoEditorForm form(&designer);
    // The flag has to be set before FormShow, which sets the title and hides the system variable
    // option according to it.
    form.AggregateOnly = true;
    form.FormShow();
    EXPECT_EQ(form.windowTitle(), "Insert Aggregate");
    EXPECT_TRUE(form.AggregateRB->isChecked());
    // isHidden tells whether the widget was hidden explicitly, so it works on a form that was
    // never put on screen; isVisible would be false for every child here.
    EXPECT_TRUE(form.SysVariableRB->isHidden());
    ASSERT_EQ(form.DataBandCB->count(), 1);
    form.DataBandCB->setCurrentIndex(0);
    // The handler is called by hand after the index is set, so the check does not depend on which
    // combo box signal the form listens to. FieldChanged below is called for the same reason.
    form.DataBandChanged();
    EXPECT_EQ(form.DataSetCB->currentText(), "Orders");
    ASSERT_EQ(form.DataFieldCB->count(), 2);
    form.DataFieldCB->setCurrentIndex(1);
    form.FieldChanged();
    form.RunningTotalCB->setChecked(true);
    // No function was picked yet, so SUM is the one the form starts with. The last argument is a
    // sum of options: counting invisible bands adds 1 and a running total adds 2, hence 2 here.
    EXPECT_EQ(form.SampleL->text(), "SUM(<Orders.\"Amount\">,MasterData1,2)");
    QTest::mouseClick(form.OKB, Qt::LeftButton);
    // OK wraps the sample text in square brackets; AggregateText, used in the loop below, returns
    // it bare.
    EXPECT_EQ(form.Text, "[SUM(<Orders.\"Amount\">,MasterData1,2)]");

    // With both options on, the flags are 1 + 2 = 3; with none on, the argument is left out.
    // Without a band the flags go too, so MAX with both boxes checked has only its field. COUNT
    // takes no field at all, and a typed expression replaces the chosen field, as the AVG row
    // shows.
    const struct {
        const char *function;
        bool band, invisible, running;
        const char *expr, *out;
    } cases[] = {
        {"COUNT", true, true, false, "", "COUNT(MasterData1,1)"},
        {"COUNT", false, false, false, "", "COUNT()"},
        {"COUNT", true, true, true, "", "COUNT(MasterData1,3)"},
        {"MAX", false, true, true, "", "MAX(<Orders.\"Amount\">)"},
        {"AVG", true, false, false, "<Orders.\"Amount\"> * 2", "AVG(<Orders.\"Amount\"> * 2,MasterData1)"},
    };
    for (const auto &c : cases) {
        form.FunctionCB->setCurrentText(QString::fromLatin1(c.function));
        // Index -1 clears the band. The dataset and field chosen before the loop stay in force,
        // which is why the MAX row still names Amount.
        form.DataBandCB->setCurrentIndex(c.band ? 0 : -1);
        form.CountInvisibleCB->setChecked(c.invisible);
        form.RunningTotalCB->setChecked(c.running);
        form.ExpressionE->setText(QString::fromUtf8(c.expr));
        EXPECT_EQ(form.AggregateText(), QString::fromUtf8(c.out)) << c.out;
    }
}

TEST_F(MemoEditorFixture, AnAggregateOnlyDialogShrinksToItsPanel)
{
    TvdxSysMemoEditorForm full(&designer);
    full.show();
    TvdxSysMemoEditorForm aggregate(&designer);
    aggregate.AggregateOnly = true;
    aggregate.show();
    // The heights are final only after the pending show and layout events have run.
    QApplication::processEvents();
    EXPECT_LT(aggregate.height(), full.height() - 100);
    // Nothing but the buttons' row below the sample line.
    EXPECT_LT(aggregate.height() - aggregate.OKB->geometry().bottom(), 30);
    EXPECT_GT(aggregate.OKB->geometry().top(), aggregate.SampleL->mapTo(&aggregate, QPoint()).y());
}

TEST_F(MemoEditorFixture, TheExpressionButtonTakesOnlyANonEmptyAnswer)
{
    TvdxSysMemoEditorForm form(&designer);
    form.AggregateOnly = true;
    form.FormShow();
    form.ExpressionE->setText("old");
    // The first answer is null, as after Cancel, and must leave the field as it was; the second
    // replaces it.
    designer.Answers << QString() << QStringLiteral("<Orders.\"Amount\"> + 1");
    form.ExpressionButton();
    EXPECT_EQ(form.ExpressionE->text(), "old");
    // The current content of the field is passed on as the starting expression.
    EXPECT_EQ(designer.Asked, QStringList{"old"});
    form.ExpressionButton();
    EXPECT_EQ(form.ExpressionE->text(), "<Orders.\"Amount\"> + 1");
}

TEST_F(MemoEditorFixture, SystemTextsOpenInTheirOption)
{
    // One trailing line break is taken off first, then the text is matched as a whole: [PAGE#]
    // alone selects the variable option, while Page [PAGE#] counts as free text. An empty text
    // opens as a variable, and OK then yields [DATE].
    const struct {
        const char *text;
        bool variable;
        const char *out;
    } cases[] = {
        {"[PAGE#]\r\n", true, "[PAGE#]"},
        {"[PAGE#]\n", true, "[PAGE#]"},
        {"Page [PAGE#]\r\n", false, "Page [PAGE#]"},
        // Only one trailing line break goes: the text keeps the rest.
        {"Line\r\n\r\n", false, "Line\r\n"},
        {"ab", false, "ab"},
        {"", true, "[DATE]"},
    };
    for (const auto &c : cases) {
        TvdxSysMemoEditorForm form(&designer);
        form.Text = QString::fromUtf8(c.text);
        form.FormShow();
        EXPECT_EQ(form.SysVariableRB->isChecked(), c.variable) << c.text;
        EXPECT_EQ(form.TextRB->isChecked(), !c.variable) << c.text;
        // Accepting writes the text back without the line break that was taken off on opening.
        form.accept();
        EXPECT_EQ(form.Text, QString::fromUtf8(c.out)) << c.text;
    }
    // Cancel must leave Text exactly as it came in, its trailing line break included.
    TvdxSysMemoEditorForm cancelled(&designer);
    cancelled.Text = QStringLiteral("Page [PAGE#]\r\n");
    cancelled.FormShow();
    cancelled.TextE->setText("changed");
    cancelled.reject();
    EXPECT_EQ(cancelled.Text, "Page [PAGE#]\r\n");
}

TEST_F(MemoEditorFixture, TheMemoEditorInsertsEnclosedExpressionsAndAggregates)
{
    memo->SetText(QStringLiteral("Total: "));
    TvdxMemoEditorForm form(&designer);
    form.MemoView = memo;
    form.FormShow();
    // The editor shows the text with a line break added, and the cursor starts at 0. EndOfLine
    // puts it after "Total: "; moving to the end of the document would insert on the empty second
    // line.
    form.Memo->moveCursor(QTextCursor::EndOfLine);
    // The second, null answer plays a cancelled expression dialog.
    designer.Answers << QStringLiteral("<Orders.\"Name\">") << QString();
    QTest::mouseClick(form.ExprB, Qt::LeftButton);
    EXPECT_EQ(form.Memo->toPlainText(), "Total: [Orders.\"Name\"]\n");
    QTest::mouseClick(form.ExprB, Qt::LeftButton); // cancelled: nothing
    EXPECT_EQ(form.Memo->toPlainText(), "Total: [Orders.\"Name\"]\n");

    // This hook runs in place of the modal dialog; returning true counts as OK. Band 0 with
    // invisible bands counted gives flag 1, so the form builds COUNT(MasterData1,1).
    form.RunAggregate = [](TvdxSysMemoEditorForm &d) {
        d.FunctionCB->setCurrentText("COUNT");
        d.DataBandCB->setCurrentIndex(0);
        d.CountInvisibleCB->setChecked(true);
        return true;
    };
    // The space lands directly behind the inserted expression, which shows that the cursor was
    // left there and not moved past the line break.
    QTest::keyClick(form.Memo, Qt::Key_Space);
    QTest::mouseClick(form.AggregateB, Qt::LeftButton);
    EXPECT_EQ(form.Memo->toPlainText(), "Total: [Orders.\"Name\"] [COUNT(MasterData1,1)]\n");

    QTest::keyClick(form.Memo, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Text, "Total: [Orders.\"Name\"] [COUNT(MasterData1,1)]\n");
}

TEST_F(MemoEditorFixture, EscapeCancelsAndWordWrapFollowsTheButton)
{
    memo->SetText(QStringLiteral("abc"));
    // The stored text is read back from the memo instead of being spelled out, so the final check
    // compares like with like.
    const QString before = memo->Text();
    TvdxMemoEditorForm form(&designer);
    form.MemoView = memo;
    form.show();
    EXPECT_EQ(form.Memo->toPlainText(), "abc\n");
    EXPECT_EQ(form.Memo->textCursor().position(), 0);
    EXPECT_EQ(form.Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QTest::mouseClick(form.WordWrapB, Qt::LeftButton);
    EXPECT_EQ(form.Memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // The typed letters change only the editor's own document; the memo must not see them once
    // Escape rejects the dialog.
    QTest::keyClicks(form.Memo, "xy");
    QTest::keyClick(form.Memo, Qt::Key_Escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(memo->Text(), before);
}

} // namespace

namespace {

// Records what the memo editor asks of a hosted tab editor.
struct MemoTabProbe {
    QStringList calls;
};

class MemoTabProbeEditor : public TvdxMemoHostedEditor {
public:
    // The probe is borrowed. It has to outlive the editor, which is why the log sits in a separate
    // object that the test can still read after the dialog has finished.
    explicit MemoTabProbeEditor(MemoTabProbe *probe) : m_probe(probe) {}
    void Host(QWidget *tab, TvdxCustomMemoView *view, const QString &text) override
    {
        // Trimming removes the line break the memo editor adds, so an entry reads like "host
        // format Memo1 a".
        m_probe->calls << QStringLiteral("host %1 %2").arg(tab->objectName(), view->Name()) + u' ' + text.trimmed();
    }
    void Refresh(const QString &text) override { m_probe->calls << QStringLiteral("refresh ") + text.trimmed(); }
    void Finish(bool ok) override { m_probe->calls << (ok ? QStringLiteral("ok") : QStringLiteral("cancel")); }

private:
    MemoTabProbe *m_probe;
};

// Puts the tab editors back after a test replaced them.
struct MemoTabFactories {
    // The two functions return the slots themselves by reference. Their contents are copied when
    // this object is built and written back in the destructor, so they return even if an assertion
    // leaves the test early.
    TvdxMemoHostedEditorFactory format = vdxMemoFormatEditor(), highlight = vdxMemoHighlightEditor();
    ~MemoTabFactories()
    {
        vdxMemoFormatEditor() = format;
        vdxMemoHighlightEditor() = highlight;
    }
};

TEST_F(MemoEditorFixture, TheFormatTabHostsTheDisplayFormatEditor)
{
    memo->SetText(QStringLiteral("[Orders.\"Amount\"]"));
    // As in a process where no designer registered the highlight editor.
    vdxMemoHighlightEditor() = nullptr;
    TvdxMemoEditorForm form(&designer);
    form.MemoView = memo;
    form.FormShow();
    EXPECT_NE(form.FormatTS->findChild<TvdxFormatEditorForm *>(), nullptr);
    EXPECT_TRUE(form.PageControl1->isTabEnabled(form.PageControl1->indexOf(form.FormatTS)));
    // Opened on its own (no designer registered the editors), the
    // Highlight tab still hosts the highlight editor.
    EXPECT_TRUE(form.PageControl1->isTabEnabled(form.PageControl1->indexOf(form.HighlightTS)));
    // Any child widget will do here; unlike the Format tab, the class of the hosted editor is not
    // checked.
    EXPECT_NE(form.HighlightTS->findChild<QWidget *>(), nullptr);
    form.reject();
    // Closing the dialog removes the hosted editor from its tab, even while the dialog object
    // still exists.
    EXPECT_EQ(form.FormatTS->findChild<TvdxFormatEditorForm *>(), nullptr);
}

TEST_F(MemoEditorFixture, TabEditorsFollowTheTextAndTheDialogsResult)
{
    // Must be built before the slots are overwritten below, since it saves what they hold at this
    // moment.
    MemoTabFactories restore;
    MemoTabProbe probe;
    vdxMemoFormatEditor() = [&](TvdxCustomDesigner *) { return std::make_unique<MemoTabProbeEditor>(&probe); };
    vdxMemoHighlightEditor() = [&](TvdxCustomDesigner *) { return std::make_unique<MemoTabProbeEditor>(&probe); };
    memo->SetText(QStringLiteral("a"));
    for (bool ok : {true, false}) {
        probe.calls.clear();
        TvdxMemoEditorForm form(&designer);
        form.MemoView = memo;
        // The tabs get their names before FormShow, because that is when Host is called and
        // records them.
        form.FormatTS->setObjectName(QStringLiteral("format"));
        form.HighlightTS->setObjectName(QStringLiteral("highlight"));
        form.FormShow();
        form.Memo->setPlainText(QStringLiteral("typed"));
        // Switching to a tab is what hands the typed text over.
        form.PageControl1->setCurrentWidget(form.FormatTS);
        if (ok)
            QTest::keyClick(form.Memo, Qt::Key_Return, Qt::ControlModifier);
        else
            form.reject();
        const QString end = ok ? QStringLiteral("ok") : QStringLiteral("cancel");
        // Both editors are hosted and both are told the result, but only the tab that was switched
        // to is refreshed, so "refresh typed" appears once.
        EXPECT_EQ(probe.calls, (QStringList{"host format Memo1 a", "host highlight Memo1 a", "refresh typed", end, end}));
    }
}

} // namespace
