// Every command a user reaches in the real designer window does its work
// there: completion and data-tree fields on the code page, the debugger's
// windows docked under the editor, the data tree's several fields dropped
// as a data band and its buttons, the report tree's menu, the View and Help
// menus, a find hit shown in the inspector, the shape's fill editor and the
// status bar's coordinates. Mouse, keys and drags go to the window as a
// user's would.
#include "designer/DesignerWindowFixture.h"
#include "designer/DesignerMenuClick.h"
#include "designer/InspectorClicks.h"
#include "core/vdResources.h"
#include "core/vdxVariables.h"
#include "designer/controls/vdxRuler.h"
#include "designer/editors/fill/vdxFillEditorForm.h"
#include "designer/editors/report/vdxReportDataForm.h"
#include "designer/editors/variables/vdxEditVar.h"
#include "designer/inspector/vdxInsp.h"
#include "designer/periphery/about/vdxAboutForm.h"
#include "designer/periphery/find/vdxSearchDesignForm.h"
#include "designer/periphery/options/vdxOptionsEditor.h"
#include "designer/settings/vdxDesigner.h"
#include "designer/scripteditor/vdxDebugForms.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/trees/vdxDataTree.h"
#include "designer/trees/vdxReportTree.h"
#include "engine/vdxPreviewPages.h"
#include "engine/vdxTraceExport.h"
#include "preview/vdxDock.h"
#include "preview/vdxToolPanels.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_shape.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QCheckBox>
#include <QSet>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

bool vdxHasAction(const QMenu *menu, const char *name)
{
    for (const QAction *a : menu->actions())
        if (a->objectName() == QLatin1String(name))
            return true;
    return false;
}

// Every row of a property list, folded or not, as path=value.
void listRows(TvdxPropertyList *list, const QString &prefix, QStringList &out)
{
    for (int i = 0; list && i < list->Count(); ++i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        const QString path = prefix + item->Name();
        out << path + u'=' + item->Editor()->GetValue();
        listRows(item->SubProperty(), path + u'.', out);
    }
}

// The inspector's grid as a user works it: a row found by its path, clicked
// on its name, typed into and confirmed with Return.
struct InspectorGrid {
    TvdxObjectInspector *insp;

    int rowOf(const QString &path) const
    {
        for (int r = 0; r < insp->RowCount(); ++r)
            if (insp->RowPath(r) == path)
                return r;
        return -1;
    }
    QPoint pointOf(int row, int x) const
    {
        const QPoint p(x, row * insp->RowHeight() + insp->RowHeight() / 2);
        if (auto *box = qobject_cast<QScrollArea *>(insp->Grid()->parentWidget()->parentWidget()))
            box->ensureVisible(p.x(), p.y());
        return p;
    }
    void clickRow(const QString &path) const
    {
        const int row = rowOf(path);
        ASSERT_GE(row, 0) << qPrintable(path);
        QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, pointOf(row, insp->SplitterPos() - 4));
        ASSERT_EQ(insp->ItemIndex(), row);
    }
    void typeInto(const QString &path, const QString &text) const
    {
        clickRow(path);
        insp->Edit1()->selectAll();
        QTest::keyClicks(insp->Edit1(), text);
        QTest::keyClick(insp->Edit1(), Qt::Key_Return);
        QApplication::processEvents();
    }
    // Every row the inspector holds, properties then events, with its value.
    QStringList values() const
    {
        QStringList out;
        listRows(insp->PropertyList(), QString(), out);
        listRows(insp->EventList(), QString(), out);
        return out;
    }
};

