// Building live pages from page items, the page cache, and appending another
// prepared report.
#include "engine/vdxPreviewPages.h"

#include "core/vdxXMLSerializer.h"
#include "engine/vdxDataLinkProtocols.h"
#include "engine/vdxPreviewPages_p.h"
#include "report/vdxClass_datalink.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_postprocessor.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_styles.h"
#include "report/vdxClass_view.h"
#include "report/vdxLongTexts.h"

#include <QBuffer>
#include <cmath>
#include <optional>

// Turns the stored XML items of prepared pages into live page objects, caches them, and appends
// the pages of another prepared report. GetPage looks in the cache unless the engine is running
// and otherwise calls buildPage, which either reads a page stored whole or starts from a source
// page and lays the item's settings over it. readRecords then builds the objects below the page,
// one level of records per call. The cache owns its pages: evict deletes them, so a pointer from
// GetPage holds only until a later GetPage or ClearCache drops that page.
TvdxComponent *vdxNewComponentLike(const TvdxComponent *obj, TvdComponent *owner)
{
    const TvdClassInfo *info = vdFindClass(obj->ClassName());
    if (!info || !info->isComponent)
        return nullptr;
    TvdPersistent *made = info->create(owner);
    // The class table makes a plain TvdPersistent, so the cast decides; an object that is no
    // TvdxComponent would be lost here and is deleted.
    auto *c = qobject_cast<TvdxComponent *>(made);
    if (!c)
        delete made;
    return c;
}

void vdxSetNameQuiet(TvdxComponent *obj, const QString &name)
{
    try {
        obj->SetName(name);
    } catch (const Exception &) {
        // A name the target tree refuses stays unset; the record still builds.
    }
}

QString vdxSourceTagText(TvdxXMLSerializer &ser, TvdxComponent *source)
{
    TvdxLongTexts texts(source, false);
    return ser.WriteComponentStr(source);
}

// Gives a memo built from a record the text of its source, unless the record sets a text of its
// own. Does nothing when obj is no memo or Takes turns the source down.
void vdxTakeSourceText(TvdxComponent *source, TvdxComponent *obj, const QString &record)
{
    auto *from = qobject_cast<TvdxCustomMemoView *>(source);
    auto *to = qobject_cast<TvdxCustomMemoView *>(obj);
    if (!to || !TvdxLongTexts::Takes(from))
        return;
    // The attributes that set a memo's text as reading them does.
    bool own = false;
    TvdxXMLSerializer::ForEachAttribute(record, [&](QStringView name, QStringView, QStringView) {
        // Nine characters with this start and end can only be "Memo.Text". The prefix matches in
        // any case, the ending does not: "memo.Text" counts, "Memo.text" does not.
        own = name == u"u" || name == u"x" || name == u"Text" ||
              (name.size() == 9 && name.startsWith(u"Memo.", Qt::CaseInsensitive) && name.endsWith(u"Text"));
        // own is set anew for each attribute, so the walk has to end at the first hit; a later
        // attribute would turn it back to false.
        return !own;
    });
    if (!own)
        to->SetMemo(from->Memo());
}

namespace {
// A record named after a class makes an object of that class inside a page:
// never a report or a page, whatever a file says.
bool recordClassAllowed(const QString &name)
{
    // A class without meta information is refused too, since its ancestry cannot be checked.
    const TvdClassInfo *info = vdFindClass(name);
    return info && info->isComponent && info->meta && !info->meta->inherits(&TvdxReport::staticMetaObject) &&
           !info->meta->inherits(&TvdxPage::staticMetaObject);
}
} // namespace

// ---------------------------------------------------------------------------
bool TvdxPreviewPages::PageCached(int index) const
{
    // Only looks: unlike GetPage, this neither builds a page nor changes the order of the cache.
    for (const auto &e : FPageCache)
        if (e.key == index)
            return true;
    return false;
}

