// The designer window reaches its dialogs: each command, toolbar button and
// object editor opens the dialog of the right class on the right object,
// and OK writes what the dialog set into the saved template.
#include "designer/DesignerCommandsFixture.h"
#include "designer/editors/base/vdxEditorsHost.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "designer/editors/highlight/vdxHighlightEditorForm.h"
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/editors/page/vdxPageEditorForm.h"
#include "designer/editors/strings/vdxStringsEditorForm.h"
#include "designer/periphery/find/vdxSearchDesignForm.h"
#include "report/vdxClass_dialog.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <functional>

namespace DesignerDialogWiringTest_cpp {

// Fixture that catches modal dialogs instead of leaving them open. SetUp installs a hook that
// notes the class name of the dialog in shown, then lets answer play the user and give the result.
// A test selects an object, fires a command with trigger() or click(), or calls
// vdxRunEditorDialog, and then looks at shown, at the Modified flag or at the template. Set answer
// before firing, because the hook runs inside that call, and clear shown between steps, because
// names pile up in it.
class DesignerDialogWiringTest : public DesignerCommandsFixture {
protected:
    void SetUp() override
    {
        DesignerCommandsFixture::SetUp();
        // The name is noted before the answer runs, so a cancelled dialog is listed too. With
        // answer empty the result is mrCancel; calling an empty std::function would throw.
        ui.OnShowModal = [this](QDialog &d) {
            shown << QString::fromLatin1(d.metaObject()->className());
            return answer ? answer(d) : int(mrCancel);
        };
    }
    // Looked up by name on each call, so the result is null when the report has no such object or
    // it is of another type.
    TvdxReportPage *page1() const { return qobject_cast<TvdxReportPage *>(report->FindObject(QStringLiteral("Page1"))); }
    TvdxDataBand *band() const { return qobject_cast<TvdxDataBand *>(report->FindObject(QStringLiteral("MasterData1"))); }
    // Fires a command whatever its state: QAction::trigger does nothing on a disabled action, so
    // it is enabled first. A test that uses this therefore proves nothing about when the command
    // is enabled; actionEnabled() is for that. The ASSERT leaves just this helper, and the calling
    // test runs on.
    void trigger(const char *name)
    {
        QAction *a = vdxDesignerAction(form, QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->setEnabled(true);
        a->trigger();
    }
    // Same as trigger() for a toolbar button: QAbstractButton::click is ignored while the button
    // is disabled.
    void click(const char *name)
    {
        QToolButton *b = vdxDesignerButton(form, QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->setEnabled(true);
        b->click();
    }

    QStringList shown;
    std::function<int(QDialog &)> answer;
};

// Runs a table of commands against a prepared selection. The selection matters: EditCmd stands in
// three rows and must open the memo editor for Memo1, the data band editor for the band and the
// page editor for the page.
TEST_F(DesignerDialogWiringTest, EveryCommandOpensItsDialog)
{
    struct Row {
        const char *command;
        bool button;
        const char *dialog;
        // What is shown and selected before: the report page with Memo1, the
        // master data band, or a new dialog page.
        enum { Memo, Band, Page, DialogPage } on;
    };
    const Row rows[] = {
        {"PageSettingsCmd", false, "TvdxPageEditorForm", Row::Memo},
        {"ReportOptionsCmd", false, "TvdxReportEditorForm", Row::Memo},
        {"ReportDataCmd", false, "TvdxReportDataForm", Row::Memo},
        {"VariablesCmd", false, "TvdxVarEditorForm", Row::Memo},
        {"NewItemCmd", false, "TvdxNewItemForm", Row::Memo},
        {"OptionsCmd", false, "TvdxOptionsEditor", Row::Memo},
        {"EdConfigCmd", false, "TvdxRegEditorsDialog", Row::Memo},
        {"ConnectionsMI", false, "TvdxConnEditorForm", Row::Memo},
        {"EditCmd", false, "TvdxMemoEditorForm", Row::Memo},
        {"EditCmd", false, "TvdxDataBandEditorForm", Row::Band},
        {"EditCmd", false, "TvdxPageEditorForm", Row::Page},
        {"FrameEditB", true, "TvdxFrameEditorForm", Row::Memo},
        {"FillEditB", true, "TvdxFillEditorForm", Row::Memo},
        {"HighlightB", true, "TvdxHighlightEditorForm", Row::Memo},
        {"TabOrderMI", false, "TvdxTabOrderEditorForm", Row::DialogPage},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.command) + " -> " + row.dialog);
        // Back to the report page before selecting, so a row does not depend on the page an
        // earlier one left shown.
        form->SetPage(page1());
        switch (row.on) {
        case Row::Memo: select({memo(1)}); break;
        case Row::Band: select({band()}); break;
        case Row::Page: select({page1()}); break;
        // This row adds a page to the report as a side effect; it is the last one, so the other
        // rows run without it.
        case Row::DialogPage: select({actions->NewDialog()}); break;
        }
        shown.clear();
        if (row.button)
            click(row.command);
        else
            trigger(row.command);
        // Must stop here when nothing opened, as first() is not valid on an empty list. Further
        // dialogs after the first would go unnoticed.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), QString::fromLatin1(row.dialog));
    }
}

// Calls the editors by kind and object, without a command or a selection. The group header and the
// picture are made here to give the "Group" and "Picture" kinds something to work on.
TEST_F(DesignerDialogWiringTest, SeamOpensEachEditorOnItsObject)
{
    auto *group = new TvdxGroupHeader(page1());
    group->SetName(QStringLiteral("GroupHeader1"));
    auto *picture = new TvdxPictureView(band());
    picture->SetName(QStringLiteral("Picture1"));
    const struct {
        const char *kind;
        TvdxComponent *on;
        const char *dialog;
    } rows[] = {
        {"Format", memo(1), "TvdxFormatEditorForm"},     {"Highlight", memo(1), "TvdxHighlightEditorForm"},
        {"Frame", memo(1), "TvdxFrameEditorForm"},       {"Fill", memo(1), "TvdxFillEditorForm"},
        {"Hyperlink", memo(1), "TvdxHyperlinkEditorForm"}, {"Picture", picture, "TvdxPictureEditorForm"},
        {"Strings", memo(1), "TvdxStringsEditorForm"},   {"PageOptions", page1(), "TvdxPageEditorForm"},
        {"DataBand", band(), "TvdxDataBandEditorForm"},  {"Group", group, "TvdxGroupEditorForm"},
    };
    form->SetPage(page1());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.kind);
        shown.clear();
        EXPECT_FALSE(vdxRunEditorDialog(QString::fromLatin1(row.kind), form, row.on)); // cancelled
        // The false result is the same for a cancelled dialog and for none at all, so the count in
        // shown is what tells them apart.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first(), QString::fromLatin1(row.dialog));
    }
    // A kind on an object it does not fit opens nothing.
    shown.clear();
    EXPECT_FALSE(vdxRunEditorDialog(QStringLiteral("Group"), form, memo(1)));
    EXPECT_FALSE(vdxRunEditorDialog(QStringLiteral("DataBand"), form, memo(1)));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(DesignerDialogWiringTest, FrameButtonOkFramesTheWholeSelectionAndSaves)
{
    form->SetPage(page1());
    select({memo(1), memo(2)});
    answer = [](QDialog &d) {
        auto *f = qobject_cast<TvdxFrameEditorForm *>(&d);
        // EXPECT with an if, because ASSERT returns void and cannot be used in a lambda that
        // returns int.
        EXPECT_NE(f, nullptr);
        if (f)
            f->FrameAllB->click();
        return int(mrOk);
    };
    click("FrameEditB");
    EXPECT_TRUE(form->Modified());
    const auto all = TvdxFrame::TvdxFrameTypes(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop |
                                               TvdxFrame::ftBottom);
    // Checked on a report read back from the saved template, so the frame must survive saving.
    // That report owns the objects found in it and must outlive their use.
    std::unique_ptr<TvdxReport> saved = saveAndReread();
    for (const char *name : {"Memo1", "Memo2"}) {
        auto *m = qobject_cast<TvdxMemoView *>(saved->FindObject(QString::fromLatin1(name)));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Frame()->Typ(), all) << name;
    }
    // Memo3 was not selected, so it must still have no frame side.
    auto *m3 = qobject_cast<TvdxMemoView *>(saved->FindObject(QStringLiteral("Memo3")));
    ASSERT_NE(m3, nullptr);
    EXPECT_EQ(m3->Frame()->Typ(), TvdxFrame::TvdxFrameTypes());
}