class WiredWindow : public DesignerWindowFixture {
protected:
    void SetUp() override
    {
        DesignerWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        form->resize(1200, 800);
        // A data set of the report's own, on its data page: it is saved with the template.
        for (int i = 0; i < report->PagesCount() && !dataPage; ++i)
            dataPage = qobject_cast<TvdxDataPage *>(report->Pages(i));
        ASSERT_TRUE(dataPage);
        customers = new TvdxUserDataSet(dataPage);
        customers->SetName(QStringLiteral("CustomersDS"));
        customers->SetUserName(QStringLiteral("Customers"));
        customers->SetFields({QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Zip")});
        report->DataSets()->Add(customers);
        title = new TvdxReportTitle(page);
        title->SetName(QStringLiteral("ReportTitle1"));
        title->SetBounds(0, 0, 700, 60);
        memo1 = new TvdxMemoView(title);
        memo1->SetName(QStringLiteral("Memo1"));
        memo1->SetBounds(20, 10, 300, 30);
        memo1->SetText(QStringLiteral("original"));
        memo1->SetHint(QStringLiteral("needle in a hint"));
        form->ReloadReport();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
        QApplication::processEvents();
    }
    // The data tree's Variables tab, its tool strip opened from the tree's
    // corner button, and the strip's Variables button, shown.
    void openVariablesStrip(TvdxDataTreeForm *tree, TvdxToolPanelButton *&variables)
    {
        QTest::mouseClick(tree->Tabs(), Qt::LeftButton, {}, tree->Tabs()->tabRect(1).center());
        ASSERT_EQ(tree->GetActivePage(), 1);
        TvdxTreeView *vars = tree->VariablesTree();
        if (!tree->VariablesPanel()->ToolVisible())
            QTest::mouseClick(vars->viewport(), Qt::LeftButton, {}, vars->ExpandButtonRect().center());
        ASSERT_TRUE(tree->VariablesPanel()->ToolVisible());
        variables = tree->ToolButton(tree->VariablesPanel(), TvdxDataTreeForm::tagVariables);
        ASSERT_TRUE(variables && variables->isVisible());
    }
    TvdxDataTreeForm *dataTree() const
    {
        return form->DataTree() ? qobject_cast<TvdxDataTreeForm *>(form->DataTree()->parentWidget()) : nullptr;
    }
    TvdxReportTreeForm *reportTree() const
    {
        return form->ReportTree() ? qobject_cast<TvdxReportTreeForm *>(form->ReportTree()->parentWidget()) : nullptr;
    }
    TvdxObjectInspector *inspector() const
    {
        return form->Inspector() ? qobject_cast<TvdxObjectInspector *>(form->Inspector()->parentWidget()) : nullptr;
    }
    TvdxSyntaxMemo *codeEditor() const { return form->CodeWindow()->findChild<TvdxSyntaxMemo *>(); }
    // The node of a data set (field empty) or of one of its fields.
    QTreeWidgetItem *dataNode(const QString &dataSet, const QString &field = QString()) const
    {
        QTreeWidgetItem *root = dataTree()->DataTree()->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i) {
            QTreeWidgetItem *ds = root->child(i);
            if (ds->text(0) != dataSet)
                continue;
            if (field.isEmpty())
                return ds;
            for (int k = 0; k < ds->childCount(); ++k)
                if (ds->child(k)->text(0) == field)
                    return ds->child(k);
        }
        return nullptr;
    }
    void clickNode(QTreeWidget *tree, QTreeWidgetItem *node, Qt::KeyboardModifiers mods = {},
                   Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(node);
        tree->scrollToItem(node);
        const QPoint p = tree->visualItemRect(node).center();
        QTest::mouseClick(tree->viewport(), button, mods, p);
        // The window system follows a right press with a context menu request.
        if (button == Qt::RightButton) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, p, tree->viewport()->mapToGlobal(p), mods);
            QApplication::sendEvent(tree->viewport(), &menu);
        }
        QApplication::processEvents();
    }
    // A drag of the tree's selected nodes as the window system delivers it
    // to the target: the data the tree's drag carries, entering, two moves
    // and the drop, at the target's own points. True when the drop was taken.
    static bool dragSelection(QTreeWidget *tree, QWidget *target, const QList<QPoint> &path)
    {
        std::unique_ptr<QMimeData> data(tree->model()->mimeData(tree->selectionModel()->selectedIndexes()));
        if (!data)
            return false;
        QDragEnterEvent enter(path.first(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        for (const QPoint &p : path) {
            QDragMoveEvent move(p, Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(target, &move);
        }
        QDropEvent drop(path.last(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QApplication::processEvents();
        return drop.isAccepted();
    }
    // Opens a menu of the menu bar (and its submenus, in order) and clicks
    // one of the last menu's items, as a mouse would; the menu is kept as a
    // picture on the way.
    void clickMenu(QStringList menus, const char *actionName)
    {
        QList<QMenu *> path;
        for (const QString &name : menus) {
            path << form->findChild<QMenu *>(name);
            ASSERT_TRUE(path.last()) << qPrintable(name);
        }
        QAction *a = form->findChild<QAction *>(QString::fromLatin1(actionName));
        ASSERT_TRUE(a) << actionName;
        vdxClickMenuPath(form, path, a, [this](QMenu *menu) {
            saveGrab(menu->grab().toImage(), QStringLiteral("menu-%1.png").arg(menu->objectName()));
        });
    }
    void reactivate()
    {
        QApplication::processEvents();
        form->activateWindow();
        ASSERT_TRUE(vdtest::waitUntil([this] { return QApplication::activeWindow() == form; }));
    }
    QString grabWindow(const char *name)
    {
        QApplication::processEvents();
        const QImage img = form->grab().toImage();
        saveGrab(img, QString::fromLatin1(name));
        return QString();
    }

    TvdxDataPage *dataPage = nullptr;
    TvdxUserDataSet *customers = nullptr;
    TvdxReportTitle *title = nullptr;
    TvdxMemoView *memo1 = nullptr;
};

// Ctrl+Space offers the report's objects and the script engine's functions;
// a field from the data tree goes into the code where it is dropped, and a
// double click on it puts it at the caret.
TEST_F(WiredWindow, TheCodePageCompletesNamesAndTakesDataTreeFields)
{
    clickTab(0);
    ASSERT_TRUE(form->CodePageShown());
    TvdxSyntaxMemo *memo = codeEditor();
    ASSERT_TRUE(memo);
    memo->SetLines({QStringLiteral("begin"), QString(), QString(), QString(), QStringLiteral("end.")});
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(memo->GutterWidth() + 4, memo->CharHeight() + 2));
    ASSERT_EQ(memo->GetPos().y(), 2);

    struct Case {
        const char *typed;
        const char *offered; // an entry the list must hold
        const char *accepted; // the line after Enter
    } cases[] = {
        {"Mem", "Memo1: TvdxMemoView", "Memo1"},
        {"Sho", "ShowMessage(Msg: Variant)", "ShowMessage()"},
        {"Repo", "Report: TvdxReport", "Report"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::keyClick(memo, Qt::Key_Home);
        QTest::keyClicks(memo, QString::fromLatin1(c.typed));
        QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(memo->CompletionOpen());
        QStringList shown;
        for (int i = 0; i < memo->CompletionListBox()->count(); ++i)
            shown << memo->CompletionListBox()->item(i)->data(Qt::UserRole).toString();
        EXPECT_TRUE(shown.contains(QString::fromLatin1(c.offered))) << qPrintable(shown.join(QLatin1String(" | ")));
        for (const QString &s : shown)
            EXPECT_TRUE(s.startsWith(QString::fromLatin1(c.typed), Qt::CaseInsensitive)) << qPrintable(s);
        saveGrab(memo->CompletionForm()->grab().toImage(), QStringLiteral("completion-%1.png").arg(QLatin1String(c.typed)));
        // The entry wanted first, then Enter.
        QListWidget *lb = memo->CompletionListBox();
        for (int i = 0; i < lb->count(); ++i)
            if (lb->item(i)->data(Qt::UserRole).toString() == QString::fromLatin1(c.offered))
                lb->setCurrentRow(i);
        QTest::keyClick(memo, Qt::Key_Return);
        EXPECT_FALSE(memo->CompletionOpen());
        EXPECT_EQ(memo->Lines().value(memo->GetPos().y() - 1), QString::fromLatin1(c.accepted));
        QTest::keyClick(memo, Qt::Key_Down);
    }
    grabWindow("code-completion.png");
    // The offscreen platform hands the activation to the popup.
    reactivate();

    // A field dragged from the data tree lands where it is dropped.
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    clickNode(tree->DataTree(), dataNode(QStringLiteral("Customers"), QStringLiteral("City")));
    const QPoint line1End(memo->GutterWidth() + memo->CharWidth() * 5 + 2, memo->CharHeight() / 2);
    ASSERT_TRUE(dragSelection(tree->DataTree(), memo->viewport(), {line1End + QPoint(0, 40), line1End}));
    EXPECT_EQ(memo->Lines().value(0), QStringLiteral("begin<Customers.\"City\">"));
    EXPECT_TRUE(memo->hasFocus());
    // Anything else dragged over the editor is refused.
    QMimeData plain;
    plain.setText(QStringLiteral("x"));
    QDragEnterEvent foreign(line1End, Qt::CopyAction, &plain, Qt::LeftButton, {});
    QApplication::sendEvent(memo->viewport(), &foreign);
    EXPECT_FALSE(foreign.isAccepted());

    // A double click puts the field at the caret.
    form->SetModified(false);
    memo->SetPos(1, 5);
    clickNode(tree->DataTree(), dataNode(QStringLiteral("Customers"), QStringLiteral("Zip")));
    QTreeWidgetItem *zip = dataNode(QStringLiteral("Customers"), QStringLiteral("Zip"));
    QTest::mouseDClick(tree->DataTree()->viewport(), Qt::LeftButton, {}, tree->DataTree()->visualItemRect(zip).center());
    QApplication::processEvents();
    EXPECT_EQ(memo->Lines().value(4), QStringLiteral("<Customers.\"Zip\">end."));
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_TRUE(form->Modified());
}

// The watch and breakpoint windows are docked under the code editor, inside
// the window; the View menu hides and shows them there.
TEST_F(WiredWindow, TheDebuggerWindowsAreDockedUnderTheCodeEditor)
{
    clickTab(0);
    auto *watches = form->findChild<TvdxWatchForm *>();
    auto *breaks = form->findChild<TvdxBreakPointsForm *>();
    ASSERT_TRUE(watches);
    ASSERT_TRUE(breaks);
    TvdxSyntaxMemo *memo = codeEditor();
    const QRect editor(memo->mapTo(form, QPoint(0, 0)), memo->size());
    for (QWidget *w : {static_cast<QWidget *>(watches), static_cast<QWidget *>(breaks)}) {
        SCOPED_TRACE(qPrintable(w->windowTitle()));
        EXPECT_FALSE(w->isWindow());
        EXPECT_EQ(w->window(), form);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(form->CodeDockSite()->isAncestorOf(w));
        const QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
        EXPECT_GE(r.top(), editor.bottom()) << "below the editor";
        EXPECT_TRUE(form->rect().contains(r));
        EXPECT_GT(r.width(), 100);
        EXPECT_GT(r.height(), 60);
    }
    grabWindow("code-docks.png");
    // A breakpoint set with F5 shows in the docked list.
    memo->setFocus();
    memo->SetPos(1, 1);
    memo->SetLines({QStringLiteral("begin"), QStringLiteral("  ShowMessage(1);"), QStringLiteral("end.")});
    memo->SetPos(3, 2);
    QTest::keyClick(memo, Qt::Key_F5);
    ASSERT_EQ(breaks->BreakPGR->rowCount(), 1);
    EXPECT_EQ(breaks->BreakPGR->item(0, 1)->text(), QStringLiteral("2"));

    clickMenu({"ViewMenu", "ToolbarsCmd"}, "WatchTBCmd");
    EXPECT_FALSE(watches->isVisible());
    EXPECT_TRUE(breaks->isVisible());
    clickMenu({"ViewMenu", "ToolbarsCmd"}, "WatchTBCmd");
    EXPECT_TRUE(watches->isVisible());
    EXPECT_FALSE(watches->isWindow());
}

// Three fields of a data set dragged together with the data set from the
// data tree onto the empty page make a master data band bound to the data
// set holding three text objects bound to the fields; the template saved
// and read back holds the same.
TEST_F(WiredWindow, SeveralFieldsDroppedFromTheDataTreeMakeABoundDataBand)
{
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    TvdxTreeView *view = tree->DataTree();
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The data set, then its fields with Ctrl held.
    clickNode(view, dataNode(QStringLiteral("Customers")));
    for (const char *field : {"Name", "City", "Zip"})
        clickNode(view, dataNode(QStringLiteral("Customers"), QString::fromLatin1(field)), Qt::ControlModifier);
    ASSERT_EQ(tree->GetSelectionCount(), 4);

    // Below the title band, on the empty part of the page.
    const QPoint from = at(100, 300), to = at(40, 200);
    ASSERT_TRUE(dragSelection(view, ws, {from, (from + to) / 2, to}));
    saveGrab(grab(), QStringLiteral("fields-dropped.png"));

    TvdxMasterData *band = nullptr;
    for (TvdxComponent *c : page->GetAllObjects())
        if (auto *b = qobject_cast<TvdxMasterData *>(c))
            band = b;
    ASSERT_TRUE(band);
    EXPECT_EQ(band->DataSet(), customers);
    QStringList fields, names;
    QList<int> tags;
    for (TvdxComponent *c : band->Objects().List())
        if (auto *m = qobject_cast<TvdxMemoView *>(c)) {
            EXPECT_EQ(m->DataSet(), customers);
            fields << m->DataField();
            names << m->Name();
            tags << m->IndexTag();
        }
    EXPECT_EQ(fields, (QStringList{"Name", "City", "Zip"}));
    EXPECT_EQ(names, (QStringList{"Name", "City", "Zip"}));
    EXPECT_EQ(tags, (QList<int>{1, 2, 3}));
    EXPECT_TRUE(form->Modified());
    // Selected: the three new text objects.
    EXPECT_EQ(form->SelectedObjects()->Count(), 3);

    const QString file = dir.file(QStringLiteral("dropped.vd3"));
    report->SaveToFile(file);
    TvdxReport again;
    ASSERT_TRUE(again.LoadFromFile(file));
    again.SetIniFile(report->IniFile());
    QBuffer first, second;
    first.open(QIODevice::WriteOnly);
    second.open(QIODevice::WriteOnly);
    report->SaveToStream(first);
    again.SaveToStream(second);
    EXPECT_EQ(first.data(), second.data());
    auto *band2 = qobject_cast<TvdxMasterData *>(again.FindObject(band->Name()));
    ASSERT_TRUE(band2);
    ASSERT_TRUE(band2->DataSet());
    EXPECT_EQ(band2->DataSet()->UserName(), QStringLiteral("Customers"));
    auto *city = qobject_cast<TvdxMemoView *>(again.FindObject(QStringLiteral("City")));
    ASSERT_TRUE(city);
    EXPECT_EQ(city->Parent(), band2);
    EXPECT_EQ(city->DataField(), QStringLiteral("City"));
}

// The data tree's "Select DataSet" and "Variables..." buttons open what the
// Report menu's Data... and Variables... open.
TEST_F(WiredWindow, TheDataTreeButtonsOpenTheReportMenusDialogs)
{
    QStringList shown;
    ui.OnShowModal = [&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        saveGrab(d.grab().toImage(), QStringLiteral("dialog-%1.png").arg(QString::fromLatin1(d.metaObject()->className())));
        // The variables tree shows its caption whole: "(no variables defined)".
        if (auto *vars = qobject_cast<TvdxVarEditorForm *>(&d)) {
            QTreeWidgetItem *root = vars->VarTree->topLevelItem(0);
            EXPECT_TRUE(root);
            if (root) {
                // Its picture first.
                const int margin = 2 * (vars->VarTree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) +
                                   (root->icon(0).isNull() ? 0 : vars->VarTree->iconSize().width() + 4);
                EXPECT_LE(vars->VarTree->fontMetrics().horizontalAdvance(root->text(0)) + margin,
                          vars->VarTree->columnWidth(0))
                    << qPrintable(root->text(0));
            }
        }
        return int(QDialog::Rejected);
    };
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    TvdxToolPanelButton *select = tree->ToolButton(tree->DataPanel(), TvdxDataTreeForm::tagSelectDataSet);
    ASSERT_TRUE(select && select->isVisible());
    QTest::mouseClick(select, Qt::LeftButton, {}, select->rect().center());
    clickMenu({"ReportMenu"}, "ReportDataCmd");
    EXPECT_EQ(shown, (QStringList{"TvdxReportDataForm", "TvdxReportDataForm"}));

    shown.clear();
    TvdxToolPanelButton *variables = nullptr;
    ASSERT_NO_FATAL_FAILURE(openVariablesStrip(tree, variables));
    ASSERT_TRUE(variables->isEnabled());
    QTest::mouseClick(variables, Qt::LeftButton, {}, variables->rect().center());
    clickMenu({"ReportMenu"}, "VariablesCmd");
    EXPECT_EQ(shown, (QStringList{"TvdxVarEditorForm", "TvdxVarEditorForm"}));
}

// A report without data sets: a double click on the data tree's text opens
// the report data dialog while a page is shown.
TEST_F(WiredWindow, ADoubleClickOnAnEmptyDataTreeOpensTheReportDataDialog)
{
    report->DataSets()->Clear();
    form->UpdateDataTree();
    QStringList shown;
    ui.OnShowModal = [&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    };
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree->NoDataL()->isVisible());
    QTest::mouseDClick(tree->NoDataL(), Qt::LeftButton, {}, tree->NoDataL()->rect().center());
    EXPECT_EQ(shown, QStringList{"TvdxReportDataForm"});
}

// A right click in the report tree shows the design page's menu, except
// over the report's own node.
TEST_F(WiredWindow, TheReportTreeHasTheDesignPagesMenu)
{
    TvdxReportTreeForm *tree = reportTree();
    ASSERT_TRUE(tree);
    QTreeWidgetItem *memoNode = tree->NodeOf(memo1);
    clickNode(tree->Tree(), memoNode);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Items(0), memo1);
    clickNode(tree->Tree(), memoNode, {}, Qt::RightButton);
    ASSERT_TRUE(vdtest::waitUntil([this] { return form->PagePopup->isVisible(); }));
    saveGrab(form->PagePopup->grab().toImage(), QStringLiteral("report-tree-menu.png"));
    EXPECT_TRUE(vdxHasAction(form->PagePopup, "DeleteCmd"));
    // Delete from that menu deletes the object.
    QAction *del = form->findChild<QAction *>(QStringLiteral("DeleteCmd"));
    ASSERT_TRUE(del && del->isEnabled());
    QTest::mouseClick(form->PagePopup, Qt::LeftButton, {}, form->PagePopup->actionGeometry(del).center());
    QApplication::processEvents();
    EXPECT_EQ(report->FindObject(QStringLiteral("Memo1")), nullptr);
    memo1 = nullptr;
    if (form->PagePopup->isVisible())
        form->PagePopup->close();

    clickNode(tree->Tree(), tree->NodeOf(report.get()));
    clickNode(tree->Tree(), tree->NodeOf(report.get()), {}, Qt::RightButton);
    QApplication::processEvents();
    EXPECT_FALSE(form->PagePopup->isVisible());
}

// A change of a property (an object dragged) keeps the report tree's nodes
// and what the user folded; a change of the outline (an object deleted)
// builds the nodes anew.
TEST_F(WiredWindow, TheReportTreeKeepsItsFoldsUntilTheOutlineChanges)
{
    TvdxReportTreeForm *tree = reportTree();
    ASSERT_TRUE(tree);
    auto *band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 200, 700, 60);
    auto *memo2 = new TvdxMemoView(band);
    memo2->SetName(QStringLiteral("Memo2"));
    memo2->SetBounds(400, 10, 100, 30);
    form->ReloadReport();
    QTreeWidgetItem *bandNode = tree->NodeOf(band);
    ASSERT_TRUE(bandNode && bandNode->isExpanded());
    // What the user folded (the fold is the view's own business).
    bandNode->setExpanded(false);
    QTreeWidgetItem *memoNode = tree->NodeOf(memo1);

    const long double left = memo1->Left();
    ws->activateWindow();
    const double x = double(memo1->AbsLeft()) + 40, y = double(memo1->AbsTop()) + 15;
    drag(at(x, y), at(x + 40, y));
    QApplication::processEvents();
    ASSERT_NE(memo1->Left(), left);
    ASSERT_TRUE(form->Modified());
    // The same nodes: those taken before are still the tree's.
    ASSERT_EQ(tree->NodeOf(band), bandNode);
    ASSERT_EQ(tree->NodeOf(memo1), memoNode);
    EXPECT_FALSE(bandNode->isExpanded());
    EXPECT_TRUE(memoNode->isSelected());

    // Memo1 is selected after the drag: Delete takes it out of the tree.
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Items(0), memo1);
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(report->FindObject(QStringLiteral("Memo1")), nullptr);
    memo1 = nullptr;
    EXPECT_EQ(tree->NodeOf(title)->childCount(), 0);
    ASSERT_TRUE(tree->NodeOf(memo2));
    EXPECT_EQ(TvdxReportTreeForm::ComponentOf(tree->NodeOf(memo2)), memo2);
    EXPECT_EQ(tree->NodeOf(memo2)->parent(), tree->NodeOf(band));
}

