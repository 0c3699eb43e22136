// The designer's workspace with guides and tools over a real report page:
// guides drawn (pixels probed), edges snapping to them, objects stuck to a
// dragged guide, guides from the rulers, the format painter and the text tool.
#include "core/vdGraphic.h"
#include "designer/controls/vdxHintWindow.h"
#include "designer/workspace/vdxDesgnHintWindow.h"
#include "designer/workspace/vdxDesgnWorkspace1.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace workspace_guides_test {

// Runs the workspace over a real report page and calls its mouse, ruler and paint methods
// directly, without window system events, to check guides, tools and text hints. The fixture owns
// the report and a host widget for the workspace, and shares its selection and object lists with
// the workspace by pointer. A test first sets guides and adds text objects to the one data band,
// then calls reload(), which hands the page over and rebuilds both lists. After that, mouse
// positions, guide positions and absolute object positions can be compared directly at the
// starting scale.
class WorkspaceGuidesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        report = std::make_unique<TvdxReport>();
        new TvdxDataPage(report.get());
        page = new TvdxReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        page->SetPaperWidth(210);
        page->SetPaperHeight(297);
        for (auto set : {&TvdxReportPage::SetLeftMargin, &TvdxReportPage::SetRightMargin,
                         &TvdxReportPage::SetTopMargin, &TvdxReportPage::SetBottomMargin})
            (page->*set)(10);
        band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 20, 0, 300);
        host = std::make_unique<QWidget>();
        host->resize(1000, 1300);
        ws = new TDesignerWorkspace(host.get());
        // The workspace gets the addresses of the fixture's own lists, so a test that changes the
        // selection changes what the workspace sees.
        ws->SetSelectedObjects(&selection);
        ws->SetObjectsList(&objects);
        ws->OnModify = [this](QObject *) { ++modifies; };
        ws->OnInsert = [this](QObject *) { ++inserts; };
        ws->SetOrigin(QPoint(10, 10));
        // Guides are shown, attract edges and carry the objects on them, while the grid is off, so
        // positions come out exact unless a test turns the grid on.
        ws->SetShowGuides(true);
        ws->SetStickToGuides(true);
        ws->SetGuidesAsAnchor(true);
        ws->SetGridAlign(false);
    }
    void TearDown() override
    {
        // The lists hold plain pointers into the report, so they are emptied first. The host then
        // goes, taking the workspace with it as its child, and the report last, because the
        // workspace still points at its page.
        selection.Clear();
        objects.clear();
        host.reset();
        report.reset();
    }
    void reload()
    {
        // Updates are held back until page, object list and selection agree with one another, so
        // that the workspace does not work from a half-changed state.
        ws->DisableUpdate();
        ws->SetPage(page);
        // This is a snapshot: an object created later is not in it until reload() runs again. The
        // report and the page are appended because the list from the page is extended by them
        // here.
        objects = page->GetAllObjects();
        objects.append(report.get());
        objects.append(page);
        selection.Clear();
        selection.Add(page);
        ws->EnableUpdate();
        // A sheet of 210 by 297 mm at 96 dots per inch is about 794 by 1123 pixels, and a 10 mm
        // margin is about 38. The rectangle is just a carrier for the four margins: its left, top,
        // right and bottom are each 38, and it encloses no meaningful area.
        ws->SetPageDimensions(794, 1123, QRect(QPoint(38, 38), QPoint(38, 38)));
    }
    // Left and top are relative to the band, which is why the tests work out mouse heights from
    // AbsTop().
    TvdxMemoView *memo(const QString &name, long double l, long double t, long double w, long double h)
    {
        auto *m = new TvdxMemoView(band);
        m->SetName(name);
        m->SetBounds(l, t, w, h);
        return m;
    }
    // Paints the workspace into an image of its own size, so a pixel in the image has the same
    // coordinates as a mouse position.
    QImage grab()
    {
        QImage img(ws->size(), QImage::Format_RGB32);
        QPainter p(&img);
        ws->PaintTo(p, img.rect());
        return img;
    }
    // Press on the guide at (x, y), drag to (x2, y2) in steps, release.
    void dragGuide(int x, int y, int x2, int y2)
    {
        // Hovering is what finds the guide under the pointer. Without this move the press would
        // not pick it up.
        ws->MouseMove(x, y, 0);
        ASSERT_EQ(ws->Mode(), dmMoveGuide);
        ws->MouseDown(x, y, Qt::LeftButton, 0);
        // A stop halfway makes the objects follow in two stages, which would show up any error
        // that adds up from move to move.
        ws->MouseMove((x + x2) / 2, (y + y2) / 2, 0);
        ws->MouseMove(x2, y2, 0);
        ws->MouseUp(x2, y2, Qt::LeftButton, 0);
    }

    std::unique_ptr<TvdxReport> report;
    TvdxReportPage *page = nullptr;
    TvdxMasterData *band = nullptr;
    std::unique_ptr<QWidget> host;
    // Created with the host as its parent and deleted along with it, so it must not be deleted
    // here.
    TDesignerWorkspace *ws = nullptr;
    TvdxSelectedObjectsList selection;
    QList<TvdxComponent *> objects;
    int modifies = 0;
    int inserts = 0;
};