// Builds an object below parent for each record of item, then calls itself for the records nested
// in it. With inOrder, parent still holds children of an earlier build: they are offered for reuse
// place by place, and those beyond the last placed object go to the pool.
void TvdxPreviewPages::readRecords(TvdXMLItem *item, TvdxComponent *parent, int depth, bool inOrder)
{
    // Records nested deeper than this are left out without an error, which bounds the recursion.
    if (depth > vdxMaxNesting)
        return;
    // Made for the first record kept as text: pages of typed records have few.
    std::optional<TvdxXMLSerializer> ser;
    // Objects of this item's records placed below Parent so far, in order.
    int placed = 0;
    // Puts obj below parent and, with inOrder, at position placed. With children A, B, C, placed
    // at 1 and obj being C, the list becomes A, C, B, so the leftovers gather at the end.
    auto place = [&](TvdxComponent *obj) {
        if (obj->Parent() != parent)
            obj->SetParent(parent);
        if (!inOrder || obj->Parent() != parent)
            return;
        TvdxObjectsNotifyList &list = parent->Objects();
        if (placed < list.Count() && list[placed] != obj)
            list.Move(list.IndexOf(obj), placed);
    };
    for (int i = 0; i < item->Count(); ++i) {
        TvdXMLItem *rec = item->Items(i);
        // A typed record: its values set on an object of its source's.
        if (TypedRecord *r = typedRecord(rec)) {
            // The item lets go of the typed record before anything else, because giveBack hands it
            // on for reuse on every way out, even when no object is made.
            rec->SetDataPtr(nullptr);
            FTypedRecordSet.remove(r);
            // Read once: its room serves the next record.
            struct GiveBack {
                TvdxPreviewPages *pages;
                TypedRecord *r;
                ~GiveBack() { pages->giveBackTypedRecord(std::unique_ptr<TypedRecord>(r)); }
            } giveBack{this, r};
            // The object last built in this place, when it suits, stays there.
            TvdxComponent *at = inOrder && placed < parent->Objects().Count() ? parent->Objects()[placed] : nullptr;
            bool reused = false;
            TvdxComponent *typed = buildTyped(*r, at, &reused);
            if (!typed)
                continue;
            place(typed);
            // True means the object is not wanted: it is deleted, does not count in placed, and
            // its nested records are not read. forgetTyped has to come first, while the pointer is
            // still valid.
            if (FPostProcessor && FPostProcessor->LoadValue(typed)) {
                forgetTyped(typed);
                delete typed;
                continue;
            }
            ++placed;
            typed->SetSerializedItem(rec);
            // Only a reused object has children of an earlier build to match, so its flag becomes
            // inOrder one level down.
            readRecords(rec, typed, depth + 1, reused);
            typed->UpdateBounds();
            continue;
        }
        if (!ser)
            ser.emplace();
        TvdxComponent *source = FDictionary.GetObject(rec->Name());
        TvdComponent *made = nullptr;
        try {
            // The record's attributes follow the base's (or the class name)
            // without being joined to them: a record may hold a huge text.
            if (source) {
                made = ser->ReadComponentStr(parent, source->BaseName(), rec->Text(), true);
                if (made)
                    vdxTakeSourceText(source, qobject_cast<TvdxComponent *>(made), rec->Text());
            } else if (recordClassAllowed(rec->Name()))
                made = ser->ReadComponentStr(parent, rec->Name(), rec->Text(), true);
        } catch (const Exception &) {
            // Only this record and those nested in it are lost; the records after it are still
            // read. Exceptions of other types go on to readOwnRecords.
            made = nullptr;
        }
        auto *obj = qobject_cast<TvdxComponent *>(made);
        if (!obj) {
            delete made;
            continue;
        }
        // Comes after the record's attributes and the source's text, so a text kept beside the
        // record has the last word.
        applyTextAside(rec, obj);
        place(obj);
        if (source) {
            vdxSetNameQuiet(obj, source->Name());
            obj->SetAliasName(source->AliasName());
            obj->SetOriginalComponent(source);
        }
        // The picture is loaded in the state the caller has set, a thumbnail for the screen or the
        // original for print and export, so that state must be set before the page is built.
        if (auto *cached = dynamic_cast<IvdxCachedView *>(obj))
            cached->LoadGraphicFromCache(FPictureCache.get(), FCachedGraphicState);
        // A style name that FindStyle does not know leaves the view as the record described it.
        if (auto *view = qobject_cast<TvdxView *>(obj); view && !view->Style().isEmpty())
            if (auto *style = FindStyle(view->Style()))
                view->ApplyStyle(qobject_cast<TvdxCustomStyleItem *>(style));
        if (auto *link = dynamic_cast<IvdxDataLinkObject *>(obj))
            if (auto *v = qobject_cast<TvdxView *>(obj); v && v->GetDataLink() && !v->GetDataLink()->Link().isEmpty()) {
                QString text = v->GetDataLink()->Link();
                vdxDataLinkProtocolRegistry()->LoadToObject(text, link);
            }
        // Asked only after picture, style and data link are applied, so LoadValue sees the object
        // with them.
        if (FPostProcessor && FPostProcessor->LoadValue(obj)) {
            delete obj;
            continue;
        }
        ++placed;
        obj->SetSerializedItem(rec);
        readRecords(rec, obj, depth + 1);
        obj->UpdateBounds();
    }
    // Pooled objects left below it from its last build stay in the pool, below nothing.
    if (inOrder)
        for (int i = parent->Objects().Count() - 1; i >= placed; --i)
            poolTyped(parent->Objects()[i]);
    // Each level has its own serializer, so errors of nested records were already noted by their
    // own calls, ahead of those of this level.
    if (ser)
        noteFileErrors(*ser);
}

