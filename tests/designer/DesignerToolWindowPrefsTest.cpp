// The designer window's tool windows over the real designer: the watch
// expressions and the inspector's divider come back in the next window,
// letting go of Ctrl anywhere in the window reaches the inspector, and the
// tool windows show a memo's property names whole at the default layout.
#include "DesignerCommandsFixture.h"
#include "designer/inspector/vdxInsp.h"
#include "designer/scripteditor/vdxDebugForms.h"
#include "designer/trees/vdxDataTree.h"
#include "platform/IniFile.h"
#include "preview/vdxToolPanels.h"
#include "report/inspector/vdxPropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>

namespace designer_tool_window_prefs_test {

class DesignerToolWindowPrefsTest : public DesignerCommandsFixture {
protected:
    TvdxWatchForm *watches() const { return form->findChild<TvdxWatchForm *>(); }
    TvdxObjectInspector *inspector() const
    {
        return form->Inspector() ? qobject_cast<TvdxObjectInspector *>(form->Inspector()->parentWidget()) : nullptr;
    }
    // Closes the window (which writes its preferences) and opens the file in a new one.
    void reopen()
    {
        ASSERT_TRUE(form->close());
        delete form;
        form = nullptr;
        report.reset();
        open();
    }
    QString storedWatchList() const
    {
        std::unique_ptr<TCustomIniFile> store = report->GetIniFile();
        return store->ReadString(QStringLiteral("Form5.TvdxDesignerForm"), QStringLiteral("WatchList"), QStringLiteral("<none>"));
    }
};

TEST_F(DesignerToolWindowPrefsTest, WatchExpressionsComeBackInTheNextWindow)
{
    ASSERT_NE(watches(), nullptr);
    const QStringList added{QStringLiteral("x"), QStringLiteral("a + b"), QStringLiteral("'it''s, \"odd\"'"),
                            QStringLiteral(" Memo1.Text ")};
    for (const QString &e : added)
        watches()->AddWatch(e);
    // A selection over two lines is one expression; the file keeps it on one.
    watches()->AddWatch(QStringLiteral("c\n+ d"));
    watches()->Watches()[1].enabled = false;
    reopen();
    ASSERT_NE(watches(), nullptr);
    EXPECT_EQ(watches()->Expressions(), added + QStringList{QStringLiteral("c + d")});
    for (const TvdxWatchForm::Watch &w : watches()->Watches())
        EXPECT_TRUE(w.enabled) << w.expression.toStdString();
    EXPECT_EQ(watches()->WatchLBCB->count(), 5) << "the window shows them at once";
    EXPECT_TRUE(watches()->WatchLBCB->item(0)->text().startsWith(QStringLiteral("x: ")));
    // Deleting them all leaves nothing behind.
    watches()->SetExpressions({});
    reopen();
    EXPECT_TRUE(watches()->Expressions().isEmpty());
    EXPECT_EQ(storedWatchList(), QString());
}

TEST_F(DesignerToolWindowPrefsTest, OddStoredWatchEntriesAreSkipped)
{
    struct Case {
        const char *stored;
        QStringList expected;
    };
    const Case cases[] = {
        {"x,,y", {"x", "y"}},
        {"\"  \",x,\"\"", {"x"}},
        {"\"unclosed", {"unclosed"}},
        {"\"a,b\",\"q\"\"q\"", {"a,b", "q\"q"}},
        {",,,", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(form->close());
        {
            std::unique_ptr<TCustomIniFile> store = report->GetIniFile();
            store->WriteString(QStringLiteral("Form5.TvdxDesignerForm"), QStringLiteral("WatchList"),
                               QString::fromUtf8(c.stored));
        }
        delete form;
        form = nullptr;
        report.reset();
        open();
        ASSERT_NE(watches(), nullptr);
        EXPECT_EQ(watches()->Expressions(), c.expected);
    }
}

// A store in memory keeps them the same way; restoring the defaults empties the list.
TEST_F(DesignerToolWindowPrefsTest, AStoreInMemoryKeepsTheWatchesToo)
{
    watches()->SetExpressions({QStringLiteral("a, b"), QStringLiteral("c")});
    TMemIniFile mem;
    form->SaveFormPreferences(&mem, nullptr);
    EXPECT_EQ(mem.ReadString(QStringLiteral("Form5.TvdxDesignerForm"), QStringLiteral("WatchList"), QString()),
              QStringLiteral("\"a, b\",c"));
    watches()->SetExpressions({});
    form->LoadFormPreferences(&mem, nullptr);
    EXPECT_EQ(watches()->Expressions(), (QStringList{QStringLiteral("a, b"), QStringLiteral("c")}));
    form->RestoreFormPreferences(&mem);
    EXPECT_TRUE(watches()->Expressions().isEmpty());
}

TEST_F(DesignerToolWindowPrefsTest, TheInspectorsDividerAndFavouritesComeBackInTheNextWindow)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_NE(insp, nullptr);
    // The default layout's 75, moved right as far as a memo's names need.
    EXPECT_EQ(insp->SplitterPos(), std::max(75, insp->NameColumnWidth()));
    EXPECT_EQ(insp->Splitter1Pos(), 65);
    insp->SetSplitterPos(90);
    insp->SetSplitter1Pos(80);
    // Ctrl and a click on the first name's box makes it a favourite.
    select({memo(1)});
    const QPoint box(5, insp->RowHeight() / 2);
    QMouseEvent move(QEvent::MouseMove, QPointF(box), insp->Grid()->mapToGlobal(QPointF(box)), Qt::NoButton,
                     Qt::NoButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(insp->Grid(), &move);
    QTest::mousePress(insp->Grid(), Qt::LeftButton, Qt::ControlModifier, box);
    QTest::mouseRelease(insp->Grid(), Qt::LeftButton, Qt::ControlModifier, box);
    ASSERT_EQ(insp->Favorites(), QStringList{QStringLiteral("Align")});
    reopen();
    {
        std::unique_ptr<TCustomIniFile> store = report->GetIniFile();
        EXPECT_EQ(store->ReadInteger(QStringLiteral("Form5.TvdxObjectInspector"), QStringLiteral("SplitPos"), 0), 90);
    }
    insp = inspector();
    ASSERT_NE(insp, nullptr);
    EXPECT_EQ(insp->SplitterPos(), 90);
    EXPECT_EQ(insp->Splitter1Pos(), 80);
    EXPECT_EQ(insp->Favorites(), QStringList{QStringLiteral("Align")});
    // A divider beyond the window's width takes half of it (as wide as it is while loading).
    ASSERT_TRUE(form->close());
    {
        std::unique_ptr<TCustomIniFile> store = report->GetIniFile();
        store->WriteString(QStringLiteral("Form5.TvdxObjectInspector"), QStringLiteral("SplitPos"), QStringLiteral("5000"));
    }
    delete form;
    form = nullptr;
    report.reset();
    open();
    EXPECT_GT(inspector()->SplitterPos(), 30);
    EXPECT_LT(inspector()->SplitterPos(), inspector()->width() - 10);
}

// Ctrl held over the names marks favourites; letting it go wherever the
// focus is (here on the design) ends that.
TEST_F(DesignerToolWindowPrefsTest, LettingGoOfCtrlOnTheDesignReachesTheInspector)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_NE(insp, nullptr);
    select({memo(1)});
    ASSERT_GT(insp->RowCount(), 0);
    form->Workspace()->setFocus();
    const QPoint over(8, insp->RowHeight() / 2);
    QMouseEvent move(QEvent::MouseMove, QPointF(over), insp->Grid()->mapToGlobal(QPointF(over)), Qt::NoButton,
                     Qt::NoButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(insp->Grid(), &move);
    ASSERT_TRUE(insp->FavoritesAcrive());
    QTest::keyRelease(form->Workspace(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_FALSE(insp->FavoritesAcrive());
    // Another key let go of with Ctrl still held keeps the boxes (QTest would
    // let go of the modifiers too).
    QCoreApplication::sendEvent(insp->Grid(), &move);
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(form->Workspace(), &shiftUp);
    EXPECT_TRUE(insp->FavoritesAcrive());
    QTest::keyRelease(form->Workspace(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_FALSE(insp->FavoritesAcrive());
}

// Keys let go of in the inspector reach the window's own key-up handling.
TEST_F(DesignerToolWindowPrefsTest, KeysLetGoOfInTheInspectorReachTheWindow)
{
    class Recorder : public QObject {
    public:
        QList<int> released;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyRelease)
                released << static_cast<QKeyEvent *>(e)->key();
            return false;
        }
    } recorder;
    form->installEventFilter(&recorder);
    TvdxObjectInspector *insp = inspector();
    select({memo(1)});
    insp->SetActiveProperty(QStringLiteral("Left"));
    ASSERT_TRUE(insp->Edit1()->isVisible());
    QTest::keyRelease(insp->Edit1(), Qt::Key_F9);
    QTest::keyRelease(insp->Tabs(), Qt::Key_F11);
    form->removeEventFilter(&recorder);
    EXPECT_EQ(recorder.released, (QList<int>{Qt::Key_F9, Qt::Key_F11}));
}

// The tool windows take the window's small font; at the default layout the
// inspector's name column holds every top-level name of a memo and the value
// column keeps room beside it.
TEST_F(DesignerToolWindowPrefsTest, DefaultLayoutShowsAMemosPropertyNamesWhole)
{
    TvdxObjectInspector *insp = inspector();
    ASSERT_NE(insp, nullptr);
    const QFont tool = TvdxDesignerForm::ToolWindowFont();
    EXPECT_EQ(insp->font().pointSize(), tool.pointSize());
    EXPECT_EQ(insp->font().family(), QFont(tool).family());
    for (TvdxDesignerToolWindow *t : {form->DataTree(), form->ReportTree()})
        EXPECT_EQ(t->parentWidget()->font().pointSize(), tool.pointSize());
    EXPECT_EQ(watches()->font().pointSize(), tool.pointSize());
    EXPECT_EQ(insp->RowHeight(), QFontMetrics(insp->font()).height() + 3) << "rows follow the font";

    select({memo(1)});
    QApplication::processEvents();
    QFont boldFont = insp->font();
    boldFont.setBold(true);
    const QFontMetrics plain(insp->font()), bold(boldFont);
    const QStringList boldNames{"Name", "Width", "Height", "Left", "Top"};
    int widest = 0;
    QString widestName;
    TvdxPropertyList *list = insp->PropertyList();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->Count(), 30);
    for (int i = 0; i < list->Count(); ++i) {
        const QString name = list->GetPropertyItem(i)->Name();
        // Names start 13 pixels in, after the expander box or its place.
        const int w = 13 + (boldNames.contains(name) ? bold : plain).horizontalAdvance(name);
        if (w > widest) {
            widest = w;
            widestName = name;
        }
    }
    const int grid = insp->Grid()->width();
    EXPECT_GE(insp->SplitterPos(), widest) << widestName.toStdString();
    EXPECT_GE(grid - insp->SplitterPos(), 40) << "a value column beside the names";
    // The grid shows the divider where it says.
    const QImage img = insp->Grid()->grab().toImage();
    const QColor face = QApplication::palette().color(QPalette::Button);
    const int y = insp->RowHeight() * 2 + insp->RowHeight() / 2;
    EXPECT_EQ(img.pixelColor(insp->SplitterPos() - 1, y), face);
    if (const QString shots = qEnvironmentVariable("VD_KEEP_SHOTS"); QFileInfo(shots).isDir())
        form->grab().save(QDir(shots).filePath(QStringLiteral("designer-default-layout.png")));
}

// At the default layout the data tree shows all four tabs whole, and each
// tab's tool strip every button and its filter field: a click on each tab
// brings its page.
TEST_F(DesignerToolWindowPrefsTest, DefaultLayoutShowsEveryDataTreeTabAndButton)
{
    auto *tree = qobject_cast<TvdxDataTreeForm *>(form->DataTree()->parentWidget());
    ASSERT_NE(tree, nullptr);
    auto *tabs = tree->findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 4);
    const QRect inside = tree->rect();
    EXPECT_TRUE(inside.contains(QRect(tabs->mapTo(tree, QPoint(0, 0)), tabs->size()))) << "the tab set";
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        const QRect tab = tabs->tabRect(i);
        EXPECT_TRUE(tab.left() >= 0 && tab.right() < tabs->width())
            << tab.left() << ".." << tab.right() << " of " << tabs->width();
        EXPECT_GE(tab.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i))) << "not cut short";
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tab.center());
        ASSERT_EQ(tree->GetActivePage(), i);
        TvdxTreePanel *page = nullptr;
        for (TvdxTreePanel *p : tree->findChildren<TvdxTreePanel *>())
            if (p->isVisible())
                page = p;
        ASSERT_NE(page, nullptr);
        if (!page->ToolVisible())
            continue;
        int buttons = 0;
        for (TvdxToolPanelCustomButton *b : page->ToolPanel()->Buttons()) {
            if (!b->isVisible())
                continue;
            ++buttons;
            EXPECT_TRUE(inside.contains(QRect(b->mapTo(tree, QPoint(0, 0)), b->size()))) << "button " << buttons;
        }
        EXPECT_GE(buttons, 2);
        EXPECT_TRUE(page->FilterHolder()->isVisible()) << "the filter field";
        EXPECT_TRUE(inside.contains(QRect(page->FilterHolder()->mapTo(tree, QPoint(0, 0)), page->FilterHolder()->size())));
    }
    if (const QString shots = qEnvironmentVariable("VD_KEEP_SHOTS"); QFileInfo(shots).isDir())
        tree->grab().save(QDir(shots).filePath(QStringLiteral("designer-data-tree.png")));
}

} // namespace designer_tool_window_prefs_test
