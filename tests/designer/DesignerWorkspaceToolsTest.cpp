// The designer window's workspace with the window around it: fields and
// variables dropped from the data tree, the zoom tool's clicks, and dialog
// pages designed on their own form.
#include "common/TestSupport.h"
#include "core/vdGraphic.h"
#include "designer/shell/vdxDesgn.h"
#include "designer/trees/vdxDataTree.h"
#include "platform/UiProvider.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_report.h"
#include "report/vdxDialogForm.h"
#include "core/vdxVariables.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace designer_workspace_tools_test {

// Drives the workspace of a real designer window with drags, clicks, wheel steps and keys, then
// checks the report objects, the window's scale and scroll bars, and the count of changes. SetUp
// builds only the report: one report page, a user data set with three fields, and one variable. A
// test adds whatever pages or objects it still needs, then opens the window over them, and may
// make a data tree of its own to hand to the workspace as the drag source. The report is the
// shared state, so the window and the tree, which both point to it, must be gone before it is.
class DesignerWorkspaceToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The UI provider and the settings root are in place before the report exists, so nothing
        // created later runs with the defaults.
        provider = std::make_unique<TvdScopedUiProvider>(&ui);
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        report = std::make_unique<TvdxReport>();
        report->SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
        // The pages and the data set get the report as their parent and are not deleted by the
        // fixture; they go when the report is reset.
        new TvdxDataPage(report.get());
        page = new TvdxReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        page->SetDefaults();
        customers = new TvdxUserDataSet(report.get());
        customers->SetName(QStringLiteral("CustomersSet"));
        customers->SetUserName(QStringLiteral("Customers"));
        // These three names become the field nodes that tests look up by text in the data tree.
        customers->SetFields({QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Age")});
        report->DataSets()->Add(customers);
        report->Variables()->SetVariable(QStringLiteral("Var1"), Variant(1));
    }
    // Takes things down in the reverse order of use: tree and window first, because they refer to
    // the report, then the report, then the settings root and the provider. Deleting a null
    // pointer does nothing, so a test without a tree, or one that has already deleted the window
    // and cleared the pointer, ends here without harm.
    void TearDown() override
    {
        delete tree;
        tree = nullptr;
        delete form;
        form = nullptr;
        report.reset();
        vdSetSettingsRoot(QString());
        provider.reset();
    }
    // Creates and shows the window over the report as it stands, so pages and objects must be
    // added before the call. Closing must not free the window, because TearDown deletes it.
    // Pending events are processed before the page switch so that the window is laid out by then,
    // and the switch puts the report page in front whichever page the window came up with.
    void open()
    {
        form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
        form->FreeOnClose = false;
        report->SetDesigner(form);
        form->show();
        QApplication::processEvents();
        form->SwitchToPage(page);
    }
    // Makes a data tree that stands apart from the one in the designer window. It has no parent,
    // so TearDown has to delete it. The report is set before UpdateItems, which fills the tree
    // from it, and multiple selection is allowed for the test that drags four items at once.
    TvdxDataTreeForm *makeTree()
    {
        tree = new TvdxDataTreeForm(nullptr);
        tree->SetReport(report.get());
        tree->SetMultiSelectAllowed(true);
        tree->resize(300, 400);
        tree->show();
        tree->UpdateItems();
        return tree;
    }
    // Searches at any depth for a node whose text matches exactly and returns the first one, or
    // null if there is none. Tests check the result before they use it, or the failure would show
    // up as a crash.
    QTreeWidgetItem *find(QTreeWidget *t, const QString &text)
    {
        const QList<QTreeWidgetItem *> found = t->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Collects the text objects of the report page, including those that sit inside a band, so
    // counts taken before and after a drop can be compared.
    QList<TvdxMemoView *> memos() const
    {
        QList<TvdxMemoView *> list;
        for (TvdxComponent *c : page->GetAllObjects())
            if (auto *m = qobject_cast<TvdxMemoView *>(c))
                list << m;
        return list;
    }

    // The directory and the UI object are declared before the members that use them. Members are
    // destroyed in reverse order, so these two outlive the provider and the report.
    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    std::unique_ptr<TvdScopedUiProvider> provider;
    std::unique_ptr<TvdxReport> report;
    // The raw pointers to the page and the data set only refer to objects of the report; the form
    // and the tree below them are the ones TearDown deletes.
    TvdxReportPage *page = nullptr;
    TvdxUserDataSet *customers = nullptr;
    TvdxDesignerForm *form = nullptr;
    TvdxDataTreeForm *tree = nullptr;
};

TEST_F(DesignerWorkspaceToolsTest, ADraggedFieldArmsATextObjectOfItsDisplayWidthInGridSteps)
{
    open();
    makeTree();
    QTreeWidgetItem *name = find(tree->DataTree(), QStringLiteral("Name"));
    ASSERT_NE(name, nullptr);
    // The drag takes what is selected in the tree, so the field has to be current before the first
    // drag call.
    tree->DataTree()->setCurrentItem(name);
    TDesignerWorkspace *ws = form->Workspace();
    ASSERT_TRUE(ws->DataTreeDragOver(tree, 200, 200));
    EXPECT_EQ(ws->Insertion().ComponentClass, &TvdxMemoView::staticMetaObject);
    // Ten characters of 8 pixels in whole 1 mm steps.
    EXPECT_NEAR(double(ws->Insertion().Width), 79.37013, 1e-9);
    // The height is five grid steps of 3.77953. The width above is worked out the same way: 80
    // pixels hold 21 whole steps, and 21 × 3.77953 gives 79.37013.
    EXPECT_NEAR(double(ws->Insertion().Height), 18.89765, 1e-9);
    // The frame follows the pointer, on the grid.
    EXPECT_NEAR(double(ws->Insertion().Left), 192.0, 3.77953);
    EXPECT_NEAR(double(ws->Insertion().Top), 192.0, 3.77953);
    // The frame stays 8 pixels left of and above the pointer: 300 gives 292 and 250 gives 242.
    // Snapping may shift it, hence the tolerance of one grid step.
    ws->DataTreeDragOver(tree, 300, 250);
    EXPECT_NEAR(double(ws->Insertion().Left), 292.0, 3.77953);
    EXPECT_NEAR(double(ws->Insertion().Top), 242.0, 3.77953);
}

// Dragged from the designer window's own data tree: WiredWindow's
// SeveralFieldsDroppedFromTheDataTreeMakeABoundDataBand (and
// WithTheCaptionButtonDownADroppedFieldGetsItsNameAboveIt for captions).
TEST_F(DesignerWorkspaceToolsTest, ThreeFieldsWithTheirDataSetBecomeAMasterBandOfLeftAlignedTextObjects)
{
    open();
    makeTree();
    for (const char *text : {"Customers", "Name", "City", "Age"}) {
        QTreeWidgetItem *item = find(tree->DataTree(), QString::fromLatin1(text));
        ASSERT_NE(item, nullptr) << text;
        // The first item is made current, which starts the selection. The others are only marked
        // selected, because making them current could replace what was selected before.
        if (tree->DataTree()->selectedItems().isEmpty())
            tree->DataTree()->setCurrentItem(item);
        else
            item->setSelected(true);
    }
    // The data set's own node counts too: one data set and three fields make four.
    ASSERT_EQ(tree->GetSelectionCount(), 4);
    int modifies = 0;
    QObject::connect(form, &TvdxDesignerForm::designModified, [&] { ++modifies; });
    TDesignerWorkspace *ws = form->Workspace();
    // Dragging over arms the insertion and the drop carries it out, so the two calls come in this
    // order and at the same point.
    ASSERT_TRUE(ws->DataTreeDragOver(tree, 100, 200));
    ws->DataTreeDrop(tree, 100, 200);
    TvdxMasterData *band = nullptr;
    for (TvdxComponent *c : page->GetAllObjects())
        if (auto *b = qobject_cast<TvdxMasterData *>(c))
            band = b;
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->DataSet(), customers);
    ASSERT_EQ(band->Objects().Count(), 3);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        auto *m = qobject_cast<TvdxMemoView *>(band->Objects()[i]);
        ASSERT_NE(m, nullptr);
        names << m->Name();
        // The tags count from 1 in the order of the fields, while the band's object list counts
        // from 0.
        EXPECT_EQ(m->IndexTag(), i + 1);
        EXPECT_EQ(m->Align(), TvdxView::baLeft);
        EXPECT_EQ(m->DataSet(), customers);
        EXPECT_EQ(m->DataField(), names.last());
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Age")}));
    EXPECT_EQ(form->SelectedObjects()->Count(), 3);
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(ws->Mode(), dmNone) << "the insertion is disarmed";
}