void TvdxPreviewPages::applyTextAside(const TvdXMLItem *rec, TvdxComponent *obj) const
{
    // Only records of this run's streamed pages carry a text beside them.
    if (!FStream || rec->Value().isEmpty())
        return;
    if (auto *memo = qobject_cast<TvdxCustomMemoView *>(obj))
        memo->vdxSetMemoText(rec->Value());
}

void TvdxPreviewPages::noteFileErrors(const TvdxXMLSerializer &ser)
{
    // Values the file held out of range were held within it: the file's errors.
    if (FReport)
        for (const QString &e : ser.Errors())
            FReport->AddError(e);
}

void TvdxPreviewPages::readOwnRecords(TvdXMLItem *item, TvdxReportPage *page)
{
    // A record that cannot be read (a damaged picture) leaves the page to no one.
    try {
        readRecords(item, page, 0);
    } catch (...) {
        delete page;
        throw;
    }
}

// Makes a new page for the stored item and leaves it to the caller, or returns null when the item
// is missing, names no source page or cannot be read. An item named after a class holds the whole
// page; one named like "page3" holds only what differs from source page 3.
TvdxReportPage *TvdxPreviewPages::buildPage(int index)
{
    TvdXMLItem *item = PageItem(index);
    if (!item)
        return nullptr;
    // Cleared before any path is chosen, so a build that fails leaves no note of an earlier page.
    FLastBuilt.reset();
    TvdxReportPage *page = nullptr;
    if (storedWhole(item)) {
        TvdxXMLSerializer ser;
        TvdComponent *made = nullptr;
        try {
            made = ser.ReadComponentStr(nullptr, item->Name() + QLatin1Char(' ') + item->Text(), true);
        } catch (const Exception &) {
        }
        noteFileErrors(ser);
        // Null covers both a failed read and an object that is no report page; the latter still
        // has to be deleted.
        page = qobject_cast<TvdxReportPage *>(made);
        if (!page) {
            delete made;
            return nullptr;
        }
        page->SetPageReport(FReport);
        // Records of whole pages are named after classes, never like an alias.
        readOwnRecords(item, page);
    } else {
        const QString &name = item->Name();
        if (!name.startsWith(QLatin1String("page"), Qt::CaseInsensitive))
            return nullptr;
        // While signature pages are active, a page on their list is not built and the caller gets
        // null.
        if (FSignaturePages.Active && FSignaturePages.IsContaine(name))
            return nullptr;
        bool ok = false;
        // Up to five characters after "page" are the index: "page12" gives 12, while "page" alone
        // or "pageX" fails the conversion and gives no page.
        const int p = name.mid(4, 5).toInt(&ok);
        if (!ok || p < 0 || p >= FSourcePages.size())
            return nullptr;
        TvdxReportPage *source = FSourcePages[p];
        if (hasTypedRecords(item))
            return buildTypedPage(item, p);
        // A null from the spare page is no failure: the page is then built afresh below.
        if (FSparePage)
            if (TvdxReportPage *reused = reuseSparePage(item, p))
                return reused;
        page = newSourcedPage(item, source);
        if (!page)
            return nullptr;
        readOwnRecords(item, page);
        page->AlignChildren();
        // Noted only while an export keeps the source pages unchanged.
        if (FKeepSourcePageStreams)
            noteBuiltPage(page, item, p);
        return page;
    }
    page->AlignChildren();
    return page;
}

