/*
 * Implements the small shared bases around a report: replaceable hooks for compression and
 * encryption, the process-wide data-set list, in-place editing, and the preview's selection, copy
 * and paste. The hooks are function-local statics returned by reference, so one call serves both
 * to read and to replace them. A copy or paste takes the first selected component, finds its
 * editors manager through a hook, fills an event-parameter record and passes both to the manager
 * operations. The selection list and its components point at each other, so the list's removal
 * methods also clear the component's side.
 */
#include "report/vdxClass_bases.h"

#include "core/vdBaseForm.h"
#include "core/vdUtils.h"
#include "core/vdXML.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_report.h"

#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QVariant>

// ---------------------------------------------------------------------------
TvdxCustomWizard::TvdxCustomWizard(TvdComponent *owner, TvdxCustomDesigner *designer)
    : TvdComponent(owner), FDesigner(designer)
{
}

// vdxAbstractError must not return: bool functions made of that call alone have no return
// statement, and running off their end would be undefined behaviour.
bool TvdxCustomWizard::Execute() { vdxAbstractError(); }

// A wizard built without a designer has no report, so callers must expect null.
TvdxReport *TvdxCustomWizard::Report() const { return FDesigner ? FDesigner->Report() : nullptr; }

// ---------------------------------------------------------------------------
TvdxCompressorClass &vdxCompressorClass()
{
    // Null until a compressor is constructed or a caller assigns a class; users of the hook test
    // it first.
    static TvdxCompressorClass cls = nullptr;
    return cls;
}

TvdxCrypterClass &vdxCrypterClass()
{
    static TvdxCrypterClass cls = nullptr;
    return cls;
}

TvdxCustomCompressor::TvdxCustomCompressor(TvdComponent *owner, TvdxCompressorClass cls) : TvdComponent(owner)
{
    // The previous class is saved before the hook is overwritten, which makes compressors nest
    // like a stack. Create A, then B: destroying B puts A's class back, and destroying A puts back
    // what was there before. They must therefore be destroyed in reverse order of creation.
    FOldCompressor = vdxCompressorClass();
    vdxCompressorClass() = cls;
    // Registered only when placed on a form (it has an owner).
    FFilter = std::make_unique<TvdxSaveToCompressedFilter>(nullptr, owner == nullptr);
}

TvdxCustomCompressor::~TvdxCustomCompressor()
{
    FFilter.reset();
    vdxCompressorClass() = FOldCompressor;
    // The stream may be the open temporary file, and some platforms refuse to delete an open file,
    // so it is closed before the removal below.
    FStream.reset();
    if (!FTempFile.isEmpty())
        QFile::remove(FTempFile);
}

bool TvdxCustomCompressor::Decompress(QIODevice &) { vdxAbstractError(); }
void TvdxCustomCompressor::Compress(QIODevice &) { vdxAbstractError(); }

void TvdxCustomCompressor::SetIsVD3File(bool value)
{
    // The flag is held twice, here for CreateStream and in the filter, so changes go through this
    // setter to keep the two equal.
    FIsVD3File = value;
    FFilter->SetIsVD3File(value);
}

void TvdxCustomCompressor::CreateStream()
{
    bool useFileCache = false;
    QString tempDir;
    // The engine options are read by property name. Without a report or an options object,
    // useFileCache stays false and the stream is a memory buffer.
    if (Report)
        if (auto *options = Report->property("EngineOptions").value<QObject *>()) {
            useFileCache = options->property("UseFileCache").toBool();
            tempDir = options->property("TempDir").toString();
        }
    // A repeated call starts afresh: the old stream is closed, then its file deleted. Clearing the
    // name matters because the memory branch sets no new one, and the destructor deletes whatever
    // file is still named.
    FStream.reset();
    if (!FTempFile.isEmpty()) {
        QFile::remove(FTempFile);
        FTempFile.clear();
    }
    if (FIsVD3File || !useFileCache) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::ReadWrite);
        FStream = std::move(buffer);
        return;
    }
    // The file is created by the name call itself (exclusive create), then opened.
    FTempFile = NewTempFileNameIn(tempDir, QStringLiteral("vdx"));
    auto file = std::make_unique<QFile>(FTempFile);
    // An empty name raises the same error as a failed open. FTempFile keeps its value when this
    // throws, so the next CreateStream or the destructor still deletes a file that was created but
    // not opened.
    if (FTempFile.isEmpty() || !file->open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FTempFile, file->errorString()));
    FStream = std::move(file);
}

