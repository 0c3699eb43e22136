/*
 * Holds a prepared report as an XML tree in which a record normally names its source object by
 * alias and stores how the placed object differs from it. AddSourcePage and AddToSourcePage copy
 * template objects and enter their aliases in the dictionary; AddPage then opens or revisits a
 * page, and AddObject writes an object and its children there. CurPage is the shared cursor:
 * cutting, pasting, deleting, anchors and logical numbers all act at it. A two-pass run marks its
 * start with BeginPass and is cut back to that mark by ClearFirstPassPages. Under a streamed
 * export, finished pages leave the front of the tree, so page indexes are shifted by
 * FStreamedPages before a stored item is reached.
 */
#include "engine/vdxPreviewPages.h"

#include "core/vdFormatSettings.h"
#include "core/vdxCrossCast.h"
#include "core/vdxXMLSerializer.h"
#include "engine/vdxPreviewPages_p.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_postprocessor.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <typeinfo>
#include <vector>

// ---------------------------------------------------------------------------
// Attribute numbers: "." or "," and blanks accepted; written invariantly.
long double vdxPropFloat(const TvdXMLItem *item, const QString &name, bool *present)
{
    // Blanks go first, then a comma becomes the decimal point: "1 234,5" reads as 1234.5. Text
    // with both marks, such as "1,234.5", turns into "1.234.5", does not parse and yields 0.
    QString s = item->GetProp(name);
    s.remove(QLatin1Char(' '));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (present)
        *present = ok;
    // A non-finite number also becomes 0, so it cannot spread through the position sums; present
    // tells only whether the text parsed.
    return ok && std::isfinite(v) ? v : 0;
}

// Uses the XML format settings instead of the user's, so vdxPropFloat reads the text back the same
// under any locale.
QString vdxFloatText(long double value) { return FloatToStr(double(value), XMLFormatSettings()); }

// The cast cuts toward zero: "12.9" gives 12 and "-12.9" gives -12. An absent or unreadable
// attribute gives 0.
int vdxPropInt(const TvdXMLItem *item, const QString &name) { return int(vdxPropFloat(item, name)); }

// ---------------------------------------------------------------------------
namespace {
bool betweenSentinels(const QString &name, const QString &low, const QString &high)
{
    // Strict at both ends, so a sentinel never counts itself. For "m0" and "mA", "m1" and "m10"
    // are between them, while "ma" equals the upper one without case and is not.
    return name.compare(low, Qt::CaseInsensitive) > 0 && name.compare(high, Qt::CaseInsensitive) < 0;
}
} // namespace

const int *TvdxDictionary::source(const QString &name) const
{
    // The index is keyed by the case-folded name, so lookups ignore case. The result points into
    // the FNames entry itself; both callers read it at once and do not keep it across an insert.
    const auto it = FIndex.constFind(name.toCaseFolded());
    return it == FIndex.cend() ? nullptr : &FNames[*it].source;
}

void TvdxDictionary::insertName(const QString &name, int source)
{
    // A name already present keeps its object.
    const qsizetype before = FIndex.size();
    // The subscript adds the key when it is missing, so one lookup both finds the slot and, by the
    // grown size, shows that the name is new. The slot then receives the position the entry is
    // about to take in FNames.
    qsizetype &at = FIndex[name.toCaseFolded()];
    if (FIndex.size() == before)
        return;
    at = FNames.size();
    FNames.append({name, source});
    for (Base &b : FBases)
        if (betweenSentinels(name, b.low, b.high))
            ++b.between;
}

// How many names sort strictly between the sentinels of Base. Counted once
// for a base and kept up to date by each later insert: no sorted list shifts
// and no name is searched for again.
int TvdxDictionary::namesBetween(const QString &base)
{
    const QString key = base.toCaseFolded();
    auto it = FBases.find(key);
    if (it == FBases.end()) {
        // For base "m" the sentinels are "m0" and "mA", which enclose the aliases made of "m" and
        // a number from 1 up.
        Base b{base + QLatin1Char('0'), base + QLatin1Char('A')};
        for (const Entry &e : std::as_const(FNames))
            if (betweenSentinels(e.name, b.low, b.high))
                ++b.between;
        it = FBases.insert(key, b);
    }
    return it->between;
}

void TvdxDictionary::Add(const QString &name, const QString &sourceName, TvdxComponent *obj)
{
    // The pair is appended first because the name stores its position, the new size less one. If
    // the name exists already, it keeps pointing at its earlier pair.
    FSourceNames.append({sourceName, obj});
    insertName(name, int(FSourceNames.size()) - 1);
}

QString TvdxDictionary::AddUnique(const QString &base, const QString &sourceName, TvdxComponent *obj)
{
    // The name is registered as soon as it is found free, so a second call with the same base
    // moves on: "b" gives "b1", then "b2" in a fresh dictionary.
    const QString result = CreateUniqueName(base);
    Add(result, sourceName, obj);
    return result;
}

QString TvdxDictionary::CreateUniqueName(const QString &base)
{
    // One member buffer serves all probes: the folded base stays at the front and stem marks where
    // the digits begin.
    FProbe.resize(0);
    FProbe.append(base.toCaseFolded());
    const qsizetype stem = FProbe.size();
    // Cuts the buffer back to the base and writes the new digits behind it, so trying a number
    // builds no new string. Sixteen characters are ample for a 32-bit int.
    auto present = [&](int n) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        FProbe.resize(stem);
        FProbe.append(QLatin1String(digits, end - digits));
        return FIndex.contains(FProbe);
    };
    int n = 1;
    // With fewer than four names, counting up from 1 is short enough and no sentinels are entered.
    if (FNames.size() >= 4) {
        // Sentinels around the numbered aliases of the base: the count between
        // them is where the search starts. They stand for no object, and are
        // there already for a base counted before.
        if (!FBases.contains(FProbe)) {
            // This test must come before the first call of present: until then FProbe holds the
            // bare folded base, which is the key FBases uses.
            insertName(base + QLatin1Char('0'), -1);
            insertName(base + QLatin1Char('A'), -1);
        }
        // The count is a first guess, corrected in both directions. With "m1", "m2", "m4" and "b1"
        // three names lie between the sentinels; "m3" is missing, so n drops to 2, and the upward
        // loop then stops at the free "m3". With "m1" to "m5" it starts at 5 and ends at 6.
        n = namesBetween(base);
        while (n > 0 && !present(n))
            --n;
    }
    while (present(n))
        ++n;
    // The base comes back in the case it was given, although the search ignored case.
    return base + QString::number(n);
}

