// The lines dialog: lines in and out unchanged, Ctrl+Enter is OK, Esc is
// Cancel, the toolbar buttons close as they say.
#include "designer/editors/strings/vdxStringsEditorForm.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each case works on a live dialog in the test process: text goes in through SetLines or keys sent
// to Memo, and comes out through Lines(). No modal loop runs, so result() and isVisible() can be
// read as soon as the key or click has been handled.
TEST(StringsEditor, LinesRoundTrip)
{
    // An empty list must come back empty, not as one empty string. The empty middle entry and the
    // blanks around b must survive too.
    const QList<QStringList> cases = {{},
                                      {QStringLiteral("one")},
                                      {QStringLiteral("a"), QString(), QStringLiteral("  b  ")},
                                      {QStringLiteral("x"), QStringLiteral("y")}};
    for (const QStringList &lines : cases) {
        TvdxStringsEditorForm form;
        form.SetLines(lines);
        EXPECT_EQ(form.Lines(), lines) << lines.join(QLatin1Char('|')).toStdString();
    }
}

TEST(StringsEditor, CtrlEnterIsOkAndEscIsCancel)
{
    TvdxStringsEditorForm form;
    form.show();
    form.Memo->setFocus();
    QTest::keyClicks(form.Memo, QStringLiteral("first"));
    QTest::keyClick(form.Memo, Qt::Key_Return);
    QTest::keyClicks(form.Memo, QStringLiteral("second"));
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(form.Memo, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Lines(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    TvdxStringsEditorForm other;
    other.show();
    QTest::keyClick(other.Memo, Qt::Key_Escape);
    // Rejected is also what a new dialog reports, so the visibility check below is what shows that
    // Esc closed it.
    EXPECT_EQ(other.result(), QDialog::Rejected);
    EXPECT_FALSE(other.isVisible());
}

TEST(StringsEditor, ToolbarButtons)
{
    TvdxStringsEditorForm form;
    form.show();
    QTest::mouseClick(form.OkB, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Cancel is tried on the form that was just accepted, so Rejected has to replace Accepted.
    form.show();
    QTest::mouseClick(form.CancelB, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Lines"));
}

} // namespace
