// The interactive protocol of report objects: edit rights in the preview,
// events passed on to the parent, entering and leaving through the parents,
// and the report's click and mouse calls reaching the view's own handlers.
#include "report/vdxClass.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_shape.h"
#include "tests/common/TestSupport.h"

#include <QPoint>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Records what reaches the object's own handlers; Down answers Answer.
template <class Base>
class Recording : public Base {
public:
    Recording(TvdComponent *owner, QStringList *log, const QString &tag) : Base(owner), m_log(log), m_tag(tag) {}
    // Returned by the down and wheel handlers. The other handlers either return nothing or, for
    // the drag pair, answer true whatever is set here.
    bool Answer = false;

protected:
    // Entries read tag, dot, event, such as "shape.down". Band and shape write to one list, so the
    // order of calls across objects can be compared.
    void note(const char *what) { *m_log << m_tag + QLatin1Char('.') + QLatin1String(what); }
    // The base handler is not called, here or in the overrides below, so the log and the answer
    // come from this class alone.
    bool DoMouseDown(int, int, TvdxMouseButton, TvdxShiftState, TvdxInteractiveEventsParams &) override
    {
        note("down");
        return Answer;
    }
    void DoMouseUp(int, int, TvdxMouseButton, TvdxShiftState, TvdxInteractiveEventsParams &) override { note("up"); }
    void DoMouseMove(int, int, TvdxShiftState, TvdxInteractiveEventsParams &) override { note("move"); }
    void DoMouseEnter(TvdxComponent *, TvdxInteractiveEventsParams &) override { note("enter"); }
    void DoMouseLeave(int, int, TvdxComponent *, TvdxInteractiveEventsParams &) override { note("leave"); }
    void DoMouseClick(bool isDouble, TvdxInteractiveEventsParams &) override { note(isDouble ? "dblclick" : "click"); }
    bool DoMouseWheel(TvdxShiftState, int, const QPoint &, TvdxInteractiveEventsParams &) override
    {
        note("wheel");
        return Answer;
    }
    // Sets accept as well as the result, so a test can tell that the call got here from the
    // caller's variable, which starts out false.
    bool DoDragOver(QObject *, int, int, int, bool &accept, TvdxInteractiveEventsParams &) override
    {
        note("dragover");
        accept = true;
        return true;
    }
    bool DoDragDrop(QObject *, int, int, TvdxInteractiveEventsParams &) override
    {
        note("drop");
        return true;
    }

private:
    QStringList *m_log;
    QString m_tag;
};

// A page with a band at (0, 100, 400 x 50) holding a shape at (10, 10, 50 x 20).
class ComponentMouseTest : public ::testing::Test {
protected:
    // Bounds are relative to the parent: the shape covers x 10 to 60 and y 110 to 130 on the page.
    // The point (20, 115) used throughout therefore lies inside both shape and band at scale 1.
    void SetUp() override
    {
        page = new TvdxReportPage(&report);
        band = new Recording<TvdxMasterData>(page, &log, QStringLiteral("band"));
        band->SetBounds(0, 100, 400, 50);
        shape = new Recording<TvdxShapeView>(band, &log, QStringLiteral("shape"));
        shape->SetBounds(10, 10, 50, 20);
        params.Scale = 1;
    }
    void inPreview(bool allowed, bool restricted = false)
    {
        params.EventSender = esPreview;
        params.EditRestricted = restricted;
        // A default-constructed set of rights leaves out the preview right, so the shape refuses
        // its events there.
        shape->SetEditable(allowed ? TvdxComponent::ferAllowInPreview : TvdxComponent::TvdxEditableRights());
        // The band stays editable in both cases, so a missing entry can be put down to the shape's
        // own rights.
        band->SetEditable(TvdxComponent::ferAllowInPreview);
    }

    TvdxReport report;
    TvdxReportPage *page = nullptr;
    Recording<TvdxMasterData> *band = nullptr;
    Recording<TvdxShapeView> *shape = nullptr;
    QStringList log;
    TvdxInteractiveEventsParams params;
};