TvdxComponent *TvdxDictionary::GetObject(const QString &name) const
{
    // Sentinels carry source -1, so the range test makes them answer null just as an unknown name
    // does.
    const int *src = source(name);
    return src && *src >= 0 && *src < FSourceNames.size() ? FSourceNames[*src].second : nullptr;
}

QString TvdxDictionary::GetSourceName(const QString &name) const
{
    const int *src = source(name);
    return src && *src >= 0 && *src < FSourceNames.size() ? FSourceNames[*src].first : QString();
}

void TvdxDictionary::Clear()
{
    // The four containers are cleared together: FIndex holds positions in FNames, and the entries
    // there hold positions in FSourceNames.
    FNames.clear();
    FIndex.clear();
    FBases.clear();
    FSourceNames.clear();
}

QStringList TvdxDictionary::Names() const
{
    // Sorts pointers instead of entries, which leaves FNames in insertion order; FIndex depends on
    // that order. The result also contains the sentinel names.
    std::vector<const Entry *> sorted;
    sorted.reserve(size_t(FNames.size()));
    for (const Entry &e : FNames)
        sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](const Entry *a, const Entry *b) {
        return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    });
    QStringList list;
    list.reserve(FNames.size());
    for (const Entry *e : sorted)
        list.append(e->name);
    return list;
}

bool TvdxSignaturePages::IsContaine(const QString &name)
{
    // Tests and records in one call: the first time a name comes the answer is false and the name
    // is kept, the second time it is true.
    if (FList.contains(name))
        return true;
    FList.append(name);
    return false;
}

// ---------------------------------------------------------------------------
TvdxPreviewPages::TvdxPreviewPages(TvdxReport *aReport)
    : TvdxCustomPreviewPages(aReport), FXMLDoc(std::make_unique<TvdXMLDocument>()),
      FPictureCache(std::make_unique<TvdxPictureCache>())
{
    FXMLDoc->Root()->SetName(QStringLiteral("preparedreport"));
    // Pages other than the report's main ones start with the main pages' cache options.
    if (aReport && aReport->MainPreviewPages() && aReport->MainPreviewPages() != this)
        FPictureCache->SetPictureCacheOptions(aReport->MainPreviewPages()->PictureCacheOptions());
}

TvdxPreviewPages::~TvdxPreviewPages()
{
    // The source page copies belong to this object and are freed last, after the cached, spare and
    // typed data have been dropped.
    FLockedPage = nullptr;
    ClearCache();
    dropSparePage();
    dropTyped();
    qDeleteAll(FSourcePages);
}

TvdxPictureCacheOptions *TvdxPreviewPages::GetPictureCacheOptions() { return FPictureCache->PictureCacheOptions(); }

// Callers use the result without a null check. PasteObjects asks Find instead, because there a
// missing branch means that nothing was cut.
TvdXMLItem *TvdxPreviewPages::RootItem(const char *name) { return FXMLDoc->Root()->FindItem(QLatin1String(name)); }

TvdXMLItem *TvdxPreviewPages::PagesItem()
{
    // Remembered to spare a search by name on each page access. Code that deletes the branch has
    // to reset the pointer, as Clear and ClearFirstPassPages do.
    if (!FPagesItem)
        FPagesItem = RootItem("previewpages");
    return FPagesItem;
}

TvdXMLItem *TvdxPreviewPages::NumbersItem()
{
    if (!FNumbersItem)
        FNumbersItem = RootItem("logicalpagenumbers");
    return FNumbersItem;
}

TvdXMLItem *TvdxPreviewPages::StoredPageItem(int index)
{
    // The index counts streamed pages too. With 3 pages streamed and 2 stored, index 3 is stored
    // item 0, and index 2 gives null because that page is gone.
    TvdXMLItem *pages = PagesItem();
    index -= FStreamedPages;
    if (index < 0 || index >= pages->Count())
        return nullptr;
    return pages->Items(index);
}

TvdXMLItem *TvdxPreviewPages::PageItem(int index)
{
    // A page that AddPage unloaded is read back before its records are used. StoredPageItem does
    // not load, which is enough for questions about the item itself.
    TvdXMLItem *item = StoredPageItem(index);
    if (item && !item->Loaded())
        FXMLDoc->LoadItem(item);
    return item;
}

TvdXMLItem *TvdxPreviewPages::NumberItem(int index)
{
    // Number records run parallel to the pages, so the same shift by streamed pages applies.
    TvdXMLItem *numbers = NumbersItem();
    index -= FStreamedPages;
    if (index < 0 || index >= numbers->Count())
        return nullptr;
    return numbers->Items(index);
}

// Streamed pages still count, so indexes and CurPage run on without a jump when a page leaves the
// tree.
int TvdxPreviewPages::GetCount() { return FStreamedPages + PagesItem()->Count(); }

bool TvdxPreviewPages::storedWhole(const TvdXMLItem *pageItem) const
{
    // A page without a source page is stored under its class name, others under "page0", "page1"
    // and so on. The name therefore tells whether the objects on the page must be written whole as
    // well.
    return pageItem->Name().compare(QLatin1String("TvdxReportPage"), Qt::CaseInsensitive) == 0 ||
           pageItem->Name().compare(QLatin1String("TvdxDMPPage"), Qt::CaseInsensitive) == 0;
}

bool TvdxPreviewPages::useFileCache() const
{
    return FReport && FReport->EngineOptions() && FReport->EngineOptions()->UseFileCache();
}

int TvdxPreviewPages::pagesInCache() const
{
    return FReport && FReport->PreviewOptions() ? FReport->PreviewOptions()->PagesInCache() : 50;
}

bool TvdxPreviewPages::finalPassOfDoublePass() const
{
    return FEngine && FEngine->FinalPass && FEngine->DoublePass();
}

