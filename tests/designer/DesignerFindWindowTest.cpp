// Find in the real designer window: a hit on a property shown in the
// inspector, and F3 stepping from hit to hit through the objects and the
// script.
#include "designer/WiredWindowFixture.h"
#include "designer/periphery/find/vdxSearchDesignForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSet>

namespace {

// A find hit on a property selects the object and that property's row.
TEST_F(WiredWindow, AFindHitOnAPropertyShowsItsRowInTheInspector)
{
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    auto *find = form->findChild<TvdxSearchDesignForm *>();
    ASSERT_TRUE(find && find->isVisible());
    find->edtFind->setFocus();
    QTest::keyClicks(find->edtFind, QStringLiteral("needle"));
    QTest::keyClick(find->edtFind, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), memo1);
    TvdxObjectInspector *insp = inspector();
    ASSERT_TRUE(insp);
    ASSERT_GE(insp->ItemIndex(), 0);
    EXPECT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Hint"));
    grabWindow("find-hint.png");
}

// Find goes from hit to hit with F3: on a page through its objects, each
// hit selected on the page, and past the last one it asks to start again;
// on the code page through the script, the hit selected in the editor.
TEST_F(WiredWindow, FindNextStepsThroughTheObjectsAndTheScript)
{
    auto *memo2 = new TvdxMemoView(title);
    memo2->SetName(QStringLiteral("Memo2"));
    memo2->SetBounds(340, 10, 200, 30);
    memo2->SetText(QStringLiteral("a needle in the text"));
    report->SetScriptText({QStringLiteral("begin"), QStringLiteral("  // the needle"), QStringLiteral("end.")});
    form->ReloadReport();
    reactivate();
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    auto *find = form->findChild<TvdxSearchDesignForm *>();
    ASSERT_TRUE(find && find->isVisible());
    for (QCheckBox *cb : {find->chkStrings, find->chkContent})
        if (!cb->isChecked())
            QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(6, cb->height() / 2));
    if (find->FindAllCB->isChecked())
        QTest::mouseClick(find->FindAllCB, Qt::LeftButton, {}, QPoint(6, find->FindAllCB->height() / 2));
    find->edtFind->setFocus();
    QTest::keyClicks(find->edtFind, QStringLiteral("needle"));
    QTest::keyClick(find->edtFind, Qt::Key_Return);
    QApplication::processEvents();
    const auto selected = [this]() -> TvdxComponent * {
        return form->SelectedObjects()->Count() == 1 ? form->SelectedObjects()->Items(0) : nullptr;
    };
    TvdxComponent *first = selected();
    QTest::keyClick(form, Qt::Key_F3);
    QApplication::processEvents();
    TvdxComponent *second = selected();
    EXPECT_EQ((QSet<TvdxComponent *>{first, second}), (QSet<TvdxComponent *>{memo1, memo2}));
    // Past the last hit: asked, and Yes starts again at the first.
    ui.ClearPrompts();
    ui.QueueAnswer(IDYES);
    QTest::keyClick(form, Qt::Key_F3);
    QApplication::processEvents();
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_TRUE(ui.Prompts()[0].text.endsWith(QStringLiteral("Search from beginning ?"))) << qPrintable(ui.Prompts()[0].text);
    EXPECT_EQ(selected(), first);

    // On the code page the script is searched: the word selected on its line.
    clickTab(0);
    ASSERT_TRUE(form->CodePageShown());
    QTest::keyClick(form, Qt::Key_F3);
    QApplication::processEvents();
    TvdxSyntaxMemo *code = codeEditor();
    ASSERT_TRUE(code);
    EXPECT_EQ(code->SelText(), QStringLiteral("needle"));
    EXPECT_EQ(code->GetPos().y(), 2);
    EXPECT_TRUE(form->CodePageShown());
}

} // namespace
