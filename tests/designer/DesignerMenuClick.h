// A designer command reached through the menu bar with the mouse: each menu
// of the path opened by a click on its item, then the item clicked; the
// window has the activation back afterwards. shown, when given, sees the
// last menu open just before its item is clicked.
#pragma once
#include "common/TestSupport.h"
#include "designer/shell/vdxDesgn.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

inline void vdxClickMenuPath(TvdxDesignerForm *form, const QList<QMenu *> &path, QAction *item,
                             const std::function<void(QMenu *)> &shown = {})
{
    QMenuBar *bar = form->MainMenu();
    ASSERT_TRUE(bar && !path.isEmpty() && item);
    QMenu *open = nullptr;
    for (QMenu *next : path) {
        ASSERT_TRUE(next);
        if (!open)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(next->menuAction()).center());
        else
            QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(next->menuAction()).center());
        ASSERT_TRUE(vdtest::waitUntil([next] { return next->isVisible(); })) << qPrintable(next->objectName());
        open = next;
    }
    ASSERT_TRUE(open->actions().contains(item)) << qPrintable(item->objectName());
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << qPrintable(item->objectName());
    if (shown)
        shown(open);
    QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(item).center());
    QApplication::processEvents();
    for (QMenu *m : path)
        if (m->isVisible())
            m->close();
    // The offscreen platform leaves the activation with the closed menu.
    QApplication::processEvents();
    form->activateWindow();
    ASSERT_TRUE(vdtest::waitUntil([form] { return QApplication::activeWindow() == form; }));
}