void TvdxPreviewPages::Clear()
{
    SourceFile.clear();
    FLockedPage = nullptr;
    ClearCache();
    dropSparePage();
    dropTyped();
    FLastBuilt.reset();
    FStoredAttributes.clear();
    FSourceValues.Clear();
    FWatched.clear();
    qDeleteAll(FSourcePages);
    FSourcePages.clear();
    // Both pointers lead into the document and would dangle once it is cleared below.
    FPagesItem = nullptr;
    FNumbersItem = nullptr;
    recordsTaken();
    FXMLDoc->Clear();
    // A file of another root leaves its name behind otherwise.
    FXMLDoc->Root()->SetName(QStringLiteral("preparedreport"));
    FXMLDoc->Root()->SetText(QString());
    FDictionary.Clear();
    if (FPostProcessor)
        FPostProcessor->Clear();
    FPictureCache->Clear();
    // AddPage increments before it uses the index, so -1 makes the next page number 0.
    CurPage = -1;
    FStreamedPages = 0;
    FXMLSize = 0;
    FLastY = 0;
    FLogicalPageN = 0;
    FFirstPageIndex = -1;
    LastObjectOver = nullptr;
    ClearStyles();
}

void TvdxPreviewPages::Initialize()
{
    // FSourceValues is handed to AllDiff together with the source object. It is emptied when a run
    // starts or ends and when the source pages change, so that no diff is taken against old
    // values.
    FSourceValues.Clear();
    FWatched.clear();
    if (!FReport)
        return;
    const QString tempDir = FReport->EngineOptions()->TempDir();
    FPictureCache->SetUseFileCache(FReport->PreviewOptions()->PictureCacheInFile());
    FPictureCache->SetTempDir(tempDir);
    FXMLDoc->SetTempDir(tempDir);
    FReport->InternalOnProgressStart(TvdxReport::ptRunning);
}

void TvdxPreviewPages::Finish()
{
    TvdxCustomPreviewPages::Finish();
    FSourceValues.Clear();
    FWatched.clear();
    FLastY = 0;
    ClearCache();
    // Cuts the links from the page copies back to the template pages. From here on AddPage finds
    // no source page for a template page and would store it whole.
    for (auto *page : FSourcePages)
        page->SetOriginalComponent(nullptr);
    FPictureCache->BuildFinished();
    if (FReport)
        FReport->InternalOnProgressStop(TvdxReport::ptRunning);
}

// ---------------------------------------------------------------------------
void TvdxPreviewPages::copySourceTree(TvdxComponent *src, TvdxComponent *owner,
                                      QList<QPair<TvdxComponent *, TvdxComponent *>> &pairs, int depth)
{
    // Bounds the recursion; objects nested deeper than vdxMaxNesting get no copy.
    if (depth > vdxMaxNesting)
        return;
    for (TvdxComponent *child : src->Objects().List()) {
        if (!child->vdComponentStyle().testFlag(TvdxComponent::csPreviewVisible)) {
            // A pair without a copy tells AddSourcePage to call AddSourceObjects on the template
            // object. Its children are not walked here.
            pairs.append(qMakePair(child, static_cast<TvdxComponent *>(nullptr)));
            continue;
        }
        TvdxComponent *copy = vdxNewComponentLike(child, owner);
        if (!copy)
            continue;
        // AssignToDictFresh is tried only for typed classes, and a false result falls back to the
        // general AssignToDict.
        if (!typedClass(child) || !copy->AssignToDictFresh(child, FCopyValues))
            copy->AssignToDict(child);
        vdxSetNameQuiet(copy, child->Name());
        // The parent is listed before its children, and AddSourcePage hands out aliases in this
        // order.
        pairs.append(qMakePair(child, copy));
        copySourceTree(child, copy, pairs, depth + 1);
    }
}

void TvdxPreviewPages::AddSourcePage(TvdxReportPage *page)
{
    if (!page)
        return;
    FSourceValues.Clear();
    FWatched.clear();
    auto *copy = static_cast<TvdxReportPage *>(vdxNewComponentLike(page, nullptr));
    if (!copy)
        return;
    copy->AssignToDict(page);
    vdxSetNameQuiet(copy, page->Name());
    QList<QPair<TvdxComponent *, TvdxComponent *>> pairs;
    copySourceTree(page, copy, pairs, 0);
    copy->SetOriginalComponent(page);
    FSourcePages.append(copy);
    // The copy is already in the list, so the first page gets the prefix "Page0.".
    const QString prefix = QStringLiteral("Page%1.").arg(FSourcePages.size() - 1);
    TvdxXMLSerializer ser;
    // For a source page BaseName holds the serialized text of the page instead of a name.
    // UpdatePageDimensions edits that text later.
    copy->SetBaseName(ser.WriteComponentStr(copy));
    for (const auto &[tmpl, c] : pairs) {
        if (!c) {
            tmpl->AddSourceObjects();
            continue;
        }
        // Linked both ways: writeObject goes from the placed object to its copy to take the diff,
        // and BandExists goes from the copy back to the template band.
        tmpl->SetOriginalComponent(c);
        c->SetOriginalComponent(tmpl);
        // BaseName has to be read before it is overwritten with the tag text below. Bands share
        // the base "b"; other objects use the first letter of their own, in lower case.
        const QString base = qobject_cast<TvdxBand *>(c) ? QStringLiteral("b") : c->BaseName().left(1).toLower();
        const QString alias = FDictionary.AddUnique(base, prefix + c->Name(), c);
        if (auto *memo = qobject_cast<TvdxCustomMemoView *>(c)) {
            // The data binding is removed before the tag text is taken, so the text describes the
            // memo without its data set and field.
            memo->SetDataSet(nullptr);
            memo->SetDataField(QString());
        }
        c->SetBaseName(vdxSourceTagText(ser, c));
        c->SetAliasName(alias);
        tmpl->SetAliasName(alias);
    }
}