TEST_F(ComponentMouseTest, PreviewWithoutEditRightsIgnoresTheMouseButNotTheDragPair)
{
    struct Case {
        const char *name;
        TvdxInteractiveEventSender sender;
        // The expected result: whether the mouse events get to the shape's handlers. The designer
        // row has no rights at all and still reaches them, since the right is asked for in the
        // preview.
        bool allowed, restricted, reaches;
    } cases[] = {
        {"designer", esDesigner, false, false, true},
        {"preview, editable", esPreview, true, false, true},
        {"preview, not editable", esPreview, false, false, false},
        {"preview, editing restricted", esPreview, true, true, false},
    };
    for (const Case &c : cases) {
        log.clear();
        params.EventSender = c.sender;
        params.EditRestricted = c.restricted;
        shape->SetEditable(c.allowed ? TvdxComponent::ferAllowInPreview : TvdxComponent::TvdxEditableRights());
        // With the handler answering true, a false from MouseDown or MouseWheel can come only from
        // the event being held back before it.
        shape->Answer = true;
        EXPECT_EQ(shape->MouseDown(20, 115, mbLeft, 0, params), c.reaches) << c.name;
        shape->MouseUp(20, 115, mbLeft, 0, params);
        shape->MouseMove(20, 115, 0, params);
        shape->MouseClick(false, params);
        EXPECT_EQ(shape->MouseWheel(0, 120, QPoint(20, 115), params), c.reaches) << c.name;
        bool accept = false;
        // Expected to be true in every row, even where editing is restricted, because the drag
        // pair does not pass through the rights check.
        EXPECT_TRUE(shape->DragOver(nullptr, 20, 115, 0, accept, params)) << c.name;
        EXPECT_TRUE(accept);
        EXPECT_TRUE(shape->DragDrop(nullptr, 20, 115, params)) << c.name;
        const QStringList all = {"shape.down", "shape.up", "shape.move", "shape.click", "shape.wheel"};
        const QStringList drag = {"shape.dragover", "shape.drop"};
        // In the refused rows the log holds just "shape.dragover" and "shape.drop"; a stray
        // "shape.up", "shape.move" or "shape.click" would show here, as those calls return nothing
        // to check.
        EXPECT_EQ(log, c.reaches ? all + drag : drag) << c.name;
    }
}

TEST_F(ComponentMouseTest, FireParentEventPassesTheEventToTheParentUnderThePoint)
{
    // Inside the band: the band gets it too (and the page under it, which
    // answers False); the request is used up.
    shape->Answer = true;
    // Shape and band both answer true, so the false below has to come from further up, from the
    // page.
    band->Answer = true;
    params.FireParentEvent = true;
    EXPECT_FALSE(shape->MouseDown(20, 115, mbLeft, 0, params)) << "the outermost parent's answer";
    EXPECT_EQ(log, QStringList({"shape.down", "band.down"}));
    // The flag lives in the shared params and is cleared once the event has been passed on, so a
    // caller that wants the next event forwarded must set it again.
    EXPECT_FALSE(params.FireParentEvent);

    // Without the request only the object itself.
    log.clear();
    EXPECT_TRUE(shape->MouseDown(20, 115, mbLeft, 0, params)) << "its own answer";
    EXPECT_EQ(log, QStringList({"shape.down"}));

    // Outside the band the request stays for someone else.
    log.clear();
    params.FireParentEvent = true;
    // Y 300 is below the band, which ends at 150, so the parent is not under the point and does
    // not get the event.
    shape->MouseUp(20, 300, mbLeft, 0, params);
    EXPECT_EQ(log, QStringList({"shape.up"}));
    // The move below relies on this leftover flag, as it does not set its own.
    EXPECT_TRUE(params.FireParentEvent);

    // Move and wheel pass on the same way; the scale maps device pixels.
    log.clear();
    // At scale 2 the device point (40, 230) becomes (20, 115) on the page, inside the band. Taken
    // unscaled, y 230 would miss it.
    params.Scale = 2;
    shape->MouseMove(40, 230, 0, params);
    EXPECT_EQ(log, QStringList({"shape.move", "band.move"}));
    log.clear();
    // Needed again because the move has just used the request up.
    params.FireParentEvent = true;
    band->Answer = false;
    shape->Answer = true;
    // The shape answers true here, but with the event passed on, its own answer is replaced by the
    // one from its parents.
    EXPECT_FALSE(shape->MouseWheel(0, 120, QPoint(40, 230), params));
    EXPECT_EQ(log, QStringList({"shape.wheel", "band.wheel"}));
}

// The point (20, 115) has to be taken as page coordinates for the band to be found under it, so
// "band.down" shows that a scale of 0 does not upset the mapping.
TEST_F(ComponentMouseTest, AnUnsetScaleCountsAsOneToOne)
{
    params.Scale = 0;
    params.FireParentEvent = true;
    shape->MouseDown(20, 115, mbLeft, 0, params);
    EXPECT_EQ(log, QStringList({"shape.down", "band.down"}));
}

