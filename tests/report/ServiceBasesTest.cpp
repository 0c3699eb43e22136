/*
 * Checks the behaviour that report service base classes give their descendants: engine, preview
 * pages, designer, compressor, crypter, in-place editor, selection list and preview. Small
 * subclasses fill in just enough to create objects, and the tests then read back links, flags and
 * counters. Several tests touch state shared by the whole process, namely the hook tables and the
 * registered compressor and crypter classes. Those tests must put that state back before they end,
 * or later tests would start from the wrong values.
 */
#include "core/vdPictureCache.h"
#include "platform/IniFile.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"
#include "report/vdxServiceDoubles.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>

namespace {

// Linking works in both directions when a set is given, but passing null clears the engine's side
// only. StopReport shows up as the report's Terminated flag.
TEST(EngineBase, PreviewPagesLinkAndStop)
{
    // Declared first so that it is destroyed last, after the engine and pages that were created
    // for it.
    TvdxReport report;
    std::unique_ptr<TvdxCustomEngine> engine(vdxCreateEngine(&report));
    std::unique_ptr<TvdxCustomPreviewPages> pages(vdxCreatePreviewPages(&report));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->Report(), &report);
    EXPECT_TRUE(engine->NotifyList().isEmpty());
    engine->SetPreviewPages(pages.get());
    EXPECT_EQ(pages->Engine(), engine.get());
    // Setting none leaves the previous set as it was.
    engine->SetPreviewPages(nullptr);
    EXPECT_EQ(engine->PreviewPages(), nullptr);
    EXPECT_EQ(pages->Engine(), engine.get());

    EXPECT_FALSE(report.Terminated());
    engine->StopReport();
    EXPECT_TRUE(report.Terminated());
}

// The base engine can be created as it is; an operation without a base body raises only when it is
// called.
TEST(EngineBase, AbstractOperationsRaise)
{
    TvdxReport report;
    TvdxCustomEngine engine(&report);
    EXPECT_THROW(engine.Run(true), EAbstractError);
    EXPECT_THROW(engine.FreeSpace(), EAbstractError);
    engine.BreakAllKeep(); // has a base body
    engine.SetPageHeight(500);
    EXPECT_EQ(engine.PageHeight(), 500);
}

TEST(PreviewPagesBase, OutlinePictureOptionsAndStand_in)
{
    TvdxReport report;
    TvdxStubPreviewPages pages(&report);
    ASSERT_NE(pages.Outline(), nullptr);
    EXPECT_EQ(pages.Outline()->PreviewPages(), &pages);
    EXPECT_EQ(pages.CurPage, -1);
    TvdxPictureCacheOptions *opts = pages.PictureCacheOptions();
    ASSERT_NE(opts, nullptr);
    EXPECT_EQ(pages.PictureCacheOptions(), opts); // made once
    pages.AddPage(nullptr);
    pages.AddPage(nullptr);
    EXPECT_EQ(pages.Count(), 2);
    // Both null sources still counted as pages, so the logical number follows the count to 2.
    // Clear then takes the count to 0 and CurPage back to -1.
    EXPECT_EQ(pages.GetLogicalPageNo(), 2);
    pages.Clear();
    EXPECT_EQ(pages.CurPage, -1);
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_FALSE(pages.IsStylesActive());
    EXPECT_EQ(pages.FindStyle("x"), nullptr);
}

TEST(PreviewPagesBase, SameStyleSheetDoesNotClearTheCache)
{
    auto &hooks = vdxPreviewPagesHooks();
    // A full copy taken before the first change; assigning it back at the end undoes all four
    // replacements.
    const TvdxPreviewPagesHooks saved = hooks;
    QString active = "Sheet1";
    // The hooks use the styles pointer as a mere handle to a heap int. The free hook therefore has
    // to cast back to int, so that delete matches new.
    hooks.createStyles = [](TvdxReport *) { return reinterpret_cast<TvdxStyles *>(new int(0)); };
    hooks.freeStyles = [](TvdxStyles *s) { delete reinterpret_cast<int *>(s); };
    hooks.activeStyleSheet = [&](TvdxStyles *) { return active; };
    hooks.activateStyleSheet = [&](TvdxStyles *, const QString &name) { active = name; };
    {
        // The inner block destroys the pages and the report while the replaced hooks are still
        // installed, so a handle from createStyles meets the matching freeStyles.
        TvdxReport report;
        TvdxStubPreviewPages pages(&report);
        // The hook already reports Sheet1, so the cache is left alone and the counter stays 0.
        // Sheet2 differs, which raises it to 1 and changes the active name.
        pages.SetActiveStyleSheet("Sheet1");
        EXPECT_EQ(pages.ClearCacheCount, 0);
        pages.SetActiveStyleSheet("Sheet2");
        EXPECT_EQ(pages.ClearCacheCount, 1);
        EXPECT_EQ(active, "Sheet2");
    }
    hooks = saved;
}

