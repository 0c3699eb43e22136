// The find-and-replace panel over a small report: what each search box
// reaches, the collected result tree and its clicks, script hits, replacing
// with the per-hit question and the closing summary, and the "search from
// beginning" question only where the search did not start there.
#include "PeripheryTestDesigner.h"
#include "common/TestSupport.h"
#include "designer/periphery/find/vdxSearchDesignForm.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the search form without a user over a report with one page, one band, two memos and a
// three-line script. A test sets the boxes, starts Find or FindNext and reads the outcome in four
// places: the form's result tree, the selections the test designer records, the prompts the
// headless provider collects, and the report itself after a replacement. Answers to questions are
// queued before the search that asks them. Prompts and selections pile up during a test, so tests
// that count them clear them first or compare with an earlier size.
class SearchDesignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vdxRegisterReportClasses();
        report = std::make_unique<TvdxReport>();
        page = new TvdxReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("Band1"));
        memo1 = new TvdxMemoView(band);
        memo1->SetName(QStringLiteral("Memo1"));
        memo1->SetText(QStringLiteral("Customer total"));
        memo1->SetHint(QStringLiteral("Memo hint"));
        memo2 = new TvdxMemoView(band);
        memo2->SetName(QStringLiteral("Memo2"));
        memo2->SetText(QStringLiteral("Order date"));
        report->SetScriptText({QStringLiteral("begin"), QStringLiteral("  x := abc + abc * abc;"),
                               QStringLiteral("end.")});
        designer = std::make_unique<PeripheryTestDesigner>(report.get());
        form = std::make_unique<TvdxSearchDesignForm>();
        form->Designer = designer.get();
        // Called with true when a search found something and with false when it did not; the
        // values are kept in order.
        form->OnFindUpdate = [this](QObject *, bool v) { updates << v; };
    }
    // All decides the mode: true collects every hit in the tree, false stops at the first hit and
    // selects it.
    void search(const QString &text, bool all)
    {
        form->edtFind->setText(text);
        form->FindAllCB->setChecked(all);
        form->Find();
    }
    QStringList topTexts() const
    {
        QStringList out;
        for (int i = 0; i < form->FindTree->topLevelItemCount(); ++i)
            out << form->FindTree->topLevelItem(i)->text(0);
        return out;
    }
    static QStringList childTexts(QTreeWidgetItem *node)
    {
        QStringList out;
        for (int i = 0; i < node->childCount(); ++i)
            out << node->child(i)->text(0);
        return out;
    }
    // Empty when nothing was asked or told, so a comparison fails instead of reading the last
    // entry of an empty list.
    QString lastPrompt() const { return ui.Prompts().isEmpty() ? QString() : ui.Prompts().last().text; }

    // Declared before the scope that points to it, and both before the form, so they are destroyed
    // last. The form in turn goes before the designer it points to, and the designer before the
    // report.
    HeadlessUiProvider ui;
    TvdScopedUiProvider scope{&ui};
    std::unique_ptr<TvdxReport> report;
    TvdxReportPage *page = nullptr;
    TvdxMemoView *memo1 = nullptr, *memo2 = nullptr;
    std::unique_ptr<PeripheryTestDesigner> designer;
    std::unique_ptr<TvdxSearchDesignForm> form;
    QList<bool> updates;
};

TEST_F(SearchDesignTest, NamesAloneMissMemoText)
{
    // Only the name box stays on. The word stands in the text of Memo1 and in no name, so nothing
    // may be found.
    form->chkStrings->setChecked(false);
    form->chkContent->setChecked(false);
    form->chkScript->setChecked(false);
    search(QStringLiteral("total"), true);
    EXPECT_EQ(form->FindTree->topLevelItemCount(), 0);
    EXPECT_EQ(lastPrompt(), QStringLiteral("Text 'total' not found"));
    EXPECT_EQ(updates, QList<bool>{false});
    // The name is found by the name box.
    search(QStringLiteral("memo2"), true);
    // The small m still finds Memo2: case counts only when its box is checked.
    EXPECT_EQ(topTexts(), QStringList{"Memo2"});
}