TEST_F(ComponentMouseTest, EnteringAChildEntersItsParentsFirstEvenWhereTheChildRefuses)
{
    shape->MouseEnter(nullptr, params);
    // The page is entered too, but it is a plain TvdxReportPage and logs nothing; its MouseInView
    // state is checked instead.
    EXPECT_EQ(log, QStringList({"band.enter", "shape.enter"}));
    EXPECT_TRUE(shape->MouseInView());
    EXPECT_TRUE(band->MouseInView());
    EXPECT_TRUE(page->MouseInView());

    // A parent already entered is not entered again.
    log.clear();
    // The point is still over the band, so the band stays entered and the MouseEnter that follows
    // has just the shape left to enter.
    shape->MouseLeave(20, 115, nullptr, params);
    shape->MouseEnter(nullptr, params);
    EXPECT_EQ(log, QStringList({"shape.leave", "shape.enter"}));

    // In the preview a non-editable child still carries its parents along.
    log.clear();
    // Y 500 is off the band, so the band is left as well and can be entered afresh below. This
    // comes before inPreview, while the shape's own leave handler is still reached.
    shape->MouseLeave(20, 500, nullptr, params);
    EXPECT_FALSE(band->MouseInView());
    inPreview(false);
    shape->MouseEnter(nullptr, params);
    // The log was cleared before the leave, so both leave entries come first. There is no
    // "shape.enter": the handler is held back for want of rights.
    EXPECT_EQ(log, QStringList({"band.leave", "shape.leave", "band.enter"}));
    // The state is set even though the handler was not called, so MouseInView tells where the
    // mouse is, not whether the object was allowed to react.
    EXPECT_TRUE(shape->MouseInView());
}

TEST_F(ComponentMouseTest, LeavingAChildLeavesOnlyTheParentsThatLostThePoint)
{
    shape->MouseEnter(nullptr, params);
    log.clear();
    // Still over the band.
    shape->MouseLeave(200, 120, nullptr, params);
    // The point (200, 120) is right of the shape, which ends at x 60, but inside the band's 400 x
    // 50.
    EXPECT_EQ(log, QStringList({"shape.leave"}));
    EXPECT_TRUE(band->MouseInView());
    // Off the band, still on the page.
    shape->MouseEnter(nullptr, params);
    // Drops the entries of entering again, so that the check below sees just the leave.
    log.clear();
    shape->MouseLeave(200, 400, nullptr, params);
    // The parent's leave comes before the child's, the same outer-first order as on entering.
    EXPECT_EQ(log, QStringList({"band.leave", "shape.leave"}));
    EXPECT_FALSE(shape->MouseInView());
    EXPECT_FALSE(band->MouseInView());
    EXPECT_TRUE(page->MouseInView());
}

// The report's click and mouse calls hand the view its own event first, then
// the script and the host program.
TEST_F(ComponentMouseTest, ReportCallsReachTheViewBeforeScriptAndHost)
{
    // The host's handlers write to the same log as the views, which is what makes their order
    // relative to the view's own handler visible.
    report.OnClickObject = [&](TvdxView *, TvdxMouseButton, TvdxShiftState, bool &) { log << "host.click"; };
    report.OnDblClickObject = [&](TvdxView *, TvdxMouseButton, TvdxShiftState, bool &) { log << "host.dblclick"; };
    report.OnMouseEnter = [&](TvdxView *) { log << "host.enter"; };
    report.OnMouseLeave = [&](TvdxView *) { log << "host.leave"; };
    bool modified = false;
    report.DoPreviewClick(shape, mbLeft, 0, modified, params);
    // The last argument turns the click into a double one, both for the view's handler and for the
    // host's event.
    report.DoPreviewClick(shape, mbLeft, 0, modified, params, true);
    report.DoMouseEnter(shape, nullptr, params);
    report.DoMouseUp(shape, 20, 115, mbLeft, 0, params);
    report.DoMouseLeave(shape, 20, 500, nullptr, params);
    // The host is told of the shape alone: the band is entered and left along with it, but there
    // is one "host.enter" and one "host.leave". The mouse up has no host handler set here, so
    // "shape.up" stands by itself.
    EXPECT_EQ(log, QStringList({"shape.click", "host.click", "shape.dblclick", "host.dblclick", "band.enter",
                                "shape.enter", "host.enter", "shape.up", "band.leave", "shape.leave",
                                "host.leave"}));

    // In the preview without rights the view keeps still; the host still hears.
    log.clear();
    // Takes the rights from the shape alone; the host handlers set above stay in place.
    inPreview(false);
    report.DoPreviewClick(shape, mbLeft, 0, modified, params);
    report.DoMouseUp(shape, 20, 115, mbLeft, 0, params);
    EXPECT_EQ(log, QStringList({"host.click"}));
}

