// The code page of the real designer window as a user works it: completion
// of names and of an object's members, data-tree fields dragged or
// double-clicked into the code, the debugger's windows docked under the
// editor and the editor's Add Watch.
#include "designer/WiredWindowFixture.h"
#include "designer/scripteditor/vdxDebugForms.h"

#include <QListWidget>
#include <QTableWidget>

namespace {

// Ctrl+Space offers the report's objects and the script engine's functions;
// a field from the data tree goes into the code where it is dropped, and a
// double click on it puts it at the caret.
TEST_F(WiredWindow, TheCodePageCompletesNamesAndTakesDataTreeFields)
{
    clickTab(0);
    ASSERT_TRUE(form->CodePageShown());
    TvdxSyntaxMemo *memo = codeEditor();
    ASSERT_TRUE(memo);
    memo->SetLines({QStringLiteral("begin"), QString(), QString(), QString(), QStringLiteral("end.")});
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(memo->GutterWidth() + 4, memo->CharHeight() + 2));
    ASSERT_EQ(memo->GetPos().y(), 2);

    struct Case {
        const char *typed;
        const char *offered; // an entry the list must hold
        const char *accepted; // the line after Enter
    } cases[] = {
        {"Mem", "Memo1: TvdxMemoView", "Memo1"},
        {"Sho", "ShowMessage(Msg: Variant)", "ShowMessage()"},
        {"Repo", "Report: TvdxReport", "Report"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::keyClick(memo, Qt::Key_Home);
        QTest::keyClicks(memo, QString::fromLatin1(c.typed));
        QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(memo->CompletionOpen());
        QStringList shown;
        for (int i = 0; i < memo->CompletionListBox()->count(); ++i)
            shown << memo->CompletionListBox()->item(i)->data(Qt::UserRole).toString();
        EXPECT_TRUE(shown.contains(QString::fromLatin1(c.offered))) << qPrintable(shown.join(QLatin1String(" | ")));
        for (const QString &s : shown)
            EXPECT_TRUE(s.startsWith(QString::fromLatin1(c.typed), Qt::CaseInsensitive)) << qPrintable(s);
        saveGrab(memo->CompletionForm()->grab().toImage(), QStringLiteral("completion-%1.png").arg(QLatin1String(c.typed)));
        // The entry wanted first, then Enter.
        QListWidget *lb = memo->CompletionListBox();
        for (int i = 0; i < lb->count(); ++i)
            if (lb->item(i)->data(Qt::UserRole).toString() == QString::fromLatin1(c.offered))
                lb->setCurrentRow(i);
        QTest::keyClick(memo, Qt::Key_Return);
        EXPECT_FALSE(memo->CompletionOpen());
        EXPECT_EQ(memo->Lines().value(memo->GetPos().y() - 1), QString::fromLatin1(c.accepted));
        QTest::keyClick(memo, Qt::Key_Down);
    }
    grabWindow("code-completion.png");
    // The offscreen platform hands the activation to the popup.
    reactivate();

    // A field dragged from the data tree lands where it is dropped.
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    clickNode(tree->DataTree(), dataNode(QStringLiteral("Customers"), QStringLiteral("City")));
    const QPoint line1End(memo->GutterWidth() + memo->CharWidth() * 5 + 2, memo->CharHeight() / 2);
    ASSERT_TRUE(dragSelection(tree->DataTree(), memo->viewport(), {line1End + QPoint(0, 40), line1End}));
    EXPECT_EQ(memo->Lines().value(0), QStringLiteral("begin<Customers.\"City\">"));
    EXPECT_TRUE(memo->hasFocus());
    // Anything else dragged over the editor is refused.
    QMimeData plain;
    plain.setText(QStringLiteral("x"));
    QDragEnterEvent foreign(line1End, Qt::CopyAction, &plain, Qt::LeftButton, {});
    QApplication::sendEvent(memo->viewport(), &foreign);
    EXPECT_FALSE(foreign.isAccepted());

    // A double click puts the field at the caret.
    form->SetModified(false);
    memo->SetPos(1, 5);
    clickNode(tree->DataTree(), dataNode(QStringLiteral("Customers"), QStringLiteral("Zip")));
    QTreeWidgetItem *zip = dataNode(QStringLiteral("Customers"), QStringLiteral("Zip"));
    QTest::mouseDClick(tree->DataTree()->viewport(), Qt::LeftButton, {}, tree->DataTree()->visualItemRect(zip).center());
    QApplication::processEvents();
    EXPECT_EQ(memo->Lines().value(4), QStringLiteral("<Customers.\"Zip\">end."));
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_TRUE(form->Modified());
}

// After an object's name and a dot Ctrl+Space offers that object's members.
TEST_F(WiredWindow, TheCodePageOffersAnObjectsMembersAfterADot)
{
    clickTab(0);
    TvdxSyntaxMemo *memo = codeEditor();
    ASSERT_TRUE(memo);
    memo->SetLines({QStringLiteral("begin"), QString(), QStringLiteral("end.")});
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(memo->GutterWidth() + 4, memo->CharHeight() + 2));
    ASSERT_EQ(memo->GetPos().y(), 2);
    QTest::keyClicks(memo, QStringLiteral("Memo1.Te"));
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(memo->CompletionOpen());
    QStringList shown;
    for (int i = 0; i < memo->CompletionListBox()->count(); ++i)
        shown << memo->CompletionListBox()->item(i)->data(Qt::UserRole).toString();
    bool text = false;
    for (const QString &s : shown) {
        EXPECT_TRUE(s.startsWith(QLatin1String("Te"), Qt::CaseInsensitive)) << qPrintable(s);
        text = text || s.startsWith(QLatin1String("Text"));
    }
    EXPECT_TRUE(text) << qPrintable(shown.join(QLatin1String(" | ")));
    QTest::keyClick(memo, Qt::Key_Escape);
    reactivate();
}