void TvdxPreviewPages::AddToSourcePage(TvdxComponent *obj)
{
    // The object joins the last source page, so at least one must exist. Its children are not
    // copied here, unlike in AddSourcePage.
    if (!obj || FSourcePages.isEmpty())
        return;
    FSourceValues.Clear();
    FWatched.clear();
    TvdxReportPage *last = FSourcePages.last();
    TvdxComponent *copy = vdxNewComponentLike(obj, last);
    if (!copy)
        return;
    copy->AssignToDict(obj);
    copy->CreateUniqueName(FReport);
    const QString base = copy->BaseName().left(1).toLower();
    const QString alias = FDictionary.AddUnique(
        base, QStringLiteral("Page%1.%2").arg(FSourcePages.size() - 1).arg(copy->Name()), copy);
    // The same style flag decides in writeObject between AllDiff and Diff, so the base stored here
    // and the diff written there have to be chosen alike.
    if (copy->vdComponentStyle().testFlag(TvdxComponent::csDefaultDiff))
        copy->SetBaseName(copy->ClassName());
    else {
        TvdxXMLSerializer ser;
        copy->SetBaseName(vdxSourceTagText(ser, copy));
    }
    obj->SetOriginalComponent(copy);
    obj->SetAliasName(alias);
    copy->SetAliasName(alias);
    // A streamed export builds pages while the source pages still grow: what
    // it kept of the old source page is stale now.
    FSourcePageStreams.remove(last);
    dropSparePage();
    FLastBuilt.reset();
    dropTypedSpare();
}

// ---------------------------------------------------------------------------
bool TvdxPreviewPages::unloadable(int key) const
{
    // The cast is needed because the lookup may fill FPagesItem. StoredPageItem is used so that
    // asking does not load an unloaded page.
    auto *self = const_cast<TvdxPreviewPages *>(this);
    const TvdXMLItem *item = self->StoredPageItem(key);
    return item && item->Unloadable();
}

void TvdxPreviewPages::AddPage(TvdxReportPage *page)
{
    TvdXMLItem *pages = PagesItem();
    // The limit is given in units of 1048576, so 10 means 10485760. Widening to 64 bits first
    // keeps limits of 2048 and more from overflowing an int.
    if (useFileCache() && FXMLSize > qint64(FReport->EngineOptions()->MaxMemSize()) * 1048576) {
        // Starts at the page before the last, so the newest one stays in memory. The first page
        // found unloaded ends the walk, since earlier rounds have dealt with the ones before it.
        for (int i = pages->Count() - 2; i >= 0; --i) {
            TvdXMLItem *item = pages->Items(i);
            if (!item->Loaded())
                break;
            if (item->Unloadable())
                FXMLDoc->UnloadItem(item);
        }
        recordsTaken();
        FXMLSize = 0;
    }
    ++CurPage;
    // Going back over pages that exist only moves the cursor: with 5 pages and CurPage at 2, the
    // next objects land on page 3. Only apAdd forces a new page here.
    if (CurPage < GetCount() && AddPageAction != apAdd) {
        if (FPlaced)
            placedPageChanged(QStringLiteral("a page placed before taken again"));
        return;
    }
    int source = -1;
    for (int i = 0; i < FSourcePages.size(); ++i)
        if (page && FSourcePages[i]->OriginalComponent() == page) {
            source = i;
            break;
        }
    TvdXMLItem *item;
    if (source >= 0) {
        // The names are made once for each source page and reused for all pages built from it.
        while (FSourcePageNames.size() <= source)
            FSourcePageNames.append(QStringLiteral("page%1").arg(FSourcePageNames.size()));
        item = addPlacedItem(pages, FSourcePageNames[source], false);
        // The count includes the page just added, so the first two in the branch stay in memory
        // and unloading starts with the third.
        item->SetUnloadable(pages->Count() > 2);
    } else {
        // A page of no source page is kept whole: "page-1" could not be built again.
        item = pages->Add(page ? page->ClassName() : QStringLiteral("TvdxReportPage"));
        if (page)
            item->SetText(TvdxXMLSerializer().ObjToXML(page).trimmed());
    }
    if (FReport)
        FReport->InternalOnProgress(TvdxReport::ptRunning, CurPage + 1);
    AddPageAction = apWriteOver;
    // The new item was put at the end, so after apAdd from the middle the cursor must jump to the
    // last page.
    CurPage = GetCount() - 1;
    IncLogicalPageNumber();
    // The pages before the previous one are final: a streamed export takes them now.
    if (FPlaced) {
        closePlacedPage();
        releasePlacedPages(CurPage - 1);
        openPlacedPage(page, CurPage);
    } else if (FStream) {
        streamPages(CurPage - 1);
    }
}

IvdxCachedView *vdxCachedView(TvdxComponent *obj) { return vdxCrossCast<IvdxCachedView>(obj); }

bool vdxShownInPages(const TvdxComponent *obj)
{
    return obj->Visible() && obj->vdComponentStyle().testFlag(TvdxComponent::csPreviewVisible);
}

void TvdxPreviewPages::writeObject(TvdxComponent *obj, TvdXMLItem *parent, bool whole, int depth, bool deferred)
{
    // An object that is not shown takes its whole subtree with it, since the children are written
    // only after this test. The records nest as the objects do.
    if (depth > vdxMaxNesting || !vdxShownInPages(obj))
        return;
    // Done before the record's text is taken, so that whatever this call changes in the view
    // reaches the record too.
    if (auto *view = qobject_cast<TvdxView *>(obj); deferred && view && FPostProcessor && view->IsPostProcessAllowed())
        view->SaveContentToDictionary(FReport, FPostProcessor);
    TvdXMLItem *item = addRecordItem(parent);
    TvdxComponent *source = obj->OriginalComponent();
    // Typed records are kept only for a streamed export in the final pass, and only for objects
    // with a source on pages not stored whole. If writeTyped returns false, the same item goes on
    // to be filled as text.
    if (FTypedRecords && FStream && source && !whole && (!FEngine || FEngine->FinalPass) &&
        writeTyped(obj, source, item)) {
        for (TvdxComponent *child : obj->Objects().List())
            writeObject(child, item, whole, depth + 1, deferred);
        return;
    }
    QString text;
    QString aside;
    if (!source || whole) {
        // Without a source to compare with, the record is named by class and the diff is taken
        // against null, so it can be read without the dictionary.
        item->SetName(obj->ClassName());
        text = obj->AllDiff(nullptr).trimmed();
    } else {
        // The alias as record name is what GetLastY and BandExists look up in the dictionary to
        // find the source object.
        item->SetName(obj->AliasName());
        // An earlier pass needs only the base diff: its records serve for layout and
        // ClearFirstPassPages removes them.
        if (!FEngine || FEngine->FinalPass) {
            if (auto *cached = vdxCachedView(obj))
                cached->SaveGraphicToCache(FPictureCache.get());
            // A streamed page is built again from its records at once: a
            // memo's one-line text goes beside its record, shared, instead
            // of escaped into it and read back as a copy (a field may be huge).
            auto *memo = FStream ? qobject_cast<TvdxCustomMemoView *>(obj) : nullptr;
            // The memo is given the address of a local string. The guard takes it back on leaving
            // the block, also by an exception, so the memo never keeps a dangling pointer.
            struct Aside {
                TvdxCustomMemoView *memo;
                ~Aside()
                {
                    if (memo)
                        memo->SetTextAside(nullptr);
                }
            } asideGuard{memo};
            if (memo)
                memo->SetTextAside(&aside);
            text = (obj->vdComponentStyle().testFlag(TvdxComponent::csDefaultDiff) ? obj->AllDiff(source, &FSourceValues)
                                                                                     : obj->Diff(source))
                       .trimmed();
        } else
            text = obj->BaseDiff(source).trimmed();
    }
    // Records stay for the whole life of the prepared report: no spare room.
    // A streamed export drops them as soon as their page is written.
    if (!FStream)
        text.squeeze();
    item->SetText(text);
    item->SetValue(aside);
    // A rough running size, counting characters together with a fixed share for each item. AddPage
    // compares it with the memory limit and sets it back to 0 after unloading.
    FXMLSize += item->Name().size() + item->Text().size() + aside.size() + qint64(sizeof(TvdXMLItem)) + 16;
    for (TvdxComponent *child : obj->Objects().List())
        writeObject(child, item, whole, depth + 1, deferred);
}