// An undo reads the whole design anew: the same outline under new objects.
// The report tree keeps its nodes and what the user folded, each node then
// standing for the object read anew, so a click on it selects that one.
TEST_F(WiredWindow, TheReportTreeKeepsItsNodesWhenTheDesignIsReadAnew)
{
    TvdxReportTreeForm *tree = reportTree();
    ASSERT_TRUE(tree);
    auto *band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 200, 700, 60);
    auto *memo2 = new TvdxMemoView(band);
    memo2->SetName(QStringLiteral("Memo2"));
    memo2->SetBounds(400, 10, 100, 30);
    form->ReloadReport();
    QTreeWidgetItem *bandNode = tree->NodeOf(band);
    QTreeWidgetItem *memoNode = tree->NodeOf(memo1);
    QTreeWidgetItem *memo2Node = tree->NodeOf(memo2);
    ASSERT_TRUE(bandNode && memoNode && memo2Node);
    bandNode->setExpanded(false);

    const long double left = memo1->Left();
    ws->activateWindow();
    const double x = double(memo1->AbsLeft()) + 40, y = double(memo1->AbsTop()) + 15;
    drag(at(x, y), at(x + 40, y));
    QApplication::processEvents();
    ASSERT_NE(memo1->Left(), left);
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    auto find = [&](const char *name) {
        return qobject_cast<TvdxComponent *>(report->FindObject(QString::fromLatin1(name)));
    };
    TvdxComponent *memoAgain = find("Memo1");
    ASSERT_TRUE(memoAgain);
    ASSERT_EQ(memoAgain->Left(), left) << "the drag is undone";
    ASSERT_EQ(tree->NodeOf(find("MasterData1")), bandNode);
    ASSERT_EQ(tree->NodeOf(memoAgain), memoNode);
    ASSERT_EQ(tree->NodeOf(find("Memo2")), memo2Node);
    EXPECT_FALSE(bandNode->isExpanded());
    EXPECT_EQ(TvdxReportTreeForm::ComponentOf(memoNode), memoAgain);
    EXPECT_EQ(TvdxReportTreeForm::ComponentOf(bandNode), find("MasterData1"));
    bandNode->setExpanded(true);
    QApplication::processEvents();
    clickNode(tree->Tree(), memo2Node);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), find("Memo2"));
}

// The report tree shows the designer's selection after every gesture and
// edit: exactly the objects selected, in their order, the last one current.
TEST_F(WiredWindow, TheReportTreeShowsTheSelectionOfEachGestureAndEdit)
{
    TvdxReportTreeForm *tree = reportTree();
    ASSERT_TRUE(tree);
    auto *memo2 = new TvdxMemoView(title);
    memo2->SetName(QStringLiteral("Memo2"));
    memo2->SetBounds(400, 10, 100, 30);
    form->ReloadReport();
    // By name: an undo loads the design anew, its objects with it.
    auto find = [&](const char *name) {
        return qobject_cast<TvdxComponent *>(report->FindObject(QString::fromLatin1(name)));
    };
    auto click = [&](const char *name, Qt::KeyboardModifiers mods = {}) {
        TvdxComponent *c = find(name);
        ASSERT_TRUE(c) << name;
        const QPoint p = at(double(c->AbsLeft()) + 10, double(c->AbsTop()) + double(c->Height()) - 6);
        move(p, Qt::NoButton, mods);
        QTest::mouseClick(ws, Qt::LeftButton, mods, p);
    };
    auto key = [&](Qt::Key k) {
        ws->setFocus();
        QTest::keyClick(ws, k, Qt::ControlModifier);
    };
    const QString pageName = page->Name();
    struct Step {
        const char *what;
        std::function<void()> act;
        QStringList shown;
    } steps[] = {
        {"a node clicked", [&] { clickNode(tree->Tree(), tree->NodeOf(find("Memo2"))); }, {"Memo2"}},
        {"another object clicked", [&] { click("Memo1"); }, {"Memo1"}},
        {"a second one added", [&] { click("Memo2", Qt::ShiftModifier); }, {"Memo1", "Memo2"}},
        {"both stepped with a key", [&] { key(Qt::Key_Right); }, {"Memo1", "Memo2"}},
        {"the step undone", [&] { key(Qt::Key_Z); }, {"Memo1", "Memo2"}},
        {"the page below the band clicked",
         [&] {
             TvdxComponent *band = find("ReportTitle1");
             const QPoint p = at(double(band->AbsLeft()) + 300, double(band->AbsTop()) + 300);
             move(p);
             QTest::mouseClick(ws, Qt::LeftButton, {}, p);
         },
         {pageName}},
        {"one clicked alone again", [&] { click("Memo2"); }, {"Memo2"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        QApplication::processEvents();
        QStringList selected;
        for (TvdxComponent *c : *form->SelectedObjects()->ItemsList())
            selected << c->Name();
        ASSERT_EQ(selected, step.shown);
        QList<QTreeWidgetItem *> nodes;
        for (const QString &name : step.shown)
            nodes << tree->NodeOf(find(qPrintable(name)));
        EXPECT_EQ(tree->Tree()->selectedItems(), nodes);
        EXPECT_EQ(tree->Tree()->currentItem(), nodes.last());
    }
}

// A page brought up by its tab tells of its selection once: the inspector,
// the trees and the commands follow the page, never the objects of the page
// left, and are not rebuilt for each step of the switch.
TEST_F(WiredWindow, ATabClickTellsThePagesSelectionOnce)
{
    auto *page2 = new TvdxReportPage(report.get());
    page2->SetName(QStringLiteral("Page2"));
    page2->SetDefaults();
    form->ReloadReport();
    const int tab1 = report->Objects().IndexOf(page) + 1, tab2 = report->Objects().IndexOf(page2) + 1;
    clickTab(tab1);
    clickNode(reportTree()->Tree(), reportTree()->NodeOf(memo1));
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Items(0), memo1);
    QList<QList<TvdxComponent *>> told;
    QObject::connect(form, &TvdxDesignerForm::selectionChanged, form,
                     [&] { told << *form->SelectedObjects()->ItemsList(); });
    struct Case {
        int tab;
        TvdxPage *shown;
    } cases[] = {{tab2, page2}, {tab1, page}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        told.clear();
        clickTab(c.tab);
        ASSERT_EQ(form->Page(), c.shown);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0], QList<TvdxComponent *>{c.shown});
        EXPECT_TRUE(inspector()->ObjectsCB()->currentText().startsWith(c.shown->Name() + QStringLiteral(": ")))
            << qPrintable(inspector()->ObjectsCB()->currentText());
        EXPECT_TRUE(reportTree()->NodeOf(c.shown)->isSelected());
    }
}

// A page switch leaves the data alone: the data tree keeps its nodes, the
// field the user picked and the data set folded. Data that changed shows
// at the next switch.
TEST_F(WiredWindow, TheDataTreeKeepsThePickedFieldAcrossPageSwitches)
{
    auto *orders = new TvdxUserDataSet(dataPage);
    orders->SetName(QStringLiteral("OrdersDS"));
    orders->SetUserName(QStringLiteral("Orders"));
    orders->SetFields({QStringLiteral("Number")});
    report->DataSets()->Add(orders);
    auto *page2 = new TvdxReportPage(report.get());
    page2->SetName(QStringLiteral("Page2"));
    page2->SetDefaults();
    form->ReloadReport();
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    const int tab1 = report->Objects().IndexOf(page) + 1, tab2 = report->Objects().IndexOf(page2) + 1;
    clickTab(tab1);
    clickNode(tree->DataTree(), dataNode(QStringLiteral("Customers"), QStringLiteral("City")));
    QTreeWidgetItem *city = dataNode(QStringLiteral("Customers"), QStringLiteral("City"));
    QTreeWidgetItem *ordersNode = dataNode(QStringLiteral("Orders"));
    ASSERT_TRUE(city && city->isSelected());
    ASSERT_TRUE(ordersNode && ordersNode->isExpanded());
    // The fold is the view's own business, as the user clicks it.
    ordersNode->setExpanded(false);
    ASSERT_EQ(tree->GetFieldName(), QStringLiteral("<Customers.\"City\">"));

    for (int tab : {tab2, tab1, tab2}) {
        SCOPED_TRACE(tab);
        clickTab(tab);
        ASSERT_EQ(dataNode(QStringLiteral("Customers"), QStringLiteral("City")), city);
        EXPECT_TRUE(city->isSelected());
        EXPECT_FALSE(ordersNode->isExpanded());
        EXPECT_EQ(tree->GetFieldName(), QStringLiteral("<Customers.\"City\">"));
    }

    customers->SetFields({QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Zip"),
                          QStringLiteral("Phone")});
    clickTab(tab1);
    ASSERT_TRUE(dataNode(QStringLiteral("Customers"), QStringLiteral("Phone")));
    EXPECT_FALSE(dataNode(QStringLiteral("Orders"))->isExpanded());
    // A data set taken away goes from the tree, and one of the same name
    // made in its place is the one its nodes give.
    report->DataSets()->Delete(QStringLiteral("Orders"));
    delete orders;
    clickTab(tab2);
    EXPECT_FALSE(dataNode(QStringLiteral("Orders")));
    auto *again = new TvdxUserDataSet(dataPage);
    again->SetName(QStringLiteral("OrdersDS"));
    again->SetUserName(QStringLiteral("Orders"));
    again->SetFields({QStringLiteral("Number")});
    report->DataSets()->Add(again);
    clickTab(tab1);
    clickNode(tree->DataTree(), dataNode(QStringLiteral("Orders"), QStringLiteral("Number")));
    EXPECT_EQ(tree->GetDataSet(), again);
}