TEST_F(SearchDesignTest, CollectModeListsBoldObjectsWithItalicHits)
{
    search(QStringLiteral("Memo"), true);
    // Both memos match by name, and Memo1 a second time through its hint. Their texts do not
    // contain the word.
    EXPECT_EQ(topTexts(), (QStringList{"Memo1", "Memo2"}));
    QTreeWidgetItem *first = form->FindTree->topLevelItem(0);
    EXPECT_TRUE(first->font(0).bold());
    EXPECT_TRUE(first->isExpanded());
    // The name hit adds no child; the hint is a property hit.
    ASSERT_EQ(childTexts(first), QStringList{"Hint: Memo hint"});
    EXPECT_TRUE(first->child(0)->font(0).italic());
    EXPECT_EQ(form->FindTree->topLevelItem(1)->childCount(), 0);
    EXPECT_EQ(updates, QList<bool>{true});

    // A click on the property node selects the object and shows the property.
    form->FindTree->scrollToItem(first->child(0));
    const QRect r = form->FindTree->visualItemRect(first->child(0));
    form->FindTree->resize(300, 300);
    form->show();
    // The row's place is asked for after the form is shown, so the click lands where the row is
    // now.
    QTest::mouseClick(form->FindTree->viewport(), Qt::LeftButton, {},
                      form->FindTree->visualItemRect(first->child(0)).center());
    Q_UNUSED(r)
    ASSERT_FALSE(designer->Selections.isEmpty());
    EXPECT_EQ(designer->Selections.last().Component, memo1);
    EXPECT_EQ(designer->Selections.last().PropName, QStringLiteral("Hint"));
    // Keys do not move the selection.
    const int before = int(designer->Selections.size());
    // Only a click may select in the designer; the number of recorded selections must stay as it
    // was.
    QTest::keyClick(form->FindTree, Qt::Key_Down);
    EXPECT_EQ(designer->Selections.size(), before);
    EXPECT_EQ(form->FindTree->currentItem(), first->child(0));
}

TEST_F(SearchDesignTest, ContentHitsShowAnExcerptFromBeforeTheHit)
{
    search(QStringLiteral("total"), true);
    ASSERT_EQ(topTexts(), QStringList{"Memo1"});
    const QStringList kids = childTexts(form->FindTree->topLevelItem(0));
    ASSERT_EQ(kids.size(), 1);
    // The hit begins at index 9 of "Customer total" and the excerpt at index 4, five characters
    // earlier, so "Cust" is cut off.
    EXPECT_TRUE(kids[0].startsWith(QStringLiteral("... omer total"))) << kids[0].toStdString();
    EXPECT_TRUE(kids[0].endsWith(QStringLiteral(" ...")));
}

TEST_F(SearchDesignTest, ThreeHitsInAScriptLineAreThreeNodes)
{
    search(QStringLiteral("abc"), true);
    ASSERT_EQ(topTexts(), QStringList{"Script"});
    QTreeWidgetItem *script = form->FindTree->topLevelItem(0);
    // Places are [line; column], both counted from 1: after two spaces and "x := " the first hit
    // is the 8th character, the others are the 14th and 20th. The first two excerpts reach back to
    // the start of the line and keep its two spaces; the third starts at column 5, 15 characters
    // before its hit.
    EXPECT_EQ(childTexts(script), (QStringList{"[2; 8]: ...   x := abc ...", "[2; 14]: ...   x := abc + abc ...",
                                               "[2; 20]: ... := abc + abc * abc ..."}));
    form->SelectNode(script->child(1));
    ASSERT_FALSE(designer->Selections.isEmpty());
    // A script hit belongs to no object, so the component is null and the place is given as points
    // with the column in x and the line in y. The end lies just past the word: 14 + 3 = 17.
    EXPECT_EQ(designer->Selections.last().Component, nullptr);
    EXPECT_EQ(designer->Selections.last().Start, QPoint(14, 2));
    EXPECT_EQ(designer->Selections.last().End, QPoint(17, 2));
}