TvdxCustomCrypter::TvdxCustomCrypter(TvdComponent *owner, TvdxCrypterClass cls) : TvdComponent(owner)
{
    vdxCrypterClass() = cls;
}

TvdxCustomCrypter::~TvdxCustomCrypter() = default;

bool TvdxCustomCrypter::Decrypt(QIODevice &, const QByteArray &) { vdxAbstractError(); }
void TvdxCustomCrypter::Crypt(QIODevice &, const QByteArray &) { vdxAbstractError(); }

// Works in memory whatever the engine options say. Assigning the new buffer frees the old one, so
// a pointer taken earlier from Stream() is no longer valid afterwards.
void TvdxCustomCrypter::CreateStream()
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    FStream = std::move(buffer);
}

// ---------------------------------------------------------------------------
TvdxGlobalDataSetList::TvdxGlobalDataSetList() : FCriticalSection(std::make_unique<QRecursiveMutex>()) {}

TvdxGlobalDataSetList::~TvdxGlobalDataSetList()
{
    // Lock and Unlock do nothing from here on.
    auto cs = std::move(FCriticalSection);
}

// The mutex is recursive: a thread that holds it may lock again, but needs one Unlock for each
// Lock.
void TvdxGlobalDataSetList::Lock()
{
    if (FCriticalSection)
        FCriticalSection->lock();
}

void TvdxGlobalDataSetList::Unlock()
{
    if (FCriticalSection)
        FCriticalSection->unlock();
}

// Takes no lock itself; the caller brackets the change with Lock and Unlock. Returns the index the
// data set had, or -1 when it was not listed.
int TvdxGlobalDataSetList::Remove(TvdxDataSet *ds)
{
    const int i = int(FItems.indexOf(ds));
    if (i >= 0)
        FItems.removeAt(i);
    return i;
}

TvdxGlobalDataSetList *vdxGlobalDataSetList()
{
    // Data sets of static lifetime may leave it at exit: never freed.
    static auto *list = new TvdxGlobalDataSetList;
    return list;
}

// ---------------------------------------------------------------------------
TvdxInPlaceEditor::TvdxInPlaceEditor(const QMetaObject *aClassRef, QWidget *aOwner)
    : FClassRef(aClassRef), FOwner(aOwner), FDevicePPI(vdScreenPPI())
{
}

// The derived part is already destroyed here, so EditInPlaceDone resolves to the base version,
// which does nothing. A derived editor with an edit to finish has to do that in its own
// destructor.
TvdxInPlaceEditor::~TvdxInPlaceEditor() { SetComponent(nullptr); }

void TvdxInPlaceEditor::SetComponent(TvdxComponent *value)
{
    // FComponent is a plain pointer and may outlive its object, so it is dereferenced only while
    // the guarded pointer still holds the object.
    const bool alive = FComponent && FComponentAlive;
    // A new object may take the address of a freed one.
    if (value == FComponent && (alive || !value))
        return;
    // A locked editor keeps its current component, and the new one merely loses its editors. Null
    // gets past the lock, so that the destructor can always detach.
    if (Locked && value) {
        value->SetComponentEditors(nullptr);
        return;
    }
    // The old component's edit is finished while FComponent still points at it, because an
    // override of EditInPlaceDone may need Component().
    if (alive) {
        EditInPlaceDone();
        FComponent->SetComponentEditors(nullptr);
    }
    FComponent = value;
    FComponentAlive = value;
    if (FComponent)
        FComponent->SetComponentEditors(vdxFindInPlaceEditors(Editors, FComponent));
}

