// The frame dialog on the frame of a real memo: line buttons and sample
// clicks in the current pen, all and none, the shadow, widths typed with
// either decimal separator, a bad width refused with its message, and the
// result saved, loaded and compared; Cancel leaves the template as it was.
#include "common/TestSupport.h"
#include "core/vdxRes.h"
#include "designer/DesignerTestSupport.h"
#include "designer/controls/vdxColorComboBox.h"
#include "designer/controls/vdxFrameControls.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Sends the press and the release to the widget itself at a point in its own coordinates. Callers
// choose the point where the centre would miss, as with a row of the style list or a line of the
// sample.
void frameEdMouse(QWidget *w, QPoint at)
{
    const QPointF p(at);
    const QPointF g(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void frameEdClick(QWidget *w) { frameEdMouse(w, w->rect().center()); }

// Picks a pen style by clicking its row of the style list.
void frameEdPickStyle(TvdxLineStyleControl *c, int row) { frameEdMouse(c, QPoint(20, 5 + row * c->RowHeight() + 2)); }

// A point of the sample whose press toggles that line.
QPoint frameEdSamplePoint(TvdxFrameSampleControl *s, TvdxFrame::TvdxFrameType line)
{
    // Asks the control for each point, row by row, and takes the first hit, so the tests do not
    // depend on where the sample draws its lines. The answer -1,-1 means that no point toggles the
    // line; callers check for it before clicking.
    for (int y = 0; y < s->height(); ++y)
        for (int x = 0; x < s->width(); ++x)
            if (s->LineAt(QPoint(x, y)) == int(line))
                return QPoint(x, y);
    return QPoint(-1, -1);
}

class FrameEditorTest : public ::testing::Test {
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
        // Every test starts with the dialog already open on the memo's frame, which has no lines
        // yet.
        form.SetFrame(memo->Frame());
        form.show();
    }

    // The pen: style row, width as typed, colour.
    void setPen(int style, const QString &width, TColor color)
    {
        // Only fills the pen controls. The width stays as typed until a line button or a sample
        // click uses it, so a bad width raises no message here.
        frameEdPickStyle(form.LineStyle, style);
        form.LineWidthCB->setEditText(width);
        form.LineColorCB->SetColor(color);
    }

    // OK, the caller's assignment, then the memo as a saved template loads.
    TvdxFrame *okAndReload()
    {
        // OK comes first, then the dialog's frame is copied into the one the memo already has.
        // Saving and loading into fresh makes the caller check the written template; the result is
        // null when the memo is not found there.
        frameEdClick(form.OkB);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        memo->Frame()->Assign(form.Frame());
        QByteArray bytes = designerTemplateText(&report);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        fresh.LoadFromStream(in);
        auto *m = qobject_cast<TvdxMemoView *>(fresh.FindObject(QStringLiteral("Memo1")));
        return m ? m->Frame() : nullptr;
    }

    HeadlessUiProvider ui;
    // Built after ui and before form, so the headless provider is in place for the dialog's whole
    // life.
    TvdScopedUiProvider scoped{&ui};
    TvdxReport report;
    TvdxReport fresh;
    TvdxMemoView *memo = nullptr;
    TvdxFrameEditorForm form;
};

TEST_F(FrameEditorTest, TopButtonShowsTheTopLineInThePen)
{
    EXPECT_EQ(form.Frame()->Typ(), TvdxFrame::TvdxFrameTypes());
    // Row 2 of the style list is the dotted style, and "0,5" must be read as 0.5.
    setPen(2, QStringLiteral("0,5"), clRed);
    frameEdClick(form.FrameTopB);
    EXPECT_TRUE(form.FrameTopB->isChecked());
    TvdxFrame *f = okAndReload();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Typ(), TvdxFrame::TvdxFrameTypes(TvdxFrame::ftTop));
    EXPECT_EQ(f->TopLine()->Style(), TvdxFrameLine::fsDot);
    EXPECT_DOUBLE_EQ(f->TopLine()->Width(), 0.5);
    EXPECT_EQ(f->TopLine()->Color(), clRed);
}

TEST_F(FrameEditorTest, ShownLineInAnotherPenIsRestyledThenHidden)
{
    frameEdClick(form.FrameAllB); // every line in the default pen, width 1
    // Only the width differs from the pen the lines were drawn in, and that is enough to make the
    // next click restyle the line.
    setPen(0, QStringLiteral("2"), clBlack);
    frameEdClick(form.FrameLeftB); // the button goes up, but the line is restyled
    EXPECT_TRUE(form.FrameLeftB->isChecked());
    EXPECT_TRUE(form.Frame()->Typ().testFlag(TvdxFrame::ftLeft));
    EXPECT_DOUBLE_EQ(form.Frame()->LeftLine()->Width(), 2);
    // The pen now matches the line, so this second click hides it.
    frameEdClick(form.FrameLeftB);
    EXPECT_FALSE(form.FrameLeftB->isChecked());
    EXPECT_FALSE(form.Frame()->Typ().testFlag(TvdxFrame::ftLeft));
    // The other lines kept their width.
    EXPECT_DOUBLE_EQ(form.Frame()->RightLine()->Width(), 1);
}

TEST_F(FrameEditorTest, SampleClicksToggleLines)
{
    setPen(0, QStringLiteral("1"), clBlack);
    // The same point is clicked twice with the pen unchanged. The first click shows the bottom
    // line and the second hides it; a changed pen in between would restyle the line instead.
    const QPoint at = frameEdSamplePoint(form.FrameSample, TvdxFrame::ftBottom);
    ASSERT_GE(at.x(), 0);
    frameEdMouse(form.FrameSample, at);
    EXPECT_EQ(form.Frame()->Typ(), TvdxFrame::TvdxFrameTypes(TvdxFrame::ftBottom));
    EXPECT_TRUE(form.FrameBottomB->isChecked());
    frameEdMouse(form.FrameSample, at);
    EXPECT_EQ(form.Frame()->Typ(), TvdxFrame::TvdxFrameTypes());
}

