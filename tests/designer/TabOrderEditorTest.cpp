// The tab-order dialog over a dialog page of real dialog controls wrapping
// line edits (controls that take no focus stand for windowless ones): which
// children it lists, moves that exchange children in the page's list and
// reorder the focus chain, and Cancel putting both back.
#include "DesignerTestSupport.h"
#include "common/TestSupport.h"
#include "core/vdResources.h"
#include "designer/periphery/taborder/vdxTabOrderEditor.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_page_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A container control: its children are what the dialog lists when it is selected.
class TabOrderTestPanel : public TvdxDialogControl {
public:
    // The flag is set on construction, so a panel can be handed to add() as the parent straight
    // away.
    explicit TabOrderTestPanel(TvdComponent *owner) : TvdxDialogControl(owner) { m_acceptsControls = true; }
};

// The page and its controls are created under the report as owner, while the wrapped widgets are
// children of host. That split is why TearDown releases the two in a fixed order. The tests open
// the dialog over a designer they make themselves on the same report.
class TabOrderEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before anything else is built, so that modal dialogs opened by a test go to
        // the headless provider and its OnShowModal handler.
        provider = std::make_unique<TvdScopedUiProvider>(&ui);
        report = std::make_unique<TvdxReport>();
        page = new TvdxDialogPage(report.get());
        page->SetName(QStringLiteral("DialogPage1"));
        host = std::make_unique<QWidget>();
    }
    void TearDown() override
    {
        // The report goes first, while the widgets its controls refer to still exist. Deleting
        // host first would delete those widgets through Qt's parent ownership and leave the
        // controls with pointers to them. The provider goes last, so it is in place during the
        // whole clean-up.
        report.reset();
        host.reset();
        provider.reset();
    }
    // A control on the page (or in parent) wrapping a widget of the kind.
    template <class W>
    TvdxDialogControl *add(const QString &name, TvdxComponent *parent = nullptr)
    {
        // The cast gives both arms of the conditional the pointer type that the constructor takes.
        auto *c = new TvdxDialogControl(parent ? static_cast<TvdComponent *>(parent) : page);
        c->SetName(name);
        auto *w = new W;
        // A control whose widget takes no focus is expected to get no row in the dialog, yet it
        // keeps its place in the page's list.
        if constexpr (std::is_same_v<W, QLabel>)
            w->setFocusPolicy(Qt::NoFocus);
        // The control receives its widget before the widget moves to host, so host is the final
        // parent. This also holds for a control inside a panel: the components are nested, but
        // their widgets lie side by side.
        c->SetControl(w);
        // One window for the focus chain.
        w->setParent(host.get());
        return c;
    }
    // Follows the component list as it stands, including controls that get no row, so it shows
    // exact positions on the page.
    QStringList names(const QList<TvdxComponent *> &list)
    {
        QStringList n;
        for (TvdxComponent *c : list)
            n << c->Name();
        return n;
    }
    // Returns the row texts, which have the form "Name: ClassName".
    QStringList rows(TvdxTabOrderEditorForm &form)
    {
        QStringList r;
        for (int i = 0; i < form.ControlsLB->count(); ++i)
            r << form.ControlsLB->item(i)->text();
        return r;
    }
    // The order in which Tab visits the given controls from one of them (the
    // focus chain is a cycle).
    QStringList focusOrder(const QList<TvdxDialogControl *> &controls, TvdxDialogControl *from)
    {
        // Follows the Qt focus chain from the first control's widget and notes a name whenever a
        // widget belongs to one of the given controls. Other widgets on the way, such as host or a
        // label, add nothing. Because the chain is a cycle, the start decides how the result
        // reads: a chain Edit3, Edit1, Edit2, Edit4 read from Edit1 gives Edit1, Edit2, Edit4,
        // Edit3.
        QStringList order;
        QWidget *w = from->Control();
        // The limit of 100 steps ends the walk even if the chain never leads back to the start.
        for (int guard = 0; guard < 100; ++guard) {
            for (TvdxDialogControl *c : controls)
                if (c->Control() == w)
                    order << c->Name();
            // The step comes after the name is noted and before the comparison, so the starting
            // control is listed once, at the front.
            w = w->nextInFocusChain();
            if (w == from->Control())
                break;
        }
        return order;
    }

    // Declared before provider, which keeps its address, so it is also destroyed after it.
    HeadlessUiProvider ui;
    std::unique_ptr<TvdScopedUiProvider> provider;
    std::unique_ptr<TvdxReport> report;
    // Not deleted by the fixture, since the page is created with the report as its owner. The
    // pointer is stale once TearDown has reset the report.
    TvdxDialogPage *page = nullptr;
    std::unique_ptr<QWidget> host;
};

} // namespace