void TvdxInPlaceEditor::DoFinishInPlace(QObject *, bool refresh, bool modified)
{
    if (!OnFinishInPlace)
        return;
    // The handler is taken out before it runs, so it is called once per installation and may
    // itself install a new one or end another edit. A moved-from std::function has an unspecified
    // state, hence the explicit null.
    auto handler = std::move(OnFinishInPlace);
    OnFinishInPlace = nullptr;
    // The edited component replaces the sender passed in. TvdxCustomPreview::DoFinishInPlace, for
    // one, casts its sender to a component.
    handler(FComponent, refresh, modified);
}

// The base drag and mouse handlers return false and leave the parameters untouched, so a derived
// editor overrides just the events it needs.
bool TvdxInPlaceEditor::DoCustomDragOver(QObject *, int, int, int, bool &, TvdxInteractiveEventsParams &)
{
    return false;
}
bool TvdxInPlaceEditor::DoCustomDragDrop(QObject *, int, int, TvdxInteractiveEventsParams &) { return false; }
bool TvdxInPlaceEditor::DoMouseMove(int, int, TvdxShiftState, TvdxInteractiveEventsParams &) { return false; }
bool TvdxInPlaceEditor::DoMouseUp(int, int, TvdxMouseButton, TvdxShiftState, TvdxInteractiveEventsParams &)
{
    return false;
}
bool TvdxInPlaceEditor::DoMouseDown(int, int, TvdxMouseButton, TvdxShiftState, TvdxInteractiveEventsParams &)
{
    return false;
}
bool TvdxInPlaceEditor::DoMouseWheel(TvdxShiftState, int, QPoint, TvdxInteractiveEventsParams &) { return false; }

// Falls back to the single-component form: an editor that overrides only CopyContent answers a
// group call by copying copyFrom alone. PasteGoupContent does the same with PasteContent.
void TvdxInPlaceEditor::CopyGoupContent(TvdxComponent *copyFrom, TvdxInteractiveEventsParams &eventParams,
                                        QIODevice *buffer, TvdxCopyPasteType copyAs)
{
    CopyContent(copyFrom, eventParams, buffer, copyAs);
}

void TvdxInPlaceEditor::PasteGoupContent(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams,
                                         QIODevice *buffer, TvdxCopyPasteType pasteAs)
{
    PasteContent(pasteTo, eventParams, buffer, pasteAs);
}

void TvdxInPlaceEditor::CopyContent(TvdxComponent *, TvdxInteractiveEventsParams &, QIODevice *, TvdxCopyPasteType) {}
void TvdxInPlaceEditor::PasteContent(TvdxComponent *, TvdxInteractiveEventsParams &, QIODevice *, TvdxCopyPasteType)
{
}
bool TvdxInPlaceEditor::IsPasteAvailable(TvdxComponent *, TvdxInteractiveEventsParams &, TvdxCopyPasteType)
{
    return false;
}

// The scale is 0, not 1, until it is set, so code that divides by Scale() has to run after this.
void TvdxInPlaceEditor::SetOffset(long double aOffsetX, long double aOffsetY, long double aScale)
{
    FOffsetX = aOffsetX;
    FOffsetY = aOffsetY;
    FScale = aScale;
}

TvdxFindInPlaceEditors &vdxFindInPlaceEditorsHook()
{
    static TvdxFindInPlaceEditors hook = [](TvdxComponentEditorsList *list, TvdxComponent *c) -> TvdPersistent * {
        return vdxFindComponentEditors(list, c);
    };
    return hook;
}

TvdPersistent *vdxFindInPlaceEditors(TvdxComponentEditorsList *editorsList, TvdxComponent *component)
{
    // A null list or component never reaches the hook from here, and an emptied hook counts as no
    // manager. Callers need only test the result.
    auto &hook = vdxFindInPlaceEditorsHook();
    if (!hook || !editorsList || !component)
        return nullptr;
    return hook(editorsList, component);
}