// A guide is stored as text in the page's list, and a fractional position is drawn on the nearest
// pixel: 400.6 goes to row 401.
TEST_F(WorkspaceGuidesTest, GuidesAreDrawnAcrossTheWorkspaceInTheirColour)
{
    page->SetVGuides({QStringLiteral("100")});
    page->SetHGuides({QStringLiteral("400.6")});
    reload();
    const QImage img = grab();
    const QRgb guide = toQColor(0xFFCC00).rgb();
    EXPECT_EQ(img.pixel(100, 700), guide);
    // Near the upper edge of the workspace the guide is still there, so it spans the whole widget
    // and not just the band. The neighbouring column 101 shows that it is one pixel wide.
    EXPECT_EQ(img.pixel(100, 5), guide);
    EXPECT_EQ(img.pixel(600, 401), guide);
    EXPECT_NE(img.pixel(101, 700), guide);
    ws->SetShowGuides(false);
    EXPECT_NE(grab().pixel(100, 700), guide);
}

// With the grid off, an edge that comes within 6 units of a guide is pulled onto it, and the
// object moves as a whole.
TEST_F(WorkspaceGuidesTest, AMovedEdgeSnapsOntoAGuideWithinSixUnits)
{
    page->SetVGuides({QStringLiteral("100")});
    TvdxMemoView *m = memo(QStringLiteral("Memo1"), 90, 10, 40, 20);
    reload();
    // Pressed away from the guide (on it the guide itself would be dragged).
    const int x = 120, y = int(m->AbsTop()) + 5;
    // x = 120 lies inside the memo, which spans 90 to 130, and is 20 away from the guide at 100.
    ws->MouseMove(x, y, 0);
    ws->MouseDown(x, y, Qt::LeftButton, 0);
    ASSERT_EQ(ws->Mode(), dmMove);
    ws->MouseMove(x + 5, y, 0);
    EXPECT_DOUBLE_EQ(double(m->AbsLeft()), 100.0) << "left edge 95 is within 6 of the guide";
    ws->MouseUp(x + 5, y, Qt::LeftButton, 0);
    EXPECT_EQ(modifies, 1);
    // Far from any guide nothing snaps.
    ws->MouseMove(125, y, 0);
    ws->MouseDown(125, y, Qt::LeftButton, 0);
    // The memo now starts at 100, so 50 px takes its edges to 150 and 190, both well out of the
    // guide's reach.
    ws->MouseMove(175, y, 0);
    EXPECT_DOUBLE_EQ(double(m->AbsLeft()), 150.0);
    ws->MouseUp(175, y, Qt::LeftButton, 0);
}

// Snapping follows the grid's step counting: while the drag has not completed a step the object
// stays where it is, guide or no guide.
TEST_F(WorkspaceGuidesTest, WithGridAlignTheSnapHappensOnlyOnCountedSteps)
{
    page->SetVGuides({QStringLiteral("100")});
    TvdxMemoView *m = memo(QStringLiteral("Memo1"), 90, 10, 40, 20);
    reload();
    ws->SetGridAlign(true);
    const int y = int(m->AbsTop()) + 5;
    ws->MouseMove(120, y, 0);
    ws->MouseDown(120, y, Qt::LeftButton, 0);
    ws->MouseMove(123, y, 0);
    EXPECT_DOUBLE_EQ(double(m->AbsLeft()), 90.0) << "3 px is no grid step";
    // Together with the 3 px kept from before this makes 8 px, two steps, and the left edge comes
    // to 97.55906, close enough to snap. If the 3 px were lost, one step would leave it at
    // 93.77953, more than 6 away.
    ws->MouseMove(128, y, 0);
    EXPECT_DOUBLE_EQ(double(m->AbsLeft()), 100.0);
    ws->MouseUp(128, y, Qt::LeftButton, 0);
}

