// The highlight dialog on a real memo: conditions come from a queued
// expression editor, the list is added to, edited, reordered and deleted
// from, frame and fill come from their dialogs, and the result is saved,
// loaded and compared; Cancel leaves the template byte for byte.
#include "common/TestSupport.h"
#include "core/vdxRes.h"
#include "designer/DesignerTestSupport.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "designer/editors/highlight/vdxHighlightEditorForm.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_highlight.h"
#include "report/vdxClass_memo.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Works the highlight form by real button clicks, with a designer subclass in place of the
// expression dialog: it records the text it is asked about and answers from the front of a queue.
// The fixture owns a report with one memo and opens the form on it. Tests check the widgets first,
// then press OK and look at the memo that a second report loads from the saved text. Memo
// highlights must be prepared before open(), and answers queued before the click that uses them.
class HighlightQueueDesigner : public EditingTestDesigner {
public:
    using EditingTestDesigner::EditingTestDesigner;
    QString InsertExpression(const QString &expr) override
    {
        Asked << expr;
        // An empty queue returns an empty string, which the form takes as a cancelled dialog, so a
        // test cancels by queuing nothing.
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
    QStringList Answers, Asked;
};

class HighlightEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 20, 700, 100);
        memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(10, 10, 200, 20);
        designer = std::make_unique<HighlightQueueDesigner>(&report);
        form.Designer = designer.get();
    }

    void open()
    {
        form.SetMemoView(memo);
        form.show();
    }

    // Adds highlights with these conditions through the Add button.
    void addAll(const QStringList &conditions)
    {
        // Queues one answer per click, so a queue that was empty before is empty again afterwards
        // and a later unanswered click counts as cancelled.
        designer->Answers << conditions;
        for (int i = 0; i < conditions.size(); ++i)
            QTest::mouseClick(form.AddB, Qt::LeftButton);
    }

    // OK, then the memo as a saved template loads.
    TvdxMemoView *okAndReload()
    {
        QTest::mouseClick(form.OkB, Qt::LeftButton);
        // EXPECT rather than ASSERT, because the fatal form needs a function returning void.
        EXPECT_EQ(form.result(), QDialog::Accepted);
        QByteArray bytes = designerTemplateText(&report);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        fresh.LoadFromStream(in);
        // Null when the memo is missing or of another type, so callers assert on it first. The
        // memo belongs to fresh and lives as long as the fixture.
        return qobject_cast<TvdxMemoView *>(fresh.FindObject(QStringLiteral("Memo1")));
    }

    static QStringList conditionsOf(TvdxCustomMemoView *m)
    {
        QStringList r;
        for (int i = 0; i < m->Highlights()->Count(); ++i)
            r << m->Highlights()->GetItem(i)->Condition();
        return r;
    }

    // Declaration order matters: members die in reverse, so the form goes before the designer and
    // report it points to, and the scoped registration goes before the provider it refers to.
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    TvdxReport report;
    TvdxReport fresh;
    TvdxMemoView *memo = nullptr;
    std::unique_ptr<HighlightQueueDesigner> designer;
    TvdxHighlightEditorForm form;
};

TEST_F(HighlightEditorTest, LoneEmptyConditionOpensEmptyAndOkStoresOneDefault)
{
    memo->Highlights()->Clear();
    // ApplyFrame serves as a marker: a new highlight has it off, so finding it on after OK would
    // mean the old item was kept.
    memo->Highlights()->AddHighlight()->SetApplyFrame(true);
    open();
    EXPECT_EQ(form.HighlightsLB->count(), 0);
    EXPECT_FALSE(form.DeleteB->isEnabled());
    EXPECT_FALSE(form.EditB->isEnabled());
    EXPECT_FALSE(form.FrameCB->isEnabled());
    EXPECT_FALSE(form.FontB->isEnabled());
    TvdxMemoView *m = okAndReload();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(memo->Highlights()->Count(), 1);
    // The live memo must hold exactly one item, but the loaded one may hold none, so the test
    // doesn't depend on whether an all-default item is written.
    EXPECT_LE(m->Highlights()->Count(), 1);
    const TvdxHighlight *h = m->Highlight();
    EXPECT_TRUE(h->Condition().isEmpty());
    // A fresh default, not the one the memo held.
    EXPECT_FALSE(h->ApplyFrame());
    EXPECT_TRUE(h->ApplyFont());
}