TEST_F(DesignerWorkspaceToolsTest, AVariableInAngleBracketsDropsAsItsNameInSquareBrackets)
{
    open();
    makeTree();
    tree->ShowTab(1);
    QTreeWidgetItem *var = find(tree->VariablesTree(), QStringLiteral("Var1"));
    ASSERT_NE(var, nullptr);
    tree->VariablesTree()->setCurrentItem(var);
    var->setSelected(true);
    TDesignerWorkspace *ws = form->Workspace();
    ASSERT_TRUE(ws->DataTreeDragOver(tree, 100, 300));
    ws->DataTreeDrop(tree, 100, 300);
    const QList<TvdxMemoView *> list = memos();
    ASSERT_EQ(list.size(), 1);
    // Trimmed, so that a line end around the memo's text does not matter to the comparison.
    EXPECT_EQ(list.first()->Text().trimmed(), QStringLiteral("[Var1]"));
}

// Runs the zoom tool through a table of scale, button and resulting scale. The left button
// enlarges, by 0.25 from 0.5 and by a whole step from 1; the right button reduces, from 2 to 1 and
// from 1 to 0.75. A right click at 0.4 leaves the scale alone.
TEST_F(DesignerWorkspaceToolsTest, ZoomToolClicksStepTheScale)
{
    open();
    TDesignerWorkspace *ws = form->Workspace();
    ws->SetTool(dtZoom);
    const struct {
        double before;
        Qt::MouseButton button;
        double after;
    } cases[] = {{1, Qt::LeftButton, 2},    {0.5, Qt::LeftButton, 0.75}, {2, Qt::RightButton, 1},
                 {0.5, Qt::RightButton, 0.25}, {0.4, Qt::RightButton, 0.4}, {1, Qt::RightButton, 0.75}};
    for (const auto &c : cases) {
        form->SetScale(c.before);
        ws->MouseDown(50, 50, c.button, 0);
        // The release is one pixel away from the press, and such a small movement still counts as
        // a click, not as a drawn zoom band.
        ws->MouseUp(51, 51, c.button, 0);
        EXPECT_DOUBLE_EQ(double(form->Scale()), c.after) << c.before << " " << int(c.button);
    }
    EXPECT_EQ(ui.Prompts().size(), 0);
}

