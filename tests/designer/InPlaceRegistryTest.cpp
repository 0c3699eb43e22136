// The in-place editor registry and the managers built from it: visibilities,
// removal, the settings file, event offering order, copy/paste walks, and
// the start-up registrations of the editors module and the barcode objects.
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "designer/editors/inplace/vdxBarcodeInPlaceEditors.h"
#include "designer/editors/inplace/vdxInPlaceEditors.h"
#include "objects/table/vdxTableCell.h"
#include "platform/IniFile.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <gtest/gtest.h>

namespace {

// Records every call it receives in a shared log and answers as told.
struct Log {
    // Entries read "N:what" in the order of the calls, N being the probe's number.
    QStringList calls;
};
// A plain pointer, because the registry creates the probes and a test cannot hand them a log.
// note() uses it unchecked, so it must be set before a call that logs reaches a probe.
Log *g_log = nullptr;

// The number makes each probe a type of its own, with its own name, its own handles flag and its
// own registration.
template <int N>
class Probe : public TvdxInPlaceEditor {
public:
    // The name the registry knows the class by; it also serves as the key in the settings file. 0
    // gives TProbe0, 1 gives TProbe1, any other number TProbe2.
    static constexpr const char *EditorClassName = N == 0 ? "TProbe0" : N == 1 ? "TProbe1" : "TProbe2";
    using TvdxInPlaceEditor::TvdxInPlaceEditor;
    // Static, so that a test can set the answer without reaching for the instance. It keeps its
    // value from test to test until the fixture resets it.
    static inline bool handles = false;
    void note(const char *what) { g_log->calls.append(QStringLiteral("%1:%2").arg(N).arg(QLatin1String(what))); }
    bool DoMouseDown(int, int, TvdxMouseButton, TvdxShiftState, TvdxInteractiveEventsParams &) override
    {
        note("down");
        return handles;
    }
    bool DoCustomDragOver(QObject *, int, int, int, bool &, TvdxInteractiveEventsParams &) override
    {
        note("over");
        return handles;
    }
    void CopyGoupContent(TvdxComponent *, TvdxInteractiveEventsParams &, QIODevice *, TvdxCopyPasteType) override
    {
        note("groupcopy");
    }
    void CopyContent(TvdxComponent *, TvdxInteractiveEventsParams &, QIODevice *, TvdxCopyPasteType t) override
    {
        note(t == cptText ? "copytext" : t == cptImage ? "copyimage" : "copy");
    }
    // Probe 0 differs from the others here, so a test can tell whose default was taken.
    TvdxCopyPasteType DefaultContentType() override { return N == 0 ? cptText : cptImage; }
    // Probe 0 has height but no width and so counts as empty; the others offer 10 x 10 from 5, 5,
    // measured from the object's corner.
    QRect GetActiveRect() override { return N == 0 ? QRect(0, 0, 0, 10) : QRect(5, 5, 10, 10); }
};

// Points g_log at its own log for the length of one test and clears the probes' answers
// beforehand, since those are static.
class LogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &log;
        Probe<0>::handles = Probe<1>::handles = Probe<2>::handles = false;
    }
    void TearDown() override { g_log = nullptr; }
    Log log;
};

const TvdxComponentEditorVisibility designerOnly = vdxEditorVisibility(evDesigner);
const TvdxComponentEditorVisibility previewOnly = vdxEditorVisibility(evPreview);

// A null item gives an empty list, so the result of itemOf() can be passed straight in and an
// unregistered class fails a comparison instead of crashing.
QStringList editorNames(const TvdxComponentEditorsRegItem *item)
{
    QStringList names;
    for (int i = 0; item && i < item->Count(); ++i)
        names.append(QString::fromLatin1(item->GetEditorClass(i)->Name));
    return names;
}

// Null when the class has no item. The pointer belongs to the registry, so ask again after
// removing entries instead of keeping it.
TvdxComponentEditorsRegItem *itemOf(const TvdxComponentEditorsClasses &reg, const QMetaObject *cls)
{
    const int i = reg.IndexOf(QString::fromLatin1(cls->className()));
    return i < 0 ? nullptr : reg.GetEditors(i);
}

} // namespace