TEST_F(HighlightEditorTest, AddStartsAtValueZeroAndCancelledAddsNothing)
{
    open();
    QTest::mouseClick(form.AddB, Qt::LeftButton); // the queue is empty: cancelled
    EXPECT_EQ(designer->Asked, QStringList{QStringLiteral("Value = 0")});
    EXPECT_EQ(form.HighlightsLB->count(), 0);
    EXPECT_EQ(form.Highlights()->Count(), 0);
    addAll({QStringLiteral("Value > 10")});
    ASSERT_EQ(form.HighlightsLB->count(), 1);
    EXPECT_EQ(form.HighlightsLB->currentRow(), 0);
    EXPECT_EQ(form.HighlightsLB->item(0)->text(), QStringLiteral("Value > 10"));
    EXPECT_TRUE(form.DeleteB->isEnabled());
    // Row 0 of a single-row list is both first and last, so there is no direction to move in.
    EXPECT_FALSE(form.UpB->isEnabled());
    EXPECT_FALSE(form.DownB->isEnabled());
    TvdxMemoView *m = okAndReload();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(conditionsOf(m), QStringList{QStringLiteral("Value > 10")});
}

TEST_F(HighlightEditorTest, DeletingTheLastOfThreeSelectsTheNewLast)
{
    open();
    addAll({QStringLiteral("A = 1"), QStringLiteral("B = 2"), QStringLiteral("C = 3")});
    EXPECT_EQ(form.HighlightsLB->currentRow(), 2);
    QTest::mouseClick(form.DeleteB, Qt::LeftButton);
    EXPECT_EQ(form.HighlightsLB->count(), 2);
    // Row 2 of three is gone and the rows left are 0 and 1, so the selection falls back to 1.
    EXPECT_EQ(form.HighlightsLB->currentRow(), 1);
    EXPECT_EQ(form.HighlightsLB->currentItem()->text(), QStringLiteral("B = 2"));
    // A middle row keeps its number.
    form.HighlightsLB->setCurrentRow(0);
    QTest::mouseClick(form.DeleteB, Qt::LeftButton);
    EXPECT_EQ(form.HighlightsLB->currentRow(), 0);
    // B moved up from row 1 to row 0, so the row number alone wouldn't show that A was the one
    // removed.
    EXPECT_EQ(form.HighlightsLB->currentItem()->text(), QStringLiteral("B = 2"));
    TvdxMemoView *m = okAndReload();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(conditionsOf(m), QStringList{QStringLiteral("B = 2")});
}

TEST_F(HighlightEditorTest, EditUpDownAndFlagsAreSaved)
{
    open();
    addAll({QStringLiteral("A = 1"), QStringLiteral("B = 2"), QStringLiteral("C = 3")});
    form.HighlightsLB->setCurrentRow(0);
    EXPECT_FALSE(form.UpB->isEnabled());
    EXPECT_TRUE(form.DownB->isEnabled());
    // A, B, C becomes B, A, C. The selection follows A to row 1, so the Edit click below asks
    // about A and not B.
    QTest::mouseClick(form.DownB, Qt::LeftButton);
    EXPECT_EQ(form.HighlightsLB->currentRow(), 1);
    designer->Answers << QStringLiteral("A = 100");
    QTest::mouseClick(form.EditB, Qt::LeftButton);
    EXPECT_EQ(designer->Asked.last(), QStringLiteral("A = 1"));
    EXPECT_EQ(form.HighlightsLB->currentItem()->text(), QStringLiteral("A = 100"));
    // A cancelled edit keeps the condition.
    QTest::mouseClick(form.EditB, Qt::LeftButton);
    EXPECT_EQ(form.HighlightsLB->currentItem()->text(), QStringLiteral("A = 100"));
    form.HighlightsLB->setCurrentRow(2);
    // B, A = 100, C becomes B, C, A = 100 with C still selected, so the flag clicks below change
    // C.
    QTest::mouseClick(form.UpB, Qt::LeftButton);
    EXPECT_EQ(form.HighlightsLB->currentRow(), 1);
    // C now second: frame on, font off, hidden.
    EXPECT_FALSE(form.FrameB->isEnabled());
    // One click flips a flag from its starting state: frame off, font on, visible on.
    QTest::mouseClick(form.FrameCB, Qt::LeftButton);
    EXPECT_TRUE(form.FrameB->isEnabled());
    QTest::mouseClick(form.FontCB, Qt::LeftButton);
    EXPECT_FALSE(form.FontB->isEnabled());
    QTest::mouseClick(form.VisibleCB, Qt::LeftButton);
    TvdxMemoView *m = okAndReload();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(conditionsOf(m), (QStringList{QStringLiteral("B = 2"), QStringLiteral("C = 3"), QStringLiteral("A = 100")}));
    const TvdxHighlight *c = m->Highlights()->GetItem(1);
    EXPECT_TRUE(c->ApplyFrame());
    EXPECT_FALSE(c->ApplyFont());
    EXPECT_FALSE(c->Visible());
    EXPECT_TRUE(m->Highlights()->GetItem(0)->Visible());
}

