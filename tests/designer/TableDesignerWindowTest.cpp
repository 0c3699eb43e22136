// A table in the live designer window, driven with real mouse events: the
// split cursors over its grid lines hold against the workspace's own hover
// detection, grid lines, cells, rows and columns are dragged, data-tree
// fields dropped, the context menu joins cells, rows go through the system
// clipboard, and what was edited survives a save and a reload.
#include "designer/DesignerWindowFixture.h"
#include "designer/shell/vdxDesignerHooks.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "objects/table/vdxTableCell.h"
#include "objects/table/vdxTableObject.h"
#include "objects/table/vdxTableRowColumn.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTreeWidget>

namespace {

class TableDesignerWindow : public DesignerWindowFixture {
protected:
    void SetUp() override
    {
        DesignerWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        items.SetName(QStringLiteral("ItemsDS"));
        items.SetUserName(QStringLiteral("Items"));
        items.SetFields({QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Zip")});
        report->DataSets()->Add(&items);
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 100, 600, 200);
        table = new TvdxTableObject(band);
        table->SetName(QStringLiteral("TableObject1"));
        table->SetColumnCount(3);
        table->SetRowCount(2);
        table->SetLeft(100);
        table->SetTop(40);
        for (int r = 0; r < table->RowCount(); ++r)
            for (int c = 0; c < table->ColumnCount(); ++c)
                table->Cells(c, r)->SetText(QStringLiteral("r%1c%2").arg(r).arg(c));
        table->UpdateBounds();
        reload();
    }
    double columnEdge(int i) const { return double(table->Columns(i)->AbsLeft() + table->Columns(i)->Width()); }
    double rowEdge(int i) const { return double(table->Rows(i)->AbsTop() + table->Rows(i)->Height()); }
    double columnMid(int i) const { return double(table->Columns(i)->AbsLeft() + table->Columns(i)->Width() / 2); }
    double rowMid(int i) const { return double(table->Rows(i)->AbsTop() + table->Rows(i)->Height() / 2); }
    QPoint cell(int c, int r) const { return at(columnMid(c), rowMid(r)); }
    // Inside the row selector strip left of the table, and the column strip above it.
    QPoint rowHandle(int r) const { return at(double(table->AbsLeft()) - 10, rowMid(r)); }
    QPoint columnHandle(int c) const { return at(columnMid(c), double(table->AbsTop()) - 10); }
    // A click on a cell selects it, which makes the table active.
    void activate()
    {
        move(cell(1, 1));
        QTest::mouseClick(ws, Qt::LeftButton, {}, cell(1, 1));
        ASSERT_TRUE(table->IsTableActive());
    }
    QStringList texts() const
    {
        QStringList out;
        for (int r = 0; r < table->RowCount(); ++r)
            for (int c = 0; c < table->ColumnCount(); ++c)
                out << (table->Cells(c, r) ? bare(table->Cells(c, r)->Text()) : QStringLiteral("-"));
        return out;
    }
    // A cell's text without the closing line break its memo keeps.
    static QString bare(QString t)
    {
        if (t.endsWith(QLatin1String("\r\n")))
            t.chop(2);
        return t;
    }
    QList<TvdxComponent *> selected() const { return *form->SelectedObjects()->ItemsList(); }
    void selectField(const QString &name)
    {
        tree.setObjectName(QStringLiteral("DataTree"));
        // The data tree keeps a node's data set under Qt::UserRole.
        auto *root = new QTreeWidgetItem(&tree, QStringList{items.UserName()});
        root->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(&items));
        auto *n = new QTreeWidgetItem(root, QStringList{name});
        n->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(&items));
        n->setSelected(true);
    }
    void trigger(const char *action)
    {
        QAction *a = vdxDesignerAction(form, QString::fromLatin1(action));
        ASSERT_TRUE(a) << action;
        a->trigger();
    }
    // Saves the template, loads it into a second report and answers that report's table.
    TvdxTableObject *reloaded()
    {
        const QString file = dir.file(QStringLiteral("table.vd3"));
        report->SaveToFile(file);
        copy = std::make_unique<TvdxReport>();
        if (!copy->LoadFromFile(file))
            return nullptr;
        return qobject_cast<TvdxTableObject *>(copy->FindObject(QStringLiteral("TableObject1")));
    }

    TvdxUserDataSet items;
    TvdxTableObject *table = nullptr;
    QTreeWidget tree;
    std::unique_ptr<TvdxReport> copy;
};