class StubDesigner : public TvdxCustomDesigner {
public:
    using TvdxCustomDesigner::TvdxCustomDesigner;
    QStringList GetCode() override { return {}; }
    std::unique_ptr<TCustomIniFile> GetDefaultPreferences() override
    {
        // The fixed name is a marker: the test recognises the default store by it.
        return std::make_unique<TMemIniFile>(QStringLiteral("default.ini"));
    }
};

TEST(DesignerBase, PreferencesStoreAndModified)
{
    vdtest::TempDir tmp;
    TvdxReport report;
    report.SetIniFile(tmp.file("prefs.ini"));
    StubDesigner withReport(nullptr, &report);
    // False selects the store named by the report's ini file, true the designer's own default.
    // Only the file name is compared, as the folder is temporary.
    auto own = withReport.GetPreferencesStorage(false);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(QFileInfo(own->FileName()).fileName(), "prefs.ini");
    auto def = withReport.GetPreferencesStorage(true);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->FileName(), "default.ini");

    withReport.SetModified(true);
    EXPECT_TRUE(report.Modified());
    EXPECT_TRUE(withReport.CheckOp(drDontSaveReport));

    auto *obj = new TvdxComponent;
    // Placed in both lists, because DeleteObject has to take it out of the selection as well as
    // out of the designer's objects.
    withReport.Objects().append(obj);
    withReport.SelectedObjects()->Add(obj);
    withReport.DeleteObject(obj);
    EXPECT_TRUE(withReport.Objects().isEmpty());
    EXPECT_EQ(withReport.SelectedObjects()->Count(), 0);
}

// ---------------------------------------------------------------------------
class PlainCompressor : public TvdxCustomCompressor {
    Q_OBJECT
public:
    // The address of the factory instantiation is what gets registered, and the tests compare it
    // to tell which class is current.
    explicit PlainCompressor(TvdComponent *owner = nullptr)
        : TvdxCustomCompressor(owner, &vdxNewCompressor<PlainCompressor>)
    {
    }
    bool Decompress(QIODevice &) override { return false; }
    void Compress(QIODevice &) override {}
};

// Leaves Compress to the base class, so calling it raises EAbstractError. Being a second type, it
// also has a factory address different from PlainCompressor's.
class OtherCompressor : public TvdxCustomCompressor {
    Q_OBJECT
public:
    explicit OtherCompressor(TvdComponent *owner = nullptr)
        : TvdxCustomCompressor(owner, &vdxNewCompressor<OtherCompressor>)
    {
    }
};

class PlainCrypter : public TvdxCustomCrypter {
    Q_OBJECT
public:
    explicit PlainCrypter(TvdComponent *owner = nullptr) : TvdxCustomCrypter(owner, &vdxNewCrypter<PlainCrypter>) {}
};

// Compressor registrations nest like a stack: Plain, then Other, then Plain again when the inner
// object dies, and null after the outer one. A crypter's registration outlives its object.
TEST(TemplateHooks, CompressorRestoresPreviousClassCrypterStays)
{
    // The closing null check holds only if nothing was registered at the start, hence an ASSERT.
    ASSERT_EQ(vdxCompressorClass(), nullptr);
    {
        PlainCompressor outer;
        EXPECT_EQ(vdxCompressorClass(), &vdxNewCompressor<PlainCompressor>);
        {
            OtherCompressor inner;
            EXPECT_EQ(vdxCompressorClass(), &vdxNewCompressor<OtherCompressor>);
            QBuffer sink;
            EXPECT_THROW(inner.Compress(sink), EAbstractError);
        }
        EXPECT_EQ(vdxCompressorClass(), &vdxNewCompressor<PlainCompressor>);
    }
    EXPECT_EQ(vdxCompressorClass(), nullptr);

    {
        PlainCrypter c;
        c.CreateStream();
        ASSERT_NE(c.Stream(), nullptr);
    }
    EXPECT_EQ(vdxCrypterClass(), &vdxNewCrypter<PlainCrypter>);
    // Destroying the crypter did not unregister it, so it is reset by hand for the tests that
    // follow.
    vdxCrypterClass() = nullptr;
}