// An in-place editor of shapes that notes what reaches it, in the same log.
class ComponentMouseProbeEditor : public TvdxInPlaceEditor {
public:
    static constexpr const char *EditorClassName = "ComponentMouseProbeEditor";
    using TvdxInPlaceEditor::TvdxInPlaceEditor;
    // Static because the registry creates the editors from the class, which leaves the test no
    // instance to hand a log to. It must be set before an editor gets an event, as note uses it
    // unchecked.
    static inline QStringList *log = nullptr;
    // Whether the editors claim the events they get. Being static it outlives a test, so SetUp
    // puts it back to false.
    static inline bool takes = false;
    void note(const char *what) const { *log << QStringLiteral("editor.") + QLatin1String(what); }
    bool DoMouseDown(int, int, TvdxMouseButton, TvdxShiftState, TvdxInteractiveEventsParams &) override
    {
        note("down");
        return takes;
    }
    bool DoMouseUp(int, int, TvdxMouseButton, TvdxShiftState, TvdxInteractiveEventsParams &) override
    {
        note("up");
        return takes;
    }
    bool DoMouseMove(int, int, TvdxShiftState, TvdxInteractiveEventsParams &) override
    {
        note("move");
        return takes;
    }
    bool DoMouseWheel(TvdxShiftState, int, QPoint, TvdxInteractiveEventsParams &) override
    {
        note("wheel");
        return takes;
    }
    bool DoCustomDragOver(QObject *, int, int, int, bool &accept, TvdxInteractiveEventsParams &) override
    {
        note("dragover");
        // A refusing editor also writes false to accept; the true that a caller sees afterwards
        // was then set by the object itself.
        accept = takes;
        return takes;
    }
    bool DoCustomDragDrop(QObject *, int, int, TvdxInteractiveEventsParams &) override
    {
        note("drop");
        return takes;
    }
    void InitializeUI(TvdxInteractiveEventsParams &p) override
    {
        // The base runs first, so "init" is logged after the base's own setup.
        TvdxInPlaceEditor::InitializeUI(p);
        note("init");
    }
    void FinalizeUI(TvdxInteractiveEventsParams &) override { note("final"); }
    // Noted so that a test can tell when an object is made to give up its editors.
    bool EditInPlaceDone() override
    {
        note("done");
        return false;
    }
};

// The same page with in-place editors for its shapes, as a host lists them.
class ComponentEditorsTest : public ComponentMouseTest {
protected:
    void SetUp() override
    {
        // Runs first because it builds the page and sets the scale to 1, which is changed to 2
        // further down.
        ComponentMouseTest::SetUp();
        ComponentMouseProbeEditor::log = &log;
        ComponentMouseProbeEditor::takes = false;
        // Registered for the shape's class and not for the band's, so the band's events bring no
        // editor entries. Recording adds no meta-object of its own, so the recording shape is
        // found under TvdxShapeView.
        registry.Register(&TvdxShapeView::staticMetaObject, {vdxInPlaceEditorClass<ComponentMouseProbeEditor>()});
        editors.reset(registry.CreateEditorsInstances(evDesigner, nullptr));
        // A bare pointer: the list belongs to the fixture's editors member, and params merely
        // refers to it.
        params.EditorsList = editors.get();
        // The offset and the scale differ from the plain fixture's values, so a test can see that
        // they were carried over into the editor.
        params.OffsetX = 7;
        params.Scale = 2;
    }
    void TearDown() override
    {
        // The editors go before the log pointer is cleared, so anything they note while being
        // destroyed still has a list to go to.
        editors.reset();
        ComponentMouseProbeEditor::log = nullptr;
    }
    // One class registers one editor class, so the first editor of the first entry is the one the
    // tests deal with.
    TvdxInPlaceEditor *editor() const { return editors->GetEditors(0)->Editor(0); }

    TvdxComponentEditorsClasses registry;
    std::unique_ptr<TvdxComponentEditorsList> editors;
};

