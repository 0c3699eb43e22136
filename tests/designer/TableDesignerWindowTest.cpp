// A table in the live designer window, driven with real mouse events: the
// split cursors over its grid lines hold against the workspace's own hover
// detection, and the line under the pointer is highlighted on the surface.
#include "common/TestSupport.h"
#include "designer/shell/vdxDesgn.h"
#include "objects/table/vdxTableObject.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TableDesignerWindow : public ::testing::Test {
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
        TvdxReportPage *page = nullptr;
        for (int i = 0; i < report->PagesCount() && !page; ++i)
            page = qobject_cast<TvdxReportPage *>(report->Pages(i));
        ASSERT_TRUE(page);
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 100, 600, 200);
        table = new TvdxTableObject(band);
        table->SetName(QStringLiteral("TableObject1"));
        table->SetColumnCount(3);
        table->SetRowCount(2);
        table->SetLeft(100);
        table->SetTop(40);
        table->UpdateBounds();
        form->ReloadObjects(true);
        ws = form->Workspace();
        ws->repaint();
    }
    void TearDown() override
    {
        delete form;
        report.reset();
        vdSetSettingsRoot(QString());
    }
    void move(const QPoint &p)
    {
        QMouseEvent e(QEvent::MouseMove, p, ws->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(ws, &e);
    }
    QPoint at(double x, double y) const
    {
        return QPoint(int(std::lround(x * double(ws->Scale()))), int(std::lround(y * double(ws->Scale()))));
    }
    double columnEdge(int i) const { return double(table->Columns(i)->AbsLeft() + table->Columns(i)->Width()); }
    double rowEdge(int i) const { return double(table->Rows(i)->AbsTop() + table->Rows(i)->Height()); }
    double columnMid(int i) const { return double(table->Columns(i)->AbsLeft() + table->Columns(i)->Width() / 2); }
    double rowMid(int i) const { return double(table->Rows(i)->AbsTop() + table->Rows(i)->Height() / 2); }
    Qt::CursorShape shown() const
    {
        return ws->testAttribute(Qt::WA_SetCursor) ? ws->cursor().shape() : Qt::ArrowCursor;
    }

    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    std::unique_ptr<TvdxReport> report;
    TvdxDesignerForm *form = nullptr;
    TDesignerWorkspace *ws = nullptr;
    TvdxTableObject *table = nullptr;
};

TEST_F(TableDesignerWindow, SplitCursorsHoldOverTheGridLines)
{
    // A click on a cell selects it, which makes the table active.
    const QPoint cell = at(columnMid(1), rowMid(1));
    move(cell);
    QTest::mouseClick(ws, Qt::LeftButton, {}, cell);
    ASSERT_TRUE(table->IsTableActive());

    struct Case {
        const char *name;
        double x, y;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {"column line", columnEdge(0), rowMid(1), Qt::SplitHCursor},
        {"inside a cell", columnMid(2), rowMid(0), Qt::ArrowCursor},
        {"row line", columnMid(2), rowEdge(0), Qt::SplitVCursor},
        {"both lines", columnEdge(1), rowEdge(0), Qt::SizeFDiagCursor},
        {"back inside", columnMid(0), rowMid(0), Qt::ArrowCursor},
    };
    for (const Case &c : cases) {
        // Two moves: the workspace runs its hover detection on every one.
        move(at(c.x, c.y - 1));
        move(at(c.x, c.y));
        EXPECT_EQ(shown(), c.shape) << c.name;
    }

    // The column line under the pointer is drawn in aqua down the table.
    move(at(columnEdge(0), rowMid(1)));
    const QImage img = ws->grab().toImage();
    if (qEnvironmentVariableIsSet("VD_GRAB_DIR"))
        img.save(qEnvironmentVariable("VD_GRAB_DIR") + QStringLiteral("/table_designer_window.png"));
    const int x = at(columnEdge(0), 0).x();
    int aqua = 0;
    for (int y = at(0, double(table->AbsTop())).y(); y < at(0, rowEdge(1)).y(); ++y)
        for (int dx = -1; dx <= 1; ++dx)
            aqua += img.pixelColor(x + dx, y) == QColor(0, 255, 255);
    // The selected cell's handles cover a few of its pixels.
    EXPECT_GT(aqua, int(double(table->Height()) / 2));

    // Leaving the table for the empty band gives the surface its own cursor back.
    move(at(columnMid(1), rowEdge(1) + 30));
    EXPECT_EQ(shown(), Qt::ArrowCursor);
}

} // namespace
