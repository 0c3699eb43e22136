// A design workspace over a real report: a data page and an A4 report page
// with 10 mm margins, laid out as the designer window lays it out, with the
// workspace's events counted.
#pragma once
#include "designer/workspace/vdxDesgnWorkspace.h"
#include "platform/Exception.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QFont>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// Builds a report and a workspace inside a host widget for the tests derived from it. The
// workspace works on the fixture's own selection and objects lists through pointers, so a test
// steers it by writing to those lists and sees its changes there. Tests add components with band()
// and memo(), then call reload() to refill the lists and size the page. Callbacks count the events
// and keep the last position notice.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        report = std::make_unique<TvdxReport>();
        auto *data = new TvdxDataPage(report.get());
        data->SetName(QStringLiteral("Data"));
        page = new TvdxReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        page->SetPaperWidth(210);
        page->SetPaperHeight(297);
        page->SetLeftMargin(10);
        page->SetRightMargin(10);
        page->SetTopMargin(10);
        page->SetBottomMargin(10);
        host = std::make_unique<QWidget>();
        host->resize(1000, 1300);
        ws = new TvdxDesignerWorkspace(host.get());
        ws->SetSelectedObjects(&selection);
        ws->SetObjectsList(&objects);
        ws->OnModify = [this](QObject *) { ++modifies; };
        ws->OnInsert = [this](QObject *) { ++inserts; };
        ws->OnSelectionChanged = [this](QObject *) { ++selectionChanges; };
        ws->OnNotifyPosition = [this](const TvdRectF &r) { lastNotice = r; };
        ws->SetOrigin(QPoint(10, 10));
    }
    void TearDown() override
    {
        // The lists are emptied before what they point to goes. The host, parent of the workspace,
        // goes before the report whose page the workspace shows.
        selection.Clear();
        objects.clear();
        host.reset();
        report.reset();
    }

    // Shows the page as the designer does after its objects changed.
    void reload()
    {
        // Updates stay off while the page is set but the two lists are not yet refilled.
        ws->DisableUpdate();
        ws->SetPage(page);
        objects = page->GetAllObjects();
        objects.append(report.get());
        objects.append(page);
        selection.Clear();
        selection.Add(page);
        ws->EnableUpdate();
        // A4 at 96 dots per inch is 794 by 1123, and 10 mm is 38. The QRect carries four margins,
        // left and top in its first point, right and bottom in its second, not an area.
        ws->SetPageDimensions(794, 1123, QRect(QPoint(38, 38), QPoint(38, 38)));
    }
    void select(std::initializer_list<TvdxComponent *> list)
    {
        // Changes the list without telling the workspace; a test that needs its reaction calls
        // SelectionChanged() itself.
        selection.Clear();
        for (TvdxComponent *c : list)
            selection.Add(c);
    }
    template <class T>
    T *band(const QString &name, long double top, long double height)
    {
        auto *b = new T(page);
        b->SetName(name);
        // The top decides the order among bands sorted by place; unless placement is free,
        // reload() gives the band a new one.
        b->SetBounds(0, top, 0, height);
        return b;
    }
    TvdxMemoView *memo(TvdxComponent *parent, const QString &name, long double l, long double t, long double w,
                       long double h)
    {
        auto *m = new TvdxMemoView(parent);
        m->SetName(name);
        // Left and top are relative to the parent, so a negative top lies above the band.
        m->SetBounds(l, t, w, h);
        return m;
    }

    std::unique_ptr<TvdxReport> report;
    TvdxReportPage *page = nullptr;
    std::unique_ptr<QWidget> host;
    TvdxDesignerWorkspace *ws = nullptr;
    TvdxSelectedObjectsList selection;
    QList<TvdxComponent *> objects;
    int modifies = 0;
    int inserts = 0;
    int selectionChanges = 0;
    TvdRectF lastNotice;
};