TEST_F(SearchDesignTest, ReplacingAScriptLineIsOneQuestionAndOneCount)
{
    form->chkReplace->setChecked(true);
    form->ReplaceText->setText(QStringLiteral("q"));
    // One answer is enough for the whole line, although it holds three hits.
    ui.QueueAnswer(mrYes);
    search(QStringLiteral("abc"), true);
    EXPECT_EQ(report->ScriptText().at(1), QStringLiteral("  x := q + q * q;"));
    // Three words were replaced in one line, and the line counts once. The same 1 appears in the
    // summary as "Script" and, as nothing else was hit, as "All".
    EXPECT_EQ(form->Counters[3], 1);
    int questions = 0;
    for (const auto &p : ui.Prompts())
        questions += p.text == QStringLiteral("Replace this occurence of 'abc'?");
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(lastPrompt().startsWith(QStringLiteral("Find and replace:\n"))) << lastPrompt().toStdString();
    EXPECT_TRUE(lastPrompt().contains(QStringLiteral("Script: 1\r\n")));
    EXPECT_TRUE(lastPrompt().endsWith(QStringLiteral("\nAll: 1")));
    EXPECT_TRUE(designer->Modified());
}

TEST_F(SearchDesignTest, AllAtTheFirstQuestionReplacesEveryLaterHit)
{
    // Gives Memo2 a property with two hits, to show below that it counts as one.
    memo2->SetHint(QStringLiteral("o and o"));
    form->chkReplace->setChecked(true);
    form->ReplaceText->setText(QStringLiteral("0"));
    ui.QueueAnswer(mrAll);
    search(QStringLiteral("o"), true);
    int questions = 0;
    for (const auto &p : ui.Prompts())
        questions += p.kind == QLatin1String("MessageDlg");
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(memo1->Text().trimmed(), QStringLiteral("Cust0mer t0tal"));
    EXPECT_EQ(memo2->Hint(), QStringLiteral("0 and 0"));
    EXPECT_EQ(memo1->Name(), QStringLiteral("Mem01"));
    // Properties and lines are counted, not occurrences.
    const QString summary = lastPrompt();
    // Memo1 and Memo2 are the two names, their hints the two properties and their texts the two
    // contents. "Order date" has only a capital O, so the content count reaches 2 because case is
    // ignored.
    EXPECT_TRUE(summary.contains(QStringLiteral("Names: 2\r\n"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("String properties: 2\r\n"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Content: 2\r\n"))) << summary.toStdString();
}

// Through the designer window: WiredWindow's
// FindNextStepsThroughTheObjectsAndTheScript and
// AFindHitOnAPropertyShowsItsRowInTheInspector.
TEST_F(SearchDesignTest, FindNextAsksToStartAgainOnlyWhenItDidNotStartThere)
{
    search(QStringLiteral("Order"), false);
    ASSERT_FALSE(designer->Selections.isEmpty());
    EXPECT_EQ(designer->Selections.last().Component, memo2);
    ui.ClearPrompts();
    ui.QueueAnswer(IDYES);
    // The search goes on after Memo2 and finds nothing more. The queued yes sends it back to the
    // start, where it comes to Memo2 again.
    form->FindNext();
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].text, QStringLiteral("Text 'Order' not found\nSearch from beginning ?"));
    EXPECT_EQ(designer->Selections.last().Component, memo2);

    // From the first object on: only "not found", once.
    form->edtFind->setText(QStringLiteral("zzz"));
    // The next step needs a search that begins past the first object; at position 0 it would not
    // ask.
    ASSERT_GT(form->ObjectPosition(), 0);
    ui.ClearPrompts();
    ui.QueueAnswer(IDYES);
    form->FindNext(); // from where the last search stopped: asked
    ui.ClearPrompts();
    form->FindNext(); // now from the beginning
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].text, QStringLiteral("Text 'zzz' not found"));
}

// Replacing "a" by "aa" in the script goes on after what it put in.
TEST_F(SearchDesignTest, ScriptFindNextResumesAfterTheReplacement)
{
    report->SetScriptText({QStringLiteral("a-a")});
    // With no page set the first step lands in the script, although names such as Page1 also
    // contain an a.
    designer->SetPage(nullptr);
    form->chkReplace->setChecked(true);
    form->ReplaceText->setText(QStringLiteral("aa"));
    form->edtFind->setText(QStringLiteral("a"));
    form->FindNext();
    // The first a became "aa" in columns 1 and 2. The next step must go on at column 3; from
    // column 2 it would replace its own insertion and never get to the second a.
    EXPECT_EQ(report->ScriptText(), QStringList{"aa-a"});
    form->FindNext();
    EXPECT_EQ(report->ScriptText(), QStringList{"aa-aa"});
    ui.ClearPrompts();
    ui.QueueAnswer(IDNO);
    form->FindNext();
    EXPECT_EQ(report->ScriptText(), QStringList{"aa-aa"});
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_TRUE(ui.Prompts()[0].text.endsWith(QStringLiteral("Search from beginning ?")));
    EXPECT_EQ(designer->Selections.last().Start, QPoint(4, 1));
}

