// Undo and redo in the designer window as a user works it: edits of every
// kind made with the mouse, the keys, the inspector and the menus, then taken
// back and made again one at a time. Each state comes back as the template
// saved right after it was made, byte for byte; the selection kept, and a
// template opened is the first state Undo comes back to.
#include "designer/InspectorClicks.h"
#include "designer/TitleWindowFixture.h"
#include "designer/WiredWindowFixture.h"
#include "designer/inspector/vdxInsp.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxDsgnIntf.h"

#include <QAction>
#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>
#include <functional>

namespace {

class DesignerUndoWindowTest : public TitleWindowFixture {
protected:
    void SetUp() override
    {
        TitleWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A data set of the report's own (its list is written apart from
        // the objects) and a title with two memos, one of them with formats.
        buildTitle({.titleHeight = 240,
                    .memoWidth = 200,
                    .memoText = QStringLiteral("[Customers.\"Name\"]"),
                    .customerFields = {QStringLiteral("Name"), QStringLiteral("City")}});
        if (HasFatalFailure())
            return;
        memo2 = new TvdxMemoView(title);
        memo2->SetName(QStringLiteral("Memo2"));
        memo2->SetBounds(300, 10, 200, 30);
        memo2->SetText(QStringLiteral("second & <last>"));
        showActive();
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
        InspectorGrid{insp}.typeInto(path, text);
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

    // Undo step by step with Ctrl+Z: each state comes back byte for byte,
    // whether its objects took back their values or were read anew.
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

// An undo or redo tells the views once: one change of the selection, one
// modification, and a page shown again only where the objects were read
// anew (a move taken back keeps them; a delete taken back reads them).
TEST_F(WiredWindow, AnUndoOrRedoRefreshesTheViewsOnce)
{
    form->SetModified(false);
    const QPoint inMemo = at(double(memo1->AbsLeft()) + 10, double(memo1->AbsTop()) + 10);
    QTest::mouseClick(ws, Qt::LeftButton, {}, inMemo);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    QTest::keyClick(ws, Qt::Key_Right, Qt::ControlModifier);
    QApplication::processEvents();
    QSignalSpy selections(form, &TvdxDesignerForm::selectionChanged);
    QSignalSpy pages(form, &TvdxDesignerForm::pageChanged);
    QSignalSpy modifications(form, &TvdxDesignerForm::designModified);
    const QPointer<TvdxComponent> moved = memo1;

    const struct {
        const char *name;
        std::function<void()> press;
        bool readAnew;
    } steps[] = {
        {"Ctrl+Z of the move", [&] { QTest::keyClick(ws, Qt::Key_Z, Qt::ControlModifier); }, false},
        {"Edit > Redo", [&] { clickMenu({"EditMenu"}, "RedoCmd"); }, false},
        {"Ctrl+Z of the delete",
         [&] {
             ws->setFocus();
             QTest::keyClick(ws, Qt::Key_Delete);
             QApplication::processEvents();
             ASSERT_EQ(report->FindObject(QStringLiteral("Memo1")), nullptr);
             selections.clear();
             pages.clear();
             modifications.clear();
             QTest::keyClick(ws, Qt::Key_Z, Qt::ControlModifier);
         },
         true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        selections.clear();
        pages.clear();
        modifications.clear();
        step.press();
        QApplication::processEvents();
        auto *memo = qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1")));
        ASSERT_TRUE(memo);
        EXPECT_EQ(memo != moved.data(), step.readAnew);
        EXPECT_EQ(selections.count(), 1);
        EXPECT_EQ(modifications.count(), 1);
        EXPECT_EQ(pages.count(), step.readAnew ? 1 : 0);
        // The selection kept: the memo, or the page it was deleted from.
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        EXPECT_EQ(form->SelectedObjects()->Items(0), step.readAnew ? static_cast<TvdxComponent *>(form->Page()) : memo);
    }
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

} // namespace