// View menu: rulers, guides, automatic guides and the two guide commands,
// which delete the page's guides, or, with automatic guides, pick their
// directions. Help menu: F1 opens the topic of what is in front, About the
// about box.
TEST_F(WiredWindow, TheViewAndHelpMenusWork)
{
    form->SetShowRulers(true);
    form->SetShowGuides(true);
    form->SetAutoGuides(false);
    clickMenu({"ViewMenu"}, "ShowRulersCmd");
    EXPECT_FALSE(form->ShowRulers());
    EXPECT_FALSE(form->TopRuler()->isVisible());
    clickMenu({"ViewMenu"}, "ShowRulersCmd");
    EXPECT_TRUE(form->ShowRulers());
    EXPECT_TRUE(form->TopRuler()->isVisible());
    clickMenu({"ViewMenu"}, "ShowGuidesCmd");
    EXPECT_FALSE(form->ShowGuides());
    EXPECT_FALSE(ws->ShowGuides());
    clickMenu({"ViewMenu"}, "ShowGuidesCmd");
    EXPECT_TRUE(form->ShowGuides());

    page->SetHGuides({QStringLiteral("40"), QStringLiteral("80")});
    page->SetVGuides({QStringLiteral("100")});
    form->SetModified(false);
    QAction *deleteH = form->findChild<QAction *>(QStringLiteral("DeleteHGuidesCmd"));
    QAction *deleteV = form->findChild<QAction *>(QStringLiteral("DeleteVGuidesCmd"));
    ASSERT_TRUE(deleteH && deleteV);
    clickMenu({"ViewMenu"}, "DeleteHGuidesCmd");
    EXPECT_EQ(deleteH->text(), QStringLiteral("Delete Horizontal Guides"));
    EXPECT_TRUE(page->HGuides().isEmpty());
    EXPECT_EQ(page->VGuides(), QStringList{"100"});
    EXPECT_TRUE(form->Modified());
    clickMenu({"ViewMenu"}, "DeleteVGuidesCmd");
    EXPECT_TRUE(page->VGuides().isEmpty());

    // With automatic guides the same items pick the directions.
    clickMenu({"ViewMenu"}, "AutoGuidesCmd");
    ASSERT_TRUE(form->AutoGuides());
    EXPECT_TRUE(form->AutoGuidesH());
    clickMenu({"ViewMenu"}, "DeleteHGuidesCmd");
    EXPECT_EQ(deleteH->text(), QStringLiteral("Use Horizontal Guides"));
    EXPECT_FALSE(form->AutoGuidesH());
    EXPECT_TRUE(form->AutoGuidesV());
    clickMenu({"ViewMenu"}, "DeleteVGuidesCmd");
    EXPECT_FALSE(form->AutoGuidesV());
    clickMenu({"ViewMenu"}, "AutoGuidesCmd");
    EXPECT_FALSE(form->AutoGuides());

    // Help: F1 opens the topic of the window, of the code editor on the code page.
    QStringList opened;
    TvdStringResources::SetHelpViewer([&](QWidget *, const QString &path) { opened << path; });
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_F1);
    clickTab(0);
    QTest::keyClick(codeEditor(), Qt::Key_F1);
    clickMenu({"HelpMenu"}, "HelpContentsCmd");
    TvdStringResources::SetHelpViewer(nullptr);
    ASSERT_EQ(opened.size(), 3) << qPrintable(opened.join(QLatin1Char(' ')));
    EXPECT_TRUE(opened[0].endsWith(QLatin1String("::/Designer.htm"))) << qPrintable(opened[0]);
    EXPECT_TRUE(opened[1].endsWith(QLatin1String("::/Script.htm"))) << qPrintable(opened[1]);
    EXPECT_TRUE(opened[2].endsWith(QLatin1String("::/Script.htm"))) << qPrintable(opened[2]);

    QStringList shown;
    ui.OnShowModal = [&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Accepted);
    };
    clickMenu({"HelpMenu"}, "AboutCmd");
    EXPECT_EQ(shown, QStringList{"TvdxAboutForm"});
    QMenu *help = form->findChild<QMenu *>(QStringLiteral("HelpMenu"));
    EXPECT_EQ(help->title().remove(QLatin1Char('&')), QStringLiteral("Help"));
}

// A find hit on a property selects the object and that property's row.
TEST_F(WiredWindow, AFindHitOnAPropertyShowsItsRowInTheInspector)
{
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    auto *find = form->findChild<TvdxSearchDesignForm *>();
    ASSERT_TRUE(find && find->isVisible());
    find->edtFind->setFocus();
    QTest::keyClicks(find->edtFind, QStringLiteral("needle"));
    QTest::keyClick(find->edtFind, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), memo1);
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    ASSERT_GE(insp->ItemIndex(), 0);
    EXPECT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Hint"));
    grabWindow("find-hint.png");
}

// The fill editor offers a shape a plain brush only; a text object all three fills.
TEST_F(WiredWindow, TheFillEditorOffersAShapeASimpleFillOnly)
{
    auto *shape = new TvdxShapeView(title);
    shape->SetName(QStringLiteral("Shape1"));
    shape->SetBounds(400, 10, 100, 40);
    reload();
    struct Seen {
        bool gradient = true, glass = true;
    } seen;
    int dialogs = 0;
    ui.OnShowModal = [&](QDialog &d) {
        if (auto *fill = qobject_cast<TvdxFillEditorForm *>(&d)) {
            ++dialogs;
            saveGrab(fill->grab().toImage(), QStringLiteral("fill-%1.png").arg(form->SelectedObjects()->Items(0)->Name()));
            seen.gradient = fill->Tabs->isTabVisible(1);
            seen.glass = fill->Tabs->isTabVisible(2);
            EXPECT_EQ(fill->Tabs->currentIndex(), 0);
        }
        return int(QDialog::Rejected);
    };
    QToolButton *fillEdit = form->findChild<QToolButton *>(QStringLiteral("FillEditB"));
    ASSERT_TRUE(fillEdit);
    for (auto [object, simple] : {std::pair<TvdxView *, bool>{shape, true}, std::pair<TvdxView *, bool>{memo1, false}}) {
        SCOPED_TRACE(qPrintable(object->Name()));
        const QPoint p = at(double(object->AbsLeft() + 5), double(object->AbsTop() + 5));
        move(p);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), object);
        ASSERT_TRUE(fillEdit->isEnabled());
        dialogs = 0;
        QTest::mouseClick(fillEdit, Qt::LeftButton, {}, fillEdit->rect().center());
        ASSERT_EQ(dialogs, 1);
        EXPECT_EQ(seen.gradient, !simple);
        EXPECT_EQ(seen.glass, !simple);
    }
}

// The coordinates in the status bar have the decimals their unit needs and
// fit their panel.
TEST_F(WiredWindow, TheStatusBarCoordinatesFitTheirPanel)
{
    const QPoint p = at(double(memo1->AbsLeft() + 5), double(memo1->AbsTop() + 5));
    move(p);
    QTest::mouseClick(ws, Qt::LeftButton, {}, p);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    QLabel *coords = nullptr;
    for (QLabel *l : form->StatusBar()->findChildren<QLabel *>())
        if (!form->Coord1().isEmpty() && l->text().startsWith(form->Coord1()))
            coords = l;
    ASSERT_TRUE(coords);
    // The units change with a double click on their panel, in this order.
    QLabel *unitsPanel = nullptr;
    for (QLabel *l : form->StatusBar()->findChildren<QLabel *>())
        if (l != coords && !form->UnitsText().isEmpty() && l->text() == form->UnitsText())
            unitsPanel = l;
    ASSERT_TRUE(unitsPanel);
    ASSERT_EQ(form->Units(), duCM);
    const struct {
        TvdxDesignerUnits units;
        const char *left; // the memo's left and top (20 px, 10 px below the band's top)
    } cases[] = {{duCM, " cm"}, {duInches, " in"}, {duPixels, " px"}};
    for (const auto &c : cases) {
        if (c.units != duCM)
            QTest::mouseDClick(unitsPanel, Qt::LeftButton, {}, unitsPanel->rect().center());
        ASSERT_EQ(form->Units(), c.units);
        move(p);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        SCOPED_TRACE(qPrintable(form->Coord1()));
        EXPECT_TRUE(form->Coord1().endsWith(QLatin1String(c.left)));
        EXPECT_TRUE(form->Coord2().endsWith(QLatin1String(c.left)));
        EXPECT_LE(coords->fontMetrics().horizontalAdvance(coords->text()), coords->contentsRect().width());
    }
    QTest::mouseDClick(unitsPanel, Qt::LeftButton, {}, unitsPanel->rect().center());
    ASSERT_EQ(form->Units(), duCM);
    move(p);
    QTest::mouseClick(ws, Qt::LeftButton, {}, p);
    // 20 px = 0.53 cm across, the width 300 px = 7.94 cm.
    EXPECT_TRUE(form->Coord1().startsWith(QLatin1String("0.53; "))) << qPrintable(form->Coord1());
    EXPECT_EQ(form->Coord2(), QStringLiteral("7.94; 0.79 cm"));
    grabWindow("status-bar.png");
}

// Opened from a window whose preferences were never read (a tool showing
// the dialog alone), the options dialog shows the memo editor's default
// font, not an empty name of size 0.
TEST_F(WiredWindow, TheOptionsDialogOfAFreshWindowShowsTheDefaultMemoFont)
{
    // Never given its preferences, and given them as vd-periphery does.
    for (const bool preferences : {false, true}) {
        SCOPED_TRACE(preferences);
        TvdxReport other;
        other.SetIniFile(dir.file(QStringLiteral("fresh.ini")));
        auto *fresh = vdCreateForm<TvdxDesignerForm>(nullptr, &other, false);
        fresh->FreeOnClose = false;
        if (preferences) {
            fresh->SetPreferences(0);
            other.SetDesigner(fresh);
            fresh->ReloadReport();
        }
        {
            TvdxOptionsEditor dlg(fresh);
            EXPECT_EQ(dlg.MemoEditorFontCB->currentText(), QStringLiteral("Arial"));
            EXPECT_EQ(dlg.MemoEditorSizeCB->currentText(), QStringLiteral("10"));
        }
        other.SetDesigner(nullptr);
        delete fresh;
    }
}

// At the default layout the inspector shows a text object's property names whole.
TEST_F(WiredWindow, TheInspectorShowsWholePropertyNames)
{
    const QPoint p = at(double(memo1->AbsLeft() + 5), double(memo1->AbsTop() + 5));
    move(p);
    QTest::mouseClick(ws, Qt::LeftButton, {}, p);
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    QFont bold = insp->font();
    bold.setBold(true);
    int widest = 0;
    QString longest;
    for (int r = 0; r < insp->RowCount(); ++r) {
        TvdxPropertyItem *item = insp->RowItem(r);
        const int w = QFontMetrics(insp->font()).horizontalAdvance(insp->RowPath(r).section(QLatin1Char('.'), -1));
        if (item && w > widest) {
            widest = w;
            longest = insp->RowPath(r);
        }
    }
    EXPECT_GE(insp->SplitterPos(), widest + 13) << qPrintable(longest);
    grabWindow("inspector-memo.png");
}

