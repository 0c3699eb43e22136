// Mouse events over prepared pages (hover, hints, hyperlinks, drill-down,
// objects changed by a click) and the page editing the preview uses.
#include "engine/vdxPreviewPages.h"

#include "core/vdxXMLSerializer.h"
#include "engine/vdxPreviewInteraction.h"
#include "engine/vdxPreviewPages_p.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_hyperlink.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_picture.h"
#include "report/vdxPreviewPagesList.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"
#include "script/ov_iclassesrtti.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QToolTip>
#include <QUrl>
#include <cmath>

// Turns mouse events on a prepared page into object events, hints, link targets, drill-down and
// record changes, and inserts, rewrites or deletes prepared pages. ObjectOver pins the page, finds
// the view under the mouse and runs the report's handlers, then hands a clicked link to
// followHyperlink or a changed view to ModifyObject. LastObjectOver and LastDrill carry the
// hovered view and group header from one event to the next, so code that may free those objects
// clears both first. Page edits change the record tree, then the references that hold page
// numbers, and end with ClearCache.
Qt::CursorShape vdxQtCursorShape(int cursor)
{
    switch (cursor) {
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case -11: return Qt::WaitCursor;
    case -12: return Qt::DragMoveCursor;
    case -13: case -18: return Qt::ForbiddenCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: case 150: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// Returns a reference to one shared function object, so a caller can replace the way links are
// opened for the whole program. An emptied function is allowed for: followHyperlink tests it
// before the call.
TvdxUrlOpener &vdxUrlOpener()
{
    static TvdxUrlOpener opener = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
    return opener;
}

bool vdxIsOpenableUrl(const QString &url)
{
    // Strict parsing rejects malformed text instead of repairing it. A bare host name has no
    // scheme and is refused like a file address; mailto needs something after the colon, and http
    // or https needs a host.
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !u.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

namespace {

constexpr TvdxShiftState ssShift = 1;

// The part of a hint before "|" is shown at the mouse, the part after it
// (the whole hint without one) in the status line.
QString shortHint(const QString &hint)
{
    // Splits at the first bar: "Total|Sum of the rows" gives "Total" here and "Sum of the rows" in
    // longHint. Later bars stay in the long part.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString longHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

long double interactMarginPx(const TvdxReportPage *page, const char *name)
{
    // Margins are looked up by property name and scaled by vdxMMFactor. A name the page does not
    // have reads as 0 rather than failing.
    return page->property(name).toDouble() * vdxMMFactor;
}

// The page that holds a record: the child of the pages item above it.
TvdXMLItem *pageItemOf(TvdXMLItem *record, TvdXMLItem *pages)
{
    TvdXMLItem *item = record;
    // Climbs until the parent is the pages item. A record outside that tree runs out of parents
    // and gives null, which ModifyObject checks.
    while (item && item->Parent() != pages)
        item = item->Parent();
    return item;
}

// A detail template may only come from the linking report's folder or below.
QString detailPath(const QString &reportFile, const QString &detail)
{
    // A report without a file name has no folder of its own, so the current directory stands in
    // for it.
    const QString folder = reportFile.isEmpty() ? QDir::currentPath() : QFileInfo(reportFile).absolutePath();
    QString name = detail;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(QDir(folder), name);
    // The canonical path has links and ".." resolved, so the comparison below sees where the file
    // really lies. It is empty for a file that does not exist, which therefore ends as a refusal
    // too.
    const QString canonical = info.canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || root.isEmpty())
        return {};
    // The added slash makes the match stop at a folder boundary: with the root /data/rep,
    // /data/rep/a passes and /data/rep2/a does not.
    if (!canonical.startsWith(root + QLatin1Char('/')))
        return {};
    return canonical;
}

} // namespace

TvdxPinnedPage::TvdxPinnedPage(TvdxPreviewPages &pages, int index) : m_pages(&pages)
{
    m_page = pages.GetPage(index);
    if (!m_page)
        return;
    // The earlier lock is remembered so that pins can nest: the inner one hands the lock back in
    // Release.
    m_previous = pages.FLockedPage;
    pages.FLockedPage = m_page;
    m_held = true;
}

TvdxReportPage *TvdxPinnedPage::Page() const
{
    // Gives null once the lock has moved to another page or was cleared, even though this pin was
    // never released. Ask again after running code that may change the pages.
    return m_held && m_pages->FLockedPage == m_page ? m_page : nullptr;
}

void TvdxPinnedPage::Release()
{
    // May be called repeatedly; ObjectOver releases before refreshing the report and once more at
    // its end, where the second call does nothing.
    if (!m_held)
        return;
    m_held = false;
    if (m_pages->FLockedPage != m_page)
        return; // cleared or pinned anew meanwhile
    m_pages->FLockedPage = nullptr;
    // The previously locked page may have been freed in the meantime. Its pointer is only
    // compared, not followed, and the lock returns to it only if the cache still holds that page;
    // otherwise nothing stays locked.
    for (const auto &e : m_pages->FPageCache)
        if (e.page == m_previous && m_previous)
            m_pages->FLockedPage = m_previous;
}

// ---------------------------------------------------------------------------
void TvdxPreviewPages::ObjectOver(int index, int x, int y, TvdxMouseButton button, TvdxShiftState shift, double scale,
                                  int offsetX, int offsetY, TvdxPreviewIntEventParams &ep)
{
    // Nothing is handled while the engine is running, and the scale must be positive because mouse
    // positions are divided by it below.
    if (!FReport || index < 0 || index >= Count() || (FEngine && FEngine->Running) || scale <= 0)
        return;
    TvdxPinnedPage pin(*this, index);
    TvdxReportPage *page = pin.Page();
    if (!page)
        return;

    // 1. The page origin in device pixels.
    const bool mirror = page->MirrorMargins() && index % 2 == 1;
    const long double ox = offsetX + scale * interactMarginPx(page, mirror ? "RightMargin" : "LeftMargin");
    const long double oy = offsetY + scale * interactMarginPx(page, "TopMargin");
    TvdxCustomPreview *preview = FReport->Preview();
    auto *navigation = dynamic_cast<IvdxPreviewNavigation *>(preview);
    TvdxInteractiveEventsParams params;
    if (preview)
        preview->SetDefaultEventParams(params);
    else {
        params.Sender = nullptr;
        params.EventSender = esPreview;
        params.EditorsList = nullptr;
    }
    params.OffsetX = ox;
    params.OffsetY = oy;
    params.Scale = scale;

    // 2. The object under the mouse.
    TvdxComponent *obj = nullptr;
    // Only a move, or an event with no tracked object, searches the page. Other events go to the
    // object found earlier, so a click reaches the view that the last move entered.
    if (ep.MouseEventType == meMouseMove || !LastObjectOver) {
        // Undoes the origin and the zoom: with x = 250, ox = 50 and scale 2 the point on the page
        // is 100.
        const double px = double((x - ox) / scale), py = double((y - oy) / scale);
        LastDrill = nullptr;
        TvdxComponent *c = page->GetContainedComponent(px, py);
        // Bands never answer a point in the preview: the headers are asked.
        for (TvdxComponent *band : page->Objects().List())
            if (auto *header = qobject_cast<TvdxGroupHeader *>(band); header && header->DrillDown() && header->IsContain(px, py))
                LastDrill = header;
        // Only a view that contains the point itself counts; another kind of component found here
        // is treated as empty page.
        if (qobject_cast<TvdxView *>(c) && c->IsContain(px, py))
            obj = c;
    } else
        obj = LastObjectOver;
    auto *view = qobject_cast<TvdxView *>(obj);

    // 3. The drill-down header in hand.
    TvdxComponent *drill = LastDrill;
    // A view lying in a drill-down header takes that header, ahead of the one found by position.
    if (obj)
        if (auto *header = qobject_cast<TvdxGroupHeader *>(obj->Parent()); header && header->DrillDown())
            drill = header;

    // 4. A plain press empties the selection.
    const bool selecting = FReport->PreviewOptions()->Buttons().testFlag(TvdxPreviewOptions::pbSelection);
    bool repaint = params.Refresh;
    // Shift on a view keeps the selection, since step 5 then toggles that view in it. A press
    // where there is no view empties it even with Shift held.
    if (params.SelectionList && selecting && ep.MouseEventType == meMouseDown && (!obj || !(shift & ssShift)) &&
        params.SelectionList->Count() > 0) {
        params.SelectionList->Clear();
        repaint = true;
    }

    // 5. Hover, cursor, hint and the event itself.
    QString status;
    bool clickModified = false;
    const bool isClick = ep.MouseEventType == meClick || ep.MouseEventType == meDbClick;
    if (view) {
        // Relative to the page origin but still in device pixels: the scale is not divided out,
        // handlers find it in params.
        const int rx = x - int(std::nearbyint(double(ox))), ry = y - int(std::nearbyint(double(oy)));
        // The old view gets its leave event before the new one gets its enter event, and each is
        // told about the other.
        if (LastObjectOver && LastObjectOver != obj)
            if (auto *last = qobject_cast<TvdxView *>(LastObjectOver))
                FReport->DoMouseLeave(last, rx, ry, obj, params);
        if (LastObjectOver != obj) {
            TvdxComponent *previous = LastObjectOver;
            // Set before the enter handler runs, so code called from there already finds the new
            // object as the tracked one.
            LastObjectOver = obj;
            FReport->DoMouseEnter(view, previous, params);
        }
        ep.Cursor = view->Cursor();
        if (!view->Hyperlink()->Value().isEmpty()) {
            status = view->Hyperlink()->Value();
            // The hand replaces the default cursor only; a cursor chosen for the view stays. The
            // link's value put in the status here gives way to a hint, if one is shown.
            if (view->Cursor() == vdxCrDefault)
                ep.Cursor = vdxCrHandPoint;
        }
        if (!view->Hint().isEmpty() && view->ShowHint() && preview && preview->UseReportHints) {
            status = longHint(view->Hint());
            const QString hint = shortHint(view->Hint());
            preview->setToolTip(hint);
            const QPoint at(x, y + (preview->HasVisibleTabs() ? 22 : 0));
            QToolTip::showText(preview->mapToGlobal(at), hint, preview);
        }
        switch (ep.MouseEventType) {
        case meClick:
        case meDbClick:
            // The call reports through clickModified whether the view was changed; step 6 writes
            // the record only then.
            FReport->DoPreviewClick(view, button, shift, clickModified, params, ep.MouseEventType == meDbClick);
            break;
        case meMouseMove:
            view->MouseMove(rx, ry, shift, params);
            break;
        case meMouseUp:
            FReport->DoMouseUp(view, rx, ry, button, shift, params);
            break;
        case meMouseDown:
            ep.RetResult = view->MouseDown(rx, ry, button, shift, params);
            if ((shift & ssShift) && selecting && params.SelectionList) {
                if (params.SelectionList->IndexOf(view) >= 0)
                    params.SelectionList->Remove(view);
                else
                    params.SelectionList->Add(view);
                repaint = true;
            }
            break;
        case meDragOver:
            ep.RetResult = view->DragOver(ep.Sender, rx, ry, ep.State, ep.Accept, params);
            break;
        case meDragDrop:
            ep.RetResult = view->DragDrop(ep.Sender, x, y, params);
            break;
        case meMouseWheel:
            ep.RetResult = view->MouseWheel(shift, ep.WheelDelta, ep.MousePos, params);
            break;
        }
        // On a drill-down header a click belongs to the group, so the view's hyperlink is not
        // followed. Otherwise single and double clicks both follow it, and they do not raise
        // OnMouseOverObject.
        if (!isClick || drill) {
            if (FReport->OnMouseOverObject)
                FReport->OnMouseOverObject(view);
        } else
            followHyperlink(view);
    }

    // 6. A view the click changed goes back into its record.
    if (clickModified && LastObjectOver) {
        // Taken from LastObjectOver rather than obj: following a link may have cleared it, and
        // then there is nothing left to write back.
        TvdxComponent *changed = LastObjectOver;
        if (auto *memo = qobject_cast<TvdxCustomMemoView *>(changed))
            memo->ApplyPreviewHighlight();
        ModifyObject(changed);
        auto *changedView = qobject_cast<TvdxView *>(changed);
        if (changedView && !changedView->OnContentChanged().isEmpty()) {
            // The handler gets the view, a list to fill with other objects it changed, and a
            // refresh flag. Each component in the list is written to its record as well.
            TovHostList list;
            Variant args = Variant::arrayOf({Variant::fromObject(changedView), Variant::fromObject(&list),
                                             Variant(params.Refresh)});
            FReport->DoParamEvent(changedView->OnContentChanged(), args, true);
            // The flag is read back from the third argument. If the array did not come back whole,
            // it counts as false.
            const Variant refresh = args.isArray() && args.arrayHighBound(1) >= 2 ? args.arrayGet(2) : Variant(false);
            params.Refresh = refresh.toBool();
            for (int i = 0; i < list.Count(); ++i)
                if (auto *other = qobject_cast<TvdxComponent *>(list.Items(i)))
                    ModifyObject(other);
        }
        ep.RetResult = true;
        LastDrill = nullptr;
        repaint = true;
    }

    // 7. The mouse left the tracked object.
    if (!obj && LastObjectOver) {
        if (auto *last = qobject_cast<TvdxView *>(LastObjectOver))
            FReport->DoMouseLeave(last, x - int(std::nearbyint(double(ox))), y - int(std::nearbyint(double(oy))),
                                  nullptr, params);
        LastObjectOver = nullptr;
        LastDrill = nullptr;
        if (preview) {
            preview->setToolTip(QString());
            QToolTip::hideText();
        }
        // The empty message removes the link or hint text that the left object put in the status
        // line.
        FReport->SetProgressMessage(QString(), true);
    } else if (!status.isEmpty())
        FReport->SetProgressMessage(status, true);

    // 8.
    if (repaint || params.Refresh) {
        if (navigation)
            navigation->RepaintPages();
        else if (preview)
            preview->update();
    }

    // 9. Drill-down: a left click expands or collapses the group and the
    // report is prepared again (this store may be emptied by that).
    if (drill) {
        ep.Cursor = vdxCrHandPoint;
        if (ep.MouseEventType == meClick && button == mbLeft) {
            // Copied before the refresh, which may free the header. The state is a toggle: a name
            // in the list is removed, a missing one is added.
            const QString name = drill->property("DrillName").toString();
            QStringList &state = FReport->DrillState();
            if (state.contains(name))
                state.removeAll(name);
            else
                state.append(name);
            // Tracked pointers and the pin have to go before RefreshReport, because preparing
            // again may destroy the objects they point to.
            LastObjectOver = nullptr;
            LastDrill = nullptr;
            pin.Release();
            if (preview)
                preview->RefreshReport();
        }
    }

    // 10.
    pin.Release();
    // Runs after the pin is released, so delayed commands do not find this page still locked by
    // the event.
    FReport->RunDelayedCommands();
}

// Ends hovering without a mouse position, hence the zero offsets and scale 1. The detail openers
// call it before they change what is shown, so the hovered view still gets its leave event.
void TvdxPreviewPages::FireMouseLeave()
{
    TvdxInteractiveEventsParams params;
    TvdxCustomPreview *preview = FReport ? FReport->Preview() : nullptr;
    if (preview)
        preview->SetDefaultEventParams(params);
    params.OffsetX = 0;
    params.OffsetY = 0;
    params.Scale = 1;
    params.EditMode = dtSelect;
    if (FReport && LastObjectOver)
        if (auto *last = qobject_cast<TvdxView *>(LastObjectOver))
            FReport->DoMouseLeave(last, 0, 0, nullptr, params);
    LastObjectOver = nullptr;
    LastDrill = nullptr;
    if (preview) {
        preview->setToolTip(QString());
        QToolTip::hideText();
    }
}

// ---------------------------------------------------------------------------
void TvdxPreviewPages::followHyperlink(TvdxView *view)
{
    // A copy: what the link starts may free the view.
    TvdxHyperlink link;
    link.Assign(view->Hyperlink());
    TvdxCustomPreview *preview = FReport->Preview();
    auto *navigation = dynamic_cast<IvdxPreviewNavigation *>(preview);
    switch (link.Kind()) {
    case TvdxHyperlink::hkURL: {
        const QString url = link.Value().trimmed();
        if (url.isEmpty())
            break;
        if (!vdxIsOpenableUrl(url)) {
            FReport->SetProgressMessage(QStringLiteral("Only web and mail addresses are opened: %1").arg(url), true);
            break;
        }
        // The user confirms the address first; any answer but Yes leaves it unopened.
        if (vdUiProvider().MessageBox(QStringLiteral("Open %1?").arg(url), QStringLiteral("Hyperlink"),
                                      MB_YESNO | MB_ICONQUESTION) == IDYES)
            if (auto &open = vdxUrlOpener())
                open(url);
        break;
    }
    case TvdxHyperlink::hkAnchor:
        if (TvdXMLItem *anchor = FindAnchor(link.Value()); anchor && navigation) {
            // Anchors store the page from 0 while the preview counts from 1, so a stored 4 goes to
            // page 5.
            const int pageN = vdxPropInt(anchor, QStringLiteral("page")) + 1;
            navigation->SetPageNo(pageN);
            navigation->SetPosition(pageN, vdxPropInt(anchor, QStringLiteral("top")));
        }
        break;
    case TvdxHyperlink::hkPageNumber: {
        // A value that is not a whole number is ignored instead of jumping to page 0.
        bool ok = false;
        const int pageNo = link.Value().trimmed().toInt(&ok);
        if (ok && navigation)
            navigation->SetPageNo(pageNo);
        break;
    }
    case TvdxHyperlink::hkDetailReport:
        // A tab already open under the link's value is shown again, which saves preparing the
        // detail a second time.
        if (preview && preview->HasTab(link.Value()))
            preview->SwitchToTab(link.Value());
        else if (!link.DetailReport().isEmpty())
            openDetailReport(link);
        break;
    case TvdxHyperlink::hkDetailPage:
        if (preview && preview->HasTab(link.Value()))
            preview->SwitchToTab(link.Value());
        else if (!link.DetailPage().isEmpty())
            openDetailPage(link);
        break;
    case TvdxHyperlink::hkCustom:
    case TvdxHyperlink::hkNone:
        break;
    }
}

void TvdxPreviewPages::openDetailReport(const TvdxHyperlink &link)
{
    FireMouseLeave();
    // Owned here until AddPreviewTab takes it, so each early return below frees the report.
    auto detail = std::make_unique<TvdxReport>();
    detail->SetPreviewOptions(FReport->PreviewOptions());
    detail->EngineOptions()->Assign(FReport->EngineOptions());
    if (detail->PreviewPages() && PictureCacheOptions())
        if (auto *options = detail->PreviewPages()->PictureCacheOptions())
            options->Assign(PictureCacheOptions());
    detail->OnLoadTemplate = FReport->OnLoadTemplate;
    bool loaded = false;
    // The application's handler is asked first. Only if it is absent or returns false is the name
    // looked up as a file, under the folder rule of detailPath.
    if (FReport->OnLoadDetailTemplate && FReport->OnLoadDetailTemplate(detail.get(), link.DetailReport()))
        loaded = true;
    else {
        const QString path = detailPath(FReport->FileName(), link.DetailReport());
        if (path.isEmpty()) {
            FReport->SetProgressMessage(
                QStringLiteral("Detail report refused: %1 is not in the report's folder").arg(link.DetailReport()), true);
            return;
        }
        loaded = detail->LoadFromFile(path);
    }
    // A report that did not load opens no tab and goes at once.
    if (!loaded)
        return;
    // Variables are set between loading and preparing, so that the detail is built with the values
    // of this link.
    link.AssignVariables(detail.get());
    detail->PrepareReport(true);
    TvdxCustomPreview *preview = FReport->Preview();
    if (!preview)
        return;
    preview->AddPreviewTab(detail.release(), link.Value(), link.TabCaption(), true, nullptr);
    LastObjectOver = nullptr;
    LastDrill = nullptr;
}

void TvdxPreviewPages::openDetailPage(const TvdxHyperlink &link)
{
    auto *page = qobject_cast<TvdxPage *>(FReport->FindObject(link.DetailPage()));
    if (!page)
        return;
    link.AssignVariables(FReport);
    FireMouseLeave();
    // Clears an earlier stop of the same report before it prepares again.
    FReport->SetTerminated(false);
    FReport->PreviewPagesList()->AddAsCurrent();
    TvdxCustomPreview *preview = FReport->Preview();
    if (preview) {
        preview->Lock();
        // The tab shows this same report, so unlike in openDetailReport no new report object is
        // handed over.
        preview->AddPreviewTab(FReport, link.Value(), link.TabCaption(), false, page);
    }
    try {
        FReport->PreparePage(page);
    } catch (...) {
        // The lock taken above must be undone on failure as well, before the exception goes on to
        // the caller.
        if (preview)
            preview->Unlock(true);
        throw;
    }
    if (preview)
        preview->Unlock(true);
}

// ---------------------------------------------------------------------------
void TvdxPreviewPages::ModifyObject(TvdxComponent *component)
{
    if (!component || !component->SerializedItem())
        return;
    TvdXMLItem *record = component->SerializedItem();
    // The record's name is the key of the source object it was made from; the record holds the
    // differences from that source.
    TvdxComponent *source = FDictionary.GetObject(record->Name());
    const auto state = component->vdComponentState();
    component->SetvdComponentState(state | TvdxComponent::csVdxModifyObject);
    QString text;
    try {
        // Without a source there is nothing to take a plain difference from; pictures and
        // components with csDefaultDiff also go through AllDiff.
        if (!source || component->vdComponentStyle().testFlag(TvdxComponent::csDefaultDiff) ||
            qobject_cast<TvdxPictureView *>(component))
            text = component->AllDiff(source);
        else
            text = component->Diff(source);
    } catch (...) {
        // The modify flag is set only around the serialization, so the old state is put back on
        // failure too.
        component->SetvdComponentState(state);
        throw;
    }
    component->SetvdComponentState(state);
    record->SetText(text.trimmed());
    record->SetValue(QString()); // the text is in the record now
    // An edited page stays in memory: unloading would read the old records back.
    if (TvdXMLItem *page = pageItemOf(record, PagesItem()))
        page->SetUnloadable(false);
}

void TvdxPreviewPages::ModifyPage(int index, TvdxReportPage *page)
{
    TvdXMLItem *item = PageItem(index);
    if (!item || !page)
        return;
    // The new records are built aside first: if writing one of them throws, the stored page is
    // still untouched.
    TvdXMLItem written;
    written.SetName(page->ClassName());
    written.SetText(TvdxXMLSerializer().ObjToXML(page).trimmed());
    for (TvdxComponent *child : page->Objects().List())
        writeObject(child, &written, true, 0, false);
    recordsTaken();
    item->Clear();
    item->SetName(written.Name());
    item->SetText(written.Text());
    // AddItem moves the record to its new parent, which shortens the list here; the loop ends
    // because of that.
    while (written.Count() > 0)
        item->AddItem(written.Items(0));
    item->SetUnloadable(false);
    if (FLockedPage == page)
        FLockedPage = nullptr;
    ClearCache();
}

void TvdxPreviewPages::movePageReferences(int index, int delta)
{
    // Callers have already changed the page list, so this is the new count. Inserting at 2 moves
    // references 2 to 3 and leaves 1. Deleting the last of five pages, index 4, leaves four, and
    // its references go to min(4, 3) = 3.
    const int count = Count();
    auto moved = [&](int page) {
        if (delta > 0)
            return page >= index ? page + delta : page;
        // Items of a deleted page go to the page that takes its place.
        if (page > index)
            return page + delta;
        return std::min(page, std::max(count - 1, 0));
    };
    TvdXMLItem *anchors = RootItem("anchors");
    for (int i = 0; i < anchors->Count(); ++i) {
        TvdXMLItem *a = anchors->Items(i);
        a->SetPropAsInteger(QStringLiteral("page"), moved(vdxPropInt(a, QStringLiteral("page"))));
    }
    std::function<void(TvdXMLItem *, int)> shiftOutline = [&](TvdXMLItem *item, int depth) {
        if (depth > vdxMaxNesting)
            return;
        for (int i = 0; i < item->Count(); ++i) {
            TvdXMLItem *o = item->Items(i);
            o->SetPropAsInteger(QStringLiteral("page"), moved(vdxPropInt(o, QStringLiteral("page"))));
            shiftOutline(o, depth + 1);
        }
    };
    shiftOutline(RootItem("outline"), 0);

    // Logical numbers: one entry per page; the numbering run around the
    // changed page gains or loses one page.
    TvdXMLItem *numbers = NumbersItem();
    // With no numbering entry for this page the logical numbers stay as they are; anchors and
    // outline have already been moved.
    if (index < 0 || index >= numbers->Count())
        return;
    auto n = [&](int i) { return vdxPropInt(numbers->Items(i), QStringLiteral("n")); };
    auto add = [&](int i, const char *name, int d) {
        TvdXMLItem *e = numbers->Items(i);
        const QString key = QLatin1String(name);
        // An entry without the attribute does not gain one.
        if (e->PropExists(key))
            e->SetPropAsInteger(key, vdxPropInt(e, key) + d);
    };
    // A numbering run starts where n is 1; walking back finds the start of the run this page
    // belongs to.
    int runStart = index;
    while (runStart > 0 && n(runStart) != 1)
        --runStart;
    int first = index; // the first entry that renumbers
    if (delta > 0) {
        auto *copy = new TvdXMLItem();
        copy->SetName(QStringLiteral("page"));
        // The new page takes the number of the page it pushes back. Inserting at 1 in a run 1, 2,
        // 3 gives 1, 2, 2, 3; entries from index 2 on then gain one, making 1, 2, 3, 4.
        copy->SetText(numbers->Items(index)->Text());
        numbers->InsertItem(index, copy);
        first = index + 1;
    } else
        delete numbers->Items(index);
    int runEnd = first;
    // Steps over the first entry without testing it: after an insertion at the start of a run that
    // entry still has n = 1 but belongs to this run.
    if (runEnd < numbers->Count())
        ++runEnd;
    while (runEnd < numbers->Count() && n(runEnd) != 1)
        ++runEnd;
    // With runs 1, 2, 3 and 1, 2, deleting index 2 leaves first on the next run's 1. That run must
    // keep its numbers, so only the t values of the two entries before it drop.
    if (delta < 0 && first < numbers->Count() && n(first) == 1)
        runEnd = first; // the deleted page ended its run
    for (int i = first; i < runEnd; ++i)
        add(i, "n", delta);
    for (int i = runStart; i < runEnd; ++i)
        add(i, "t", delta);
}

void TvdxPreviewPages::AddEmptyPage(int index)
{
    TvdXMLItem *pages = PagesItem();
    // The index must name an existing page, so this inserts before a page and cannot append after
    // the last one.
    if (pages->Count() == 0 || index < 0 || index >= pages->Count())
        return;
    auto *item = new TvdXMLItem();
    item->SetName(pages->Items(index)->Name());
    pages->InsertItem(index, item);
    // Cached pages are keyed by index, so those at or behind the new page move up by one with
    // their records.
    for (auto &e : FPageCache)
        if (e.key >= index)
            ++e.key;
    movePageReferences(index, 1);
    ClearCache();
}

void TvdxPreviewPages::DeletePage(int index)
{
    TvdXMLItem *pages = PagesItem();
    // The last remaining page is not deleted.
    if (pages->Count() <= 1 || index < 0 || index >= pages->Count())
        return;
    for (auto &e : FPageCache) {
        if (e.key == index && e.page == FLockedPage)
            FLockedPage = nullptr;
        if (e.key > index)
            --e.key;
        else if (e.key == index)
            e.key = -1;
    }
    // Called while the records still exist; ModifyPage keeps the same order before it clears its
    // item.
    recordsTaken();
    delete pages->Items(index);
    movePageReferences(index, -1);
    ClearCache();
}