// An object with one edge on the dragged guide moves with it and keeps its width. If its other
// edge sits on a second guide, that edge stays put and the object is stretched instead.
TEST_F(WorkspaceGuidesTest, ADraggedGuideMovesTheObjectsOnItAndSizesThoseHeldByAnotherGuide)
{
    page->SetVGuides({QStringLiteral("100"), QStringLiteral("200")});
    // Half a unit off still counts as on the guide, and the drag closes the gap: the memo ends at
    // 80, not at 80.5.
    TvdxMemoView *starts = memo(QStringLiteral("Starts"), 100.5, 10, 50, 20);
    TvdxMemoView *ends = memo(QStringLiteral("Ends"), 40, 40, 60, 20);
    // From 100 to 200, so both edges are held. With the left one at 80 and the right one still at
    // 200, the width becomes 120.
    TvdxMemoView *spans = memo(QStringLiteral("Spans"), 100, 70, 100, 20);
    TvdxMemoView *away = memo(QStringLiteral("Away"), 300, 100, 20, 20);
    reload();
    // The drag runs at y = 500, away from the memos, so the press takes the guide and not an
    // object.
    dragGuide(100, 500, 80, 500);
    EXPECT_EQ(ws->PageVGuides(), (QStringList{QStringLiteral("80"), QStringLiteral("200")}));
    EXPECT_DOUBLE_EQ(double(starts->AbsLeft()), 80.0);
    EXPECT_DOUBLE_EQ(double(starts->Width()), 50.0);
    EXPECT_DOUBLE_EQ(double(ends->AbsLeft()), 20.0);
    EXPECT_DOUBLE_EQ(double(spans->AbsLeft()), 80.0);
    EXPECT_DOUBLE_EQ(double(spans->Width()), 120.0) << "both edges on guides: sized";
    EXPECT_DOUBLE_EQ(double(away->AbsLeft()), 300.0);
    EXPECT_EQ(modifies, 1);
}

// Ctrl switches off the carrying of objects, so a guide can be set anew without disturbing what
// was lined up on it.
TEST_F(WorkspaceGuidesTest, CtrlPressOnAGuideMovesItAlone)
{
    page->SetVGuides({QStringLiteral("100")});
    TvdxMemoView *m = memo(QStringLiteral("Memo1"), 100, 10, 50, 20);
    reload();
    ws->MouseMove(100, 500, 0);
    ws->MouseDown(100, 500, Qt::LeftButton, vdssCtrl);
    ws->MouseMove(120, 500, vdssCtrl);
    ws->MouseUp(120, 500, Qt::LeftButton, vdssCtrl);
    EXPECT_EQ(ws->PageVGuides(), QStringList{QStringLiteral("120")});
    EXPECT_DOUBLE_EQ(double(m->AbsLeft()), 100.0);
}

TEST_F(WorkspaceGuidesTest, AGuidePulledOntoTheMarginGoesAndItsObjectsFollowedItThere)
{
    page->SetHGuides({QStringLiteral("300")});
    // The band is made tall enough to hold a memo at the height of the guide at 300.
    band->SetBounds(0, 0, 0, 600);
    TvdxMemoView *m = memo(QStringLiteral("Memo1"), 50, 250, 50, 20);
    reload();
    // Set after reload(), when the band has its final place: the page position is turned into one
    // relative to the band. It is half a unit off the guide and must still be taken along.
    m->SetTop(300.5L - band->AbsTop());
    dragGuide(400, 300, 400, 2);
    // Dropping the guide at y = 2 takes it off the page's list, but the memo has already followed
    // it up to 2 and stays there.
    EXPECT_TRUE(ws->PageHGuides().isEmpty());
    EXPECT_DOUBLE_EQ(double(m->AbsTop()), 2.0);
}