TEST_F(DesignerWorkspaceToolsTest, ADialogPageIsDesignedOnItsFormPlacedWhereThePageSays)
{
    // The dialog page is added before the window opens, so the window knows it from the start.
    auto *dialog = new TvdxDialogPage(report.get());
    dialog->SetName(QStringLiteral("DialogPage1"));
    dialog->SetLeft(265);
    dialog->SetTop(150);
    dialog->SetWidth(300);
    dialog->SetHeight(200);
    open();
    form->SwitchToPage(dialog);
    TvdxDialogForm *dialogForm = dialog->DialogForm();
    ASSERT_NE(dialogForm, nullptr);
    EXPECT_EQ(form->DialogForm(), dialogForm);
    EXPECT_EQ(form->Workspace()->parentWidget(), dialogForm);
    EXPECT_TRUE(form->isAncestorOf(dialogForm));
    EXPECT_FALSE(form->Workspace()->MarginsPanel()->isVisible()) << "no paper of the report page left behind";
    // In the page's density (the window's pixels per inch over 96).
    auto px = [&](double v) { return int(std::nearbyint(v * dialog->Scale())); };
    // Each value is scaled and rounded by itself. At a page scale of 1.5, for example, a left of
    // 265 becomes 397.5 and rounds to 398, and a width of 300 becomes 450.
    EXPECT_EQ(QRect(dialogForm->FormLeft(), dialogForm->FormTop(), dialogForm->FormWidth(), dialogForm->FormHeight()),
              QRect(px(265), px(150), px(300), px(200)));
    EXPECT_EQ(dialogForm->pos(), QPoint(px(265), px(150)));
    // Moving the form moves the page, as one change.
    dialogForm->SetFormLeft(px(300));
    // The test calls the form's change callback itself after setting the new position; it is
    // through this callback that the window carries the form's place over to the page.
    ASSERT_TRUE(dialogForm->OnModify);
    dialogForm->OnModify(dialogForm);
    // The form counts in whole pixels, so converting back to page units can be off by a fraction;
    // hence the tolerance of one unit.
    EXPECT_NEAR(double(dialog->Left()), 300.0, 1.0);
    EXPECT_TRUE(form->Modified());
    // Back on a report page the form is let go and the workspace comes home.
    form->SwitchToPage(page);
    EXPECT_EQ(form->DialogForm(), nullptr);
    EXPECT_FALSE(form->isAncestorOf(dialogForm));
    EXPECT_FALSE(dialogForm->isVisible());
    // With the callback cleared, a hidden form can no longer report changes to the window.
    EXPECT_FALSE(dialogForm->OnModify);
    EXPECT_TRUE(form->isAncestorOf(form->Workspace()));
    EXPECT_TRUE(form->Workspace()->MarginsPanel()->isVisible());
    form->SwitchToPage(dialog);
    EXPECT_EQ(form->Workspace()->parentWidget(), dialogForm);
    // Closing the window leaves the form to its page.
    delete form;
    // Cleared so that TearDown does not delete the window a second time.
    form = nullptr;
    EXPECT_EQ(dialog->DialogForm(), dialogForm);
    // A Qt parent deletes its child widgets. That the form is alive and has no parent shows it was
    // taken out of the window before the window's children were destroyed.
    EXPECT_EQ(dialogForm->parentWidget(), nullptr);
}

} // namespace designer_workspace_tools_test