TEST(InPlaceRegistry, MissingVisibilityMeansBothAndPreviewListLeavesDesignerOnlyOut)
{
    TvdxComponentEditorsClasses reg;
    // A registration without editors adds no item.
    reg.Register(&TvdxMemoView::staticMetaObject, {});
    EXPECT_EQ(reg.Count(), 0);
    // Two editors but one visibility: probe 0 gets designerOnly, and probe 1, with none given,
    // gets evBoth.
    reg.Register(&TvdxMemoView::staticMetaObject,
                 {vdxInPlaceEditorClass<Probe<0>>(), vdxInPlaceEditorClass<Probe<1>>()}, {designerOnly});
    reg.Register(&TvdxPictureView::staticMetaObject, {vdxInPlaceEditorClass<Probe<2>>()}, {previewOnly});
    // Class names are looked up without regard to case.
    EXPECT_EQ(reg.IndexOf(QStringLiteral("tvdxmemoview")), 0);
    TvdxComponentEditorsRegItem *memo = reg.GetEditors(0);
    EXPECT_EQ(memo->GetEditorVisibility(0), designerOnly);
    EXPECT_EQ(memo->GetEditorVisibility(1), evBoth);

    std::unique_ptr<TvdxComponentEditorsList> preview(reg.CreateEditorsInstances(evPreview, nullptr));
    // Both classes get a manager in the same order as in the registry, however few editors are
    // left for the place. In the preview the memo keeps probe 1 and the picture probe 2, two
    // instances together.
    ASSERT_EQ(preview->Count(), 2);
    EXPECT_EQ(preview->Names(0), QStringLiteral("TvdxMemoView"));
    EXPECT_EQ(preview->GetEditors(0)->Count(), 1);
    EXPECT_EQ(preview->GetEditors(1)->Count(), 1);
    EXPECT_EQ(preview->EditorsInstancesCount(), 2);
    EXPECT_EQ(preview->GetEditors(0)->Editor(0)->Editors, preview.get());
    EXPECT_EQ(preview->GetEditors(0)->Editor(0)->ClassRef(), &TvdxMemoView::staticMetaObject);

    std::unique_ptr<TvdxComponentEditorsList> designer(reg.CreateEditorsInstances(evDesigner, nullptr));
    EXPECT_EQ(designer->GetEditors(0)->Count(), 2);
    // Its sole editor is for the preview, so the manager is there but empty; this is why the
    // lookup below finds nothing for a picture.
    EXPECT_EQ(designer->GetEditors(1)->Count(), 0);

    // Found for the exact class only, and only with an editor in it.
    TvdxMemoView memoView;
    TvdxPictureView picture;
    TvdxSysMemoView sysMemo;
    EXPECT_EQ(vdxFindInPlaceEditors(designer.get(), &memoView), designer->GetEditors(0));
    EXPECT_EQ(vdxFindInPlaceEditors(designer.get(), &picture), nullptr);
    EXPECT_EQ(vdxFindInPlaceEditors(designer.get(), &sysMemo), nullptr);
    EXPECT_EQ(vdxFindInPlaceEditors(nullptr, &memoView), nullptr);

    // Attaching an object gives it its manager; detaching takes it away.
    TvdxInPlaceEditor *editor = designer->GetEditors(0)->Editor(0);
    designer->GetEditors(0)->SetComponent(&memoView);
    EXPECT_EQ(memoView.ComponentEditors(), designer->GetEditors(0));
    EXPECT_EQ(designer->GetEditors(0)->Component(), &memoView);
    // Detaching through one editor is enough to clear the object's link, although the manager was
    // the one attached.
    editor->SetComponent(nullptr);
    EXPECT_EQ(memoView.ComponentEditors(), nullptr);
    // memoView is declared after the list and destroyed before it, so the manager must let go of
    // the object first.
    designer->GetEditors(0)->SetComponent(nullptr);
}