// Makes a page of the source's class, copies the source into it and then lays the item's own
// settings over that, so the order of these steps matters.
TvdxReportPage *TvdxPreviewPages::newSourcedPage(TvdXMLItem *item, TvdxReportPage *source)
{
    auto *page = static_cast<TvdxReportPage *>(vdxNewComponentLike(source, nullptr));
    if (!page)
        return nullptr;
    page->SetPageReport(FReport);
    // During an export each source page is written to bytes once and later pages load from them.
    // That works only while source pages do not change; at other times the source is assigned
    // afresh for every page.
    if (FKeepSourcePageStreams) {
        auto it = FSourcePageStreams.find(source);
        if (it == FSourcePageStreams.end()) {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            source->SaveToStream(out, false, true, false);
            it = FSourcePageStreams.insert(source, out.data());
        }
        QBuffer in(&it.value());
        in.open(QIODevice::ReadOnly);
        page->LoadFromStream(in);
    } else
        page->Assign(source);
    vdxSetNameQuiet(page, source->Name());
    // A text of 10 characters or fewer is taken to hold no settings. GetPageSize uses the same
    // limit, so both agree on which pages differ from their source.
    if (item->Text().size() > 10) {
        TvdxXMLSerializer ser;
        ser.XMLToObj(item->Text(), page);
        noteFileErrors(ser);
    }
    return page;
}

// Returns the page from the cache or builds it and puts it there. The page stays the cache's, and
// the caller must not delete it. Null for an index out of range or a page that cannot be built.
TvdxReportPage *TvdxPreviewPages::GetPage(int index)
{
    if (Count() == 0 || index < 0 || index >= Count())
        return nullptr;
    const int front = FLockedPage ? 1 : 0;
    const bool running = FEngine && FEngine->Running;
    // While the engine runs, a cached page could lack objects added since, so it is built again
    // each time. The same index may then stand in the cache more than once.
    if (!running)
        for (int i = 0; i < FPageCache.size(); ++i)
            if (FPageCache[i].key == index) {
                TvdxReportPage *page = FPageCache[i].page;
                // Moves the page to the front, so the ones at the end are those not asked for
                // longest. A locked page keeps place 0 and the others move to place 1.
                if (FPageCache.size() > 1 && i != front && page != FLockedPage)
                    FPageCache.move(i, front);
                return page;
            }
    TvdxReportPage *page = buildPage(index);
    if (!page)
        return nullptr;
    FPageCache.insert(std::min<int>(front, int(FPageCache.size())), {index, page});
    if (FPostProcessor)
        FPostProcessor->ResetSuppressed();
    // The pinned page does not count against the limit: pinning keeps a page
    // in hand beside the ones the limit allows.
    const int kept = int(FPageCache.size()) - (FLockedPage ? 1 : 0);
    // With a limit of 2 and a locked page, a fourth entry makes kept 3 and the last entry goes;
    // without a lock the third entry already does that. A single entry stays even when the limit
    // is 0.
    if (FPageCache.size() > 1 && kept > pagesInCache()) {
        CacheEntry last = FPageCache.takeLast();
        evict(last);
    }
    return page;
}

