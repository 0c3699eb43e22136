// The real designer window, offscreen, over a fresh report: its first report
// page, the workspace, and real mouse events sent to that workspace at
// report coordinates.
#pragma once
#include "common/TestSupport.h"
#include "designer/DesignerMenuClick.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

class DesignerWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        report = std::make_unique<TvdxReport>();
        report->SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
        form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
        report->SetDesigner(form);
        form->show();
        QApplication::processEvents();
        for (int i = 0; i < report->PagesCount() && !page; ++i)
            page = qobject_cast<TvdxReportPage *>(report->Pages(i));
        ASSERT_TRUE(page);
        ws = form->Workspace();
    }
    void TearDown() override
    {
        delete form;
        report.reset();
        vdSetSettingsRoot(QString());
    }
    // Shows what the test built on the page, as the window does after a change.
    void reload()
    {
        form->ReloadObjects(true);
        ws->repaint();
    }
    // The page tab at index, clicked.
    void clickTab(int index)
    {
        QTabBar *tabs = form->Tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QApplication::processEvents();
    }
    // Through the menu bar as the mouse does it: the menu opens, then its item.
    void clickMenu(const QString &menuName, const QString &actionName)
    {
        QMenu *menu = form->MainMenu()->findChild<QMenu *>(menuName);
        ASSERT_NE(menu, nullptr) << qPrintable(menuName);
        QAction *item = vdxDesignerAction(form, actionName);
        ASSERT_NE(item, nullptr) << qPrintable(actionName);
        vdxClickMenuPath(form, {menu}, item);
    }
    QPoint at(double x, double y) const
    {
        return QPoint(int(std::lround(x * double(ws->Scale()))), int(std::lround(y * double(ws->Scale()))));
    }
    void move(const QPoint &p, Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers mods = {})
    {
        QMouseEvent e(QEvent::MouseMove, p, ws->mapToGlobal(p), Qt::NoButton, buttons, mods);
        QApplication::sendEvent(ws, &e);
    }
    // A drag with the left button: pressed at from, two steps, released at to.
    void drag(const QPoint &from, const QPoint &to, Qt::KeyboardModifiers mods = {})
    {
        move(from, Qt::NoButton, mods);
        QTest::mousePress(ws, Qt::LeftButton, mods, from);
        move((from + to) / 2, Qt::LeftButton, mods);
        move(to, Qt::LeftButton, mods);
        QTest::mouseRelease(ws, Qt::LeftButton, mods, to);
    }
    // Straight to the workspace: an open popup would take a release made
    // through the window system and close.
    void release(const QPoint &p, Qt::MouseButton b = Qt::LeftButton)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, p, ws->mapToGlobal(p), b, Qt::NoButton, {});
        QApplication::sendEvent(ws, &e);
    }
    QImage grab()
    {
        ws->repaint();
        return ws->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    void saveGrab(const QImage &img, const QString &name) const
    {
        if (qEnvironmentVariableIsSet("VD_GRAB_DIR"))
            img.save(qEnvironmentVariable("VD_GRAB_DIR") + QLatin1Char('/') + name);
    }
    Qt::CursorShape shown() const
    {
        return ws->testAttribute(Qt::WA_SetCursor) ? ws->cursor().shape() : Qt::ArrowCursor;
    }

    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    std::unique_ptr<TvdxReport> report;
    TvdxDesignerForm *form = nullptr;
    TvdxReportPage *page = nullptr;
    TDesignerWorkspace *ws = nullptr;
};

// Pixels that differ between two grabs of one size, inside r (all when r is null).
inline int changedPixels(const QImage &a, const QImage &b, const QRect &r = QRect())
{
    const QRect area = (r.isNull() ? a.rect() : r).intersected(a.rect()).intersected(b.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}
