// The preview's Edit Page through the real designer window: the page shown
// opens in the designer, a text typed there with the text tool replaces the
// prepared page's text when the window's question is answered Yes, and the
// other pages stay as they were; the window goes when it closes.
#include "common/TestSupport.h"
#include "designer/settings/vdxDesigner.h"
#include "designer/shell/vdxDesgn.h"
#include "designer/workspace/vdxDesgnWorkspace1.h"
#include "engine/vdxPreviewPages.h"
#include "platform/UiProvider.h"
#include "preview/control/vdxPreview.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Prepared pages of one band with one text each.
void preparePages(TvdxReport &report, const QStringList &texts)
{
    report.Engine()->FinalPass = true;
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto *band = new TvdxBand(page);
    band->SetName(QStringLiteral("Band1"));
    band->SetBounds(0, 0, 700, 100);
    auto *memo = new TvdxMemoView(band);
    memo->SetName(QStringLiteral("Text"));
    memo->SetBounds(20, 20, 300, 24);
    TvdxCustomPreviewPages *pages = report.PreviewPages();
    pages->AddSourcePage(page);
    for (const QString &text : texts) {
        pages->AddPage(page);
        memo->SetText(text);
        pages->AddObject(band);
    }
    pages->Finish();
}

QString pageText(TvdxReportPage *page)
{
    QStringList out;
    for (TvdxComponent *c : page ? page->GetAllObjects() : QList<TvdxComponent *>())
        if (auto *m = qobject_cast<TvdxMemoView *>(c))
            out << m->Text().trimmed();
    return out.join(u'|');
}

} // namespace

TEST(PreviewPageEdit, TextTypedInTheDesignerReplacesThatPagesTextOnly)
{
    vdtest::TempDir dir;
    vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    TvdxReport report;
    report.SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
    preparePages(report, {QStringLiteral("main 1"), QStringLiteral("main 2"), QStringLiteral("main 3")});
    TvdxPreview preview;
    preview.resize(800, 600);
    preview.show();
    report.SetPreview(&preview);
    QApplication::processEvents();
    preview.SetPageNo(2);

    QString opened;
    QString typed;
    TvdxDesignerForm::ShowModalHook() = [&](TvdxDesignerForm *form) -> int {
        // The window holds the page shown; its text object is typed over
        // with the text tool.
        TvdxMemoView *memo = nullptr;
        for (TvdxComponent *c : form->Report()->GetAllObjects())
            if (auto *m = qobject_cast<TvdxMemoView *>(c))
                memo = m;
        if (!memo)
            return int(mrCancel);
        opened = memo->Text().trimmed();
        auto *textTool = form->findChild<QToolButton *>(QStringLiteral("TextToolB"));
        if (!textTool)
            return int(mrCancel);
        QTest::mouseClick(textTool, Qt::LeftButton, {}, textTool->rect().center());
        TDesignerWorkspace *ws = form->Workspace();
        const double s = double(ws->Scale());
        const QPoint p(int(double(memo->AbsLeft() + memo->Width() / 2) * s), int(double(memo->AbsTop() + memo->Height() / 2) * s));
        QMouseEvent hover(QEvent::MouseMove, p, ws->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(ws, &hover);
        QTest::mousePress(ws, Qt::LeftButton, {}, p);
        QTest::mouseRelease(ws, Qt::LeftButton, {}, p);
        QPlainTextEdit *edit = nullptr;
        for (auto *e : ws->findChildren<QPlainTextEdit *>())
            if (e->isVisible())
                edit = e;
        if (!edit)
            return int(mrCancel);
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        return int(mrOk);
    };
    struct Restore {
        ~Restore() { TvdxDesignerForm::ShowModalHook() = {}; }
    } restore;
    TvdxCustomPreviewPages *pages = report.PreviewPages();
    const auto designerWindows = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<TvdxDesignerForm *>(w) != nullptr;
        return n;
    };

    // Closing, the window asks; No keeps the page as it was.
    typed = QStringLiteral("not kept");
    ui.QueueAnswer(IDNO);
    preview.Edit();
    EXPECT_EQ(opened, QStringLiteral("main 2"));
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().last().text, QStringLiteral("Save changes to preview page?"));
    EXPECT_EQ(pageText(pages->GetPage(1)), QStringLiteral("main 2"));

    // Yes: the page takes the typed text, the others stay.
    typed = QStringLiteral("edited 2");
    ui.QueueAnswer(IDYES);
    preview.Edit();
    ASSERT_EQ(ui.Prompts().size(), 2);
    ASSERT_EQ(preview.PageCount(), 3);
    EXPECT_EQ(pageText(pages->GetPage(0)), QStringLiteral("main 1"));
    EXPECT_EQ(pageText(pages->GetPage(1)), QStringLiteral("edited 2"));
    EXPECT_EQ(pageText(pages->GetPage(2)), QStringLiteral("main 3"));
    // The preview finds the new text on its page, and the old one nowhere.
    EXPECT_TRUE(preview.FindText(QStringLiteral("edited 2"), true, false));
    EXPECT_EQ(preview.PageNo(), 2);
    EXPECT_FALSE(preview.FindText(QStringLiteral("main 2"), true, false));
    EXPECT_FALSE(preview.Locked());

    // The window is gone, and with it the page's restrictions: a designer
    // opened later may add pages and edit variables again.
    EXPECT_EQ(designerWindows(), 0);
    EXPECT_EQ(report.Designer(), nullptr);
    EXPECT_TRUE(TvdxDesigner::CheckOp(drDontCreatePage));
    EXPECT_TRUE(TvdxDesigner::CheckOp(drDontEditVariables));
    report.SetPreview(nullptr);
    vdSetSettingsRoot(QString());
}