// The watch and breakpoint windows are docked under the code editor, inside
// the window; the View menu hides and shows them there.
TEST_F(WiredWindow, TheDebuggerWindowsAreDockedUnderTheCodeEditor)
{
    clickTab(0);
    auto *watches = form->findChild<TvdxWatchForm *>();
    auto *breaks = form->findChild<TvdxBreakPointsForm *>();
    ASSERT_TRUE(watches);
    ASSERT_TRUE(breaks);
    TvdxSyntaxMemo *memo = codeEditor();
    const QRect editor(memo->mapTo(form, QPoint(0, 0)), memo->size());
    for (QWidget *w : {static_cast<QWidget *>(watches), static_cast<QWidget *>(breaks)}) {
        SCOPED_TRACE(qPrintable(w->windowTitle()));
        EXPECT_FALSE(w->isWindow());
        EXPECT_EQ(w->window(), form);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(form->CodeDockSite()->isAncestorOf(w));
        const QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
        EXPECT_GE(r.top(), editor.bottom()) << "below the editor";
        EXPECT_TRUE(form->rect().contains(r));
        EXPECT_GT(r.width(), 100);
        EXPECT_GT(r.height(), 60);
    }
    grabWindow("code-docks.png");
    // A breakpoint set with F5 shows in the docked list.
    memo->setFocus();
    memo->SetPos(1, 1);
    memo->SetLines({QStringLiteral("begin"), QStringLiteral("  ShowMessage(1);"), QStringLiteral("end.")});
    memo->SetPos(3, 2);
    QTest::keyClick(memo, Qt::Key_F5);
    ASSERT_EQ(breaks->BreakPGR->rowCount(), 1);
    EXPECT_EQ(breaks->BreakPGR->item(0, 1)->text(), QStringLiteral("2"));

    clickMenu({"ViewMenu", "ToolbarsCmd"}, "WatchTBCmd");
    EXPECT_FALSE(watches->isVisible());
    EXPECT_TRUE(breaks->isVisible());
    clickMenu({"ViewMenu", "ToolbarsCmd"}, "WatchTBCmd");
    EXPECT_TRUE(watches->isVisible());
    EXPECT_FALSE(watches->isWindow());
}

// The code editor's Add Watch: its menu item names the selected text and
// shows only while text is selected; Ctrl+F5 puts the selection into the
// watch list docked under the editor.
TEST_F(WiredWindow, TheCodeEditorsAddWatchPutsTheSelectionInTheWatchList)
{
    clickTab(0);
    ASSERT_TRUE(form->CodePageShown());
    TvdxSyntaxMemo *memo = codeEditor();
    auto *watches = form->findChild<TvdxWatchForm *>();
    ASSERT_TRUE(memo && watches);
    memo->SetLines({QStringLiteral("begin"), QStringLiteral("  n := n + 1;"), QStringLiteral("end.")});
    const QPoint line2(memo->GutterWidth() + 4, memo->CharHeight() + memo->CharHeight() / 2);
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, line2);
    ASSERT_EQ(memo->GetPos().y(), 2);
    QTest::keyClick(memo, Qt::Key_Home);
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(memo, Qt::Key_Right);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(memo, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(memo->SelText(), QStringLiteral("n + 1"));
    QTest::mouseClick(memo->viewport(), Qt::RightButton, {}, line2 + QPoint(memo->CharWidth() * 9, 0));
    ASSERT_TRUE(memo->AddWatchAction());
    EXPECT_TRUE(memo->AddWatchAction()->isVisible());
    EXPECT_EQ(memo->AddWatchAction()->text(), QStringLiteral("Add Watch (n + 1)"));
    EXPECT_EQ(memo->PopupMenu()->actions().last(), memo->AddWatchAction());

    const int before = watches->WatchLBCB->count();
    QTest::keyClick(memo, Qt::Key_F5, Qt::ControlModifier);
    ASSERT_EQ(watches->WatchLBCB->count(), before + 1);
    EXPECT_EQ(watches->WatchLBCB->item(before)->text(), QStringLiteral("n + 1: not accessible"));
    EXPECT_EQ(watches->WatchLBCB->item(before)->checkState(), Qt::Checked);

    // Nothing selected: no item.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, line2);
    QTest::mouseClick(memo->viewport(), Qt::RightButton, {}, line2);
    EXPECT_FALSE(memo->AddWatchAction()->isVisible());
}

} // namespace