namespace designer_workspace_tools_test {

TEST_F(DesignerWorkspaceToolsTest, TheGuidesOfALoadedTemplateAreDrawnAndSavedWithIt)
{
    // A horizontal guide is given by its height on the page and a vertical one by its distance
    // from the left, so these make a line at y = 120 and another at x = 200.
    page->SetHGuides({QStringLiteral("120")});
    page->SetVGuides({QStringLiteral("200")});
    const QString file = dir.path() + QStringLiteral("/guides.vd3");
    // Saved before the window opens and loaded into it afterwards, so the guides checked below
    // have been through the file.
    report->SaveToFile(file);
    open();
    form->LoadFile(file);
    TDesignerWorkspace *ws = form->Workspace();
    ASSERT_TRUE(ws->ShowGuides());
    EXPECT_EQ(ws->PageVGuides(), QStringList{QStringLiteral("200")});
    QImage img(ws->size(), QImage::Format_RGB32);
    {
        // The painter lives in its own block: it must finish with the image before the pixels are
        // read.
        QPainter p(&img);
        ws->PaintTo(p, img.rect());
    }
    const QRgb guide = toQColor(0xFFCC00).rgb();
    // Each sample lies on one guide and far from the other: x = 200 is tested at y = 700, and y =
    // 120 at x = 500.
    EXPECT_EQ(img.pixel(200, 700), guide);
    EXPECT_EQ(img.pixel(500, 120), guide);
}

} // namespace designer_workspace_tools_test

namespace designer_workspace_tools_test {

TEST_F(DesignerWorkspaceToolsTest, WithCaptionsEachFieldGetsItsNameAboveIt)
{
    open();
    makeTree();
    // Both flags are set, so one dropped field makes two text objects: the bound field and its
    // caption.
    tree->SetDataTreeFlags(dtfInsField | dtfInsCaption);
    tree->DataTree()->setCurrentItem(find(tree->DataTree(), QStringLiteral("City")));
    TDesignerWorkspace *ws = form->Workspace();
    ASSERT_TRUE(ws->DataTreeDragOver(tree, 100, 300));
    // Read before the drop, because the drop disarms the insertion.
    const long double top = ws->Insertion().Top, height = ws->Insertion().Height;
    ws->DataTreeDrop(tree, 100, 300);
    const QList<TvdxMemoView *> list = memos();
    ASSERT_EQ(list.size(), 2);
    // The caption is told apart by its empty data field, so the order in which the two were
    // created does not matter.
    TvdxMemoView *field = list[0]->DataField().isEmpty() ? list[1] : list[0];
    TvdxMemoView *caption = field == list[0] ? list[1] : list[0];
    EXPECT_EQ(field->DataField(), QStringLiteral("City"));
    EXPECT_EQ(caption->Text().trimmed(), QStringLiteral("City"));
    // The caption takes the place of the dragged frame and the field moves down by one frame
    // height.
    EXPECT_NEAR(double(field->AbsTop() - caption->AbsTop()), double(height), 1e-6);
    EXPECT_NEAR(double(caption->AbsTop()), double(top), 1e-6);
}

TEST_F(DesignerWorkspaceToolsTest, WithoutInsertFlagsAFieldDropInsertsNothing)
{
    open();
    makeTree();
    tree->SetDataTreeFlags(0);
    tree->DataTree()->setCurrentItem(find(tree->DataTree(), QStringLiteral("Name")));
    TDesignerWorkspace *ws = form->Workspace();
    // The answer to the drag is left unchecked here; what counts is that the drop adds no text
    // object.
    ws->DataTreeDragOver(tree, 100, 300);
    ws->DataTreeDrop(tree, 100, 300);
    EXPECT_TRUE(memos().isEmpty());
}

TEST_F(DesignerWorkspaceToolsTest, TheHandToolScrollsThePageWithThePointer)
{
    open();
    // Enlarged so that the page is bigger than the view and both bars have room for the distances
    // dragged below.
    form->SetScale(3);
    QApplication::processEvents();
    TDesignerWorkspace *ws = form->Workspace();
    QScrollBar *h = form->ScrollBox()->horizontalScrollBar(), *v = form->ScrollBox()->verticalScrollBar();
    ASSERT_GT(h->maximum(), 100);
    ASSERT_GT(v->maximum(), 100);
    h->setValue(0);
    v->setValue(0);
    ws->SetTool(dtHand);
    ws->MouseDown(400, 400, Qt::LeftButton, 0);
    ws->MouseMove(340, 370, 0);
    ws->MouseUp(340, 370, Qt::LeftButton, 0);
    // The page goes along with the pointer, so the bars move the opposite way: from 400 to 340
    // scrolls right by 60, and from 400 to 370 scrolls down by 30.
    EXPECT_EQ(h->value(), 60);
    EXPECT_EQ(v->value(), 30);
    EXPECT_EQ(ui.Prompts().size(), 0);
}

} // namespace designer_workspace_tools_test