void TvdxPreviewPages::AddObject(TvdxComponent *obj)
{
    if (FPlaced) {
        placeObject(obj);
        return;
    }
    // Null when CurPage is out of range, for instance -1 before the first AddPage; the object is
    // then dropped.
    TvdXMLItem *page = PageItem(CurPage);
    if (!obj || !page)
        return;
    writeObject(obj, page, storedWhole(page), 0, true);
}

void TvdxPreviewPages::AddPicture(TvdxComponent *picture)
{
    if (auto *cached = dynamic_cast<IvdxCachedView *>(picture))
        cached->SaveGraphicToCache(FPictureCache.get());
}

int TvdxPreviewPages::AddGraphic(TGraphic *graphic) { return FPictureCache->AddPicture(graphic); }

IvdxCachedGraphicRef TvdxPreviewPages::GetPicture(TvdxCachedGraphicType cacheType, int imageIndex)
{
    return FPictureCache->GetCachedBitmap(cacheType, imageIndex);
}

// ---------------------------------------------------------------------------
void TvdxPreviewPages::BeginPass()
{
    // Marks where this pass begins. With 3 pages present the mark is 2, together with the number
    // of records on that page and of top outline items; with no pages it is -1.
    FFirstPageIndex = Count() - 1;
    if (Count() > 0) {
        FFirstObjectIndex = PageItem(FFirstPageIndex)->Count();
        FFirstOutlineIndex = RootItem("outline")->Count();
    }
    ResetLogicalPageNumber();
}

void TvdxPreviewPages::ClearFirstPassPages()
{
    ClearCache();
    recordsTaken();
    TvdXMLItem *root = FXMLDoc->Root();
    // The pass began with an empty report, so everything goes except the anchors and logical page
    // numbers, which the next pass still reads. Deleting an item shortens its parent's list, hence
    // the backward loop.
    if (FFirstPageIndex == -1) {
        for (int i = root->Count() - 1; i >= 0; --i) {
            const QString &n = root->Items(i)->Name();
            if (n.compare(QLatin1String("anchors"), Qt::CaseInsensitive) != 0 &&
                n.compare(QLatin1String("logicalpagenumbers"), Qt::CaseInsensitive) != 0)
                delete root->Items(i);
        }
        FPagesItem = nullptr;
        FNumbersItem = nullptr;
    } else {
        TvdXMLItem *first = PageItem(FFirstPageIndex);
        // Pages from before the pass stay. With a mark of page 2 and 5 records, page 2 is cut back
        // to its first 5 records and the pages from 3 on are deleted.
        while (first && first->Count() > FFirstObjectIndex)
            delete first->Items(first->Count() - 1);
        TvdXMLItem *pages = PagesItem();
        while (pages->Count() > FFirstPageIndex + 1)
            delete pages->Items(pages->Count() - 1);
        TvdXMLItem *outline = RootItem("outline");
        while (outline->Count() > FFirstOutlineIndex)
            delete outline->Items(outline->Count() - 1);
    }
    // The current outline item may just have been deleted; with null, AddItem starts again at the
    // root.
    if (auto *outline = dynamic_cast<TvdxOutline *>(Outline()))
        outline->CurItem = nullptr;
    // Must run before CurPage is set back, because it walks from CurPage down to the mark to write
    // the page totals.
    ResetLogicalPageNumber();
    CurPage = FFirstPageIndex;
    FXMLSize = 0;
}

int TvdxPreviewPages::GetCurPosition()
{
    // Directly placed objects leave no records to count, so their running number is the position.
    if (FPlaced)
        return FPlaced->objects;
    TvdXMLItem *page = PageItem(CurPage);
    return page ? page->Count() : 0;
}

void TvdxPreviewPages::DeleteObjects(int aPosition)
{
    if (FPlaced) {
        if (aPosition < FPlaced->objects)
            placedPageChanged(QStringLiteral("objects placed taken off"));
        return;
    }
    TvdXMLItem *page = PageItem(CurPage);
    if (!page)
        return;
    recordsTaken();
    // The position is the number of records to keep: 3 keeps records 0 to 2, and a negative value
    // removes them all.
    while (page->Count() > std::max(aPosition, 0))
        delete page->Items(page->Count() - 1);
}

void TvdxPreviewPages::CutObjects(int aPosition)
{
    if (FPlaced) {
        if (aPosition < FPlaced->objects)
            placedPageChanged(QStringLiteral("objects placed moved to another page"));
        return;
    }
    TvdXMLItem *page = PageItem(CurPage);
    if (!page)
        return;
    TvdXMLItem *cut = RootItem("cutted");
    const int from = std::max(aPosition, 0);
    recordsTaken();
    // AddItem takes the record away from the page, so the next one moves up to the same index; the
    // loop ends and the order is kept.
    while (page->Count() > from)
        cut->AddItem(page->Items(from));
}