TEST_F(TableDesignerWindow, SplitCursorsHoldOverTheGridLines)
{
    activate();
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
    const QImage img = grab();
    saveGrab(img, QStringLiteral("table_designer_window.png"));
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

TEST_F(TableDesignerWindow, GridLineDragsSizeTheirColumnOrRow)
{
    activate();
    const double w0 = double(table->Columns(0)->Width()), w1 = double(table->Columns(1)->Width());
    const double h0 = double(table->Rows(0)->Height());
    const double left = double(table->AbsLeft());
    form->SetModified(false);
    drag(at(columnEdge(0), rowMid(1)), at(columnEdge(0) + 40, rowMid(1)));
    EXPECT_NEAR(double(table->Columns(0)->Width()), w0 + 40, 0.01);
    EXPECT_NEAR(double(table->Columns(1)->Width()), w1, 0.01);
    // Neither the table nor the cell under the line moved.
    EXPECT_NEAR(double(table->AbsLeft()), left, 0.01);
    EXPECT_TRUE(form->Modified());

    drag(at(columnMid(2), rowEdge(0)), at(columnMid(2), rowEdge(0) + 20));
    EXPECT_NEAR(double(table->Rows(0)->Height()), h0 + 20, 0.01);
    EXPECT_NEAR(double(table->Height()), double(table->Rows(0)->Height() + table->Rows(1)->Height()), 0.01);
}

TEST_F(TableDesignerWindow, HoveredCellShowsItsEditorsMarkOnTheSurfaceOnly)
{
    // Inside a data band with a data set a cell offers its field button.
    auto *band = qobject_cast<TvdxMasterData *>(table->Parent());
    ASSERT_TRUE(band);
    band->SetDataSet(&items);
    reload();
    const QPoint nowhere = at(300, 900);
    move(nowhere);
    auto plain = [&] {
        QImage img(800, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainterCanvas canvas(img);
        table->Draw(canvas, 1, 1, 0, 0);
        return img;
    };
    const QImage idle = grab(), idlePlain = plain();

    move(cell(2, 1));
    const QImage hovered = grab();
    saveGrab(hovered, QStringLiteral("table_cell_mark.png"));
    TvdxTableCell *target = table->Cells(2, 1);
    const QRect button(target->FX1() - 16, target->FY() + 2, 16, 16);
    EXPECT_GT(changedPixels(idle, hovered, button), button.width() * button.height() / 4);
    EXPECT_EQ(changedPixels(idle, hovered), changedPixels(idle, hovered, button));
    // Printing and export draw the table with Draw: no mark there.
    EXPECT_EQ(changedPixels(idlePlain, plain()), 0);

    move(nowhere);
    EXPECT_EQ(changedPixels(idle, grab()), 0);
}

TEST_F(TableDesignerWindow, DraggingAcrossCellsSelectsTheirBlock)
{
    activate();
    drag(cell(0, 0), cell(1, 1));
    const QList<TvdxComponent *> sel = selected();
    EXPECT_EQ(sel.size(), 4);
    for (auto [c, r] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}})
        EXPECT_TRUE(sel.contains(table->Cells(c, r))) << c << "," << r;
    EXPECT_FALSE(sel.contains(table->Cells(2, 0)));
    // The cells stay where they were: a selection drag moves nothing.
    EXPECT_EQ(texts().first(), QStringLiteral("r0c0"));
}

TEST_F(TableDesignerWindow, RowsAndColumnsMoveByTheirHandles)
{
    activate();
    // A plain drag down the row strip selects the rows it passes.
    drag(rowHandle(0), rowHandle(1));
    EXPECT_TRUE(selected().contains(table->Rows(0)));
    EXPECT_TRUE(selected().contains(table->Rows(1)));

    // With Ctrl the first row moves to the second's place.
    drag(rowHandle(0), rowHandle(1), Qt::ControlModifier);
    EXPECT_EQ(texts(), (QStringList{"r1c0", "r1c1", "r1c2", "r0c0", "r0c1", "r0c2"}));
    // The moved row stays selected, so the table keeps its handles.
    EXPECT_EQ(selected(), (QList<TvdxComponent *>{table->Rows(1)}));
    // Columns exchange: the first and the last.
    drag(columnHandle(0), columnHandle(2), Qt::ControlModifier);
    EXPECT_EQ(texts(), (QStringList{"r1c2", "r1c1", "r1c0", "r0c2", "r0c1", "r0c0"}));
    EXPECT_TRUE(form->Modified());

    TvdxTableObject *back = reloaded();
    ASSERT_TRUE(back);
    QStringList again;
    for (int r = 0; r < back->RowCount(); ++r)
        for (int c = 0; c < back->ColumnCount(); ++c)
            again << bare(back->Cells(c, r)->Text());
    EXPECT_EQ(again, texts());
}

