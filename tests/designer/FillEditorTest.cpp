// The fill dialog on the fill of a real memo: the tab of the given kind, the
// brush-only mode, the sample drawn from the active fill, the glass blend read
// on OK as typed, a bad blend refused, and the result saved, loaded and
// compared; Cancel leaves the template as it was.
#include "common/TestSupport.h"
#include "core/vdxRes.h"
#include "designer/DesignerTestSupport.h"
#include "designer/controls/vdxColorComboBox.h"
#include "designer/editors/fill/vdxFillEditorForm.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_memo.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Sends a left press and release at the widget's centre through sendEvent, so both are handled
// before the call returns. The press lists the left button as held and the release lists none, as
// Qt reports a real click.
void fillEdClick(QWidget *w)
{
    const QPointF p(w->rect().center());
    const QPointF g(w->mapToGlobal(w->rect().center()));
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Replaces the whole text one key press at a time. The key code is 0 because QLineEdit inserts the
// text carried by the event. Focus is left alone here, so nothing can depend on the edit losing
// it.
void fillEdType(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    edit->del();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

class FillEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *page = new TvdxReportPage(&report);
        // The names matter: okAndReload finds the memo in the loaded report by the name Memo1.
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 20, 700, 100);
        memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(10, 10, 200, 20);
    }

    // OK, the caller's assignment, then the memo's fill as the saved template loads.
    TvdxCustomFill *okAndReload(TvdxFillEditorForm &form)
    {
        // The dialog must be accepted before its fill is taken. The fill then goes through the
        // memo, the saved bytes and a second report, so the caller checks what was really written
        // and not the object the dialog edited. The result belongs to fresh, and is null when the
        // memo is not found there.
        fillEdClick(form.OkB);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        memo->SetFill(form.Fill());
        QByteArray bytes = designerTemplateText(&report);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        fresh.LoadFromStream(in);
        auto *m = qobject_cast<TvdxMemoView *>(fresh.FindObject(QStringLiteral("Memo1")));
        return m ? m->Fill() : nullptr;
    }

    HeadlessUiProvider ui;
    // Declared after ui, so the provider exists before its address is taken and is destroyed after
    // the scope that uses it.
    TvdScopedUiProvider scoped{&ui};
    TvdxReport report;
    TvdxReport fresh;
    TvdxMemoView *memo = nullptr;
};

TEST_F(FillEditorTest, SimpleFillHidesGradientAndGlass)
{
    TvdxFillEditorForm form;
    TvdxGlassFill glass;
    form.SetIsSimpleFill(true);
    form.SetFill(&glass);
    form.show();
    EXPECT_TRUE(form.Tabs->isTabVisible(0));
    EXPECT_FALSE(form.Tabs->isTabVisible(1));
    EXPECT_FALSE(form.Tabs->isTabVisible(2));
    // The glass fill handed in does not survive the brush-only mode: the active fill is a brush
    // fill.
    EXPECT_NE(qobject_cast<TvdxBrushFill *>(form.Fill()), nullptr);
}

TEST_F(FillEditorTest, GlassBlendIsReadOnOkAsTyped)
{
    TvdxGlassFill glass;
    glass.SetColor(clNavy);
    memo->SetFill(&glass);
    TvdxFillEditorForm form;
    form.SetFill(memo->Fill());
    form.show();
    EXPECT_EQ(form.Tabs->currentIndex(), 2);
    EXPECT_EQ(form.GlassColorCB->Color(), clNavy);
    fillEdType(form.GlassBlendE, QStringLiteral("0,25")); // no focus change before OK
    // The cast gives null both for a missing memo and for a fill of another kind; the assertion
    // stops the test before the pointer is used.
    auto *back = qobject_cast<TvdxGlassFill *>(okAndReload(form));
    ASSERT_NE(back, nullptr);
    EXPECT_DOUBLE_EQ(back->Blend(), 0.25);
    EXPECT_EQ(back->Color(), clNavy);
}

TEST_F(FillEditorTest, BadBlendKeepsTheDialogOpen)
{
    TvdxGlassFill glass;
    TvdxFillEditorForm form;
    form.SetFill(&glass);
    form.show();
    // Kept before typing, to show below that the refused text never reached the fill.
    const double before = qobject_cast<TvdxGlassFill *>(form.Fill())->Blend();
    fillEdType(form.GlassBlendE, QStringLiteral("abc"));
    fillEdClick(form.OkB);
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().at(0).text, GetResStrByName(QStringLiteral("prInvProp")));
    EXPECT_DOUBLE_EQ(qobject_cast<TvdxGlassFill *>(form.Fill())->Blend(), before);
    fillEdClick(form.CancelB);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(FillEditorTest, SampleDrawsTheActiveFill)
{
    TvdxFillEditorForm form;
    form.show();
    form.BrushBackColorCB->SetColor(clRed);
    // The handler is called by hand, in place of the user's choice in the list, so the dialog
    // takes the new colour into its fill.
    form.BrushBackColorCB->OnColorChanged(form.BrushBackColorCB);
    const QImage brush = form.SampleImage();
    const QPoint mid(brush.width() / 2, brush.height() / 2);
    EXPECT_EQ(QColor(brush.pixel(mid)), QColor(Qt::red));
    // Outlined, not filled, at the edge.
    EXPECT_NE(QColor(brush.pixel(0, 0)), QColor(Qt::red));
    form.Tabs->setCurrentIndex(1);
    const QImage gradient = form.SampleImage();
    // Compares two points on the middle row, each two pixels in from its side, where the
    // gradient's ends differ.
    EXPECT_NE(gradient.pixel(2, mid.y()), gradient.pixel(gradient.width() - 3, mid.y()));
}

TEST_F(FillEditorTest, GradientStyleChoiceIsSaved)
{
    TvdxGradientFill g;
    TvdxFillEditorForm form;
    form.SetFill(&g);
    form.show();
    EXPECT_EQ(form.Tabs->currentIndex(), 1);
    form.GradientStyleCB->setCurrentIndex(int(TvdxGradientFill::gsElliptic));
    auto *back = qobject_cast<TvdxGradientFill *>(okAndReload(form));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GradientStyle(), TvdxGradientFill::gsElliptic);
}

TEST_F(FillEditorTest, CancelLeavesTheTemplateByteForByte)
{
    // Taken before the dialog sees the memo's fill, so a change made merely by opening it would
    // show too.
    const QByteArray before = designerTemplateText(&report);
    TvdxFillEditorForm form;
    form.SetFill(memo->Fill());
    form.show();
    form.BrushStyleCB->setCurrentIndex(3);
    form.Tabs->setCurrentIndex(2);
    fillEdClick(form.CancelB);
    EXPECT_EQ(designerTemplateText(&report), before);
}

} // namespace