TEST(InPlaceRegistry, RemovingEditors)
{
    TvdxComponentEditorsClasses reg;
    reg.Register(&TvdxMemoView::staticMetaObject, {vdxInPlaceEditorClass<Probe<0>>(), vdxInPlaceEditorClass<Probe<1>>()});
    reg.Register(&TvdxPictureView::staticMetaObject, {vdxInPlaceEditorClass<Probe<1>>()});

    // The class goes with its last editor.
    reg.UnRegister(&TvdxPictureView::staticMetaObject, vdxInPlaceEditorClass<Probe<1>>());
    EXPECT_EQ(itemOf(reg, &TvdxPictureView::staticMetaObject), nullptr);
    // UnRegisterEditor leaves an empty item.
    reg.UnRegister(&TvdxMemoView::staticMetaObject, vdxInPlaceEditorClass<Probe<2>>());
    // This form names just the editor and no component class. The memo's item outlives both
    // removals, while UnRegister above dropped the picture's item with its last editor.
    reg.UnRegisterEditor(vdxInPlaceEditorClass<Probe<0>>());
    reg.UnRegisterEditor(vdxInPlaceEditorClass<Probe<1>>());
    ASSERT_NE(itemOf(reg, &TvdxMemoView::staticMetaObject), nullptr);
    EXPECT_EQ(itemOf(reg, &TvdxMemoView::staticMetaObject)->Count(), 0);
    std::unique_ptr<TvdxComponentEditorsList> list(reg.CreateEditorsInstances(evDesigner, nullptr));
    TvdxMemoView memo;
    EXPECT_EQ(vdxFindInPlaceEditors(list.get(), &memo), nullptr);
    reg.UnRegister(&TvdxMemoView::staticMetaObject);
    EXPECT_EQ(reg.Count(), 0);
}

TEST(InPlaceRegistry, SettingsKeepVisibilityAndMissingKeysKeepTheRegisteredValue)
{
    TvdxComponentEditorsClasses reg;
    reg.Register(&TvdxMemoView::staticMetaObject,
                 {vdxInPlaceEditorClass<Probe<0>>(), vdxInPlaceEditorClass<Probe<1>>()}, {designerOnly, previewOnly});
    TMemIniFile ini;
    reg.SaveToIni(ini);
    // The section is the component class and the key the editor class. 2 is the designer and 1 the
    // preview; the fallback 0 would give away a missing key.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TvdxMemoView"), QStringLiteral("TProbe0"), 0), 2);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TvdxMemoView"), QStringLiteral("TProbe1"), 0), 1);

    TvdxComponentEditorsClasses other;
    other.Register(&TvdxMemoView::staticMetaObject,
                   {vdxInPlaceEditorClass<Probe<0>>(), vdxInPlaceEditorClass<Probe<1>>(),
                    vdxInPlaceEditorClass<Probe<2>>()},
                   {evBoth, evBoth, designerOnly});
    ini.WriteString(QStringLiteral("TvdxMemoView"), QStringLiteral("TProbe1"), QStringLiteral("garbage"));
    other.LoadFromIni(ini);
    TvdxComponentEditorsRegItem *item = other.GetEditors(0);
    EXPECT_EQ(item->GetEditorVisibility(0), designerOnly);
    EXPECT_EQ(item->GetEditorVisibility(1), evBoth); // unreadable: kept
    EXPECT_EQ(item->GetEditorVisibility(2), designerOnly); // no key: kept
}

TEST(InPlaceRegistry, BothPlacesRoundTripAsThree)
{
    TvdxComponentEditorsClasses reg;
    reg.Register(&TvdxMemoView::staticMetaObject, {vdxInPlaceEditorClass<Probe<0>>()}, {evBoth});
    TMemIniFile ini;
    reg.SaveToIni(ini);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TvdxMemoView"), QStringLiteral("TProbe0"), 0), 3);
    TvdxComponentEditorsClasses other;
    // Starts as previewOnly, so the 3 from the file has to add the designer.
    other.Register(&TvdxMemoView::staticMetaObject, {vdxInPlaceEditorClass<Probe<0>>()}, {previewOnly});
    other.LoadFromIni(ini);
    EXPECT_EQ(other.GetEditors(0)->GetEditorVisibility(0), evBoth);
    // Both lists get the editor.
    std::unique_ptr<TvdxComponentEditorsList> preview(other.CreateEditorsInstances(evPreview, nullptr));
    std::unique_ptr<TvdxComponentEditorsList> designer(other.CreateEditorsInstances(evDesigner, nullptr));
    EXPECT_EQ(preview->GetEditors(0)->Count(), 1);
    EXPECT_EQ(designer->GetEditors(0)->Count(), 1);
}