TEST_F(TabOrderEditorTest, APageOfLabelsListsNothingAndTheButtonsDoNothing)
{
    add<QLabel>(QStringLiteral("Label1"));
    add<QLabel>(QStringLiteral("Label2"));
    EditingTestDesigner designer(report.get());
    designer.SetPage(page);
    TvdxTabOrderEditorForm form(&designer);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tab Order"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Controls listed in tab order:"));
    EXPECT_EQ(form.UpB->text(), QStringLiteral("Move Up"));
    EXPECT_EQ(form.DownB->text(), QStringLiteral("Move Down"));
    // No control has been selected, so the dialog works on the page itself.
    EXPECT_EQ(form.Parent(), page);
    EXPECT_EQ(form.ControlsLB->count(), 0);
    // An empty list has no current row, so both buttons must cope with a current row of -1.
    QTest::mouseClick(form.UpB, Qt::LeftButton);
    QTest::mouseClick(form.DownB, Qt::LeftButton);
    EXPECT_EQ(names(page->Objects().List()), (QStringList{QStringLiteral("Label1"), QStringLiteral("Label2")}));
}

TEST_F(TabOrderEditorTest, ASelectedControlListsItsOwnChildren)
{
    TvdxDialogControl *edit = add<QLineEdit>(QStringLiteral("Edit1"));
    // Built by hand because add() makes only plain TvdxDialogControl objects, which are not set up
    // here to hold others.
    auto *panel = new TabOrderTestPanel(page);
    panel->SetName(QStringLiteral("Panel1"));
    panel->SetControl(new QWidget);
    panel->Control()->setParent(host.get());
    // These widgets end up under host and not under the panel's widget, so the rows expected below
    // can only come from the component tree.
    add<QLineEdit>(QStringLiteral("Inner1"), panel);
    add<QLabel>(QStringLiteral("InnerLabel"), panel);
    add<QLineEdit>(QStringLiteral("Inner2"), panel);
    EditingTestDesigner designer(report.get());
    designer.SetPage(page);

    // The selection is set before each form is constructed, and a new form is made for each
    // selection.
    designer.Select({edit});
    TvdxTabOrderEditorForm plain(&designer);
    EXPECT_EQ(plain.Parent(), edit);
    EXPECT_EQ(plain.ControlsLB->count(), 0) << "a plain edit has no children";

    // The order matters: with edit in front, the form would list the children of edit, and there
    // are none.
    designer.Select({panel, edit});
    TvdxTabOrderEditorForm container(&designer);
    EXPECT_EQ(container.Parent(), panel) << "the first selected object";
    // InnerLabel takes no focus and is left out, so the rows are not the same as the panel's child
    // list.
    EXPECT_EQ(rows(container), (QStringList{QStringLiteral("Inner1: TvdxDialogControl"),
                                            QStringLiteral("Inner2: TvdxDialogControl")}));
}