TvdxInPlaceManagerOps &vdxInPlaceManagerOps()
{
    static TvdxInPlaceManagerOps ops = [] {
        TvdxInPlaceManagerOps o;
        o.copyContent = [](TvdPersistent *m, TvdxComponent *c, TvdxInteractiveEventsParams &p, QIODevice *b,
                           TvdxCopyPasteType t) {
            // Managers travel as TvdPersistent. One of another class is ignored here and in paste,
            // and counts as unable to paste in isPasteAvailable.
            if (auto *manager = qobject_cast<TvdxComponentEditorsManager *>(m))
                manager->CopyContent(c, p, b, t);
        };
        o.pasteContent = [](TvdPersistent *m, TvdxComponent *c, TvdxInteractiveEventsParams &p, QIODevice *b,
                            TvdxCopyPasteType t) {
            if (auto *manager = qobject_cast<TvdxComponentEditorsManager *>(m))
                manager->PasteContent(c, p, b, t);
        };
        o.isPasteAvailable = [](TvdPersistent *m, TvdxComponent *c, TvdxInteractiveEventsParams &p,
                                TvdxCopyPasteType t) {
            auto *manager = qobject_cast<TvdxComponentEditorsManager *>(m);
            return manager && manager->IsPasteAvailable(c, p, t);
        };
        return o;
    }();
    return ops;
}

void vdxFormCreateHook(QWidget *) {}

// ---------------------------------------------------------------------------
TvdxSelectedObjectsList::~TvdxSelectedObjectsList()
{
    // Components must not keep pointing at a list that is gone.
    for (TvdxComponent *c : std::as_const(FItems))
        c->SetSelectList(nullptr);
}

int TvdxSelectedObjectsList::IndexOf(const QObject *item) const
{
    // The argument is compared by address and never dereferenced, so any object may be looked up,
    // not only a component.
    for (int i = 0; i < FItems.size(); ++i)
        if (static_cast<const QObject *>(FItems[i]) == item)
            return i;
    return -1;
}

void TvdxSelectedObjectsList::Add(QObject *item)
{
    if (!item)
        return;
    // A persistent object that is no component goes to the inspector's list alone. Any other
    // object enters neither list, though Updated is still set.
    if (qobject_cast<TvdPersistent *>(item))
        FInspSelectedObjects.append(QPointer<QObject>(item));
    auto *component = qobject_cast<TvdxComponent *>(item);
    if (!component) {
        Updated = true;
        return;
    }
    addComponent(component);
}

void TvdxSelectedObjectsList::Add(TvdxComponent *item)
{
    if (!item)
        return;
    FInspSelectedObjects.append(QPointer<QObject>(item));
    addComponent(item);
}

void TvdxSelectedObjectsList::addComponent(TvdxComponent *component)
{
    FItems.append(component);
    // The item is already appended, so an up-to-date extent covers one fewer than the list holds.
    // With 3 items covered and a fourth just added, 3 == 4 - 1 and the box is simply widened. If
    // the count or the geometry stamp does not match, -1 leaves the work to Extent.
    if (FExtentCount == FItems.size() - 1 && FExtentStamp == vdxGeometryStamp())
        extend(component);
    else
        FExtentCount = -1;
    // IsSelected is "has a selection list" for components.
    if (component->SelectList() != &FItems)
        component->SetSelectList(&FItems);
    Updated = true;
}

int TvdxSelectedObjectsList::Remove(QObject *item)
{
    const int i = IndexOf(item);
    if (i >= 0)
        Delete(i);
    return i;
}

void TvdxSelectedObjectsList::Delete(int index)
{
    // The item leaves FItems before deleted() runs, because deleted() checks whether the list has
    // become empty. The index must be in range.
    TvdxComponent *item = FItems.takeAt(index);
    deleted(item);
}