// A value typed into the inspector: the rows stay as they are and show it;
// a value that changes what the rows are (another kind of fill, with other
// properties) lists them anew.
TEST_F(WiredWindow, AnInspectorEditShowsTheValueAndListsChangedRowsAnew)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    const QPoint p = at(double(title->AbsLeft() + 400), double(title->AbsTop() + 40));
    move(p);
    QTest::mouseClick(ws, Qt::LeftButton, {}, p);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Items(0), title);
    auto rowOf = [&](const QString &path) {
        for (int r = 0; r < insp->RowCount(); ++r)
            if (insp->RowPath(r) == path)
                return r;
        return -1;
    };
    auto typeInto = [&](const QString &path, const QString &text) {
        const int row = rowOf(path);
        ASSERT_GE(row, 0) << qPrintable(path);
        QWidget *grid = insp->Grid();
        const QPoint at(20, row * insp->RowHeight() + insp->RowHeight() / 2);
        QScrollArea *box = qobject_cast<QScrollArea *>(grid->parentWidget()->parentWidget());
        if (box)
            box->ensureVisible(at.x(), at.y());
        QTest::mouseClick(grid, Qt::LeftButton, {}, at);
        ASSERT_EQ(insp->ItemIndex(), row);
        insp->Edit1()->selectAll();
        QTest::keyClicks(insp->Edit1(), text);
        QTest::keyClick(insp->Edit1(), Qt::Key_Return);
    };
    auto fillRows = [&]() -> TvdxPropertyList * {
        const int row = rowOf(QStringLiteral("Fill"));
        return row < 0 ? nullptr : insp->RowItem(row)->SubProperty();
    };
    TvdxPropertyList *rows = insp->PropertyList();
    ASSERT_TRUE(rows);
    TvdxCustomFill *brush = title->Fill();
    ASSERT_TRUE(fillRows());
    EXPECT_EQ(fillRows()->Component(), brush);

    typeInto(QStringLiteral("Name"), QStringLiteral("Heading"));
    EXPECT_EQ(title->Name(), QStringLiteral("Heading"));
    EXPECT_EQ(insp->PropertyList(), rows);
    EXPECT_EQ(insp->RowItem(rowOf(QStringLiteral("Name")))->Editor()->GetValue(), QStringLiteral("Heading"));
    EXPECT_TRUE(insp->ObjectsCB()->currentText().startsWith(QLatin1String("Heading: ")))
        << qPrintable(insp->ObjectsCB()->currentText());

    typeInto(QStringLiteral("FillType"), QStringLiteral("ftGradient"));
    ASSERT_EQ(title->FillType(), TvdxCustomFill::ftGradient);
    ASSERT_NE(title->Fill(), brush);
    ASSERT_TRUE(fillRows());
    EXPECT_EQ(fillRows()->Component(), title->Fill());
    QStringList names;
    for (int i = 0; i < fillRows()->Count(); ++i)
        names << fillRows()->GetPropertyItem(i)->Name();
    EXPECT_TRUE(names.contains(QStringLiteral("StartColor"))) << qPrintable(names.join(u','));
}

// The inspector's object list shows the objects of the page as they are: a
// click on another object picks it in the list without filling the list
// again; an object deleted leaves it, one brought back by Undo comes back
// (a new object under the old name), and a renamed one shows its new name.
TEST_F(WiredWindow, TheInspectorsObjectListFollowsDeletesUndoAndRenames)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    QComboBox *list = insp->ObjectsCB();
    auto entries = [&] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    auto entryObject = [&](const QString &text) -> QObject * {
        const int i = list->findText(text);
        return i < 0 ? nullptr : list->itemData(i).value<QObject *>();
    };
    auto click = [&](TvdxComponent *c) {
        const QPoint p = at(double(c->AbsLeft()) + 10, double(c->AbsTop()) + double(c->Height()) - 6);
        move(p);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        QApplication::processEvents();
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), c);
    };
    const QString memoEntry = QStringLiteral("Memo1: TvdxMemoView");
    click(memo1);
    EXPECT_EQ(list->currentText(), memoEntry);
    EXPECT_EQ(entryObject(memoEntry), memo1);

    int refills = 0;
    QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, list, [&] { ++refills; });
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, list, [&] { ++refills; });
    click(title);
    EXPECT_EQ(list->currentText(), QStringLiteral("ReportTitle1: TvdxReportTitle"));
    EXPECT_EQ(refills, 0) << "the same objects: the list stays";

    click(memo1);
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(report->FindObject(QStringLiteral("Memo1")), nullptr);
    EXPECT_FALSE(entries().contains(memoEntry)) << qPrintable(entries().join(u'|'));

    QTest::keyClick(ws, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    memo1 = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")));
    ASSERT_TRUE(memo1);
    title = qobject_cast<TvdxReportTitle *>(report->FindObject(QStringLiteral("ReportTitle1")));
    ASSERT_TRUE(title);
    click(title);
    EXPECT_EQ(entries().count(memoEntry), 1) << qPrintable(entries().join(u'|'));
    EXPECT_EQ(entryObject(memoEntry), memo1) << "the entry picks the object brought back";
    click(memo1);
    EXPECT_EQ(list->currentText(), memoEntry);

    // Renamed in the inspector's Name row.
    int nameRow = -1;
    for (int r = 0; r < insp->RowCount() && nameRow < 0; ++r)
        if (insp->RowPath(r) == QLatin1String("Name"))
            nameRow = r;
    ASSERT_GE(nameRow, 0);
    const QPoint namePoint(20, nameRow * insp->RowHeight() + insp->RowHeight() / 2);
    if (auto *box = qobject_cast<QScrollArea *>(insp->Grid()->parentWidget()->parentWidget()))
        box->ensureVisible(namePoint.x(), namePoint.y());
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, namePoint);
    ASSERT_EQ(insp->ItemIndex(), nameRow);
    insp->Edit1()->selectAll();
    QTest::keyClicks(insp->Edit1(), QStringLiteral("Total"));
    QTest::keyClick(insp->Edit1(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(memo1->Name(), QStringLiteral("Total"));
    click(title);
    const QString renamed = QStringLiteral("Total: TvdxMemoView");
    EXPECT_TRUE(entries().contains(renamed)) << qPrintable(entries().join(u'|'));
    EXPECT_FALSE(entries().contains(memoEntry));

    // Picked from the opened list with the arrow keys, the renamed object
    // is selected.
    const int row = list->findText(renamed);
    ASSERT_GT(row, list->currentIndex());
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView *view = list->view();
    ASSERT_TRUE(vdtest::waitUntil([&] { return view->isVisible(); }));
    for (int i = list->currentIndex(); i < row; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), memo1);
}

// The same template opened again gives its objects anew under the same
// names: the inspector's object list keeps its entries, and each entry
// picked with the keyboard selects the object as read now, not the one
// freed by the load.
TEST_F(WiredWindow, TheInspectorsObjectListPicksTheObjectsOfATemplateOpenedAgain)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    QComboBox *list = insp->ObjectsCB();
    const QString file = dir.path() + QStringLiteral("/again.vd3");
    report->SaveToFile(file);
    form->LoadFile(file);
    QApplication::processEvents();
    QStringList before;
    for (int i = 0; i < list->count(); ++i)
        before << list->itemText(i);
    ASSERT_FALSE(before.isEmpty());
    form->LoadFile(file);
    QApplication::processEvents();
    QStringList after;
    for (int i = 0; i < list->count(); ++i)
        after << list->itemText(i);
    EXPECT_EQ(after.join(u'|'), before.join(u'|'));
    list->setFocus();
    for (const QString name : {QStringLiteral("Memo1"), QStringLiteral("ReportTitle1")}) {
        TvdxComponent *read = qobject_cast<TvdxComponent *>(report->FindObject(name));
        ASSERT_TRUE(read) << qPrintable(name);
        const int target = list->findText(name + QStringLiteral(": "), Qt::MatchStartsWith);
        ASSERT_GE(target, 0) << qPrintable(name);
        // Keys step from the top entry down to the object's entry.
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < target; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QApplication::processEvents();
        ASSERT_EQ(list->currentIndex(), target) << qPrintable(name);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1) << qPrintable(name);
        EXPECT_EQ(form->SelectedObjects()->Items(0), read) << qPrintable(name);
    }
}

// Picking another object of the class the inspector shows keeps its rows
// and shows that object's values, with the same current row and opened
// group; an object of another class lists its own rows. What it shows is
// what a listing made afresh for that object shows, and an edit goes to the
// object shown, never to the one shown before.
TEST_F(WiredWindow, TheInspectorFollowsThePickedObjectOfTheSameClass)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    title->SetHeight(120);
    auto addMemo = [&](const QString &name, double left, double top, const QString &hint, double frame, int size) {
        auto *m = new TvdxMemoView(title);
        m->SetName(name);
        m->SetBounds(left, top, 150, 30);
        m->SetText(name.toLower());
        m->SetHint(hint);
        m->Frame()->SetWidth(frame);
        m->Font()->SetSize(size);
        return m;
    };
    TvdxMemoView *memo2 = addMemo(QStringLiteral("Memo2"), 340, 10, QStringLiteral("second hint"), 3, 17);
    TvdxMemoView *memo3 = addMemo(QStringLiteral("Memo3"), 340, 70, QStringLiteral("third hint"), 5, 21);
    reload();

    auto click = [&](TvdxComponent *c, Qt::KeyboardModifiers mods = {}) {
        const QPoint p = at(double(c->AbsLeft()) + 10, double(c->AbsTop()) + double(c->Height()) - 6);
        move(p, Qt::NoButton, mods);
        QTest::mouseClick(ws, Qt::LeftButton, mods, p);
        QApplication::processEvents();
    };
    // Memo2 and Memo3, by a rubber band over both.
    auto bandOverTwoAndThree = [&] {
        drag(at(double(title->AbsLeft()) + 330, double(title->AbsTop()) + 5),
             at(double(title->AbsLeft()) + 510, double(title->AbsTop()) + 105), Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_EQ(form->SelectedObjects()->Count(), 2);
    };
    const InspectorGrid grid{insp};
    // The rows shown, the current one marked, and the value over it.
    auto shown = [&] {
        QStringList out;
        for (int r = 0; r < insp->RowCount(); ++r)
            out << (r == insp->ItemIndex() ? QStringLiteral("> ") : QString()) + insp->RowPath(r);
        return out << insp->Edit1()->text();
    };

    // Memo1 with its frame opened and the frame's width the current row.
    click(memo1);
    const int frameRow = grid.rowOf(QStringLiteral("Frame"));
    ASSERT_GE(frameRow, 0);
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, grid.pointOf(frameRow, 6));
    grid.clickRow(QStringLiteral("Frame.Width"));
    const QStringList ofMemo1 = grid.values();
    TvdxPropertyList *rows = insp->PropertyList();

    click(memo2);
    ASSERT_EQ(form->SelectedObjects()->Items(0), memo2);
    EXPECT_EQ(insp->PropertyList(), rows) << "the same class: the rows stay";
    const QStringList moved = grid.values();
    const QStringList movedShown = shown();
    EXPECT_NE(moved, ofMemo1);
    EXPECT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Frame.Width"));
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("3"));
    EXPECT_TRUE(moved.contains(QStringLiteral("Hint=second hint"))) << qPrintable(moved.join(u'|'));
    EXPECT_TRUE(moved.contains(QStringLiteral("Name=Memo2")));

    // Memo2 reached from an object of another class: listed afresh.
    click(title);
    EXPECT_GE(grid.rowOf(QStringLiteral("Fill")), 0);
    EXPECT_LT(grid.rowOf(QStringLiteral("Hint")), 0) << "a band has no hint";
    EXPECT_TRUE(grid.values().contains(QStringLiteral("Name=ReportTitle1")));
    click(memo2);
    EXPECT_EQ(grid.values(), moved);
    EXPECT_EQ(shown(), movedShown);

    // Typed after a move: the value is the shown object's.
    click(memo1);
    EXPECT_EQ(grid.values(), ofMemo1);
    click(memo2);
    grid.typeInto(QStringLiteral("Hint"), QStringLiteral("typed"));
    EXPECT_EQ(memo2->Hint(), QStringLiteral("typed"));
    EXPECT_EQ(memo1->Hint(), QStringLiteral("needle in a hint"));
    EXPECT_EQ(memo3->Hint(), QStringLiteral("third hint"));

    // Two memos, then two others: the merged rows show the first one's values
    // and an edit reaches both and only them.
    click(memo1);
    click(memo2, Qt::ShiftModifier);
    ASSERT_EQ(form->SelectedObjects()->Count(), 2);
    const QStringList ofOneAndTwo = grid.values();
    bandOverTwoAndThree();
    const QStringList ofTwoAndThree = grid.values();
    EXPECT_NE(ofTwoAndThree, ofOneAndTwo);
    click(title);
    bandOverTwoAndThree();
    EXPECT_EQ(grid.values(), ofTwoAndThree);
    click(memo1);
    click(memo2, Qt::ShiftModifier);
    bandOverTwoAndThree();
    grid.typeInto(QStringLiteral("Hint"), QStringLiteral("both"));
    EXPECT_EQ(memo2->Hint(), QStringLiteral("both"));
    EXPECT_EQ(memo3->Hint(), QStringLiteral("both"));
    EXPECT_EQ(memo1->Hint(), QStringLiteral("needle in a hint"));
}