TEST_F(TableDesignerWindow, DataTreeFieldsDropOntoCellsAndRows)
{
    activate();
    selectField(QStringLiteral("City"));
    // The workspace takes drags at the pointer's frame corner, 8 pixels up and left.
    const QPoint onCell = cell(2, 1) + QPoint(8, 8);
    ASSERT_TRUE(ws->DragOverAt(&tree, nullptr, onCell.x(), onCell.y()));
    ASSERT_TRUE(ws->DropAt(&tree, nullptr, onCell.x(), onCell.y()));
    TvdxTableCell *target = table->Cells(2, 1);
    EXPECT_EQ(target->DataSet(), &items);
    EXPECT_EQ(target->DataField(), QStringLiteral("City"));
    // The drop bound the cell; it put no new object on the page.
    EXPECT_EQ(table->Cells(2, 1)->Objects().Count(), 0);

    // Onto a row's handle: the row's first cell gets the field expression.
    const QPoint onRow = rowHandle(0) + QPoint(8, 8);
    ASSERT_TRUE(ws->DragOverAt(&tree, nullptr, onRow.x(), onRow.y()));
    ASSERT_TRUE(ws->DropAt(&tree, nullptr, onRow.x(), onRow.y()));
    EXPECT_EQ(bare(table->Cells(0, 0)->Text()), QStringLiteral("[Items.\"City\"]"));
    EXPECT_EQ(bare(table->Cells(1, 0)->Text()), QStringLiteral("r0c1"));
    EXPECT_TRUE(form->Modified());

    TvdxTableObject *back = reloaded();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Cells(2, 1)->DataField(), QStringLiteral("City"));
    EXPECT_EQ(bare(back->Cells(0, 0)->Text()), QStringLiteral("[Items.\"City\"]"));
}

TEST_F(TableDesignerWindow, ContextMenuJoinsTheSelectedCells)
{
    activate();
    drag(cell(0, 0), cell(1, 0));
    ASSERT_EQ(selected().size(), 2);
    QMenu *popup = form->PagePopup;
    ASSERT_TRUE(popup);
    QTest::mouseClick(ws, Qt::RightButton, {}, cell(0, 0));
    QApplication::processEvents();
    ASSERT_TRUE(popup->isVisible());
    QAction *join = nullptr, *split = nullptr;
    for (QAction *a : popup->actions()) {
        if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Join cell"))
            join = a;
        if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Split cell"))
            split = a;
    }
    ASSERT_TRUE(join);
    EXPECT_FALSE(split);
    popup->hide();
    join->trigger();
    EXPECT_EQ(table->Cells(0, 0)->ColSpan(), 2);
    EXPECT_TRUE(form->Modified());

    TvdxTableObject *back = reloaded();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Cells(0, 0)->ColSpan(), 2);
}

TEST_F(TableDesignerWindow, RowsCopyAndPasteThroughTheSystemClipboard)
{
    activate();
    QTest::mouseClick(ws, Qt::LeftButton, {}, rowHandle(0));
    ASSERT_EQ(selected(), (QList<TvdxComponent *>{table->Rows(0)}));
    QGuiApplication::clipboard()->clear();
    trigger("CopyContentCmd");
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("#VD6 clipboard#table#"))) << qPrintable(text.left(40));

    // Pasted onto the second row: a copy of the first goes in before it.
    QTest::mouseClick(ws, Qt::LeftButton, {}, rowHandle(1));
    ASSERT_EQ(selected(), (QList<TvdxComponent *>{table->Rows(1)}));
    form->SetModified(false);
    const int steps = form->UndoBuffer()->UndoCount();
    trigger("PasteCmd");
    ASSERT_EQ(table->RowCount(), 3);
    EXPECT_EQ(texts(), (QStringList{"r0c0", "r0c1", "r0c2", "r0c0", "r0c1", "r0c2", "r1c0", "r1c1", "r1c2"}));
    // One change; the content went into the table, so nothing follows the pointer.
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), steps + 1);
    EXPECT_FALSE(ws->IsSimulatingMove());
    const double left = double(table->AbsLeft()), top = double(table->AbsTop());
    move(rowHandle(1) + QPoint(30, 30));
    EXPECT_NEAR(double(table->AbsLeft()), left, 0.01);
    EXPECT_NEAR(double(table->AbsTop()), top, 0.01);

    TvdxTableObject *back = reloaded();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->RowCount(), 3);
    EXPECT_EQ(bare(back->Cells(2, 1)->Text()), QStringLiteral("r0c2"));
}

} // namespace