// With the file cache on, the stream kind depends on IsVD3File: true keeps it in memory, false
// puts it in a file inside the report's temporary folder.
TEST(TemplateHooks, CompressorStreamIsMemoryOrPrivateTempFile)
{
    vdtest::TempDir tmp;
    TvdxReport report;
    report.EngineOptions()->SetUseFileCache(true);
    report.EngineOptions()->SetTempDir(tmp.path());
    // Kept outside the block so the path can still be checked after the compressor is gone, when
    // its file must be gone too.
    QString file;
    {
        PlainCompressor c;
        c.Report = &report;
        c.SetIsVD3File(true);
        EXPECT_EQ(c.Filter()->FilterString(), "Compressed report (*.vd3)|*.vd3");
        c.CreateStream();
        EXPECT_TRUE(c.TempFile().isEmpty()); // templates stay in memory
        c.SetIsVD3File(false);
        c.CreateStream();
        file = c.TempFile();
        ASSERT_FALSE(file.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
        EXPECT_EQ(c.Stream()->write("abc"), 3);
    }
    EXPECT_FALSE(QFileInfo::exists(file));
}

// ---------------------------------------------------------------------------
TEST(InPlaceEditor, LockedEditorKeepsItsComponent)
{
    TvdxComponent a, b;
    TvdxInPlaceEditor ed(&TvdxComponent::staticMetaObject, nullptr);
    ed.SetComponent(&a);
    EXPECT_EQ(ed.Component(), &a);
    ed.Locked = true;
    // A change requested while locked is ignored without an error, so the editor still holds the
    // first component.
    ed.SetComponent(&b);
    EXPECT_EQ(ed.Component(), &a);
    ed.Locked = false;
    ed.SetComponent(&b);
    EXPECT_EQ(ed.Component(), &b);
}

TEST(InPlaceEditor, FinishHandlerRunsOnce)
{
    TvdxComponent a;
    TvdxInPlaceEditor ed(&TvdxComponent::staticMetaObject, nullptr);
    ed.SetComponent(&a);
    int calls = 0;
    QObject *seen = nullptr;
    ed.OnFinishInPlace = [&](QObject *s, bool, bool modified) {
        ++calls;
        seen = s;
        EXPECT_TRUE(modified);
    };
    ed.DoFinishInPlace(nullptr, false, true);
    ed.DoFinishInPlace(nullptr, false, true);
    EXPECT_EQ(calls, 1);
    // Null was passed as the sender, yet the handler receives the editor's component. The second
    // call did not reach it.
    EXPECT_EQ(seen, &a);
    TvdxInteractiveEventsParams p;
    p.DevicePPI = 144;
    ed.InitializeUI(p);
    EXPECT_EQ(ed.DevicePPI(), 144);
}

// ---------------------------------------------------------------------------
TEST(SelectionList, ComponentsSelectedOthersOnlyInspected)
{
    TvdxSelectedObjectsList list;
    TvdxComponent c;
    TvdxPictureCacheOptions notAComponent;
    // An object that is not a component goes to the inspector list alone and leaves the selection
    // count at 0.
    list.Add(&notAComponent);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.InspSelectedObjects(), QList<QObject *>{&notAComponent});
    list.Add(&c);
    EXPECT_TRUE(c.IsSelected());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.InspSelectedObjects().size(), 2);
    // Reset by hand so that the true value seen below can only come from Remove.
    list.Updated = false;
    list.Remove(&c);
    EXPECT_FALSE(c.IsSelected());
    EXPECT_TRUE(list.Updated);
    // The selection is empty now: the inspector list is emptied too.
    EXPECT_TRUE(list.InspSelectedObjects().isEmpty());
}

// The component is deleted without being removed first; the list has to drop it by itself or it
// would keep a dangling pointer.
TEST(SelectionList, DestroyedComponentLeavesTheLists)
{
    TvdxSelectedObjectsList list;
    auto *c = new TvdxComponent;
    list.Add(c);
    delete c;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.InspSelectedObjects().isEmpty());
}