// Rows listed for an earlier selection are taken over by a later one that
// lists the same rows: a memo, a band, then another memo; and, once a
// template is opened over the design (every object listed before gone), its
// band and its memo. Each time every row and value is what a listing made
// afresh for the picked object gives, the current row shows the picked
// object's value, and an edit goes to that object alone.
TEST_F(WiredWindow, RowsOfEarlierSelectionsShowTheObjectPickedNow)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    title->SetHeight(120);
    auto *memo2 = new TvdxMemoView(title);
    memo2->SetName(QStringLiteral("Memo2"));
    memo2->SetBounds(340, 10, 150, 30);
    memo2->SetText(QStringLiteral("second"));
    memo2->SetHint(QStringLiteral("second hint"));
    memo2->Frame()->SetWidth(3);
    memo2->Font()->SetSize(17);
    // The template opened later: the same objects with other values.
    const QString file = dir.path() + QStringLiteral("/other.vd3");
    const double frameWidth = memo1->Frame()->Width();
    memo1->SetHint(QStringLiteral("opened hint"));
    memo1->Frame()->SetWidth(6);
    title->SetHeight(90);
    report->SaveToFile(file);
    ASSERT_TRUE(QFileInfo::exists(file));
    memo1->SetHint(QStringLiteral("needle in a hint"));
    memo1->Frame()->SetWidth(frameWidth);
    title->SetHeight(120);
    reload();

    auto click = [&](TvdxComponent *c) {
        const QPoint p = at(double(c->AbsLeft()) + 10, double(c->AbsTop()) + double(c->Height()) - 6);
        move(p);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        QApplication::processEvents();
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), c);
    };
    const InspectorGrid grid{insp};
    // Every row the inspector holds, folded or not, and its value.
    auto held = [&] {
        QStringList out = grid.values();
        out.sort();
        return out.join(u'|');
    };
    // The same of a listing made now for the object alone.
    auto listedAfresh = [&](QObject *o) {
        QStringList out;
        listRows(vdxCreatePropertyList({o}, form, QString()).get(), QString(), out);
        out.sort();
        return out.join(u'|');
    };

    click(memo1);
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, grid.pointOf(grid.rowOf(QStringLiteral("Frame")), 6));
    grid.clickRow(QStringLiteral("Frame.Width"));
    TvdxPropertyList *memoRows = insp->PropertyList();
    click(title);
    EXPECT_LT(grid.rowOf(QStringLiteral("Hint")), 0) << "a band has no hint";
    EXPECT_EQ(held(), listedAfresh(title));
    TvdxPropertyList *bandRows = insp->PropertyList();
    click(memo2);
    EXPECT_EQ(insp->PropertyList(), memoRows) << "the memo's rows, taken over";
    EXPECT_EQ(held(), listedAfresh(memo2));
    EXPECT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Frame.Width"));
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("3"));
    grid.typeInto(QStringLiteral("Hint"), QStringLiteral("typed"));
    EXPECT_EQ(memo2->Hint(), QStringLiteral("typed"));
    EXPECT_EQ(memo1->Hint(), QStringLiteral("needle in a hint"));

    ui.QueueAnswer(IDNO);
    ui.QueueText(file);
    clickMenu({QStringLiteral("FileMenu")}, "OpenCmd");
    ASSERT_TRUE(QTest::qWaitFor([&] { return report->FileName() == file; }, vdtest::kEventDeadlineMs));
    memo1 = nullptr;
    title = nullptr;
    auto *openedTitle = qobject_cast<TvdxReportTitle *>(report->FindObject(QStringLiteral("ReportTitle1")));
    auto *openedMemo1 = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")));
    auto *openedMemo2 = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo2")));
    ASSERT_TRUE(openedTitle && openedMemo1 && openedMemo2);
    click(openedTitle);
    EXPECT_EQ(insp->PropertyList(), bandRows) << "the band's rows, taken over";
    EXPECT_EQ(held(), listedAfresh(openedTitle));
    EXPECT_TRUE(held().contains(QStringLiteral("|Height=2.38|"))) << qPrintable(held());
    click(openedMemo1);
    EXPECT_EQ(insp->PropertyList(), memoRows);
    EXPECT_EQ(held(), listedAfresh(openedMemo1));
    EXPECT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Hint")) << "the memo's last row";
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("opened hint"));
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, grid.pointOf(grid.rowOf(QStringLiteral("Frame")), 6));
    grid.clickRow(QStringLiteral("Frame.Width"));
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("6"));
    grid.typeInto(QStringLiteral("Hint"), QStringLiteral("after opening"));
    EXPECT_EQ(openedMemo1->Hint(), QStringLiteral("after opening"));
    EXPECT_EQ(openedMemo2->Hint(), QStringLiteral("second hint"));
}

// A template opened over a changed design: the first Undo after an edit
// comes back to the template as it was read, and no Undo reaches the design
// that was open before.
TEST_F(WiredWindow, UndoAfterOpeningATemplateComesBackToItAsRead)
{
    const QString file = dir.path() + QStringLiteral("/opened.vd3");
    memo1->SetText(QStringLiteral("as read"));
    report->SaveToFile(file);
    auto *extra = new TvdxMemoView(title);
    extra->SetName(QStringLiteral("Extra"));
    extra->SetBounds(400, 10, 100, 30);
    reload();
    QAction *undo = vdxDesignerAction(form, QStringLiteral("UndoCmd"));
    ASSERT_TRUE(undo);
    auto clickMemo = [&] {
        TvdxComponent *m = qobject_cast<TvdxComponent *>(report->FindObject(QStringLiteral("Memo1")));
        ASSERT_TRUE(m);
        const QPoint p = at(double(m->AbsLeft()) + 10, double(m->AbsTop()) + double(m->Height()) - 6);
        move(p);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        QApplication::processEvents();
        ASSERT_EQ(form->SelectedObjects()->Items(0), m);
    };
    // The design open before gets an edit of its own: Undo has something.
    clickMemo();
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_Delete);
    ASSERT_TRUE(form->Modified());

    ui.QueueAnswer(IDNO);
    ui.QueueText(file);
    clickMenu({QStringLiteral("FileMenu")}, "OpenCmd");
    ASSERT_TRUE(QTest::qWaitFor([&] { return report->FileName() == file; }, vdtest::kEventDeadlineMs));
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(report->FindObject(QStringLiteral("Extra")), nullptr);
    auto *read = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Text().trimmed(), QStringLiteral("as read"));

    clickMemo();
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_Delete);
    ASSERT_EQ(report->FindObject(QStringLiteral("Memo1")), nullptr);
    EXPECT_TRUE(undo->isEnabled());
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(ws, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        read = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")));
        ASSERT_TRUE(read) << "undo " << i + 1;
        EXPECT_EQ(read->Text().trimmed(), QStringLiteral("as read"));
        EXPECT_EQ(report->FindObject(QStringLiteral("Extra")), nullptr) << "undo " << i + 1;
        EXPECT_FALSE(undo->isEnabled());
    }
}

// The code editor's Add Watch: its menu item names the selected text and
// shows only while text is selected; Ctrl+F5 puts the selection into the
// watch list docked under the editor.
TEST_F(WiredWindow, TheCodeEditorsAddWatchPutsTheSelectionInTheWatchList)
{
    clickTab(0);
    ASSERT_TRUE(form->CodePageShown());
    TvdxSyntaxMemo *memo = codeEditor();
    auto *watches = form->findChild<TvdxWatchForm *>();
    ASSERT_TRUE(memo && watches);
    memo->SetLines({QStringLiteral("begin"), QStringLiteral("  n := n + 1;"), QStringLiteral("end.")});
    const QPoint line2(memo->GutterWidth() + 4, memo->CharHeight() + memo->CharHeight() / 2);
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, line2);
    ASSERT_EQ(memo->GetPos().y(), 2);
    QTest::keyClick(memo, Qt::Key_Home);
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(memo, Qt::Key_Right);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(memo, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(memo->SelText(), QStringLiteral("n + 1"));
    QTest::mouseClick(memo->viewport(), Qt::RightButton, {}, line2 + QPoint(memo->CharWidth() * 9, 0));
    ASSERT_TRUE(memo->AddWatchAction());
    EXPECT_TRUE(memo->AddWatchAction()->isVisible());
    EXPECT_EQ(memo->AddWatchAction()->text(), QStringLiteral("Add Watch (n + 1)"));
    EXPECT_EQ(memo->PopupMenu()->actions().last(), memo->AddWatchAction());

    const int before = watches->WatchLBCB->count();
    QTest::keyClick(memo, Qt::Key_F5, Qt::ControlModifier);
    ASSERT_EQ(watches->WatchLBCB->count(), before + 1);
    EXPECT_EQ(watches->WatchLBCB->item(before)->text(), QStringLiteral("n + 1: not accessible"));
    EXPECT_EQ(watches->WatchLBCB->item(before)->checkState(), Qt::Checked);

    // Nothing selected: no item.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, line2);
    QTest::mouseClick(memo->viewport(), Qt::RightButton, {}, line2);
    EXPECT_FALSE(memo->AddWatchAction()->isVisible());
}

// After an object's name and a dot Ctrl+Space offers that object's members.
TEST_F(WiredWindow, TheCodePageOffersAnObjectsMembersAfterADot)
{
    clickTab(0);
    TvdxSyntaxMemo *memo = codeEditor();
    ASSERT_TRUE(memo);
    memo->SetLines({QStringLiteral("begin"), QString(), QStringLiteral("end.")});
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(memo->GutterWidth() + 4, memo->CharHeight() + 2));
    ASSERT_EQ(memo->GetPos().y(), 2);
    QTest::keyClicks(memo, QStringLiteral("Memo1.Te"));
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(memo->CompletionOpen());
    QStringList shown;
    for (int i = 0; i < memo->CompletionListBox()->count(); ++i)
        shown << memo->CompletionListBox()->item(i)->data(Qt::UserRole).toString();
    bool text = false;
    for (const QString &s : shown) {
        EXPECT_TRUE(s.startsWith(QLatin1String("Te"), Qt::CaseInsensitive)) << qPrintable(s);
        text = text || s.startsWith(QLatin1String("Text"));
    }
    EXPECT_TRUE(text) << qPrintable(shown.join(QLatin1String(" | ")));
    QTest::keyClick(memo, Qt::Key_Escape);
    reactivate();
}

