// The real designer window as its wired tests work it: a report title with
// Memo1 (its hint holds "needle in a hint") and the data set Customers with
// the fields Name, City and Zip, and the window's trees, inspector, menus
// and drags reached as a user reaches them.
#pragma once
#include "designer/DesignerMenuClick.h"
#include "designer/TitleWindowFixture.h"
#include "designer/inspector/vdxInsp.h"
#include "designer/trees/vdxDataTree.h"
#include "designer/trees/vdxReportTree.h"
#include "preview/vdxToolPanels.h"
#include "preview/vdxTreeView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>
#include <memory>

class WiredWindow : public TitleWindowFixture {
protected:
    void SetUp() override
    {
        TitleWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        buildTitle({.customerFields = {QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Zip")}});
        if (HasFatalFailure())
            return;
        memo1->SetHint(QStringLiteral("needle in a hint"));
        showActive();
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
    // A click near an object's lower left corner, clear of what it holds,
    // with the keys given held down.
    void clickObject(TvdxComponent *c, Qt::KeyboardModifiers mods = {})
    {
        const QPoint p = at(double(c->AbsLeft()) + 10, double(c->AbsTop()) + double(c->Height()) - 6);
        move(p, Qt::NoButton, mods);
        QTest::mouseClick(ws, Qt::LeftButton, mods, p);
        QApplication::processEvents();
    }
    // The object clicked alone, and then the one selected.
    void pickObject(TvdxComponent *c)
    {
        clickObject(c);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), c);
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
};