// The first trigger runs with no answer set and is cancelled, so the template text must match
// exactly. The second one picks landscape and confirms.
TEST_F(DesignerDialogWiringTest, PageSettingsOkTurnsThePageAndCancelKeepsTheTemplate)
{
    form->SetPage(page1());
    const QString before = templateText();
    trigger("PageSettingsCmd");
    EXPECT_EQ(templateText(), before);
    answer = [](QDialog &d) {
        auto *p = qobject_cast<TvdxPageEditorForm *>(&d);
        EXPECT_NE(p, nullptr);
        if (p)
            p->LandscapeRB->click();
        return int(mrOk);
    };
    trigger("PageSettingsCmd");
    EXPECT_TRUE(form->Modified());
    std::unique_ptr<TvdxReport> saved = saveAndReread();
    auto *page = qobject_cast<TvdxReportPage *>(saved->FindObject(QStringLiteral("Page1")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Orientation(), TvdxReportPage::poLandscape);
}

TEST_F(DesignerDialogWiringTest, DoubleClickOpensTheObjectEditorAndOkMarksTheChange)
{
    form->SetPage(page1());
    select({band()});
    // Cleared so that the flag checked below can come just from the confirmed dialog.
    form->SetModified(false);
    answer = [](QDialog &d) {
        EXPECT_EQ(QString::fromLatin1(d.metaObject()->className()), QStringLiteral("TvdxDataBandEditorForm"));
        return int(mrOk);
    };
    const QPoint at(5, 5);
    // A lone double-click event, without the press QTest::mouseDClick would send first, so no
    // press can change the selection made above. It lives on the stack and sendEvent does not take
    // it over, so it is sent again further down.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, form->Workspace()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(form->Workspace(), &dbl);
    EXPECT_EQ(shown, QStringList{QStringLiteral("TvdxDataBandEditorForm")});
    EXPECT_TRUE(form->Modified());
    // An object that may not be edited opens nothing.
    shown.clear();
    memo(2)->SetRestrictions(TvdxComponent::rfDontEdit);
    select({memo(2)});
    QApplication::sendEvent(form->Workspace(), &dbl);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(DesignerDialogWiringTest, ReportDialogsOkMarkTheChangeCancelKeepsTheTemplate)
{
    form->SetPage(page1());
    // Taken once for all three commands. The second and third cancel checks therefore also show
    // that the OK before them, with nothing edited, left the template text alone although it set
    // Modified.
    const QString before = templateText();
    for (const char *command : {"ReportOptionsCmd", "ReportDataCmd", "VariablesCmd"}) {
        SCOPED_TRACE(command);
        form->SetModified(false);
        // Drops the OK answer of the previous round, so this first trigger is cancelled.
        answer = nullptr;
        trigger(command);
        EXPECT_FALSE(form->Modified());
        EXPECT_EQ(templateText(), before);
        answer = [](QDialog &) { return int(mrOk); };
        trigger(command);
        EXPECT_TRUE(form->Modified());
    }
    auto *fonts = form->findChild<QComboBox *>(QStringLiteral("FontNameCB"));
    ASSERT_NE(fonts, nullptr);
    EXPECT_GT(fonts->count(), 0);
}

TEST_F(DesignerDialogWiringTest, StringsSeamWritesTheMemoLines)
{
    answer = [](QDialog &d) {
        // A dialog of another class is not reported here; the lines would stay as they were and
        // the comparison below fails.
        if (auto *s = qobject_cast<TvdxStringsEditorForm *>(&d))
            s->SetLines({QStringLiteral("one"), QStringLiteral("two")});
        return int(mrOk);
    };
    EXPECT_TRUE(vdxRunEditorDialog(QStringLiteral("Strings"), form, memo(3)));
    EXPECT_EQ(memo(3)->Memo(), QStringList({QStringLiteral("one"), QStringLiteral("two")}));
}

TEST_F(DesignerDialogWiringTest, MemoEditorHostsTheHighlightEditor)
{
    form->SetPage(page1());
    select({memo(1)});
    // Both start false, so the test also fails when no dialog opens and the answer never runs.
    bool hosted = false, enabled = false;
    answer = [&](QDialog &d) {
        auto *m = qobject_cast<TvdxMemoEditorForm *>(&d);
        EXPECT_NE(m, nullptr);
        if (m) {
            // Called before the two lookups, so they read the state it leaves.
            m->FormShow();
            hosted = m->findChild<TvdxHighlightEditorForm *>() != nullptr;
            enabled = m->PageControl1->isTabEnabled(m->PageControl1->indexOf(m->HighlightTS));
        }
        return int(mrCancel);
    };
    trigger("EditCmd");
    EXPECT_TRUE(hosted);
    EXPECT_TRUE(enabled);
}

// Follows the panel through its states: Ctrl+F opens it with Replace off, Ctrl+R on the open panel
// hides it, and a second Ctrl+R opens it with Replace on.
TEST_F(DesignerDialogWiringTest, FindAndReplaceKeysToggleTheFindPanel)
{
    form->SetPage(page1());
    EXPECT_FALSE(actionEnabled("FindNextCmd"));
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(form->SearchFormVisible());
    auto *panel = form->findChild<TvdxSearchDesignForm *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->chkReplace->isChecked());
    QTest::keyClick(form, Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(form->SearchFormVisible());
    QTest::keyClick(form, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(form->SearchFormVisible());
    EXPECT_TRUE(panel->chkReplace->isChecked());
    // The toolbar's switch shows the panel's state and hides it.
    QToolButton *findB = vdxDesignerButton(form, QStringLiteral("FindB"));
    ASSERT_NE(findB, nullptr);
    // The panel was opened by key, so the button must follow the panel and not just its own
    // clicks.
    EXPECT_TRUE(findB->isChecked());
    findB->click();
    EXPECT_FALSE(form->SearchFormVisible());
    EXPECT_FALSE(findB->isChecked());
    findB->click();
    EXPECT_TRUE(form->SearchFormVisible());
    // A search that finds "Text 2" enables Find Next.
    panel->chkReplace->setChecked(false);
    panel->FindAllCB->setChecked(false);
    panel->edtFind->setText(QStringLiteral("Text 2"));
    panel->Find();
    EXPECT_TRUE(actionEnabled("FindNextCmd"));
}

TEST_F(DesignerDialogWiringTest, MenusHoldTheDialogCommandsAndTransportSubmenus)
{
    QMenu *reportMenu = form->MainMenu()->findChild<QMenu *>(QStringLiteral("ReportMenu"));
    ASSERT_NE(reportMenu, nullptr);
    QStringList names;
    for (QAction *a : reportMenu->actions())
        if (!a->isSeparator())
            names << a->objectName();
    // Compares names and order, so a command added to or moved within this menu needs this list
    // changed too. Separators are left out.
    EXPECT_EQ(names, QStringList({QStringLiteral("ReportDataCmd"), QStringLiteral("VariablesCmd"),
                                  QStringLiteral("ReportStylesCmd"), QStringLiteral("ReportOptionsCmd")}));
    QMenu *open = form->FileMenu()->findChild<QMenu *>(QStringLiteral("OpenMI"));
    QMenu *saveAs = form->FileMenu()->findChild<QMenu *>(QStringLiteral("SaveAsMI"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(saveAs, nullptr);
    const QStringList filters = form->FilterDescriptions();
    // The sizes must match before the loop below indexes both lists. For Save As the count alone
    // is checked, for Open the texts as well.
    ASSERT_EQ(open->actions().size(), filters.size());
    ASSERT_EQ(saveAs->actions().size(), filters.size());
    for (int i = 0; i < filters.size(); ++i)
        EXPECT_EQ(open->actions().at(i)->text(), filters.at(i));
    EXPECT_EQ(actionText("PageSettingsCmd"), QStringLiteral("Page Settings..."));
    EXPECT_EQ(actionText("FindCmd"), QStringLiteral("Find..."));
}

} // namespace DesignerDialogWiringTest_cpp