// The data tree's caption button: pressed, a field dropped on the page comes
// with a text object holding the field's name above it.
TEST_F(WiredWindow, WithTheCaptionButtonDownADroppedFieldGetsItsNameAboveIt)
{
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    TvdxToolPanelButton *caption = tree->ToolButton(tree->DataPanel(), TvdxDataTreeForm::tagInsCaption);
    ASSERT_TRUE(caption && caption->isVisible());
    ASSERT_FALSE(caption->IsDown);
    QTest::mouseClick(caption, Qt::LeftButton, {}, caption->rect().center());
    EXPECT_TRUE(caption->IsDown);
    EXPECT_EQ(tree->DataTreeFlags(), dtfInsField | dtfInsCaption);
    clickNode(tree->DataTree(), dataNode(QStringLiteral("Customers"), QStringLiteral("City")));
    const QPoint from = at(100, 300), to = at(100, 250);
    ASSERT_TRUE(dragSelection(tree->DataTree(), ws, {from, to}));
    TvdxMemoView *field = nullptr, *name = nullptr;
    for (TvdxComponent *c : page->GetAllObjects())
        if (auto *m = qobject_cast<TvdxMemoView *>(c); m && m != memo1)
            (m->DataField().isEmpty() ? name : field) = m;
    ASSERT_TRUE(field && name);
    EXPECT_EQ(field->DataField(), QStringLiteral("City"));
    EXPECT_EQ(name->Text().trimmed(), QStringLiteral("City"));
    EXPECT_NEAR(double(field->AbsTop() - name->AbsTop()), double(name->Height()), 1e-6);
    EXPECT_NEAR(double(field->AbsLeft()), double(name->AbsLeft()), 1e-6);
    // Released, the next field comes alone.
    QTest::mouseClick(caption, Qt::LeftButton, {}, caption->rect().center());
    EXPECT_EQ(tree->DataTreeFlags(), dtfInsField);
}

// A field dropped from the data tree is what the keys act on next: Delete
// takes it away at once, without a click on the page first.
TEST_F(WiredWindow, ADroppedFieldTakesTheKeysSoDeleteRemovesIt)
{
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    clickNode(tree->DataTree(), dataNode(QStringLiteral("Customers"), QStringLiteral("Zip")));
    ASSERT_TRUE(tree->DataTree()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == tree->DataTree());
    const QPoint from = at(100, 300), to = at(100, 250);
    ASSERT_TRUE(dragSelection(tree->DataTree(), ws, {from, to}));
    auto *zip = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Zip")));
    ASSERT_TRUE(zip);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Items(0), zip);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(report->FindObject(QStringLiteral("Zip")), nullptr);
}

// Undo and Redo put the objects back and keep them selected: the next key
// or inspector change goes to the same objects.
TEST_F(WiredWindow, UndoAndRedoKeepTheSelection)
{
    // The first snapshot: the design as it was set up.
    form->SetModified(false);
    const QPoint inMemo = at(double(memo1->AbsLeft()) + 10, double(memo1->AbsTop()) + 10);
    QTest::mouseClick(ws, Qt::LeftButton, {}, inMemo);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    ASSERT_EQ(form->SelectedObjects()->Items(0), memo1);
    const double left = double(memo1->Left());
    QTest::keyClick(ws, Qt::Key_Right, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_NE(double(qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")))->Left()), left);

    const struct {
        const char *name;
        std::function<void()> press;
        bool moved; // Memo1 right of where it was
    } steps[] = {
        {"Ctrl+Z", [&] { QTest::keyClick(ws, Qt::Key_Z, Qt::ControlModifier); }, false},
        {"Edit > Redo", [&] { clickMenu({"EditMenu"}, "RedoCmd"); }, true},
        {"Edit > Undo", [&] { clickMenu({"EditMenu"}, "UndoCmd"); }, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.press();
        QApplication::processEvents();
        auto *memo = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")));
        ASSERT_TRUE(memo);
        EXPECT_EQ(double(memo->Left()) != left, step.moved);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        EXPECT_EQ(form->SelectedObjects()->Items(0), memo);
    }
}

// The settings component's restriction on variables greys the data tree's
// variables button and the Report menu's command: neither opens the editor.
TEST_F(WiredWindow, ARestrictionOnVariablesGreysTheirButtonAndCommand)
{
    delete form;
    form = nullptr;
    TvdxDesigner settings;
    settings.SetRestrictions({drDontEditVariables});
    form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
    report->SetDesigner(form);
    form->resize(1200, 800);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
    ws = form->Workspace();
    QStringList shown;
    ui.OnShowModal = [&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    };
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    TvdxToolPanelButton *variables = nullptr;
    ASSERT_NO_FATAL_FAILURE(openVariablesStrip(tree, variables));
    EXPECT_FALSE(variables->isEnabled());
    QTest::mouseClick(variables, Qt::LeftButton, {}, variables->rect().center());
    QAction *command = form->findChild<QAction *>(QStringLiteral("VariablesCmd"));
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->isEnabled());
    EXPECT_TRUE(shown.isEmpty()) << qPrintable(shown.join(QLatin1Char(' ')));
}

// Find goes from hit to hit with F3: on a page through its objects, each
// hit selected on the page, and past the last one it asks to start again;
// on the code page through the script, the hit selected in the editor.
TEST_F(WiredWindow, FindNextStepsThroughTheObjectsAndTheScript)
{
    auto *memo2 = new TvdxMemoView(title);
    memo2->SetName(QStringLiteral("Memo2"));
    memo2->SetBounds(340, 10, 200, 30);
    memo2->SetText(QStringLiteral("a needle in the text"));
    report->SetScriptText({QStringLiteral("begin"), QStringLiteral("  // the needle"), QStringLiteral("end.")});
    form->ReloadReport();
    reactivate();
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    auto *find = form->findChild<TvdxSearchDesignForm *>();
    ASSERT_TRUE(find && find->isVisible());
    for (QCheckBox *cb : {find->chkStrings, find->chkContent})
        if (!cb->isChecked())
            QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(6, cb->height() / 2));
    if (find->FindAllCB->isChecked())
        QTest::mouseClick(find->FindAllCB, Qt::LeftButton, {}, QPoint(6, find->FindAllCB->height() / 2));
    find->edtFind->setFocus();
    QTest::keyClicks(find->edtFind, QStringLiteral("needle"));
    QTest::keyClick(find->edtFind, Qt::Key_Return);
    QApplication::processEvents();
    const auto selected = [this]() -> TvdxComponent * {
        return form->SelectedObjects()->Count() == 1 ? form->SelectedObjects()->Items(0) : nullptr;
    };
    TvdxComponent *first = selected();
    QTest::keyClick(form, Qt::Key_F3);
    QApplication::processEvents();
    TvdxComponent *second = selected();
    EXPECT_EQ((QSet<TvdxComponent *>{first, second}), (QSet<TvdxComponent *>{memo1, memo2}));
    // Past the last hit: asked, and Yes starts again at the first.
    ui.ClearPrompts();
    ui.QueueAnswer(IDYES);
    QTest::keyClick(form, Qt::Key_F3);
    QApplication::processEvents();
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_TRUE(ui.Prompts()[0].text.endsWith(QStringLiteral("Search from beginning ?"))) << qPrintable(ui.Prompts()[0].text);
    EXPECT_EQ(selected(), first);

    // On the code page the script is searched: the word selected on its line.
    clickTab(0);
    ASSERT_TRUE(form->CodePageShown());
    QTest::keyClick(form, Qt::Key_F3);
    QApplication::processEvents();
    TvdxSyntaxMemo *code = codeEditor();
    ASSERT_TRUE(code);
    EXPECT_EQ(code->SelText(), QStringLiteral("needle"));
    EXPECT_EQ(code->GetPos().y(), 2);
    EXPECT_TRUE(form->CodePageShown());
}

} // namespace


namespace {

// Saved as a template and read back into a report of its own.
std::unique_ptr<TvdxReport> readTemplate(const QString &file)
{
    auto copy = std::make_unique<TvdxReport>();
    copy->LoadFromFile(file);
    copy->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    return copy;
}

// The texts of the text objects of a prepared report, in print order.
QStringList preparedTexts(TvdxReport *prepared)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TvdxTraceExport trace;
    trace.SetStream(&out);
    EXPECT_TRUE(prepared->PreviewPages()->Export(&trace));
    QStringList texts;
    for (const QString &l : trace.Lines())
        if (l.startsWith(QLatin1String("ExportObject TvdxMemoView")))
            texts << l.section(QLatin1Char(' '), 7);
    return texts;
}

class InspectorWindow : public WiredWindow {
protected:
    // The memo picked on the page with the mouse, the inspector on the tab.
    void pickMemo(int tab)
    {
        if (form->CodePageShown())
            clickTab(report->Objects().IndexOf(page) + 1);
        ASSERT_FALSE(form->CodePageShown());
        const QPoint p = at(double(memo1->AbsLeft() + 5), double(memo1->AbsTop() + 5));
        move(p);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), memo1);
        TvdxObjectInspector *insp = inspector();
        QTest::mouseClick(insp->Tabs(), Qt::LeftButton, {}, insp->Tabs()->tabRect(tab).center());
        ASSERT_EQ(insp->TabIndex(), tab);
    }
    // A double-click on the value of the row as the window system delivers it.
    void doubleClickValue(const QString &path) { vdxDoubleClickInspectorValue(form, inspector(), path); }
    void pickLanguage(const QString &language) { vdxPickScriptLanguage(form, language); }
    // The lines of the script that hold the text.
    QList<int> linesWith(const QString &text) const
    {
        QList<int> found;
        const QStringList lines = codeEditor()->Lines();
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                found << i + 1;
        return found;
    }
};

