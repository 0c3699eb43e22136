// Undo and redo in the designer window as a user works it: edits of every
// kind made with the mouse, the keys, the inspector and the menus, then taken
// back and made again one at a time. Each state comes back as the template
// saved right after it was made, byte for byte.
#include "DesignerWindowFixture.h"
#include "designer/inspector/vdxInsp.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxDsgnIntf.h"

#include <QAction>
#include <QBuffer>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>

namespace {

class DesignerUndoWindowTest : public DesignerWindowFixture {
protected:
    void SetUp() override
    {
        DesignerWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        form->resize(1200, 800);
        // A data set of the report's own (its list is written apart from
        // the objects) and a title with two memos, one of them with formats.
        TvdxDataPage *dataPage = nullptr;
        for (int i = 0; i < report->PagesCount() && !dataPage; ++i)
            dataPage = qobject_cast<TvdxDataPage *>(report->Pages(i));
        ASSERT_TRUE(dataPage);
        auto *customers = new TvdxUserDataSet(dataPage);
        customers->SetName(QStringLiteral("CustomersDS"));
        customers->SetUserName(QStringLiteral("Customers"));
        customers->SetFields({QStringLiteral("Name"), QStringLiteral("City")});
        report->DataSets()->Add(customers);
        title = new TvdxReportTitle(page);
        title->SetName(QStringLiteral("ReportTitle1"));
        title->SetBounds(0, 0, 700, 240);
        memo1 = new TvdxMemoView(title);
        memo1->SetName(QStringLiteral("Memo1"));
        memo1->SetBounds(20, 10, 200, 30);
        memo1->SetText(QStringLiteral("[Customers.\"Name\"]"));
        memo2 = new TvdxMemoView(title);
        memo2->SetName(QStringLiteral("Memo2"));
        memo2->SetBounds(300, 10, 200, 30);
        memo2->SetText(QStringLiteral("second & <last>"));
        form->ReloadReport();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
        QApplication::processEvents();
    }
    QByteArray templateBytes() const
    {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        report->SaveToStream(buf);
        return buf.data();
    }
    QPoint centreOf(TvdxComponent *c) const
    {
        return at(double(c->AbsLeft() + c->Width() / 2), double(c->AbsTop() + c->Height() / 2));
    }
    void clickOn(TvdxComponent *c)
    {
        const QPoint p = centreOf(c);
        move(p);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        QApplication::processEvents();
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), c);
    }
    // The inspector's row of Path clicked on its name, typed into and confirmed.
    void typeIntoInspector(const QString &path, const QString &text)
    {
        auto *insp = form->Inspector() ? qobject_cast<TvdxObjectInspector *>(form->Inspector()->parentWidget()) : nullptr;
        ASSERT_NE(insp, nullptr);
        int row = -1;
        for (int r = 0; r < insp->RowCount() && row < 0; ++r)
            if (insp->RowPath(r) == path)
                row = r;
        ASSERT_GE(row, 0) << qPrintable(path);
        const QPoint p(insp->SplitterPos() - 4, row * insp->RowHeight() + insp->RowHeight() / 2);
        if (auto *box = qobject_cast<QScrollArea *>(insp->Grid()->parentWidget()->parentWidget()))
            box->ensureVisible(p.x(), p.y());
        QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, p);
        ASSERT_EQ(insp->ItemIndex(), row);
        insp->Edit1()->selectAll();
        QTest::keyClicks(insp->Edit1(), text);
        QTest::keyClick(insp->Edit1(), Qt::Key_Return);
        QApplication::processEvents();
    }
    // The palette's button that places a memo.
    QToolButton *memoTool() const
    {
        TvdxObjectCollection &registry = vdxObjectRegistry();
        for (int i = 0; i < registry.Count(); ++i) {
            const TvdxObjectItem *item = registry.GetObjectItem(i);
            if (item->ClassRef == &TvdxMemoView::staticMetaObject && item->CategoryName.isEmpty())
                return form->findChild<QToolButton *>(QStringLiteral("ObjectItem%1").arg(i));
        }
        return nullptr;
    }
    void undoKey()
    {
        ws->setFocus();
        QTest::keyClick(ws, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
    }

    TvdxReportTitle *title = nullptr;
    TvdxMemoView *memo1 = nullptr;
    TvdxMemoView *memo2 = nullptr;
};