void TvdxSelectedObjectsList::deleted(TvdxComponent *item)
{
    // A box built from minimums and maximums cannot be shrunk by taking one item out, so it is
    // marked for recalculation.
    FExtentCount = -1;
    // The component may have joined another list meanwhile; only a pointer to this one is cleared.
    if (item->SelectList() == &FItems)
        item->SetSelectList(nullptr);
    // When the last component goes, the inspector's list is emptied completely, including objects
    // that are not components.
    if (FItems.isEmpty())
        FInspSelectedObjects.clear();
    else
        FInspSelectedObjects.removeAll(QPointer<QObject>(item));
    Updated = true;
}

void TvdxSelectedObjectsList::RemoveAll(const QSet<const QObject *> &items)
{
    if (items.isEmpty())
        return;
    // The predicate also detaches each component it takes out. It runs while removeIf walks
    // FItems, so SetSelectList must not change that list itself.
    const qsizetype taken = FItems.removeIf([&](TvdxComponent *c) {
        if (!items.contains(c))
            return false;
        if (c->SelectList() == &FItems)
            c->SetSelectList(nullptr);
        return true;
    });
    if (taken == 0)
        return;
    FExtentCount = -1;
    if (FItems.isEmpty())
        FInspSelectedObjects.clear();
    else
        FInspSelectedObjects.removeIf([&](const QPointer<QObject> &p) { return items.contains(p.data()); });
    Updated = true;
}

void TvdxSelectedObjectsList::Clear()
{
    // With no components selected the inspector's list is left alone; ClearInspectorList empties
    // that one.
    if (FItems.isEmpty())
        return;
    // All at once: taking items out one by one searched the inspector's list
    // for each, the square of the selection's size.
    const QList<TvdxComponent *> items = std::exchange(FItems, {});
    // FItems is empty by now, but its address still identifies this list to the components.
    for (TvdxComponent *item : items)
        if (item->SelectList() == &FItems)
            item->SetSelectList(nullptr);
    FInspSelectedObjects.clear();
    // An empty list has a known extent. Count 0 with the current stamp lets the next added item
    // widen the box directly, without a recalculation.
    FExtent = {};
    FExtentCount = 0;
    FExtentStamp = vdxGeometryStamp();
    Updated = true;
}

void TvdxSelectedObjectsList::extend(TvdxComponent *item)
{
    const long double l = item->AbsLeft(), t = item->AbsTop();
    const long double r = l + item->Width(), b = t + item->Height();
    FExtent.Left = std::min(FExtent.Left, l);
    FExtent.Top = std::min(FExtent.Top, t);
    FExtent.Right = std::max(FExtent.Right, r);
    FExtent.Bottom = std::max(FExtent.Bottom, b);
    // The furthest right edge wins and the lower bottom breaks a tie, with a full tie going to the
    // later item. After corner (100, 50), an item at (100, 80) takes over, while one at (90, 200)
    // does not. The corner starts at (0, 0), so an item whose right edge is negative never becomes
    // BottomRight.
    if (r > FExtent.CornerRight || (r == FExtent.CornerRight && b >= FExtent.CornerBottom)) {
        FExtent.CornerRight = r;
        FExtent.CornerBottom = b;
        FExtent.BottomRight = item;
    }
    ++FExtentCount;
}

const TvdxSelectedObjectsList::TExtent &TvdxSelectedObjectsList::Extent()
{
    // Items leave the list straight from a freed or unselected component,
    // which the count shows.
    if (FExtentCount != FItems.size() || FExtentStamp != vdxGeometryStamp()) {
        // extend() counts the items itself, so the count restarts at 0 and equals the list size
        // after the loop. The next call then returns the stored box.
        FExtent = {};
        FExtentCount = 0;
        FExtentStamp = vdxGeometryStamp();
        for (TvdxComponent *c : std::as_const(FItems))
            extend(c);
    }
    // For an empty list the box is inverted (Left 1e10, Right -1e10) and BottomRight is null, so
    // callers check for items first. The reference is to the stored box, which later calls may
    // change.
    return FExtent;
}