TEST(SelectionList, ClearUnselectsEveryComponentOnce)
{
    TvdxSelectedObjectsList list, other;
    TvdxComponent a, b, elsewhere;
    TvdxPictureCacheOptions inspectedOnly;
    // Clearing nothing leaves what the inspector shows alone.
    list.Add(&inspectedOnly);
    // Lowered first to show that clearing an empty selection returns without flagging a change.
    list.Updated = false;
    list.Clear();
    EXPECT_FALSE(list.Updated);
    EXPECT_EQ(list.InspSelectedObjects(), QList<QObject *>{&inspectedOnly});
    for (TvdxComponent *c : {&a, &b, &elsewhere})
        list.Add(c);
    // Now selected in another list too: that one keeps it.
    other.Add(&elsewhere);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Updated);
    EXPECT_FALSE(a.IsSelected());
    EXPECT_FALSE(b.IsSelected());
    // Its selection now belongs to the other list, so clearing this one must not unselect it,
    // while a and b lose their mark.
    EXPECT_TRUE(elsewhere.IsSelected());
    EXPECT_EQ(other.Count(), 1);
    EXPECT_TRUE(list.InspSelectedObjects().isEmpty());
    // The list works on after a clear.
    list.Add(&a);
    EXPECT_TRUE(a.IsSelected());
    EXPECT_EQ(list.IndexOf(&a), 0);
}

// Holds a plain pointer to a report it does not own. Null is allowed and serves to test a preview
// without a report.
class StubPreview : public TvdxCustomPreview {
public:
    explicit StubPreview(TvdxReport *r) : report(r) {}
    TvdxReport *GetReport() override { return report; }
    TvdxReport *report;
};

TEST(PreviewBase, PasteNeedsThePasteButton)
{
    TvdxReport report;
    StubPreview preview(&report);
    TvdxComponent c;
    preview.SelectionList()->Add(&c);
    auto &ops = vdxInPlaceManagerOps();
    auto &find = vdxFindInPlaceEditorsHook();
    const auto savedOps = ops;
    const auto savedFind = find;
    int pastes = 0;
    TvdxPictureCacheOptions manager;
    // Both hooks answer yes for whatever component is asked about, which leaves the paste button
    // as the only thing that can block pasting.
    find = [&](TvdxComponentEditorsList *, TvdxComponent *) -> TvdPersistent * { return &manager; };
    ops.pasteContent = [&](TvdPersistent *, TvdxComponent *, TvdxInteractiveEventsParams &, QIODevice *,
                           TvdxCopyPasteType) { ++pastes; };
    ops.isPasteAvailable = [&](TvdPersistent *, TvdxComponent *, TvdxInteractiveEventsParams &,
                               TvdxCopyPasteType) { return true; };
    preview.SetInPlaceEditorsList(reinterpret_cast<TvdxComponentEditorsList *>(&manager));

    // With copy alone, the paste hook is not called and availability is false although its hook
    // returns true. Adding pbPaste lets exactly one paste through.
    report.PreviewOptions()->SetButtons(TvdxPreviewOptions::pbCopy);
    preview.InternalPaste();
    EXPECT_EQ(pastes, 0);
    EXPECT_FALSE(preview.InternalIsPasteAvailable());
    report.PreviewOptions()->SetButtons(TvdxPreviewOptions::pbCopy | TvdxPreviewOptions::pbPaste);
    preview.InternalPaste();
    EXPECT_EQ(pastes, 1);
    EXPECT_TRUE(preview.InternalIsPasteAvailable());

    // The replaced hooks refer to locals of this test, so they must be put back before it returns.
    ops = savedOps;
    find = savedFind;
    preview.SelectionList()->Clear();
}

TEST(PreviewBase, DefaultEventParams)
{
    TvdxReport report;
    StubPreview preview(&report);
    TvdxInteractiveEventsParams p;
    // Preset to true so that the false values below prove the call wrote them.
    p.Refresh = p.Modified = p.GridAlign = true;
    report.PreviewOptions()->SetAllowPreviewEdit(false);
    preview.SetDefaultEventParams(p);
    EXPECT_EQ(p.EventSender, esPreview);
    EXPECT_FALSE(p.Refresh || p.Modified || p.GridAlign);
    EXPECT_EQ(p.Scale, 1);
    EXPECT_EQ(p.GridType, gtNone);
    EXPECT_EQ(p.SelectionList, preview.SelectionList());
    EXPECT_EQ(p.Sender, &preview);
    EXPECT_TRUE(p.EditRestricted);
    StubPreview noReport(nullptr);
    // The same params are reused with EditRestricted still true, so false shows that a missing
    // report actively lifts the restriction.
    noReport.SetDefaultEventParams(p);
    EXPECT_FALSE(p.EditRestricted);
}

// One thread takes the lock twice, which a plain mutex would not allow; each Lock needs its own
// Unlock.
TEST(GlobalDataSetList, LockIsReentrant)
{
    TvdxGlobalDataSetList *list = vdxGlobalDataSetList();
    ASSERT_NE(list, nullptr);
    list->Lock();
    list->Lock();
    list->Unlock();
    list->Unlock();
}

} // namespace

#include "ServiceBasesTest.moc"