void TvdxPreviewPages::PasteObjects(long double x, long double y)
{
    TvdXMLItem *root = FXMLDoc->Root();
    const int at = root->Find(QStringLiteral("cutted"));
    if (at < 0)
        return;
    TvdXMLItem *cut = root->Items(at);
    TvdXMLItem *page = PageItem(CurPage);
    if (cut->Count() > 0 && page) {
        TvdXMLItem *first = cut->Items(0);
        // A typed record's bounds as its text would hold them: none unless written.
        auto bound = [this](TvdXMLItem *rec, int which) -> long double {
            if (const TypedRecord *typed = typedRecord(rec))
                return typed->has[which] ? typed->bounds[which] : 0;
            // The index picks the attribute: 0 is left, 1 top, 2 width, 3 height. Typed bounds use
            // the same order.
            return vdxPropFloat(rec, QString(QLatin1Char("ltwh"[which])));
        };
        const long double l0 = bound(first, 0);
        const long double t0 = bound(first, 1);
        long double dx = x - l0;
        // A null band left of 0 keeps its place when pasted at 0.
        if (first->Name().compare(QLatin1String("TvdxNullBand"), Qt::CaseInsensitive) == 0 && dx < 0 && x == 0)
            dx = 0;
        // Both offsets come from the first record and are fixed before the loop changes it, so the
        // group moves as one. Tops of 900 and 920 pasted at 50 give an offset of -850 and become
        // 50 and 70.
        const long double dy = y - t0;
        while (cut->Count() > 0) {
            TvdXMLItem *rec = cut->Items(0);
            if (TypedRecord *typed = typedRecord(rec)) {
                // As setting the attribute: in place, or added at the end.
                auto place = [typed](int which, long double v) {
                    typed->bounds[which] = TvdxXMLSerializer::StoredFloat(double(v));
                    if (!typed->has[which]) {
                        typed->has[which] = true;
                        TypedStep &step = typed->steps.emplace_back();
                        step.kind = TypedStep::Bound;
                        step.bound = which;
                    }
                };
                // The left bound is left untouched when it does not move, so a record without one
                // stays without; the top is always written.
                if (dx != 0)
                    place(0, bound(rec, 0) + dx);
                place(1, bound(rec, 1) + dy);
                page->AddItem(rec);
                continue;
            }
            if (dx != 0)
                rec->SetProp(QStringLiteral("l"), vdxFloatText(vdxPropFloat(rec, QStringLiteral("l")) + dx));
            rec->SetProp(QStringLiteral("t"), vdxFloatText(vdxPropFloat(rec, QStringLiteral("t")) + dy));
            page->AddItem(rec);
        }
    }
    // One cut serves one paste: with the branch gone, the next call returns at once.
    delete cut;
}

long double TvdxPreviewPages::GetLastY(long double columnPosition)
{
    // Looks for the lowest bottom edge among the bands of a column, leaving out page footers and
    // overlays. Bands at top 100 with height 20 and at top 120 with height 30 give 150.
    long double result = 0;
    if (TvdXMLItem *page = PageItem(CurPage))
        for (int i = 0; i < page->Count(); ++i) {
            ++FRecordsVisited;
            TvdXMLItem *rec = page->Items(i);
            TvdxComponent *src = FDictionary.GetObject(rec->Name());
            if (!src || !qobject_cast<TvdxBand *>(src) || src->inherits("TvdxPageFooter") ||
                src->inherits("TvdxOverlay"))
                continue;
            bool has = false;
            const TypedRecord *typed = typedRecord(rec);
            // A record holds only what differs, so a bound that is missing is taken from the
            // source band.
            long double cl = typed ? (typed->has[0] ? typed->bounds[0] : src->Left())
                                   : vdxPropFloat(rec, QStringLiteral("l"), &has);
            if (!typed && !has)
                cl = src->Left();
            // Position 0 accepts bands of any column, and page headers and report titles count for
            // each column. The tolerance absorbs rounding from positions stored as text.
            if (columnPosition == 0 || std::fabs(double(columnPosition - cl)) < 0.001 ||
                src->inherits("TvdxPageHeader") || src->inherits("TvdxReportTitle")) {
                long double t, h;
                if (typed) {
                    t = typed->has[1] ? typed->bounds[1] : src->Top();
                    h = typed->has[3] ? typed->bounds[3] : src->Height();
                } else {
                    t = vdxPropFloat(rec, QStringLiteral("t"), &has);
                    if (!has)
                        t = src->Top();
                    h = vdxPropFloat(rec, QStringLiteral("h"), &has);
                    if (!has)
                        h = src->Height();
                }
                result = std::max(result, t + h);
            }
        }
    // With no band on the page to measure, the value kept in FLastY stands in.
    if (result == 0 && FLastY != 0)
        result = FLastY;
    return result;
}

bool TvdxPreviewPages::BandExists(TvdxBand *band)
{
    TvdXMLItem *page = PageItem(CurPage);
    if (!page || !band)
        return false;
    // The scan is remembered between calls, so asking for many bands does not read the whole page
    // each time.
    BandsOnPage &seen = FBandsOnPage;
    // Starts over for another page, for fewer records than were read, or when the last record read
    // is not in its place. FRecordsTaken covers what pointers cannot show: an item deleted and a
    // new one created at the same address.
    if (seen.page != page || seen.taken != FRecordsTaken || seen.read > page->Count()
        || (seen.read > 0 && page->Items(seen.read - 1) != seen.last))
        seen = BandsOnPage{page, 0, nullptr, FRecordsTaken, {}, false, false};
    // Reads only what was added since the last call: after 40 records, two more cost two visits.
    for (; seen.read < page->Count(); ++seen.read) {
        ++FRecordsVisited;
        TvdxComponent *src = FDictionary.GetObject(page->Items(seen.read)->Name());
        if (!src)
            continue;
        // Stores the template band behind the copy, since callers ask with the template band.
        seen.bands.insert(src->OriginalComponent());
        seen.pageFooter = seen.pageFooter || src->inherits("TvdxPageFooter");
        seen.columnFooter = seen.columnFooter || src->inherits("TvdxColumnFooter");
    }
    seen.last = seen.read > 0 ? page->Items(seen.read - 1) : nullptr;
    // One page footer on the page answers for any other page footer, and likewise for column
    // footers.
    return seen.bands.contains(band) || (seen.pageFooter && band->inherits("TvdxPageFooter"))
           || (seen.columnFooter && band->inherits("TvdxColumnFooter"));
}