TEST_F(TabOrderEditorTest, MovesExchangeChildrenReorderTheFocusChainAndCancelRestoresBoth)
{
    TvdxDialogControl *e1 = add<QLineEdit>(QStringLiteral("Edit1"));
    add<QLabel>(QStringLiteral("Label1"));
    TvdxDialogControl *e2 = add<QLineEdit>(QStringLiteral("Edit2"));
    TvdxDialogControl *e3 = add<QLineEdit>(QStringLiteral("Edit3"));
    TvdxDialogControl *e4 = add<QLineEdit>(QStringLiteral("Edit4"));
    // Label1 is left out because only the order of the focusable controls is compared, though its
    // widget is in the chain too.
    const QList<TvdxDialogControl *> edits{e1, e2, e3, e4};
    const QString original = QStringLiteral("Edit1,Edit2,Edit3,Edit4");
    EditingTestDesigner designer(report.get());
    designer.SetPage(page);
    // A baseline taken before the dialog exists: the chain starts in the order in which the
    // widgets were added to host.
    EXPECT_EQ(focusOrder(edits, e1).join(u','), original);

    TvdxTabOrderEditorForm form(&designer);
    form.show();
    // The row numbers used below, up to 3, depend on this count, so the test stops here if it is
    // wrong.
    ASSERT_EQ(form.ControlsLB->count(), 4);
    // Up on the first row does nothing.
    form.ControlsLB->setCurrentRow(0);
    QTest::mouseClick(form.UpB, Qt::LeftButton);
    EXPECT_EQ(names(page->Objects().List()).join(u','), QStringLiteral("Edit1,Label1,Edit2,Edit3,Edit4"));

    // Row 2 is Edit3, which is at index 3 of the page's list because Label1 takes index 1 without
    // having a row. Its neighbour in the rows is Edit2 at index 2, and these two change places.
    form.ControlsLB->setCurrentRow(2);
    QTest::mouseClick(form.UpB, Qt::LeftButton);
    // Exchanged in place: the label between them stays where it is.
    EXPECT_EQ(names(page->Objects().List()).join(u','), QStringLiteral("Edit1,Label1,Edit3,Edit2,Edit4"));
    EXPECT_EQ(form.ControlsLB->currentRow(), 1) << "the moved row stays selected";
    EXPECT_EQ(focusOrder(edits, e1).join(u','), QStringLiteral("Edit1,Edit3,Edit2,Edit4"));
    // No row is chosen again, so this click relies on the selection having followed Edit3 to row
    // 1. Edit3 at index 2 now changes places with Edit1 at index 0, across Label1 at index 1.
    QTest::mouseClick(form.UpB, Qt::LeftButton);
    EXPECT_EQ(names(page->Objects().List()).join(u','), QStringLiteral("Edit3,Label1,Edit1,Edit2,Edit4"));
    EXPECT_EQ(rows(form).first(), QStringLiteral("Edit3: TvdxDialogControl"));
    // Read from e3, which is now the first control. Starting at e1 would show the same cycle
    // rotated.
    EXPECT_EQ(focusOrder(edits, e3).join(u','), QStringLiteral("Edit3,Edit1,Edit2,Edit4"));
    // Down on the last row does nothing.
    form.ControlsLB->setCurrentRow(3);
    QTest::mouseClick(form.DownB, Qt::LeftButton);
    EXPECT_EQ(names(page->Objects().List()).join(u','), QStringLiteral("Edit3,Label1,Edit1,Edit2,Edit4"));

    // The page was already changed by each move, as the checks above show, so Cancel has two moves
    // to undo and not just pending edits to drop.
    QTest::mouseClick(form.CancelB, Qt::LeftButton);
    EXPECT_EQ(names(page->Objects().List()).join(u','), QStringLiteral("Edit1,Label1,Edit2,Edit3,Edit4"));
    EXPECT_EQ(focusOrder(edits, e1).join(u','), original) << "Cancel puts the focus chain back too";
}