QList<QObject *> TvdxSelectedObjectsList::InspSelectedObjects() const
{
    QList<QObject *> out;
    for (const auto &p : FInspSelectedObjects)
        if (p)
            out.append(p.data());
    return out;
}

// ---------------------------------------------------------------------------
TvdxReportPreviewPages &vdxReportPreviewPagesHook()
{
    static TvdxReportPreviewPages hook;
    return hook;
}

TvdxCustomPreview::TvdxCustomPreview(QWidget *owner)
    : QWidget(owner), FSelectionList(std::make_unique<TvdxSelectedObjectsList>())
{
}

TvdxCustomPreview::~TvdxCustomPreview() = default;

TvdxCustomPreviewPages *TvdxCustomPreview::GetPreviewPages()
{
    // No pages are returned without a report, or before a function has been installed in the hook.
    TvdxReport *report = GetReport();
    auto &hook = vdxReportPreviewPagesHook();
    return report && hook ? hook(report) : nullptr;
}

void TvdxCustomPreview::DoFinishInPlace(QObject *sender, bool, bool modified)
{
    if (!modified)
        return;
    if (TvdxCustomPreviewPages *pages = GetPreviewPages())
        pages->ModifyObject(qobject_cast<TvdxComponent *>(sender));
}

void TvdxCustomPreview::SetDefaultEventParams(TvdxInteractiveEventsParams &p)
{
    p.EventSender = esPreview;
    p.Refresh = false;
    p.PopupVisible = false;
    p.FireParentEvent = false;
    p.Modified = false;
    p.GridAlign = false;
    p.EditorsList = FInPlaceEditorsList;
    // The callback holds a plain pointer to this preview, so copies of it must not be called after
    // the preview is gone. It goes through the virtual DoFinishInPlace, so an override takes
    // effect.
    p.OnFinish = [this](QObject *sender, bool refresh, bool modified) { DoFinishInPlace(sender, refresh, modified); };
    p.OffsetX = 0;
    p.OffsetY = 0;
    p.Scale = 1;
    p.Sender = this;
    p.GridType = gtNone;
    p.GridX = 0;
    p.GridY = 0;
    p.DevicePPI = GetWindowPPI(this);
    p.SelectionList = FSelectionList.get();
    // Editing stays allowed when there is no report or options object. Otherwise it is restricted
    // unless AllowPreviewEdit reads as true; a missing property reads as false and so restricts.
    p.EditRestricted = false;
    if (TvdxReport *report = GetReport())
        if (auto *options = report->property("PreviewOptions").value<QObject *>())
            p.EditRestricted = !options->property("AllowPreviewEdit").toBool();
}

bool TvdxCustomPreview::hasPreviewButton(const char *button)
{
    TvdxReport *report = GetReport();
    if (!report)
        return false;
    auto *options = report->property("PreviewOptions").value<QObject *>();
    if (!options)
        return false;
    const QMetaObject *meta = options->metaObject();
    const int index = meta->indexOfProperty("Buttons");
    if (index < 0)
        return false;
    const QMetaProperty prop = meta->property(index);
    const QMetaEnum e = prop.enumerator();
    // Stays false both when the property has no enumerator and when the key is unknown. It has to
    // be tested before the mask below, because -1 has every bit set and would match any non-empty
    // set of buttons.
    bool ok = false;
    const int bit = e.isValid() ? e.keyToValue(button, &ok) : -1;
    if (!ok)
        return false;
    // For example, a button value of 4 is found in a set of 6, since 6 & 4 is 4.
    return (prop.read(options).toInt() & bit) != 0;
}

void TvdxCustomPreview::InternalCopy()
{
    // The button set also governs the command: without pbCopy nothing is copied, even when this is
    // called directly.
    if (FSelectionList->Count() == 0 || !hasPreviewButton("pbCopy"))
        return;
    // The first item alone decides which manager is used; the whole selection reaches it through
    // params.SelectionList.
    TvdxComponent *first = FSelectionList->Items(0);
    TvdPersistent *manager = vdxFindInPlaceEditors(FInPlaceEditorsList, first);
    auto &ops = vdxInPlaceManagerOps();
    // Operations can be replaced by callers, and calling an empty std::function throws, so each is
    // tested before use.
    if (!manager || !ops.copyContent)
        return;
    TvdxInteractiveEventsParams params;
    SetDefaultEventParams(params);
    ops.copyContent(manager, first, params, nullptr, cptDefault);
}