void TvdxPreviewPages::UpdatePageLastColumn(int aColumn, long double aColumnPos, bool aReset)
{
    TvdXMLItem *page = PageItem(CurPage);
    if (!page)
        return;
    // A zero is written only on reset; otherwise it leaves the stored column and position as they
    // are.
    if (aReset || aColumn > 0)
        page->SetProp(QStringLiteral("c"), QString::number(aColumn));
    if (aReset || aColumnPos != 0)
        page->SetProp(QStringLiteral("cp"), vdxFloatText(aColumnPos));
}

void TvdxPreviewPages::GetLastColumnPos(int &aColumn, long double &columnPos)
{
    TvdXMLItem *page = PageItem(CurPage);
    if (!page)
        return;
    // An argument keeps the caller's value when its attribute is absent.
    bool has = false;
    const long double c = vdxPropFloat(page, QStringLiteral("c"), &has);
    if (has)
        aColumn = int(c);
    const long double cp = vdxPropFloat(page, QStringLiteral("cp"), &has);
    if (has)
        columnPos = cp;
}

static QString mmText(long double v)
{
    // Whole numbers are written without decimals even after rounding noise: 210.0000000001 gives
    // "210", while 215.9 gives "215.90".
    const long double r = std::nearbyint(v);
    if (std::fabs(double(v - r)) < 1e-9)
        return QString::number(qint64(r));
    return QString::number(double(v), 'f', 2);
}

void TvdxPreviewPages::UpdatePageDimension(int index, long double width, long double height, int)
{
    if (FPlaced) {
        placedPageChanged(QStringLiteral("the size of a page placed"));
        return;
    }
    TvdXMLItem *page = PageItem(index);
    if (!page)
        return;
    // The size goes on this page's own record, so other pages of the same source page keep theirs.
    page->SetProp(QStringLiteral("PaperSize"), QStringLiteral("256"));
    page->SetProp(QStringLiteral("PaperWidth"), mmText(width));
    page->SetProp(QStringLiteral("PaperHeight"), mmText(height));
}

void TvdxPreviewPages::UpdatePageDimensions(TvdxReportPage *page, long double width, long double height)
{
    if (FPlaced) {
        placedPageChanged(QStringLiteral("the size of a page placed"));
        return;
    }
    // Here the source copy itself changes, and with it the base of the pages built from it, so
    // remembered source values must go first.
    FSourceValues.Clear();
    FWatched.clear();
    for (auto *src : FSourcePages)
        if (page && src->OriginalComponent() == page) {
            const double w = double(width / vdxMMFactor), h = double(height / vdxMMFactor);
            src->setProperty("PaperSize", 256);
            src->setProperty("PaperWidth", w);
            src->setProperty("PaperHeight", h);
            // The tag text of the source page rebuilds pages: it carries the size too.
            TvdXMLItem tag;
            // A scratch item edits the three attributes within the text, and the rest of the tag
            // is carried over.
            tag.SetText(src->BaseName());
            tag.SetProp(QStringLiteral("PaperSize"), QStringLiteral("256"));
            tag.SetProp(QStringLiteral("PaperWidth"), vdxFloatText(w));
            tag.SetProp(QStringLiteral("PaperHeight"), vdxFloatText(h));
            src->SetBaseName(tag.Text());
            return;
        }
}

// ---------------------------------------------------------------------------
void TvdxPreviewPages::AddAnchor(const QString &text)
{
    // The page is stored 0-based and the top is the engine's current height, rounded, or 0 without
    // an engine.
    TvdXMLItem *item = RootItem("anchors")->Add(QStringLiteral("item"));
    item->SetProp(QStringLiteral("text"), text);
    item->SetPropAsInteger(QStringLiteral("page"), CurPage);
    item->SetPropAsInteger(QStringLiteral("top"), FEngine ? int(std::nearbyint(double(FEngine->CurY))) : 0);
}

TvdXMLItem *TvdxPreviewPages::FindAnchor(const QString &text)
{
    // The search runs from the end, so of several anchors with the same text the one added last is
    // found.
    TvdXMLItem *anchors = RootItem("anchors");
    // Ordinal without case: the user's locale must not decide which anchor a
    // link reaches.
    for (int i = anchors->Count() - 1; i >= 0; --i)
        if (anchors->Items(i)->GetProp(QStringLiteral("text")).compare(text, Qt::CaseInsensitive) == 0)
            return anchors->Items(i);
    return nullptr;
}

TvdXMLItem *TvdxPreviewPages::FindAnchorRoot() { return RootItem("anchors"); }

int TvdxPreviewPages::GetAnchorPage(const QString &text)
{
    TvdXMLItem *item = FindAnchor(text);
    // Turns the stored index into a page number: 4 gives 5. An unknown anchor leads to page 1.
    return item ? vdxPropInt(item, QStringLiteral("page")) + 1 : 1;
}

// The index of the last anchor, or -1 with none. ShiftAnchors and DeleteAnchors take such an index
// and work on the anchors after it.
int TvdxPreviewPages::GetAnchorCurPosition() { return RootItem("anchors")->Count() - 1; }

void TvdxPreviewPages::ShiftAnchors(int from, int newTop)
{
    TvdXMLItem *anchors = RootItem("anchors");
    if (from + 1 < 0 || from + 1 >= anchors->Count())
        return;
    // The engine calls this after it moved to the target page: the anchors go
    // there, not one page further.
    const int top0 = vdxPropInt(anchors->Items(from + 1), QStringLiteral("top"));
    // top0 was read before the loop because the first step overwrites it. Tops of 700 and 730 with
    // a new top of 40 become 40 and 70.
    for (int i = from + 1; i < anchors->Count(); ++i) {
        TvdXMLItem *a = anchors->Items(i);
        a->SetPropAsInteger(QStringLiteral("page"), CurPage);
        a->SetPropAsInteger(QStringLiteral("top"), newTop + vdxPropInt(a, QStringLiteral("top")) - top0);
    }
}

void TvdxPreviewPages::DeleteAnchors(int from)
{
    TvdXMLItem *anchors = RootItem("anchors");
    if (from + 1 < 0 || from + 1 >= anchors->Count())
        return;
    // Anchors up to and including from stay; -1 removes them all.
    while (anchors->Count() > from + 1)
        delete anchors->Items(anchors->Count() - 1);
}