// Deletes a page after clearing what points to it. The entry must already be out of FPageCache, as
// both callers see to, or the cache would keep a dead pointer.
void TvdxPreviewPages::evict(CacheEntry &entry)
{
    // With the file cache the page's records leave memory as well.
    if (useFileCache() && unloadable(entry.key)) {
        TvdXMLItem *item = StoredPageItem(entry.key);
        if (item->Loaded()) {
            FXMLDoc->UnloadItem(item);
            recordsTaken();
        }
    }
    if (entry.page == FLockedPage)
        FLockedPage = nullptr;
    if (FLastBuilt && FLastBuilt->page == entry.page)
        FLastBuilt.reset();
    if (FTypedBuilt && FTypedBuilt->page == entry.page)
        FTypedBuilt.reset();
    forgetTyped(entry.page);
    delete entry.page;
    // Cleared whichever page they belonged to, since they may point into the one just deleted.
    LastObjectOver = nullptr;
    LastDrill = nullptr;
}

// Deletes all cached pages but the locked one, which becomes the only entry.
void TvdxPreviewPages::ClearCache()
{
    TvdxReportPage *pinned = nullptr;
    int pinnedKey = -1;
    QList<CacheEntry> entries;
    // Swapped out first, so FPageCache holds no page that is being deleted while evict runs.
    std::swap(entries, FPageCache);
    for (auto &e : entries) {
        if (e.page == FLockedPage && FLockedPage) {
            pinned = e.page;
            pinnedKey = e.key;
            continue;
        }
        evict(e);
    }
    if (pinned) {
        FLockedPage = pinned;
        FPageCache.append({pinnedKey, pinned});
    }
    // Needed here too: with only a locked page in the cache, evict was never called.
    LastObjectOver = nullptr;
    LastDrill = nullptr;
}

// Pins the first entry. That is the page GetPage has just returned, provided no other page was
// locked at the time, so call it straight after GetPage.
void TvdxPreviewPages::LockPage()
{
    if (!FPageCache.isEmpty())
        FLockedPage = FPageCache.first().page;
}

// The page stays in the cache, but from now on counts against the limit and can be evicted.
void TvdxPreviewPages::UnlockPage() { FLockedPage = nullptr; }

// Gives the page size in pixels without building a page that comes from a source page: the
// source's size, replaced by a paper size found in the item. An index without an item gives 0 by
// 0.
QPointF TvdxPreviewPages::GetPageSize(int index)
{
    TvdXMLItem *item = PageItem(index);
    if (!item)
        return {};
    long double w = 0, h = 0;
    if (storedWhole(item)) {
        // A page stored whole has no source to ask, so it is built, which may push another page
        // out of the cache.
        if (TvdxReportPage *page = GetPage(index)) {
            w = page->Width();
            h = page->Height();
        }
    } else {
        bool ok = false;
        const int p = item->Name().mid(4, 5).toInt(&ok);
        if (ok && p >= 0 && p < FSourcePages.size()) {
            w = FSourcePages[p]->Width();
            h = FSourcePages[p]->Height();
        }
    }
    // Rounds to whole pixels, halves to the even number in the default rounding mode: 792.5 gives
    // 792 and 793.5 gives 794.
    qreal x = std::nearbyint(double(w)), y = std::nearbyint(double(h));
    if (item->Text().size() > 10) {
        bool has = false;
        const long double pw = vdxPropFloat(item, QStringLiteral("PaperWidth"), &has);
        if (has)
            x = std::nearbyint(double(pw * vdxMMFactor));
        const long double ph = vdxPropFloat(item, QStringLiteral("PaperHeight"), &has);
        if (has)
            y = std::nearbyint(double(ph * vdxMMFactor));
    }
    return {x, y};
}