// The memo is held by guides at 100 and 110. Pulling the first one to 140 would give a width of
// 110 - 140 = -30, so the size has to stop at zero or above while the left edge still follows.
TEST_F(WorkspaceGuidesTest, AGuideDragNeverGivesAnObjectANegativeSize)
{
    page->SetVGuides({QStringLiteral("100"), QStringLiteral("110")});
    TvdxMemoView *m = memo(QStringLiteral("Narrow"), 100, 10, 10, 20);
    reload();
    ws->MouseMove(100, 500, 0);
    ws->MouseDown(100, 500, Qt::LeftButton, 0);
    // One jump straight past the second guide, with no stop between the two.
    ws->MouseMove(140, 500, 0);
    ws->MouseUp(140, 500, Qt::LeftButton, 0);
    EXPECT_GE(double(m->Width()), 0.0);
    EXPECT_DOUBLE_EQ(double(m->AbsLeft()), 140.0);
}

// Automatic guides come from the edges of objects. One that falls on a page guide stands in for
// it, so dragging it has to change the page's own list.
TEST_F(WorkspaceGuidesTest, AnAutomaticGuideOnAPageGuideIsColouredAndDragsThatPageGuide)
{
    page->SetVGuides({QStringLiteral("37.9")});
    // The left edge at 37.4 is half a unit from the page guide at 37.9, which is near enough to
    // count as the same place. The right edge at 137.4 has no page guide near it.
    TvdxMemoView *m = memo(QStringLiteral("Memo1"), 37.4L, 10, 100, 20);
    reload();
    ws->SetAutoGuides(true);
    ws->SetAutoGuidesV(true);
    // Built after the two switches are on and the page is loaded, since the guides depend on both.
    ws->BuildAutoGuides();
    const QStringList v = ws->VGuides();
    // Automatic guides are written with two decimals, so the search has to use that form. The
    // index must be valid before it goes to AutoGuideColor.
    const int at = int(v.indexOf(QStringLiteral("37.40")));
    ASSERT_GE(at, 0) << v.join(u' ').toStdString();
    EXPECT_EQ(ws->AutoGuideColor(false, at), TColor(0x3CC7FF));
    EXPECT_EQ(ws->AutoGuideColor(false, int(v.indexOf(QStringLiteral("137.40")))), TColor(0));
    dragGuide(37, 500, 57, 500);
    // The page guide takes over the automatic guide's position and not its own: 37.40 + 20 =
    // 57.40, where 37.9 would have given 57.9.
    EXPECT_EQ(ws->PageVGuides(), QStringList{QStringLiteral("57.40")});
    EXPECT_DOUBLE_EQ(double(m->AbsLeft()), 57.4);
}

// The first argument chooses the direction: true adds a vertical guide at x, false a horizontal
// one at y. Each drop is a change of its own.
TEST_F(WorkspaceGuidesTest, RulerDropsAddGuidesWrittenWithAPoint)
{
    reload();
    EXPECT_TRUE(ws->RulerDragOver(true, 100, 40));
    ws->RulerDrop(true, 100, 40);
    ws->RulerDrop(false, 100, 40);
    EXPECT_EQ(ws->PageVGuides(), QStringList{QStringLiteral("100")});
    EXPECT_EQ(ws->PageHGuides(), QStringList{QStringLiteral("40")});
    EXPECT_EQ(modifies, 2);
    ws->SetGridAlign(true);
    ws->SetScale(2);
    // The pixel is divided by the scale before the grid is applied, and at scale 2 pixel 101 is
    // 50.5 units.
    ws->RulerDrop(true, 101, 0);
    // 50.5 units truncated to 13 steps of 3.77953.
    EXPECT_EQ(ws->PageVGuides().last(), QStringLiteral("49.13389"));
    ws->SetShowGuides(false);
    // With guides hidden the drag is refused while still over the page, as the user would not see
    // the result.
    EXPECT_FALSE(ws->RulerDragOver(true, 100, 40));
}

