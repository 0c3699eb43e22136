// The expression editor: the given expression shown, a field inserted at the
// selection, Enter taken as OK rather than a line break, and Cancel giving an
// empty text to the caller.
#include "designer/editors/memo/vdxEditExpr.h"
#include "platform/UiProvider.h"

#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(ExprEditor, FieldsGoInAtTheSelectionAndEnterConfirms)
{
    TvdxExprEditorForm form(nullptr);
    form.SetExpression(QStringLiteral("1 + "));
    form.show();
    form.ExprMemo->moveCursor(QTextCursor::End);
    form.InsertField(QStringLiteral("<Orders.\"Amount\">"));
    EXPECT_EQ(form.Expression(), "1 + <Orders.\"Amount\">");
    QTest::keyClick(form.ExprMemo, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Expression(), "1 + <Orders.\"Amount\">");
    EXPECT_EQ(form.ExprMemo->font().family(), "Courier New");
}

TEST(ExprEditor, TheCallerGetsTheTextOnOkAndNothingOnCancel)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    ui.OnShowModal = [](QDialog &d) {
        auto &f = static_cast<TvdxExprEditorForm &>(d);
        f.InsertField(QStringLiteral(" * 2"));
        return int(mrOk);
    };
    EXPECT_EQ(vdxRunExprEditor(nullptr, QStringLiteral("<A>")), "<A> * 2");
    ui.OnShowModal = [](QDialog &d) {
        static_cast<TvdxExprEditorForm &>(d).InsertField(QStringLiteral("x"));
        return int(mrCancel);
    };
    EXPECT_EQ(vdxRunExprEditor(nullptr, QStringLiteral("<A>")), "");
}