// A move, an inspector edit, an insertion, a deletion and a reordering, each
// one step; every undo gives back the template saved before that step and
// every redo the one saved after it.
TEST_F(DesignerUndoWindowTest, EachStepComesBackAsSaved)
{
    // The template after each edit and the undo steps there were then (a
    // placed object takes a second step as it is named and sized).
    std::vector<QByteArray> saved{templateBytes()};
    std::vector<int> steps{form->UndoBuffer()->UndoCount()};
    const QStringList names{QStringLiteral("move"), QStringLiteral("inspector"), QStringLiteral("insert"),
                            QStringLiteral("delete"), QStringLiteral("reorder")};
    // After each edit: more steps, and the design is not what it was.
    auto step = [&](const QString &what) {
        SCOPED_TRACE(what.toStdString());
        EXPECT_GT(form->UndoBuffer()->UndoCount(), steps.back());
        const QByteArray now = templateBytes();
        EXPECT_NE(now, saved.back());
        saved.push_back(now);
        steps.push_back(form->UndoBuffer()->UndoCount());
    };
    ASSERT_EQ(steps.front(), 1);

    // A drag of Memo1 with the mouse.
    drag(centreOf(memo1), centreOf(memo1) + at(40, 24));
    QApplication::processEvents();
    step(names[0]);
    // Memo2's width typed into the inspector.
    clickOn(memo2);
    typeIntoInspector(QStringLiteral("Width"), QStringLiteral("3"));
    step(names[1]);
    // A memo from the palette, placed with a click on the band.
    QToolButton *tool = memoTool();
    ASSERT_NE(tool, nullptr);
    QTest::mouseClick(tool, Qt::LeftButton);
    const QPoint place = at(40, 150);
    move(place);
    QTest::mousePress(ws, Qt::LeftButton, {}, place);
    release(place);
    QApplication::processEvents();
    ASSERT_EQ(title->Objects().Count(), 3);
    step(names[2]);
    // Memo2 deleted with the Delete key.
    clickOn(memo2);
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(report->FindObject(QStringLiteral("Memo2")), nullptr);
    step(names[3]);
    // Memo1 brought to the front from the Edit menu: last among the title's objects.
    clickOn(memo1);
    clickMenu(QStringLiteral("EditMenu"), QStringLiteral("BringToFrontCmd"));
    QApplication::processEvents();
    ASSERT_EQ(title->Objects().IndexOf(memo1), title->Objects().Count() - 1);
    step(names[4]);
    if (HasFailure())
        return;

    // Undo step by step with Ctrl+Z: the objects are read anew each time.
    for (size_t k = saved.size() - 1; k > 0; --k) {
        SCOPED_TRACE(("undo " + names[int(k) - 1]).toStdString());
        while (form->UndoBuffer()->UndoCount() > steps[k - 1])
            undoKey();
        EXPECT_EQ(templateBytes(), saved[k - 1]);
    }
    EXPECT_EQ(form->UndoBuffer()->RedoCount(), steps.back() - steps.front());
    // Redo from the Edit menu, step by step.
    for (size_t k = 1; k < saved.size(); ++k) {
        SCOPED_TRACE(("redo " + names[int(k) - 1]).toStdString());
        while (form->UndoBuffer()->UndoCount() < steps[k]) {
            clickMenu(QStringLiteral("EditMenu"), QStringLiteral("RedoCmd"));
            QApplication::processEvents();
        }
        EXPECT_EQ(templateBytes(), saved[k]);
    }
    EXPECT_EQ(form->UndoBuffer()->RedoCount(), 0);
    // And back to the start once more: undo after redo reads the same snapshots.
    while (form->UndoBuffer()->UndoCount() > steps.front())
        undoKey();
    EXPECT_EQ(templateBytes(), saved.front());
}

} // namespace