TEST_F(LogFixture, GroupCopyAndPasteInThePreviewHonourItsRestrictions)
{
    TvdxComponentEditorsClasses reg;
    reg.Register(&TvdxMemoView::staticMetaObject, {vdxInPlaceEditorClass<Probe<0>>()});
    std::unique_ptr<TvdxComponentEditorsList> list(reg.CreateEditorsInstances(evPreview, nullptr));
    TvdxComponentEditorsManager *m = list->GetEditors(0);
    TvdxMemoView a, b;
    a.SetEditable(TvdxComponent::TvdxEditableRights(TvdxComponent::ferAllowInPreview));
    b.SetEditable(TvdxComponent::TvdxEditableRights(TvdxComponent::ferAllowInPreview));
    TvdxSelectedObjectsList selection;
    selection.Add(&a);
    selection.Add(&b);
    TvdxInteractiveEventsParams p;
    // Marks the event as coming from the preview. The group copy in CopyWalk leaves this unset and
    // goes through despite EditRestricted.
    p.EventSender = esPreview;
    p.SelectionList = &selection;
    // Two selected objects turn the copy into a group copy. The editor is called once for the
    // group, not once per object.
    m->CopyContent(&a, p, nullptr, cptDefault);
    EXPECT_EQ(log.calls, QStringList{"0:groupcopy"});
    log.calls.clear();
    // A preview that may not edit copies no group...
    p.EditRestricted = true;
    m->CopyContent(&a, p, nullptr, cptDefault);
    EXPECT_TRUE(log.calls.isEmpty());
    // ...nor one holding an object the preview may not edit.
    p.EditRestricted = false;
    // Takes back the right and adds a restriction on one memo. The other stays editable, yet the
    // whole copy is stopped.
    b.SetEditable({});
    b.SetRestrictions(TvdxComponent::TvdxRestrictions(TvdxComponent::rfDontEditInPreview));
    m->CopyContent(&a, p, nullptr, cptDefault);
    EXPECT_TRUE(log.calls.isEmpty());
    selection.Clear();
}

TEST_F(LogFixture, EventsGoToTheEditorsInOrderUntilOneHandlesThem)
{
    TvdxComponentEditorsClasses reg;
    reg.Register(&TvdxMemoView::staticMetaObject, {vdxInPlaceEditorClass<Probe<0>>(), vdxInPlaceEditorClass<Probe<1>>(),
                                                   vdxInPlaceEditorClass<Probe<2>>()});
    std::unique_ptr<TvdxComponentEditorsList> list(reg.CreateEditorsInstances(evDesigner, nullptr));
    TvdxComponentEditorsManager *m = list->GetEditors(0);
    m->SetOffset(3, 4, 2);
    TvdxInteractiveEventsParams p;

    // No probe handles it, so the offer runs through the list and the result is false.
    EXPECT_FALSE(m->DoMouseDown(1, 1, mbLeft, {}, p));
    EXPECT_EQ(log.calls, (QStringList{"0:down", "1:down", "2:down"}));
    log.calls.clear();
    Probe<1>::handles = true;
    EXPECT_TRUE(m->DoMouseDown(1, 1, mbLeft, {}, p));
    EXPECT_EQ(log.calls, (QStringList{"0:down", "1:down"}));
    log.calls.clear();
    bool accept = false;
    EXPECT_TRUE(m->DoCustomDragOver(nullptr, 1, 1, 0, accept, p));
    EXPECT_EQ(log.calls, (QStringList{"0:over", "1:over"}));
    // Each called editor got the host's offsets and scale first.
    EXPECT_EQ(m->Editor(1)->OffsetX(), 3);
    EXPECT_EQ(m->Editor(1)->OffsetY(), 4);
    EXPECT_EQ(m->Editor(1)->Scale(), 2);

    // Active rectangles: an empty one never contains; edges belong.
    const QRect object(100, 200, 50, 50);
    // Points are taken relative to the object: 105, 205 is 5, 5, the corner of probe 1's
    // rectangle, and 115, 215 is 15, 15, where 5 + 10 still counts as inside. 116 gives 16 and is
    // out. 100, 200 is 0, 0, which could lie in probe 0's rectangle alone, and that one has no
    // width.
    EXPECT_TRUE(m->IsContain(object, 105, 205));
    EXPECT_TRUE(m->IsContain(object, 115, 215));
    EXPECT_FALSE(m->IsContain(object, 100, 200));
    EXPECT_FALSE(m->IsContain(object, 116, 205));
}