TEST_F(HighlightEditorTest, FrameAndFillDialogsGiveTheHighlightTheirResult)
{
    open();
    addAll({QStringLiteral("Value < 0")});
    QTest::mouseClick(form.FrameCB, Qt::LeftButton);
    QStringList shown;
    // Plays the user for the modal dialogs and logs their names in order. The list is captured by
    // reference, so it has to outlive the last dialog opened here.
    ui.OnShowModal = [&shown](QDialog &d) {
        shown << d.objectName();
        if (auto *f = qobject_cast<TvdxFrameEditorForm *>(&d)) {
            QTest::mouseClick(f->FrameAllB, Qt::LeftButton);
            return int(mrOk);
        }
        return int(mrCancel); // the fill dialog is cancelled
    };
    QTest::mouseClick(form.FrameB, Qt::LeftButton);
    TvdxHighlight *h = form.CurrentHighlight();
    ASSERT_NE(h, nullptr);
    auto *red = new TvdxBrushFill;
    red->SetBackColor(clRed);
    h->SetFill(red);
    // SetFill leaves the brush with the caller; the highlight still paints red after this delete.
    delete red;
    QTest::mouseClick(form.FillB, Qt::LeftButton);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("vdxFrameEditorForm"), QStringLiteral("vdxFillEditorForm")}));
    // The sample shows the highlight's red fill.
    const QImage sample = form.SampleImage();
    EXPECT_EQ(sample.pixelColor(sample.width() / 2, 6), QColor(Qt::red));
    TvdxMemoView *m = okAndReload();
    ASSERT_NE(m, nullptr);
    const TvdxHighlight *saved = m->Highlights()->GetItem(0);
    EXPECT_EQ(saved->Frame()->Typ(),
              TvdxFrame::TvdxFrameTypes(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom));
    EXPECT_EQ(saved->Color(), clRed);
}

TEST_F(HighlightEditorTest, CancelLeavesTheTemplateByteForByte)
{
    memo->Highlight()->SetCondition(QStringLiteral("Value = 5"));
    // Taken after the condition is set and before the form opens, so a difference can come only
    // from the form.
    const QByteArray before = designerTemplateText(&report);
    open();
    ASSERT_EQ(form.HighlightsLB->count(), 1);
    addAll({QStringLiteral("Value = 6")});
    QTest::mouseClick(form.VisibleCB, Qt::LeftButton);
    // Row 0 is the condition the memo came with, so the cancelled work includes an addition, a
    // flag change and the loss of the original.
    form.HighlightsLB->setCurrentRow(0);
    QTest::mouseClick(form.DeleteB, Qt::LeftButton);
    QTest::mouseClick(form.CancelB, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(designerTemplateText(&report), before);
}

TEST(HighlightEditorStrings, CaptionsResolve)
{
    // Neither a memo nor show() is needed: the captions are in place once the form is constructed.
    TvdxHighlightEditorForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Highlight Editor"));
    EXPECT_EQ(form.AddB->text(), QStringLiteral("Add"));
    EXPECT_EQ(form.VisibleCB->text(), QStringLiteral("Visible"));
    for (int key = 4600; key <= 4609; ++key)
        EXPECT_TRUE(GetResources()->Contains(QString::number(key))) << key;
}

} // namespace