namespace designer_workspace_tools_test {

TEST_F(DesignerWorkspaceToolsTest, AZoomBandFitsTheDrawnPartIntoTheView)
{
    open();
    form->SetScale(1);
    QApplication::processEvents();
    TDesignerWorkspace *ws = form->Workspace();
    ws->SetTool(dtZoom);
    ws->MouseDown(100, 100, Qt::LeftButton, 0);
    ws->MouseMove(300, 200, 0);
    ws->MouseUp(300, 200, Qt::LeftButton, 0);
    QWidget *viewport = form->ScrollBox()->viewport();
    // The band is 200 by 100 pixels at scale 1, and the view gives up 16 pixels in each direction.
    // The smaller ratio wins so that the whole band fits: a viewport of 616 by 416 would give 3
    // across and 4 down, and so a scale of 3.
    const double expected = std::min((viewport->width() - 16) / 200.0, (viewport->height() - 16) / 100.0);
    EXPECT_NEAR(double(form->Scale()), expected, 1e-9);
    EXPECT_EQ(ws->Mode(), dmNone);
    EXPECT_EQ(form->SelectedObjects()->Count(), 1) << "the band selects nothing";
}

} // namespace designer_workspace_tools_test

namespace designer_workspace_tools_test {

// The object under the mouse takes presses, releases, the wheel and drags
// through its in-place editors before the workspace makes gestures of them.
class DesignerInPlaceTest : public DesignerWorkspaceToolsTest {
protected:
    // Builds a band with one text object before opening the window, then clears the modified flag
    // so that setting up does not count as a change.
    void openWithMemo()
    {
        band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 100, 0, 200);
        memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(40, 40, 200, 40);
        memo->SetText(QStringLiteral("Before"));
        open();
        form->SetModified(false);
    }
    // Gives the memo's middle in workspace pixels, which depend on the scale, so call it again
    // after a change of scale. With an absolute position of (40, 140) and a size of 200 by 40, it
    // is (140, 160) at scale 1 and (280, 320) at scale 2.
    QPoint memoCentre() const
    {
        const long double s = form->Workspace()->Scale();
        return QPoint(int((memo->AbsLeft() + memo->Width() / 2) * s), int((memo->AbsTop() + memo->Height() / 2) * s));
    }
    // Sends a move without buttons, which tells the workspace what lies under the mouse. Tests
    // call it before a press or a wheel step, since those go to the object found there.
    void hover(const QPoint &p)
    {
        TDesignerWorkspace *ws = form->Workspace();
        QMouseEvent mv(QEvent::MouseMove, p, ws->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(ws, &mv);
    }
    // Returns the text editor now showing over the page, or null. Hidden ones are passed over, so
    // an editor that has closed but still exists does not count as open.
    QPlainTextEdit *openEdit() const
    {
        for (auto *e : form->Workspace()->findChildren<QPlainTextEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // A wheel step as the window system delivers it (such a step goes on to
    // the parents when the workspace leaves it).
    void wheel(const QPoint &p, int delta)
    {
        TDesignerWorkspace *ws = form->Workspace();
        QWheelEvent w(p, ws->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // QEvent has no public setter for this flag; the QtTest helper class can set it.
        QSpontaneKeyEvent::setSpontaneous(&w);
        // Goes to notify directly, because sendEvent would clear the flag again.
        qApp->notify(ws, &w);
    }

    // Both stay null in a test that calls open() without openWithMemo(); the page owns them.
    TvdxMasterData *band = nullptr;
    TvdxMemoView *memo = nullptr;
};

TEST_F(DesignerInPlaceTest, TheTextToolOpensTheTextEditorOverTheObjectAndTheTypedTextIsOneChange)
{
    openWithMemo();
    TDesignerWorkspace *ws = form->Workspace();
    ws->SetTool(dtText);
    const QPoint p = memoCentre();
    hover(p);
    QTest::mousePress(ws, Qt::LeftButton, {}, p);
    QTest::mouseRelease(ws, Qt::LeftButton, {}, p);
    QPlainTextEdit *edit = openEdit();
    ASSERT_NE(edit, nullptr) << "the release reached the text object's editor";
    EXPECT_TRUE(edit->geometry().contains(p));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Before"));
    // Taken once the editor is open, so the difference covers the typed text alone.
    const int before = form->ModifyCount();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("After"));
    // Ctrl+Return ends the editing and keeps the text; a plain Return would belong to the text
    // itself.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("After"));
    EXPECT_EQ(form->ModifyCount(), before + 1);
    EXPECT_EQ(openEdit(), nullptr);
    // The template keeps the typed text.
    const QString file = dir.path() + QStringLiteral("/typed.vd3");
    report->SaveToFile(file);
    TvdxReport again;
    ASSERT_TRUE(again.LoadFromFile(file));
    auto *loaded = qobject_cast<TvdxMemoView *>(again.FindObject(QStringLiteral("Memo1")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Text().trimmed(), QStringLiteral("After"));
}

TEST_F(DesignerInPlaceTest, AnOpenTextEditorTakesTheWheelElseThePageScrolls)
{
    openWithMemo();
    // Set before the memo's centre is worked out, and large enough to give the vertical bar room
    // to move.
    form->SetScale(2);
    QApplication::processEvents();
    TDesignerWorkspace *ws = form->Workspace();
    QScrollBar *v = form->ScrollBox()->verticalScrollBar();
    ASSERT_GT(v->maximum(), 100);
    v->setValue(0);
    ws->SetTool(dtText);
    const QPoint p = memoCentre();
    hover(p);
    QTest::mousePress(ws, Qt::LeftButton, {}, p);
    QTest::mouseRelease(ws, Qt::LeftButton, {}, p);
    ASSERT_NE(openEdit(), nullptr);
    wheel(p, -120);
    EXPECT_EQ(v->value(), 0) << "the editor took the wheel";
    // Escape closes the editor without committing, which the last check confirms by the old text.
    QTest::keyClick(openEdit(), Qt::Key_Escape);
    ASSERT_EQ(openEdit(), nullptr);
    hover(p);
    wheel(p, -120);
    EXPECT_GT(v->value(), 0) << "without an open editor the page scrolls";
    EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Before")) << "Esc dropped nothing typed";
}

TEST_F(DesignerInPlaceTest, AFieldDraggedOntoATextObjectBindsItInsteadOfMakingANewOne)
{
    openWithMemo();
    makeTree();
    QTreeWidgetItem *name = find(tree->DataTree(), QStringLiteral("Name"));
    ASSERT_NE(name, nullptr);
    tree->DataTree()->setCurrentItem(name);
    TDesignerWorkspace *ws = form->Workspace();
    QObject *source = tree->DataTree();
    // Still inside the memo, which reaches 100 pixels to each side of its centre and 20 above and
    // below.
    const QPoint p = memoCentre() + QPoint(8, 8);
    const int before = form->ModifyCount();
    EXPECT_TRUE(ws->DragOverAt(source, nullptr, p.x(), p.y()));
    EXPECT_EQ(ws->Insertion().ComponentClass, nullptr) << "no new object is armed over the text object";
    EXPECT_TRUE(ws->DropAt(source, nullptr, p.x(), p.y()));
    EXPECT_EQ(memo->DataSet(), customers);
    EXPECT_EQ(memo->DataField(), QStringLiteral("Name"));
    EXPECT_EQ(memos().size(), 1);
    EXPECT_EQ(form->ModifyCount(), before + 1);
    // Over empty paper the same field arms a new text object.
    EXPECT_TRUE(ws->DragOverAt(source, nullptr, 500, 700));
    // The band is 200 high from 100 down, so a point at 700 is well below it and the memo.
    EXPECT_EQ(ws->Insertion().ComponentClass, &TvdxMemoView::staticMetaObject);
    EXPECT_TRUE(ws->DropAt(source, nullptr, 500, 700));
    EXPECT_EQ(memos().size(), 2);
}

TEST_F(DesignerInPlaceTest, KeysOnTheScrollBoxMoveTheSelectionNotThePage)
{
    openWithMemo();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
    // At this scale the page is wider than the view, so an arrow key that scrolled by mistake
    // would show in the bar.
    form->SetScale(2);
    QApplication::processEvents();
    QScrollBar *h = form->ScrollBox()->horizontalScrollBar();
    ASSERT_GT(h->maximum(), 0);
    h->setValue(0);
    // Opening the window may leave something selected; cleared so that the key moves the memo
    // alone.
    form->SelectedObjects()->Clear();
    form->SelectedObjects()->Add(memo);
    // A page shown gives the scroll box the focus.
    form->ScrollBox()->setFocus();
    ASSERT_TRUE(form->ScrollBox()->hasFocus());
    const int before = form->ModifyCount();
    QTest::keyClick(form->ScrollBox(), Qt::Key_Right, Qt::ControlModifier);
    // The step is one page unit whatever the scale: 40 becomes 41, even though the page is shown
    // at twice its size.
    EXPECT_NEAR(double(memo->Left()), 41.0, 1e-9);
    EXPECT_EQ(h->value(), 0) << "the arrow did not scroll";
    EXPECT_EQ(form->ModifyCount(), before + 1);
}

TEST_F(DesignerInPlaceTest, KeysPressedOnADialogPagesFormReachTheDesignPage)
{
    auto *dialog = new TvdxDialogPage(report.get());
    dialog->SetName(QStringLiteral("DialogPage1"));
    dialog->SetWidth(300);
    dialog->SetHeight(200);
    auto *button = new TvdxDialogControl(dialog);
    button->SetName(QStringLiteral("Button1"));
    button->SetBounds(20, 20, 75, 25);
    open();
    form->SwitchToPage(dialog);
    TvdxDialogForm *dialogForm = form->DialogForm();
    ASSERT_NE(dialogForm, nullptr);
    form->SelectedObjects()->Clear();
    form->SelectedObjects()->Add(button);
    form->SetModified(false);
    const int before = form->ModifyCount();
    dialogForm->setFocus();
    QTest::keyClick(dialogForm, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NEAR(double(button->Left()), 21.0, 1e-9) << "Ctrl+Right moves by one unit";
    EXPECT_NEAR(double(button->Top()), 20.0, 1e-9);
    EXPECT_EQ(form->ModifyCount(), before + 1) << "one change when the key is let go";
    QTest::keyClick(dialogForm, Qt::Key_Down, Qt::ShiftModifier);
    // With Shift the arrow resizes instead of moving, by one grid step rather than one unit.
    EXPECT_NEAR(double(button->Height()), 25.0 + double(form->Workspace()->GridY()), 1e-9);
    // Ctrl+Z with the focus on the form undoes the last change (the old page
    // frees the form that had the focus).
    QTest::keyClick(dialogForm, Qt::Key_Z, Qt::ControlModifier);
    // Undo puts new objects in place of the old ones, so the button is looked up by name and the
    // earlier pointers to the button, the page and its form must not be used from here on.
    auto *restored = qobject_cast<TvdxDialogControl *>(report->FindObject(QStringLiteral("Button1")));
    ASSERT_NE(restored, nullptr);
    EXPECT_NEAR(double(restored->Height()), 25.0, 1e-9);
    // Only the resize is undone and the earlier move to 21 stays, so the two key presses are
    // separate steps of the undo history.
    EXPECT_NEAR(double(restored->Left()), 21.0, 1e-9);
}

} // namespace designer_workspace_tools_test