// The look is read from the first selected object and written to the one clicked. Three cases
// follow: a plain target, one that may not be modified, and a source that is no text object.
TEST_F(WorkspaceGuidesTest, TheFormatPainterCopiesTheFirstSelectedTextObjectsLookOntoTheClickedOne)
{
    TvdxMemoView *source = memo(QStringLiteral("Source"), 10, 10, 50, 20);
    TvdxMemoView *target = memo(QStringLiteral("Target"), 100, 10, 50, 20);
    TvdxMemoView *locked = memo(QStringLiteral("Locked"), 200, 10, 50, 20);
    source->SetHAlign(TvdxCustomMemoView::haRight);
    source->SetColor(0x00FF00);
    source->Font()->SetSize(17);
    // This restriction has to hold against the tool as well, so the memo must keep its alignment
    // and no change may be counted.
    locked->SetRestrictions(TvdxComponent::rfDontModify);
    reload();
    selection.Clear();
    selection.Add(source);
    ws->SetTool(dtFormat);
    const int y = int(target->AbsTop()) + 5;
    ws->MouseDown(120, y, Qt::LeftButton, 0);
    ws->MouseUp(120, y, Qt::LeftButton, 0);
    EXPECT_EQ(target->HAlign(), TvdxCustomMemoView::haRight);
    EXPECT_EQ(target->Color(), TColor(0x00FF00));
    EXPECT_EQ(target->Font()->Size(), 17);
    EXPECT_EQ(modifies, 1);
    ws->MouseDown(220, y, Qt::LeftButton, 0);
    ws->MouseUp(220, y, Qt::LeftButton, 0);
    EXPECT_EQ(locked->HAlign(), TvdxCustomMemoView::haLeft) << "a locked object keeps its format";
    EXPECT_EQ(modifies, 1);
    // A first selected object that is no text object copies nothing.
    selection.Clear();
    selection.Add(band);
    // The target is set back first: if the tool still held the look copied earlier, the click
    // would turn the alignment to haRight again.
    target->SetHAlign(TvdxCustomMemoView::haLeft);
    ws->MouseDown(120, y, Qt::LeftButton, 0);
    ws->MouseUp(120, y, Qt::LeftButton, 0);
    EXPECT_EQ(target->HAlign(), TvdxCustomMemoView::haLeft);
}

// The tool sets up its insertion by itself, without a call to SetInsertion: the class is the text
// object and the bounds are those of the drawn band, exact because the grid is off.
TEST_F(WorkspaceGuidesTest, TheTextToolInsertsATextObjectOverTheDrawnBand)
{
    reload();
    ws->SetTool(dtText);
    ws->MouseDown(40, 40, Qt::LeftButton, 0);
    ws->MouseMove(120, 70, 0);
    ws->MouseUp(120, 70, Qt::LeftButton, 0);
    ASSERT_EQ(inserts, 1);
    const TvdxInsertion &ins = ws->Insertion();
    EXPECT_EQ(ins.ComponentClass, &TvdxMemoView::staticMetaObject);
    EXPECT_DOUBLE_EQ(double(ins.Left), 40.0);
    EXPECT_DOUBLE_EQ(double(ins.Width), 80.0);
    EXPECT_DOUBLE_EQ(double(ins.Height), 30.0);
    // A click draws no band: nothing is inserted.
    ws->MouseDown(300, 300, Qt::LeftButton, 0);
    ws->MouseUp(301, 301, Qt::LeftButton, 0);
    EXPECT_EQ(inserts, 1);
}

// The hint is for text that does not fit its object. ShowMemoHint() works on the object the mouse
// was last over, so a move has to come before it.
TEST_F(WorkspaceGuidesTest, AnOverfullTextObjectHintsItsWholeTextUnderATextObjectHeader)
{
    TvdxMemoView *full = memo(QStringLiteral("Full"), 10, 10, 40, 18);
    full->SetText(QStringLiteral("This text is far too long for so small a box\nand has a second line"));
    TvdxMemoView *fits = memo(QStringLiteral("Fits"), 200, 10, 200, 40);
    fits->SetText(QStringLiteral("ok"));
    reload();
    // The hint is a window of its own and not a child of the workspace, so it is looked for among
    // the application's top-level widgets.
    auto visibleHint = [] () -> TBaseHintWindow * {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *h = qobject_cast<TBaseHintWindow *>(w); h && h->isVisible())
                return h;
        return nullptr;
    };
    ws->MouseMove(20, int(full->AbsTop()) + 5, 0);
    ASSERT_EQ(ws->LastObjectOver(), full);
    EXPECT_TRUE(ws->ShowMemoHint(QPoint(100, 100)));
    TBaseHintWindow *hint = visibleHint();
    ASSERT_NE(hint, nullptr);
    ASSERT_NE(hint->HintData(), nullptr);
    EXPECT_EQ(hint->HintData()->HeaderText(), QStringLiteral("Text object"));
    // Moving onto an object that fits takes the hint away and shows none.
    ws->MouseMove(250, int(fits->AbsTop()) + 5, 0);
    EXPECT_EQ(visibleHint(), nullptr);
    EXPECT_FALSE(ws->ShowMemoHint(QPoint(100, 100)));
    // The mouse goes back to the overfull memo, so the switch is the one thing left that can keep
    // the hint away.
    ws->SetEnableHint(false);
    ws->MouseMove(20, int(full->AbsTop()) + 5, 0);
    EXPECT_FALSE(ws->ShowMemoHint(QPoint(100, 100)));
}