// ---------------------------------------------------------------------------
void TvdxPreviewPages::IncLogicalPageNumber()
{
    // In the final pass the numbers of the first one are still there, because ClearFirstPassPages
    // spares them; counting again would add a second set.
    if (finalPassOfDoublePass())
        return;
    ++FLogicalPageN;
    // Only the number is known now. The total follows when ResetLogicalPageNumber closes the
    // group.
    addPlacedItem(NumbersItem(), QStringLiteral("page"), true)->SetPropAsInteger(QStringLiteral("n"), FLogicalPageN);
}

void TvdxPreviewPages::ResetLogicalPageNumber()
{
    if (finalPassOfDoublePass())
        return;
    // Walks back over the group just finished and stops at its page 1. After pages numbered 1, 2
    // and 3 each gets the total 3, and the next page starts at 1 again.
    for (int i = CurPage; i > FFirstPageIndex; --i) {
        TvdXMLItem *item = NumberItem(i);
        if (!item)
            continue;
        item->SetPropAsInteger(QStringLiteral("t"), FLogicalPageN);
        if (item->GetProp(QStringLiteral("n")) == QLatin1String("1"))
            break;
    }
    FLogicalPageN = 0;
}

int TvdxPreviewPages::GetLogicalPageNo()
{
    if (TvdXMLItem *item = NumberItem(CurPage))
        return vdxPropInt(item, QStringLiteral("n"));
    return CurPage - FirstPage + 1;
}

int TvdxPreviewPages::GetLogicalTotalPages()
{
    // Reads 0 until ResetLogicalPageNumber has written the total of the group.
    if (TvdXMLItem *item = NumberItem(CurPage))
        return vdxPropInt(item, QStringLiteral("t"));
    return (FEngine ? FEngine->TotalPages : 0) - FirstPage;
}

// ---------------------------------------------------------------------------
TvdXMLItem *TvdxOutline::Root()
{
    // The outline lives in the same document as the pages, so clearing that document removes its
    // items too.
    if (auto *pages = dynamic_cast<TvdxPreviewPages *>(FPreviewPages))
        return pages->RootItem("outline");
    // Another kind of prepared pages: the outline keeps its own tree.
    if (!FOwnRoot)
        FOwnRoot = std::make_unique<TvdXMLItem>();
    return FOwnRoot.get();
}

int TvdxOutline::GetCount() { return CurItem ? CurItem->Count() : 0; }

void TvdxOutline::LevelRoot() { CurItem = Root(); }

void TvdxOutline::LevelDown(int index)
{
    if (CurItem && index >= 0 && index < CurItem->Count())
        CurItem = CurItem->Items(index);
}

void TvdxOutline::LevelUp()
{
    // Stops at the outline's own root; one step further would lead into the document's root.
    if (CurItem && CurItem != Root() && CurItem->Parent())
        CurItem = CurItem->Parent();
}

void TvdxOutline::AddItem(const QString &text, int top)
{
    if (!CurItem)
        CurItem = Root();
    TvdXMLItem *item = CurItem->Add(QStringLiteral("item"));
    item->SetProp(QStringLiteral("text"), text);
    item->SetPropAsInteger(QStringLiteral("page"), FPreviewPages->CurPage);
    item->SetPropAsInteger(QStringLiteral("top"), top);
    // The new item becomes the current one, so the next AddItem nests under it. For a sibling the
    // caller must first go up with LevelUp.
    CurItem = item;
}

void TvdxOutline::GetItem(int index, QString &text, int &page, int &top)
{
    if (!CurItem || index < 0 || index >= CurItem->Count())
        return;
    TvdXMLItem *item = CurItem->Items(index);
    text = item->GetProp(QStringLiteral("text"));
    // Page and top are set only when the item has them; otherwise the caller's values stay.
    if (item->PropExists(QStringLiteral("page")))
        page = vdxPropInt(item, QStringLiteral("page"));
    if (item->PropExists(QStringLiteral("top")))
        top = vdxPropInt(item, QStringLiteral("top"));
}

TvdXMLItem *TvdxOutline::GetCurPosition()
{
    // The last item of the current level serves as a bookmark: DeleteItems and ShiftItems work on
    // the siblings after it. An empty level gives null, on which both do nothing.
    return CurItem && CurItem->Count() > 0 ? CurItem->Items(CurItem->Count() - 1) : nullptr;
}

void TvdxOutline::DeleteItems(TvdXMLItem *from)
{
    if (!from || !from->Parent())
        return;
    TvdXMLItem *parent = from->Parent();
    const int at = parent->IndexOf(from);
    // Only later siblings go, with their subtrees; from and its own children stay.
    while (parent->Count() > at + 1)
        delete parent->Items(parent->Count() - 1);
}

static void shiftSubtree(TvdXMLItem *item, int page, int delta, int depth)
{
    if (depth > vdxMaxNesting)
        return;
    // The page is the same for the whole subtree, while each top moves by the same distance. Items
    // nested deeper than vdxMaxNesting are left as they were.
    item->SetPropAsInteger(QStringLiteral("page"), page);
    item->SetPropAsInteger(QStringLiteral("top"), vdxPropInt(item, QStringLiteral("top")) + delta);
    for (int i = 0; i < item->Count(); ++i)
        shiftSubtree(item->Items(i), page, delta, depth + 1);
}

void TvdxOutline::ShiftItems(TvdXMLItem *from, int newTop)
{
    if (!from || !from->Parent())
        return;
    TvdXMLItem *parent = from->Parent();
    const int at = parent->IndexOf(from);
    // Nothing follows the bookmark, so there is nothing to move.
    if (at < 0 || at + 1 >= parent->Count())
        return;
    // Called once the engine is on the target page: every later sibling goes
    // there with its subtree, keeping its distance from the first.
    const int delta = newTop - vdxPropInt(parent->Items(at + 1), QStringLiteral("top"));
    // The offset was taken from the first sibling before it changes: tops of 680 and 710 with a
    // new top of 30 give -650 and become 30 and 60.
    for (int i = at + 1; i < parent->Count(); ++i)
        shiftSubtree(parent->Items(i), FPreviewPages->CurPage, delta, 0);
}