TEST_F(ComponentEditorsTest, TheEditorsAreAskedFirstAndOneThatTakesTheEventEndsIt)
{
    auto all = [&] {
        log.clear();
        // The shape's down and wheel answer false, so a true for either can come only from an
        // editor.
        shape->Answer = false;
        const bool down = shape->MouseDown(20, 115, mbLeft, 0, params);
        shape->MouseUp(20, 115, mbLeft, 0, params);
        shape->MouseMove(20, 115, 0, params);
        const bool wheel = shape->MouseWheel(0, 120, QPoint(20, 115), params);
        bool accept = false;
        const bool over = shape->DragOver(nullptr, 20, 115, 0, accept, params);
        const bool drop = shape->DragDrop(nullptr, 20, 115, params);
        return QList<bool>{down, wheel, over, accept, drop};
    };
    // The values are down, wheel, over, accept and drop. The last three are true although the
    // editor refused, because the shape's drag handlers answered after it.
    EXPECT_EQ(all(), (QList<bool>{false, false, true, true, true}));
    EXPECT_EQ(log, QStringList({"editor.down", "shape.down", "editor.up", "shape.up", "editor.move", "shape.move",
                                "editor.wheel", "shape.wheel", "editor.dragover", "shape.dragover", "editor.drop",
                                "shape.drop"}));
    // The editor was told which object, and where it is shown.
    EXPECT_EQ(editor()->Component(), shape);
    EXPECT_EQ(editor()->OffsetX(), 7);
    EXPECT_EQ(editor()->Scale(), 2);
    ComponentMouseProbeEditor::takes = true;
    // Down and wheel turn true while the shape's Answer is still false, so the result is the
    // editor's own.
    EXPECT_EQ(all(), (QList<bool>{true, true, true, true, true}));
    // Half as long as before: no "shape" entry follows, not even for up and move, which hand no
    // result back to the caller.
    EXPECT_EQ(log, QStringList({"editor.down", "editor.up", "editor.move", "editor.wheel", "editor.dragover",
                                "editor.drop"}));
    // Without a list nothing but the object hears.
    params.EditorsList = nullptr;
    log.clear();
    // The editor instance still exists and still takes events; dropping the list from params is
    // enough to keep it out.
    shape->MouseDown(20, 115, mbLeft, 0, params);
    EXPECT_EQ(log, QStringList({"shape.down"}));
}

TEST_F(ComponentEditorsTest, EnteringShowsTheEditorsMarksAndLeavingTakesThemAway)
{
    shape->MouseEnter(nullptr, params);
    // The editor's marks are set up after the object's own enter handler has run, and the band,
    // having no editors, adds no "editor.init".
    EXPECT_EQ(log, QStringList({"band.enter", "shape.enter", "editor.init"}));
    log.clear();
    // Still over the band (device pixels at scale 2).
    shape->MouseLeave(400, 240, nullptr, params);
    // The device point (400, 240) is (200, 120) on the page: off the shape and still on the band,
    // hence no "band.leave". The editor is finalised after the shape's own handler.
    EXPECT_EQ(log, QStringList({"shape.leave", "editor.final"}));
    // In the preview an object without rights shows no editors.
    log.clear();
    inPreview(false);
    shape->MouseEnter(nullptr, params);
    EXPECT_FALSE(log.contains(QStringLiteral("editor.init")));
}

TEST_F(ComponentEditorsTest, AnObjectFreedUnderItsEditorsIsOnlyForgotten)
{
    // A plain shape, not a recording one, so what it causes in the log comes from the editor.
    auto *gone = new TvdxShapeView(band);
    gone->SetBounds(100, 10, 50, 20);
    // A mouse move is enough to bind the editors to an object; no MouseEnter is needed before it.
    gone->MouseMove(220, 115, 0, params);
    // Stops the test if the editor is not bound to this shape, since deleting it would then prove
    // nothing.
    ASSERT_EQ(editor()->Component(), gone);
    // Deleted while the editor still refers to it, so the editor must drop that reference by
    // itself before the next object turns up.
    delete gone;
    log.clear();
    // The next object takes the editors without the freed one being told its edit is done.
    shape->MouseMove(20, 115, 0, params);
    EXPECT_EQ(editor()->Component(), shape);
    EXPECT_FALSE(log.contains(QStringLiteral("editor.done")));
    // A living object that loses its editors is told.
    auto *next = new TvdxShapeView(band);
    // The editors pass from the living shape to this one, and the shape's edit is ended on the
    // way, which logs "editor.done".
    next->MouseMove(220, 115, 0, params);
    EXPECT_TRUE(log.contains(QStringLiteral("editor.done")));
    // Freed while holding the editors, just like the first one, and before TearDown destroys them.
    delete next;
}

} // namespace