TEST_F(LogFixture, CopyWalk)
{
    TvdxComponentEditorsClasses reg;
    reg.Register(&TvdxMemoView::staticMetaObject, {vdxInPlaceEditorClass<Probe<0>>(), vdxInPlaceEditorClass<Probe<1>>()});
    std::unique_ptr<TvdxComponentEditorsList> list(reg.CreateEditorsInstances(evPreview, nullptr));
    TvdxComponentEditorsManager *m = list->GetEditors(0);
    TvdxMemoView memo, memo2;
    TvdxInteractiveEventsParams p;

    // The first editor's default type stays for the following ones.
    m->CopyContent(&memo, p, nullptr, cptDefault);
    // Probe 0 turns cptDefault into text. Asked for its own default, probe 1 would say image, so
    // "copytext" from it proves the type was settled once for the walk.
    EXPECT_EQ(log.calls, (QStringList{"0:copytext", "1:copytext"}));
    log.calls.clear();

    // A restricted event stops the copy...
    p.EditRestricted = true;
    m->CopyContent(&memo, p, nullptr, cptDefault);
    EXPECT_TRUE(log.calls.isEmpty());
    EXPECT_FALSE(m->IsPasteAvailable(&memo, p, cptDefault));

    // ...but a group copy ignores restrictions.
    TvdxSelectedObjectsList selection;
    selection.Add(&memo);
    selection.Add(&memo2);
    p.SelectionList = &selection;
    // EditRestricted is still true from above. What changes the outcome is the selection of two
    // objects, together with an event that is not marked as the preview's.
    m->CopyContent(&memo, p, nullptr, cptDefault);
    EXPECT_EQ(log.calls, (QStringList{"0:groupcopy", "1:groupcopy"}));
    selection.Clear();
}