TEST_F(FrameEditorTest, AllAndNone)
{
    setPen(1, QStringLiteral("3"), clBlue);
    frameEdClick(form.FrameAllB);
    for (QToolButton *b : {form.FrameTopB, form.FrameBottomB, form.FrameLeftB, form.FrameRightB})
        EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
    // Each line carries its own style, width and colour, so all four are checked for the pen and
    // not just the frame's set of lines.
    for (TvdxFrameLine *l : {form.Frame()->LeftLine(), form.Frame()->RightLine(), form.Frame()->TopLine(),
                             form.Frame()->BottomLine()}) {
        EXPECT_EQ(l->Style(), TvdxFrameLine::fsDash);
        EXPECT_DOUBLE_EQ(l->Width(), 3);
        EXPECT_EQ(l->Color(), clBlue);
    }
    frameEdClick(form.FrameNoB);
    EXPECT_EQ(form.Frame()->Typ(), TvdxFrame::TvdxFrameTypes());
    EXPECT_FALSE(form.FrameTopB->isChecked());
}

TEST_F(FrameEditorTest, ShadowControlsFollowTheBoxAndAreSaved)
{
    EXPECT_FALSE(form.ShadowWidthCB->isEnabled());
    // Clicks near the left end, over the box itself: a check box wider than its label need not
    // react at its centre.
    frameEdMouse(form.ShadowCB, QPoint(6, form.ShadowCB->height() / 2));
    EXPECT_TRUE(form.ShadowWidthCB->isEnabled());
    EXPECT_TRUE(form.ShadowColorCB->isEnabled());
    // Typed with a comma, to show that the shadow width is read by the same rule as the pen width.
    form.ShadowWidthCB->setEditText(QStringLiteral("1,5"));
    TvdxFrame *f = okAndReload();
    EXPECT_TRUE(f->DropShadow());
    EXPECT_DOUBLE_EQ(f->ShadowWidth(), 1.5);
}

TEST_F(FrameEditorTest, BadWidthsAreRefusedWithAMessage)
{
    setPen(0, QStringLiteral("abc"), clBlack);
    frameEdClick(form.FrameTopB);
    // The click is undone as a whole: no line is added, and the button that went down under the
    // mouse is up again.
    EXPECT_EQ(form.Frame()->Typ(), TvdxFrame::TvdxFrameTypes());
    EXPECT_FALSE(form.FrameTopB->isChecked());
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().at(0).text, GetResStrByName(QStringLiteral("prInvProp")));

    // The shadow is switched on first, so that its width matters when OK is pressed.
    frameEdMouse(form.ShadowCB, QPoint(6, form.ShadowCB->height() / 2));
    form.ShadowWidthCB->setEditText(QStringLiteral("x"));
    frameEdClick(form.OkB);
    EXPECT_TRUE(form.isVisible()); // kept open
    // One prompt from the line button and one from OK. Cancel must still close the dialog with the
    // bad texts in place.
    EXPECT_EQ(ui.Prompts().size(), 2);
    frameEdClick(form.CancelB);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(FrameEditorTest, CancelLeavesTheTemplateByteForByte)
{
    const QByteArray before = designerTemplateText(&report);
    // Changes the pen, the lines and the shadow, so that Cancel has each kind of edit to discard.
    setPen(3, QStringLiteral("4"), clGreen);
    frameEdClick(form.FrameAllB);
    frameEdMouse(form.ShadowCB, QPoint(6, form.ShadowCB->height() / 2));
    frameEdClick(form.CancelB);
    EXPECT_EQ(designerTemplateText(&report), before);
}

TEST_F(FrameEditorTest, OpeningShowsTheFramePen)
{
    TvdxFrame f;
    f.SetWidth(0.1);
    f.SetStyle(TvdxFrameLine::fsDouble);
    f.SetColor(clNavy);
    f.SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight);
    TvdxFrameEditorForm other;
    other.SetFrame(&f);
    double w = 0;
    // The shown width is parsed back rather than compared as text, so the check holds with either
    // decimal separator.
    ASSERT_TRUE(vdxParseFrameWidth(other.LineWidthCB->currentText(), w));
    EXPECT_DOUBLE_EQ(w, 0.1);
    EXPECT_EQ(other.LineStyle->Style(), int(TvdxFrameLine::fsDouble));
    EXPECT_EQ(other.LineColorCB->Color(), clNavy);
    EXPECT_TRUE(other.FrameLeftB->isChecked());
    EXPECT_FALSE(other.FrameTopB->isChecked());
}

TEST(FrameEditorWidth, EitherDecimalSeparator)
{
    // Besides text that is no number, an empty text, a negative width and 1e400, which is too
    // large for a double, are refused.
    struct Case {
        const char *text;
        bool ok;
        double value;
    } cases[] = {{"0,1", true, 0.1}, {"0.1", true, 0.1}, {"1,5", true, 1.5}, {"5", true, 5},
                 {"abc", false, 0},  {"", false, 0},     {"-1", false, 0},   {"1e400", false, 0}};
    for (const Case &c : cases) {
        // Starts from a value that no case expects, so a call that reports success without storing
        // a width fails the comparison.
        double v = -7;
        EXPECT_EQ(vdxParseFrameWidth(QLatin1String(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

} // namespace