TEST_F(SearchDesignTest, EnterInTheReplacementBoxSearchesLikeTheButton)
{
    form->show();
    form->edtFind->setText(QStringLiteral("Memo"));
    form->FindAllCB->setChecked(true);
    // A double click on the replacement box switches replacing on, which also enables the box and
    // changes the button's caption.
    QTest::mouseDClick(form->ReplaceText, Qt::LeftButton);
    EXPECT_TRUE(form->chkReplace->isChecked());
    EXPECT_TRUE(form->ReplaceText->isEnabled());
    EXPECT_EQ(form->btnFind->text(), QStringLiteral("Replace"));
    // A word that is nowhere, so Enter leads to exactly one message and no replacement.
    form->edtFind->setText(QStringLiteral("zzz"));
    ui.ClearPrompts();
    QTest::keyClick(form->ReplaceText, Qt::Key_Return);
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].text, QStringLiteral("Text 'zzz' not found"));
    // Enter in the find box does the same; unchecked, the button finds.
    form->chkReplace->setChecked(false);
    // Brings the button's caption in line with the box that was just changed from code.
    form->NormalizeForm();
    EXPECT_EQ(form->btnFind->text(), QStringLiteral("Find Text"));
    form->edtFind->setText(QStringLiteral("Memo"));
    QTest::keyClick(form->edtFind, Qt::Key_Return);
    EXPECT_EQ(topTexts(), (QStringList{"Memo1", "Memo2"}));
    // Hiding the panel clears the tree.
    form->hide();
    EXPECT_EQ(form->FindTree->topLevelItemCount(), 0);
}

// On the designer window: a change of the design while the panel shows
// results clears them; the panel's own replacements do not.
TEST(SearchDesignWindow, ADesignChangeClearsTheResults)
{
    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scope(&ui);
    // Keeps the settings of this run in the temporary folder; the root is global and is set back
    // at the end of the test.
    vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
    vdxRegisterReportClasses();
    TvdxReport report;
    report.SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
    auto *window = vdCreateForm<TvdxDesignerForm>(nullptr, &report, false);
    report.SetDesigner(window);
    // Closing must not delete the window, as the test deletes it itself.
    window->FreeOnClose = false;
    window->show();
    QApplication::processEvents();
    TvdxSearchDesignForm panel;
    panel.SetDesigner(window);
    panel.show();
    panel.edtFind->setText(QStringLiteral("Page"));
    panel.FindAllCB->setChecked(true);
    panel.Find();
    ASSERT_GT(panel.FindTree->topLevelItemCount(), 0);
    panel.chkReplace->setChecked(true);
    panel.ReplaceText->setText(QStringLiteral("Sheet"));
    // Refuses the replacement, so the panel has asked its question and the results must still be
    // there.
    ui.QueueAnswer(mrNo);
    panel.Find();
    EXPECT_GT(panel.FindTree->topLevelItemCount(), 0);
    // Stands for an edit made in the window while the panel shows its results. Events are
    // processed before the tree is read.
    window->SetModified(true);
    QApplication::processEvents();
    EXPECT_EQ(panel.FindTree->topLevelItemCount(), 0);
    // The panel is a local and outlives the window, so it is hidden while its designer still
    // exists.
    panel.hide();
    delete window;
    vdSetSettingsRoot(QString());
}

TEST_F(SearchDesignTest, TheSearchBoxesAreKeptInAnIniStore)
{
    vdtest::TempDir dir;
    TIniFile store(dir.file(QStringLiteral("prefs.ini")));
    // Both boxes are set against their defaults, so the second form can have these values only
    // from the store.
    form->chkName->setChecked(false);
    form->chkCase->setChecked(true);
    form->SaveFormPreferences(&store);
    TvdxSearchDesignForm other;
    other.LoadFormPreferences(&store);
    EXPECT_FALSE(other.chkName->isChecked());
    EXPECT_TRUE(other.chkCase->isChecked());
    // Boxes that were not touched come back in their default state.
    EXPECT_TRUE(other.chkStrings->isChecked());
    EXPECT_FALSE(other.FindAllCB->isChecked());
}

} // namespace
