// The inspector and the code page's language box of the real designer
// window, worked as a user does: a row clicked and typed into, a
// double-click on a row's value as the window system delivers it, and a
// language picked from the open list.
#pragma once
#include "common/TestSupport.h"
#include "designer/inspector/vdxInsp.h"
#include "designer/shell/vdxDesgn.h"
#include "report/vdxClass_report.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

// The row of a top-level property on the inspector's tab, or -1.
inline int vdxInspectorRow(TvdxObjectInspector *insp, const QString &name)
{
    for (int r = 0; r < insp->RowCount(); ++r) {
        int level = 0;
        TvdxPropertyItem *item = insp->RowItem(r, &level);
        if (item && level == 0 && item->Name() == name)
            return r;
    }
    return -1;
}

// Every row of a property list, folded or not, as path=value.
inline void vdxListRows(TvdxPropertyList *list, const QString &prefix, QStringList &out)
{
    for (int i = 0; list && i < list->Count(); ++i) {
        TvdxPropertyItem *item = list->GetPropertyItem(i);
        const QString path = prefix + item->Name();
        out << path + u'=' + item->Editor()->GetValue();
        vdxListRows(item->SubProperty(), path + u'.', out);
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
        vdxListRows(insp->PropertyList(), QString(), out);
        vdxListRows(insp->EventList(), QString(), out);
        return out;
    }
};

// The first press selects the row and puts the edit over the value, the
// second press and the double-click go to that edit.
inline void vdxDoubleClickInspectorValue(TvdxDesignerForm *form, TvdxObjectInspector *insp, const QString &path)
{
    const int row = vdxInspectorRow(insp, path);
    ASSERT_GE(row, 0) << qPrintable(path);
    QWidget *grid = insp->Grid();
    const QPoint inGrid(insp->SplitterPos() + 40, row * insp->RowHeight() + insp->RowHeight() / 2);
    QScrollArea *box = nullptr;
    for (QWidget *w = grid->parentWidget(); w && !box; w = w->parentWidget())
        box = qobject_cast<QScrollArea *>(w);
    ASSERT_TRUE(box);
    box->ensureVisible(inGrid.x(), inGrid.y());
    const QPoint inWindow = grid->mapTo(form, inGrid);
    // The window system delivers only what lies inside the window.
    ASSERT_TRUE(form->windowHandle()->geometry().contains(form->windowHandle()->mapToGlobal(inWindow)))
        << inWindow.x() << "," << inWindow.y();
    QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, inWindow);
    QApplication::processEvents();
}

// The report's script language, picked from the code page's list (the
// question whether to clear the code is answered by the UI provider); the
// window is active again afterwards.
inline void vdxPickScriptLanguage(TvdxDesignerForm *form, const QString &language)
{
    QTabBar *tabs = form->Tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QApplication::processEvents();
    auto *box = form->findChild<QComboBox *>(QStringLiteral("LangCB"));
    ASSERT_TRUE(box && box->isVisible());
    const int index = box->findText(language);
    ASSERT_GE(index, 0) << qPrintable(language);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QAbstractItemView *view = box->view();
    ASSERT_TRUE(vdtest::waitUntil([view] { return view->isVisible(); }));
    // Keys in the open list: the list ignores a release that comes too
    // soon after it opened.
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(vdtest::waitUntil([view] { return !view->isVisible(); }));
    QApplication::processEvents();
    form->activateWindow();
    ASSERT_TRUE(vdtest::waitUntil([form] { return QApplication::activeWindow() == form; }));
    ASSERT_EQ(form->Report()->ScriptLanguage(), language);
}