void TvdxCustomPreview::InternalPaste()
{
    if (FSelectionList->Count() == 0 || !hasPreviewButton("pbPaste"))
        return;
    TvdxComponent *first = FSelectionList->Items(0);
    TvdPersistent *manager = vdxFindInPlaceEditors(FInPlaceEditorsList, first);
    auto &ops = vdxInPlaceManagerOps();
    if (!manager || !ops.pasteContent)
        return;
    TvdxInteractiveEventsParams params;
    SetDefaultEventParams(params);
    ops.pasteContent(manager, first, params, nullptr, cptDefault);
    // The manager answers through params, which it receives by reference. Refresh was set to false
    // above, so the preview repaints only if the paste asked for it.
    if (params.Refresh)
        update();
}

bool TvdxCustomPreview::InternalIsPasteAvailable()
{
    // These checks mirror InternalPaste and must change with it; otherwise paste could be reported
    // as available and then do nothing.
    if (FSelectionList->Count() == 0 || !hasPreviewButton("pbPaste"))
        return false;
    TvdxComponent *first = FSelectionList->Items(0);
    TvdPersistent *manager = vdxFindInPlaceEditors(FInPlaceEditorsList, first);
    auto &ops = vdxInPlaceManagerOps();
    if (!manager || !ops.isPasteAvailable)
        return false;
    TvdxInteractiveEventsParams params;
    SetDefaultEventParams(params);
    return ops.isPasteAvailable(manager, first, params, cptDefault);
}

// From here on the base supplies no behaviour. The methods are not pure virtual, so the class can
// be instantiated, and a call to one that is not overridden ends in vdxAbstractError.
bool TvdxCustomPreview::Init(TvdxReport *, TvdxCustomPreviewPages *) { vdxAbstractError(); }
void TvdxCustomPreview::UnInit(TvdxReport *) { vdxAbstractError(); }
bool TvdxCustomPreview::Lock() { vdxAbstractError(); }
void TvdxCustomPreview::Unlock(bool) { vdxAbstractError(); }
void TvdxCustomPreview::RefreshReport() { vdxAbstractError(); }
void TvdxCustomPreview::InternalOnProgressStart(QObject *, int, int) { vdxAbstractError(); }
void TvdxCustomPreview::InternalOnProgress(QObject *, int, int) { vdxAbstractError(); }
void TvdxCustomPreview::InternalOnProgressStop(QObject *, int, int) { vdxAbstractError(); }
void TvdxCustomPreview::AddPreviewTab(TvdxReport *, const QString &, const QString &, bool, TvdxComponent *)
{
    vdxAbstractError();
}
void TvdxCustomPreview::AddPreviewTabOrSwitch(TvdxReport *, const QString &, const QString &, bool,
                                              TvdxComponent *)
{
    vdxAbstractError();
}
void TvdxCustomPreview::RemoveTab(int) { vdxAbstractError(); }
// HasTab and SwitchToTab are each overloaded by name and by report. A derived class that overrides
// only one overload hides the other from calls made through its own type.
bool TvdxCustomPreview::HasTab(const QString &) { vdxAbstractError(); }
bool TvdxCustomPreview::HasTab(TvdxReport *) { vdxAbstractError(); }
bool TvdxCustomPreview::HasVisibleTabs() { vdxAbstractError(); }
void TvdxCustomPreview::PreviewPagesChanged() { vdxAbstractError(); }
void TvdxCustomPreview::SwitchToTab(const QString &) { vdxAbstractError(); }
void TvdxCustomPreview::SwitchToTab(TvdxReport *) { vdxAbstractError(); }