// ---------------------------------------------------------------------------
void TvdxPreviewPages::AddFrom(TvdxReport *report)
{
    if (report)
        AddFromPreviewPages(report->PreviewPages());
}

// Copies one outline level and, through itself, those below it. Levels deeper than vdxMaxNesting
// are left out.
static void copyOutline(TvdxCustomOutline *from, TvdxCustomOutline *to, TvdxPreviewPages *target, int base,
                        int depth)
{
    if (depth > vdxMaxNesting)
        return;
    const int n = from->Count();
    for (int i = 0; i < n; ++i) {
        QString text;
        int page = 0, top = 0;
        from->GetItem(i, text, page, top);
        // AddItem is given no page number, so the target's current page carries it: with base 5,
        // an entry for page 2 is added while CurPage is 7.
        target->CurPage = base + page;
        to->AddItem(text, top);
        from->LevelDown(i);
        copyOutline(from, to, target, base, depth + 1);
        from->LevelUp();
        // AddItem has already gone down into the new entry, so the target needs a step up but no
        // LevelDown of its own.
        to->LevelUp();
    }
}

// Appends the pages, anchors and outline of another prepared report. Appending to itself is
// refused, as the loop's bound would grow with every page added.
void TvdxPreviewPages::AddFromPreviewPages(TvdxCustomPreviewPages *vPreviewPages)
{
    auto *other = dynamic_cast<TvdxPreviewPages *>(vPreviewPages);
    if (!other || other == this)
        return;
    // Taken before any page is added: it is the shift for all page numbers copied below.
    const int base = Count();
    TvdXMLItem *pages = PagesItem();
    TvdxXMLSerializer ser;
    for (int i = 0; i < other->Count(); ++i) {
        TvdxReportPage *page = other->GetPage(i);
        // A page that cannot be built still gets an empty item. Otherwise the pages after it would
        // move up by one and the shifted anchors and outline entries would miss them.
        TvdXMLItem *item = pages->Add(page ? page->ClassName() : QStringLiteral("TvdxReportPage"));
        if (!page)
            continue;
        // Written whole under its class name, so it does not depend on the source pages of this
        // report.
        item->SetText(ser.ObjToXML(page).trimmed());
        for (TvdxComponent *child : page->Objects().List())
            writeObject(child, item, true, 0, false);
    }
    TvdXMLItem *anchors = RootItem("anchors");
    TvdXMLItem *theirs = other->RootItem("anchors");
    for (int i = 0; i < theirs->Count(); ++i) {
        TvdXMLItem *a = anchors->Add(QStringLiteral("item"));
        a->SetText(theirs->Items(i)->Text());
        // With 4 pages here before, an anchor on page 2 of the other report now points to page 6.
        a->SetPropAsInteger(QStringLiteral("page"), vdxPropInt(theirs->Items(i), QStringLiteral("page")) + base);
    }
    // copyOutline uses CurPage to pass page numbers, so the value is put back afterwards.
    const int savedPage = CurPage;
    Outline()->LevelRoot();
    other->Outline()->LevelRoot();
    copyOutline(other->Outline(), Outline(), this, base, 0);
    CurPage = savedPage;
    if (other->Count() > 0) {
        // GetLastY is asked with the other report on its last page. Its CurPage is then left at
        // -1, not at its former value.
        other->CurPage = other->Count() - 1;
        FLastY = other->GetLastY(0);
        other->CurPage = -1;
    }
    ClearCache();
}