TEST(InPlaceStartUp, EditorsModuleAndBarcodeObjectsRegisterTheDataFieldEditor)
{
    TvdxComponentEditorsClasses &reg = vdxInPlaceEditorRegistry();
    const QStringList expected{QStringLiteral("TvdxInPlaceDataFiledEditor")};
    for (const QMetaObject *cls : {&TvdxBarcode2DView::staticMetaObject, &TvdxBarCodeView::staticMetaObject})
        EXPECT_EQ(editorNames(itemOf(reg, cls)), expected) << cls->className();
    // Text and picture objects: the field editor first, then their own
    // editors and the content copy and paste.
    EXPECT_EQ(editorNames(itemOf(reg, &TvdxMemoView::staticMetaObject)),
              (QStringList{"TvdxInPlaceDataFiledEditor", "TvdxInPlaceMemoEditor", "TvdxInPlaceDataLinkEditor",
                           "TvdxInPlaceMemoCopyPasteEditor"}));
    EXPECT_EQ(editorNames(itemOf(reg, &TvdxPictureView::staticMetaObject)),
              (QStringList{"TvdxInPlaceDataFiledEditor", "TvdxInPlaceDataLinkEditor",
                           "TvdxInPlacePictureCopyPasteEditor"}));
    // Table cells take the text object's editors in the same order.
    EXPECT_EQ(editorNames(itemOf(reg, &TvdxTableCell::staticMetaObject)),
              (QStringList{"TvdxInPlaceDataFiledEditor", "TvdxInPlaceMemoEditor", "TvdxInPlaceMemoCopyPasteEditor"}));
    // Indexes follow the order of registration, so this pins the 2D object as registered before
    // the linear one.
    const int i2D = reg.IndexOf(QStringLiteral("TvdxBarcode2DView"));
    const int iLinear = reg.IndexOf(QStringLiteral("TvdxBarCodeView"));
    EXPECT_LT(i2D, iLinear);

    // The designer's list offers it for a barcode object.
    std::unique_ptr<TvdxComponentEditorsList> designer(reg.CreateEditorsInstances(evDesigner, nullptr));
    TvdxBarCodeView barcode;
    TvdxComponentEditorsManager *m = vdxFindComponentEditors(designer.get(), &barcode);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(dynamic_cast<TvdxInPlaceDataFiledEditor *>(m->Editor(0)), nullptr);

    // Finalisation takes both out again.
    vdxUnregisterBarcodeInPlaceEditors();
    EXPECT_EQ(itemOf(reg, &TvdxBarcode2DView::staticMetaObject), nullptr);
    EXPECT_EQ(itemOf(reg, &TvdxBarCodeView::staticMetaObject), nullptr);
    // Taking out the barcode editors must leave the text object's entry in place; the next call
    // then removes that as well.
    EXPECT_NE(itemOf(reg, &TvdxMemoView::staticMetaObject), nullptr);
    vdxUnregisterInPlaceEditors();
    EXPECT_EQ(itemOf(reg, &TvdxMemoView::staticMetaObject), nullptr);
    EXPECT_EQ(itemOf(reg, &TvdxPictureView::staticMetaObject), nullptr);

    // The registry is shared by the whole process, so the start-up state is put back for tests
    // that run later.
    vdxRegisterInPlaceEditors();
    vdxRegisterBarcodeInPlaceEditors();
    EXPECT_EQ(editorNames(itemOf(reg, &TvdxBarCodeView::staticMetaObject)), expected);
}

TEST(InPlaceStartUp, PreviewPasteReachesTheRealManager)
{
    // The preview base asks the managers through its default lookup.
    class StubPreview : public TvdxCustomPreview {
    public:
        // GetReport() is all the stub supplies, so the lookup of managers is the base class's own.
        explicit StubPreview(TvdxReport *r) : report(r) {}
        TvdxReport *GetReport() override { return report; }
        TvdxReport *report;
    };
    TvdxReport report;
    StubPreview preview(&report);
    TvdxComponentEditorsClasses reg;
    reg.Register(&TvdxMemoView::staticMetaObject, {vdxInPlaceEditorClass<Probe<0>>()});
    std::unique_ptr<TvdxComponentEditorsList> list(reg.CreateEditorsInstances(evPreview, nullptr));
    preview.SetInPlaceEditorsList(list.get());
    TvdxMemoView memo;
    preview.SelectionList()->Add(&memo);
    // Both buttons, editing in the preview and the memo's own right are granted, so that no
    // restriction stops the calls before they reach the manager.
    report.PreviewOptions()->SetButtons(TvdxPreviewOptions::pbCopy | TvdxPreviewOptions::pbPaste);
    report.PreviewOptions()->SetAllowPreviewEdit(true);
    memo.SetEditable(TvdxComponent::ferAllowInPreview);
    // The probe never offers a paste; the walk reached it and answered so.
    EXPECT_FALSE(preview.InternalIsPasteAvailable());
    // This test has no LogFixture, so the log is set by hand. It is a local, so g_log is cleared
    // right after the call that needs it.
    Log log;
    g_log = &log;
    preview.InternalCopy();
    g_log = nullptr;
    // One selected object gives a plain copy, not a group copy.
    EXPECT_EQ(log.calls, (QStringList{"0:copytext"}));
    preview.SelectionList()->Clear();
}