TEST_F(TabOrderEditorTest, TheDesignerIsModifiedAfterOkOnlyAndReloadsEitherWay)
{
    add<QLineEdit>(QStringLiteral("Edit1"));
    add<QLineEdit>(QStringLiteral("Edit2"));
    EditingTestDesigner designer(report.get());
    designer.SetPage(page);
    // Cleared first, so that a set flag later on can only come from the editor.
    designer.SetModified(false);
    // Stands in for the user while the dialog is modal. It neither clicks Cancel nor calls
    // reject(), so the mrCancel result alone has to be enough to bring the order back.
    ui.OnShowModal = [](QDialog &d) {
        auto &form = static_cast<TvdxTabOrderEditorForm &>(d);
        form.ControlsLB->setCurrentRow(0);
        form.MoveDown();
        return int(mrCancel);
    };
    EXPECT_FALSE(vdxShowTabOrderEditor(&designer));
    EXPECT_FALSE(designer.Modified());
    // The designer reloads after a cancelled dialog as well, so the count is 1 here and 2 after
    // the confirmed run.
    EXPECT_EQ(designer.Reloads, 1);
    EXPECT_EQ(names(page->Objects().List()).join(u','), QStringLiteral("Edit1,Edit2"))
        << "a cancelled dialog leaves the order as it was";

    ui.OnShowModal = [](QDialog &d) {
        auto &form = static_cast<TvdxTabOrderEditorForm &>(d);
        form.ControlsLB->setCurrentRow(0);
        form.MoveDown();
        // Accepting the form and returning mrOk keeps the dialog's own result and the provider's
        // answer in agreement.
        form.accept();
        return int(mrOk);
    };
    EXPECT_TRUE(vdxShowTabOrderEditor(&designer));
    EXPECT_TRUE(designer.Modified());
    EXPECT_EQ(designer.Reloads, 2);
    EXPECT_EQ(names(page->Objects().List()).join(u','), QStringLiteral("Edit2,Edit1"));
}

TEST_F(TabOrderEditorTest, F1AsksForTheDialogsHelp)
{
    EditingTestDesigner designer(report.get());
    designer.SetPage(page);
    TvdxTabOrderEditorForm form(&designer);
    QString shown;
    // The viewer is set for the whole program and captures a local by reference, so it is replaced
    // again before shown goes out of scope.
    TvdStringResources::SetHelpViewer([&](QWidget *, const QString &path) { shown = path; });
    QTest::keyClick(&form, Qt::Key_F1);
    TvdStringResources::SetHelpViewer({});
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".chm"))) << shown.toStdString();
}

// Runs against the real designer window instead of the test designer, so it does without the
// fixture and builds its own report, provider and settings.
TEST(TabOrderEditorWindow, TheDesignerWindowIsModifiedAfterOkAndKeepsItsDialogPage)
{
    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    // Settings and the ini file are directed to the temporary directory before the report and
    // window are used, which keeps the test apart from the user's own configuration.
    vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
    auto report = std::make_unique<TvdxReport>();
    report->SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
    auto *dialogPage = new TvdxDialogPage(report.get());
    dialogPage->SetName(QStringLiteral("DialogPage1"));
    for (const char *name : {"Edit1", "Edit2"}) {
        auto *c = new TvdxDialogControl(dialogPage);
        c->SetName(QLatin1String(name));
        // These edits are given no common host, so this test checks the page's list and leaves the
        // focus chain alone.
        c->SetControl(new QLineEdit);
    }
    auto *form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
    report->SetDesigner(form);
    form->show();
    QApplication::processEvents();
    form->SwitchToPage(dialogPage);
    ASSERT_EQ(form->Page(), dialogPage);
    // Cleared after the page switch, so that nothing done while opening the window counts as a
    // modification.
    form->SetModified(false);

    ui.OnShowModal = [](QDialog &d) {
        auto &editor = static_cast<TvdxTabOrderEditorForm &>(d);
        // Row 1 is Edit2, and moving it up brings it to index 0 of the page.
        editor.ControlsLB->setCurrentRow(1);
        editor.MoveUp();
        editor.accept();
        return int(mrOk);
    };
    EXPECT_TRUE(vdxShowTabOrderEditor(form));
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->Page(), dialogPage);
    EXPECT_EQ(dialogPage->Objects()[0]->Name(), QStringLiteral("Edit2"));

    // Closing must not free the window, because it is deleted explicitly below.
    form->FreeOnClose = false;
    form->SetModified(false);
    form->close();
    // The window was created on the report, so it is deleted while the report still exists.
    delete form;
    report.reset();
    // The settings root outlives this test, so it must stop naming the temporary directory before
    // dir is destroyed.
    vdSetSettingsRoot(QString());
}