// Compares the widths of hints and not fixed numbers, since text widths depend on the fonts and
// the screen of the machine.
TEST_F(WorkspaceGuidesTest, TheHintLaysTheWholeTextOutAsTheTextObjectDoes)
{
    TvdxMemoView *m = memo(QStringLiteral("Small"), 10, 10, 20, 10);
    reload();
    ws->MouseMove(15, int(m->AbsTop()) + 5, 0);
    ASSERT_EQ(ws->LastObjectOver(), m);
    // The width of the hint's body for the object as it is now.
    auto bodyWidth = [&]() -> int {
        // Both -1 (no hint was offered) and -2 (no visible window of the expected class) fail the
        // check for a positive width, and the value tells which of them happened.
        if (!ws->ShowMemoHint(QPoint(0, 0)))
            return -1;
        TDesgnHintWindow *hint = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *h = qobject_cast<TDesgnHintWindow *>(w); h && h->isVisible())
                hint = h;
        return hint ? hint->BodyWidth() : -2;
    };
    // Order matters: a case that names another in widerThan must come after it, because the
    // other's width has to be stored by then.
    const struct {
        const char *text;
        bool wordWrap, html;
        const char *widerThan;
    } cases[] = {
        // A line longer than half the screen wraps only with word wrap.
        {"wrapped", true, true, nullptr},
        {"unwrapped", false, true, "wrapped"},
        // Markup is laid out, not shown, only where the object allows it.
        {"markup", true, true, nullptr},
        {"markup as text", true, false, "markup"},
    };
    QHash<QString, int> widths;
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.text);
        // The case's name also selects its text: a short one with tags for the markup cases, and
        // otherwise one long line of 300 words.
        m->SetText(name.startsWith(QLatin1String("markup")) ? QStringLiteral("<b>bold</b> and <i>more</i> text")
                                                           : QStringLiteral("word ").repeated(300));
        m->SetWordWrap(c.wordWrap);
        m->SetAllowHTMLTags(c.html);
        const int w = bodyWidth();
        ASSERT_GT(w, 0) << c.text;
        widths.insert(name, w);
        if (c.widerThan) {
            // A name not yet stored would give 0, and the comparison would pass without testing
            // anything.
            EXPECT_GT(w, widths.value(QString::fromLatin1(c.widerThan))) << c.text;
        }
    }
    // The hint window belongs to no fixture, so it is taken down here; otherwise a later test
    // could find it still visible.
    TBaseHintWindow::HideHint();
}

// The function is static and needs no workspace, hence no fixture. Characters that cannot stand in
// a name are dropped, so "Ab-12" gives "Ab12", and a digit may not come first, so "1st" gives
// "st". Letters beyond ASCII are kept, "%%%a" falls back to "Memo", and an empty field name stays
// empty.
TEST(WorkspaceFieldNames, FieldNamesBecomeObjectNames)
{
    const struct {
        const char *field, *name;
    } cases[] = {{"CustNo", "CustNo"},   {"Cust No", "CustNo"}, {"1st", "st"},   {"_a1", "_a1"},
                 {"%%%a", "Memo"},       {"Ab-12", "Ab12"},     {"", ""},        {"Größe", "Größe"}};
    for (const auto &c : cases)
        EXPECT_EQ(TDesignerWorkspace::MakeFieldObjectName(QString::fromUtf8(c.field)), QString::fromUtf8(c.name))
            << c.field;
}

} // namespace workspace_guides_test