// A double-click on an event's value makes the handler with the parameters
// of the event's type in the report's language and puts the caret in it on
// the code page; another double-click finds it again. The saved template
// runs it.
TEST_F(InspectorWindow, ADoubleClickOnAnEventMakesOrFindsItsHandler)
{
    struct Case {
        const char *language;
        const char *beforePrint; // the handler's first line for OnBeforePrint
        const char *mouseEnter;  // and for OnMouseEnter
        const char *body;        // typed into OnBeforePrint's handler
    } cases[] = {
        {"VevuvaRirivo", "procedure Memo1OnBeforePrint(Sender: TvdxComponent);",
         "procedure Memo1OnMouseEnter(Sender: TvdxView; var Modified: Boolean);", "Memo1.Text := 'from VevuvaRirivo';"},
        {"D++Edirud", "void Memo1OnBeforePrint(TvdxComponent Sender)",
         "void Memo1OnMouseEnter(TvdxView Sender, bool &Modified)", "Memo1.Text = \"from D++Edirud\";"},
        {"DadavOvurid", "sub Memo1OnBeforePrint(Sender)", "sub Memo1OnMouseEnter(Sender, byref Modified)",
         "Memo1.Text = \"from DadavOvurid\""},
        {"JScript", "function Memo1OnBeforePrint(Sender)", "function Memo1OnMouseEnter(Sender, &Modified)",
         "Memo1.Text = \"from JScript\";"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        const QString language = QString::fromLatin1(c.language);
        ASSERT_NO_FATAL_FAILURE(pickLanguage(language));
        memo1->SetOnBeforePrint(QString());
        memo1->SetOnMouseEnter(QString());

        ASSERT_NO_FATAL_FAILURE(pickMemo(1));
        ASSERT_NO_FATAL_FAILURE(doubleClickValue(QStringLiteral("OnBeforePrint")));
        ASSERT_TRUE(form->CodePageShown());
        EXPECT_EQ(memo1->OnBeforePrint(), QStringLiteral("Memo1OnBeforePrint"));
        const QList<int> header = linesWith(QString::fromLatin1(c.beforePrint));
        ASSERT_EQ(header.size(), 1) << qPrintable(codeEditor()->Lines().join(u'\n'));
        // The caret waits in the handler's body, indented.
        TvdxSyntaxMemo *code = codeEditor();
        EXPECT_EQ(code->GetPos(), QPoint(3, header[0] + 2));
        EXPECT_TRUE(code->hasFocus());
        if (language == QLatin1String("VevuvaRirivo"))
            grabWindow("event-handler-made.png");
        QTest::keyClicks(code, QString::fromLatin1(c.body));
        EXPECT_EQ(code->Lines().value(header[0] + 1), QStringLiteral("  ") + QString::fromLatin1(c.body));

        // Another event type, another parameter list.
        ASSERT_NO_FATAL_FAILURE(pickMemo(1));
        ASSERT_NO_FATAL_FAILURE(doubleClickValue(QStringLiteral("OnMouseEnter")));
        ASSERT_TRUE(form->CodePageShown());
        EXPECT_EQ(linesWith(QString::fromLatin1(c.mouseEnter)).size(), 1)
            << qPrintable(codeEditor()->Lines().join(u'\n'));

        // Named already: found, not made again.
        ASSERT_NO_FATAL_FAILURE(pickMemo(1));
        const int lineCount = int(code->Lines().size());
        ASSERT_NO_FATAL_FAILURE(doubleClickValue(QStringLiteral("OnBeforePrint")));
        ASSERT_TRUE(form->CodePageShown());
        EXPECT_EQ(int(code->Lines().size()), lineCount);
        ASSERT_EQ(linesWith(QString::fromLatin1(c.beforePrint)), header);
        EXPECT_EQ(code->GetPos(), QPoint(1, header[0] + 2));

        // The template saved afterwards runs the handler.
        const QString file = dir.file(QStringLiteral("handler-%1.vd3").arg(QString(language).remove(u'+')));
        ui.QueueText(file);
        clickMenu({"FileMenu"}, "SaveAsCmd");
        ASSERT_TRUE(QFileInfo::exists(file));
        std::unique_ptr<TvdxReport> saved = readTemplate(file);
        EXPECT_EQ(saved->ScriptLanguage(), language);
        ASSERT_TRUE(saved->PrepareReport(true)) << qPrintable(saved->ErrorMessage());
        EXPECT_EQ(preparedTexts(saved.get()), QStringList{QStringLiteral("from ") + language});
    }
}

// A double-click on the value of a row with an editor dialog opens it; on a
// row with a list of values it steps to the next one; on a plain text it
// leaves the value alone.
TEST_F(InspectorWindow, ADoubleClickOnAValueRunsTheRowsEditor)
{
    QStringList shown;
    ui.OnShowModal = [&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    };
    memo1->SetHAlign(TvdxMemoView::haLeft);
    struct Case {
        const char *path;
        const char *dialog; // the dialog opened, or none
        std::function<bool()> changed;
    } cases[] = {
        {"Frame", "TvdxFrameEditorForm", [] { return false; }},
        {"Memo", "TvdxMemoEditorForm", [] { return false; }},
        {"HAlign", nullptr, [this] { return memo1->HAlign() == TvdxMemoView::haRight; }},
        {"Name", nullptr, [this] { return memo1->Name() != QLatin1String("Memo1"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        shown.clear();
        ASSERT_NO_FATAL_FAILURE(pickMemo(0));
        form->SetModified(false);
        ASSERT_NO_FATAL_FAILURE(doubleClickValue(QString::fromLatin1(c.path)));
        EXPECT_EQ(shown, c.dialog ? QStringList{QString::fromLatin1(c.dialog)} : QStringList());
        const bool changed = c.changed();
        EXPECT_EQ(changed, QLatin1String(c.path) == QLatin1String("HAlign"));
        EXPECT_EQ(form->Modified(), changed);
        EXPECT_FALSE(form->CodePageShown());
    }
}

// Report ▸ Variables…: the dialog's data tree lists the report's data set
// with its fields and the report's variables; a field double-clicked or
// dragged into a variable's expression lands there, and the saved template
// has it.
TEST_F(InspectorWindow, TheVariablesEditorOffersTheDataSetsFieldsForAnExpression)
{
    TvdxVariable *heading = report->Variables()->Add();
    heading->SetName(QStringLiteral(" Totals"));
    report->Variables()->AddVariable(QStringLiteral("Totals"), QStringLiteral("Existing"), Variant(QStringLiteral("1")));
    form->UpdateDataTree();
    QStringList fields, variables;
    int dialogs = 0;
    ui.OnShowModal = [&](QDialog &d) {
        auto *vars = qobject_cast<TvdxVarEditorForm *>(&d);
        if (!vars)
            return int(QDialog::Rejected);
        ++dialogs;
        vars->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(vars, vdtest::kEventDeadlineMs));
        TvdxDataTreeForm *tree = vars->DataTree();
        QTreeWidgetItem *root = tree->DataTree()->topLevelItem(0);
        QTreeWidgetItem *ds = nullptr;
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0) == QLatin1String("Customers"))
                ds = root->child(i);
        EXPECT_TRUE(ds);
        if (!ds)
            return int(QDialog::Rejected);
        tree->DataTree()->expandAll();
        for (int i = 0; i < ds->childCount(); ++i)
            fields << ds->child(i)->text(0);
        QList<QTreeWidgetItem *> pending{tree->VariablesTree()->invisibleRootItem()};
        while (!pending.isEmpty()) {
            QTreeWidgetItem *n = pending.takeFirst();
            for (int i = 0; i < n->childCount(); ++i) {
                variables << n->child(i)->text(0);
                pending << n->child(i);
            }
        }
        saveGrab(vars->grab().toImage(), QStringLiteral("variables-editor.png"));

        // A new variable in the category, picked in the tree.
        QTest::mouseClick(vars->NewVarB, Qt::LeftButton, {}, vars->NewVarB->rect().center());
        QTreeWidgetItem *created = vars->VarTree->currentItem();
        EXPECT_TRUE(created && created->text(0).startsWith(QLatin1String("New Variable")));
        if (!created)
            return int(QDialog::Rejected);
        const QRect r = vars->VarTree->visualItemRect(created);
        QTest::mouseClick(vars->VarTree->viewport(), Qt::LeftButton, {}, r.center());
        // A double-clicked field goes in at the caret.
        QTreeWidgetItem *city = ds->child(int(fields.indexOf(QStringLiteral("City"))));
        tree->DataTree()->scrollToItem(city);
        QTest::mouseClick(tree->DataTree()->viewport(), Qt::LeftButton, {}, tree->DataTree()->visualItemRect(city).center());
        QTest::mouseDClick(tree->DataTree()->viewport(), Qt::LeftButton, {}, tree->DataTree()->visualItemRect(city).center());
        QApplication::processEvents();
        EXPECT_EQ(vars->ExprMemo->toPlainText(), QStringLiteral("<Customers.\"City\">"));
        // A dragged one where it is dropped: before the first.
        QTreeWidgetItem *zip = ds->child(int(fields.indexOf(QStringLiteral("Zip"))));
        QTest::mouseClick(tree->DataTree()->viewport(), Qt::LeftButton, {}, tree->DataTree()->visualItemRect(zip).center());
        QTextCursor start(vars->ExprMemo->document());
        const QPoint drop = vars->ExprMemo->cursorRect(start).center();
        EXPECT_TRUE(dragSelection(tree->DataTree(), vars->ExprMemo->viewport(), {drop + QPoint(30, 20), drop}));
        QTest::keyClicks(vars->ExprMemo, QStringLiteral(" + "));
        EXPECT_EQ(vars->ExprMemo->toPlainText(), QStringLiteral("<Customers.\"Zip\"> + <Customers.\"City\">"));
        saveGrab(vars->grab().toImage(), QStringLiteral("variables-editor-expression.png"));
        QTest::mouseClick(vars->OkB, Qt::LeftButton, {}, vars->OkB->rect().center());
        return d.result();
    };
    clickMenu({"ReportMenu"}, "VariablesCmd");
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(fields, (QStringList{"Name", "City", "Zip"}));
    EXPECT_TRUE(variables.contains(QStringLiteral("Existing"))) << qPrintable(variables.join(u','));
    EXPECT_TRUE(form->Modified());

    const QString file = dir.file(QStringLiteral("variables.vd3"));
    ui.QueueText(file);
    clickMenu({"FileMenu"}, "SaveAsCmd");
    std::unique_ptr<TvdxReport> saved = readTemplate(file);
    QStringList names;
    saved->Variables()->GetVariablesList(QStringLiteral("Totals"), names);
    ASSERT_EQ(names.size(), 2) << qPrintable(names.join(u','));
    EXPECT_EQ(saved->Variables()->GetVariable(names[1]).toString(),
              QStringLiteral("<Customers.\"Zip\"> + <Customers.\"City\">"));
}

// A click on an object in the report tree while the code page or another
// page is shown brings up the object's page with the object selected, in
// the workspace and in the inspector.
TEST_F(InspectorWindow, AReportTreeClickShowsTheObjectsPageWithTheObjectSelected)
{
    auto *page2 = new TvdxReportPage(report.get());
    page2->SetName(QStringLiteral("Page2"));
    page2->SetDefaults();
    auto *other = new TvdxMemoView(page2);
    other->SetName(QStringLiteral("Other"));
    other->SetBounds(10, 10, 100, 20);
    form->ReloadReport();
    reactivate();
    const int tab1 = report->Objects().IndexOf(page) + 1;
    struct Case {
        const char *what;
        int fromTab;
        TvdxComponent *clicked;
        TvdxPage *shown;
    } cases[] = {
        {"code page to an object", 0, memo1, page},
        {"code page to a band", 0, title, page},
        {"one page to another's object", tab1, other, page2},
        {"code page to a page", 0, page2, page2},
    };
    TvdxReportTreeForm *tree = reportTree();
    ASSERT_TRUE(tree);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clickTab(c.fromTab);
        ASSERT_EQ(form->CodePageShown(), c.fromTab == 0);
        clickNode(tree->Tree(), tree->NodeOf(c.clicked));
        EXPECT_EQ(form->Page(), c.shown);
        EXPECT_EQ(form->CurrentTab(), report->Objects().IndexOf(c.shown) + 1);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        EXPECT_EQ(form->SelectedObjects()->Items(0), c.clicked);
        EXPECT_TRUE(tree->NodeOf(c.clicked)->isSelected());
        EXPECT_EQ(tree->Tree()->selectedItems().size(), 1);
        TvdxObjectInspector *insp = inspector();
        EXPECT_TRUE(insp->ObjectsCB()->currentText().startsWith(c.clicked->Name() + QStringLiteral(": ")))
            << qPrintable(insp->ObjectsCB()->currentText());
        ASSERT_TRUE(insp->PropertyList());
        EXPECT_EQ(insp->PropertyList()->Component(), c.clicked);
        if (c.clicked == memo1)
            grabWindow("report-tree-from-code-page.png");
    }
}

} // namespace
