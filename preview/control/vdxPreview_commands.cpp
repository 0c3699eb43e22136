// The commands that act on the shown prepared report as a whole: print,
// export (one tab or all tabs as one document), load, save, page settings,
// editing a page in the designer, adding, deleting and clearing pages.
#include "preview/control/vdxPreview.h"

#include "engine/vdxPreviewPages.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "preview/control/vdxPreviewTabs.h"
#include "preview/vdxPageSettingsForm.h"
#include "preview/workspace/vdxPreviewWorkspace.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_export.h"
#include "report/vdxClass_hyperlink.h"
#include "report/vdxClass_io.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"
#include "report/vdxDMPClass.h"
#include "report/vdxPreviewPagesList.h"

#include <QBuffer>
#include <QDir>
#include <QPointer>
#include <memory>

namespace {

// Holds one lock of the preview for its lifetime: every Lock is matched by
// exactly one Unlock, however the command ends.
class CommandLockGuard {
public:
    // The lock ends with the enclosing scope, on a return or an exception alike. Commands that
    // report a failure after unlocking put the guard in an inner block.
    explicit CommandLockGuard(TvdxPreview *preview) : m_preview(preview) { m_preview->Lock(); }
    ~CommandLockGuard() { m_preview->Unlock(true); }
    CommandLockGuard(const CommandLockGuard &) = delete;
    CommandLockGuard &operator=(const CommandLockGuard &) = delete;

private:
    TvdxPreview *m_preview;
};

QString commandsVp3Filter()
{
    // The open dialog takes a description with the pattern in brackets; the save transport gets
    // its own string, with the pattern repeated after a bar.
    return TvdxPreview::ResText(QStringLiteral("clVP3files"), QStringLiteral("Prepared Report")) + QStringLiteral(" (*.vp3)");
}

// Rethrows the stored exception to find its type, so the caller has to pass a non-null pointer, as
// std::current_exception gives inside a catch block. The first matching handler wins, which is why
// the more specific type stands first.
QString commandsFailureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

// ---------------------------------------------------------------------------
void TvdxPreview::Print()
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    if (FRunning || !pages)
        return;
    // The prepared pages count the current page from 0.
    pages->CurPreviewPage = FPageNo - 1;
    CommandLockGuard lock(this);
    // Caught within the lock's scope, so the failure is reported while the preview is still locked
    // and does not reach the caller.
    try {
        pages->Print();
    } catch (...) {
        reportFailure(commandsFailureText(std::current_exception()));
    }
}

// Runs one filter over the current pages or, through CompositeExport, over a united copy of the
// tabs. An exception is reported and leaves the answer false, the same as an export that did not
// finish.
bool TvdxPreview::Export(TvdxCustomExportFilter *filter, bool exportsAllTabs)
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    if (FRunning || !pages || !filter)
        return false;
    pages->CurPreviewPage = FPageNo - 1;
    TvdxReport *report = GetReport();
    // A dot-matrix report swaps the text filter for the registered dot-matrix one. The class name
    // has to match exactly, so a filter class derived from TvdxTextExport is kept.
    if (report && report->DotMatrixReport() && vdxDotMatrixExportFilter()
        && qstrcmp(filter->metaObject()->className(), "TvdxTextExport") == 0)
        filter = vdxDotMatrixExportFilter();
    CommandLockGuard lock(this);
    bool done = false;
    try {
        done = exportsAllTabs ? CompositeExport(filter) : pages->Export(filter);
    } catch (...) {
        reportFailure(commandsFailureText(std::current_exception()));
    }
    // What the filter has to say of the file it wrote, once it is written.
    const QStringList warnings = done ? filter->Warnings() : QStringList();
    // The filter variable may have been replaced above, so these warnings come from the filter
    // that ran, not necessarily from the one passed in.
    if (!warnings.isEmpty())
        vdUiProvider().MessageDlg(warnings.join(QStringLiteral("\n\n")), TvdMsgDlgType::Warning, mbOK);
    return done;
}

// Builds a temporary page set from the pages of the tabs in tab order, rewrites links whose
// targets move, and exports it. It takes no lock and catches no exception; Export supplies both
// when it makes the call.
bool TvdxPreview::CompositeExport(TvdxCustomExportFilter *filter)
{
    TvdxReport *report = GetReport();
    TvdxCustomPreviewPages *pages = PreviewPages();
    TvdxPreviewTabItem *first = FTabItems->GetItems(0);
    if (!report || !pages || !filter || !first || !first->PreviewPages)
        return false;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // The first tab goes through a stream, so the united set starts as a copy and the link changes
    // below do not touch the tab's own pages. The position is at the end after writing, hence the
    // seek before loading.
    first->PreviewPages->SaveToStream(stream);
    stream.seek(0);
    TvdxPreviewPagesList *list = report->PreviewPagesList();
    TvdxCustomPreviewPages *united = list->Add();
    // The united document goes however the export ends.
    struct UnitedSet {
        TvdxPreviewPagesList *list;
        TvdxCustomPreviewPages *set;
        ~UnitedSet() { list->Delete(set); }
    } remove{list, united};
    united->SetEngine(pages->Engine());
    united->LoadFromStream(stream, false);
    stream.close();

    // The first page of the tab of that name in the united document, 0 when
    // no tab has it.
    auto tabFirstPageNo = [this](const QString &name) {
        // Adds up the pages of the tabs before the match, starting at 1. With tabs of 3, 4 and 2
        // pages, the third tab starts at 1 + 3 + 4 = 8. If names repeat, the first tab wins.
        int n = 1;
        for (int i = 0; i < FTabItems->Count(); ++i) {
            TvdxPreviewTabItem *item = FTabItems->GetItems(i);
            if (item->Name == name)
                return n;
            n += item->PreviewPages ? item->PreviewPages->Count() : 0;
        }
        return 0;
    };
    // Held in a std::function because the lambda calls itself for child objects. It captures by
    // reference, so it can be used only while this call runs.
    std::function<void(TvdxComponent *, int, int)> fixObject = [&](TvdxComponent *obj, int offset, int depth) {
        // Limits the recursion: objects on the page have depth 0, and anything nested deeper than
        // 64 keeps its links unchanged.
        if (depth > 64)
            return;
        // Children come before the type check, so views inside an object that is not itself a view
        // are reached too.
        for (TvdxComponent *child : obj->Objects().List())
            fixObject(child, offset, depth + 1);
        auto *view = qobject_cast<TvdxView *>(obj);
        if (!view)
            return;
        TvdxHyperlink *link = view->Hyperlink();
        switch (link->Kind()) {
        case TvdxHyperlink::hkPageNumber: {
            bool ok = false;
            // Page links count within their own tab. In a second tab that follows 3 pages, a link
            // to 2 becomes 5. A value that is not a whole number is left as it is.
            const int n = link->Value().trimmed().toInt(&ok);
            if (ok)
                link->SetValue(QString::number(n + offset));
            break;
        }
        case TvdxHyperlink::hkDetailReport:
        case TvdxHyperlink::hkDetailPage: {
            link->SetDetailPage(QString());
            link->SetReportVariable(QString());
            link->SetExpression(QString());
            // The link's value is looked up as a tab name, so it has to be read before SetValue
            // replaces it. A match turns the detail link into a plain page link, since its target
            // is now inside the same document.
            const int n = tabFirstPageNo(link->Value());
            if (n >= 1) {
                link->SetKind(TvdxHyperlink::hkPageNumber);
                link->SetValue(QString::number(n));
            } else {
                link->SetKind(TvdxHyperlink::hkURL);
                link->SetValue(QString());
            }
            break;
        }
        default:
            break;
        }
    };
    int offset = 0;
    for (int i = 0; i < FTabItems->Count(); ++i) {
        TvdxPreviewTabItem *item = FTabItems->GetItems(i);
        if (!item->PreviewPages)
            continue;
        // The first tab's pages are already there from the stream; adding them again would double
        // them and shift the later offsets.
        if (i > 0)
            united->AddFromPreviewPages(item->PreviewPages);
        const int count = item->PreviewPages->Count();
        for (int j = 0; j < count; ++j) {
            TvdxReportPage *page = united->GetPage(offset + j);
            if (!page)
                continue;
            for (TvdxComponent *obj : page->Objects().List())
                fixObject(obj, offset, 0);
            // Hands the page with its rewritten links back to the united set before the next one
            // is fetched.
            united->ModifyPage(offset + j, page);
        }
        // Advances by the tab's full count, even if some pages could not be fetched, so it stays
        // equal to the index of the next tab's first page. Tabs without pages add nothing here or
        // in tabFirstPageNo.
        offset += count;
    }
    return united->Export(filter);
}

// ---------------------------------------------------------------------------
void TvdxPreview::LoadFromFile()
{
    if (FRunning || !PreviewPages())
        return;
    const QString name = vdUiProvider().OpenFileName(QString(), QString(), commandsVp3Filter());
    // An empty name means the dialog was cancelled, and the shown pages stay as they are.
    if (name.isEmpty())
        return;
    FWorkspace->viewport()->update();
    LoadFromFile(name);
}

void TvdxPreview::LoadFromFile(const QString &fileName)
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    if (FRunning || !pages)
        return;
    // Kept outside the locked block, so the message appears only after the lock has been released.
    QString failure;
    {
        CommandLockGuard lock(this);
        ShowMessage(ResText(QStringLiteral("clLoading"), QStringLiteral("Loading file...")));
        try {
            pages->LoadFromFile(fileName, false);
        } catch (...) {
            failure = commandsFailureText(std::current_exception());
            // What a broken file left behind is not shown: the preview stays empty and usable.
            try {
                // A second failure while clearing is dropped, so the user is told of the one that
                // broke the load.
                pages->Clear();
            } catch (...) {
            }
        }
        // The search hit and the workspace's page index refer to the pages that were just
        // replaced, so both are reset on success and on failure.
        FSearch.Found = false;
        FAllowF3 = false;
        FWorkspace->FEMFImagePage = -1;
        SetPageNo(1);
        UpdateOutline();
    }
    SetPageNo(1);
    if (!failure.isEmpty())
        reportFailure(QStringLiteral("Cannot load %1: %2").arg(QDir::toNativeSeparators(fileName), failure));
}

void TvdxPreview::SaveToFile()
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    if (FRunning || !pages)
        return;
    // The dialog transport is preferred when one is registered, otherwise the default is used.
    // With neither, the command ends without doing anything.
    TvdxIOTransportClass cls = vdxDialogIOTransportClass() ? vdxDialogIOTransportClass() : vdxDefaultIOTransportClass();
    if (!cls)
        return;
    std::unique_ptr<TvdxCustomIOTransport> transport(cls(nullptr, true));
    transport->CreatedFrom = fvPreview;
    transport->DefaultExt = QStringLiteral(".vp3");
    transport->SetFilterString(ResText(QStringLiteral("clVP3files"), QStringLiteral("Prepared Report"))
                               + QStringLiteral(" (*.vp3)|*.vp3"));
    try {
        pages->SaveToFilter(transport.get(), QString());
    } catch (...) {
        reportFailure(commandsFailureText(std::current_exception()));
    }
    FWorkspace->viewport()->update();
}

void TvdxPreview::SaveToFile(const QString &fileName)
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    if (FRunning || !pages)
        return;
    // Filled inside the lock and reported after it, as in LoadFromFile; the shown pages are not
    // changed by a failed save.
    QString failure;
    {
        CommandLockGuard lock(this);
        ShowMessage(ResText(QStringLiteral("clSaving"), QStringLiteral("Saving file...")));
        try {
            pages->SaveToFile(fileName);
        } catch (...) {
            failure = commandsFailureText(std::current_exception());
        }
    }
    if (!failure.isEmpty())
        reportFailure(QStringLiteral("Cannot save %1: %2").arg(QDir::toNativeSeparators(fileName), failure));
}

// ---------------------------------------------------------------------------
void TvdxPreview::PageSetupDlg()
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    TvdxReport *report = GetReport();
    if (FRunning || !pages || !report)
        return;
    // The page stays built while the dialog edits it.
    std::unique_ptr<TvdxPinnedPage> pin;
    TvdxReportPage *page = nullptr;
    // Only a TvdxPreviewPages store can pin a page; other page sets hand out the page directly.
    // The page pointer is usable only while the pin exists.
    if (auto *store = dynamic_cast<TvdxPreviewPages *>(pages)) {
        pin = std::make_unique<TvdxPinnedPage>(*store, FPageNo - 1);
        page = pin->Page();
    } else
        page = pages->GetPage(FPageNo - 1);
    if (!page)
        return;
    bool needRebuild = false;
    if (!vdxExecutePageSettings(report, page, needRebuild, Printers))
        return;
    // A rebuild prepares the report again, so the settings go to its design pages, every one of
    // them, and not just to the prepared page that was edited. Without a rebuild, only the current
    // prepared page is modified.
    if (needRebuild) {
        for (int i = 0; i < report->PagesCount(); ++i) {
            auto *target = qobject_cast<TvdxReportPage *>(report->Pages(i));
            if (!target)
                continue;
            target->SetOrientation(page->Orientation());
            target->SetPaperWidth(page->PaperWidth());
            target->SetPaperHeight(page->PaperHeight());
            target->SetPaperSize(page->PaperSize());
            target->SetLeftMargin(page->LeftMargin());
            target->SetRightMargin(page->RightMargin());
            target->SetTopMargin(page->TopMargin());
            target->SetBottomMargin(page->BottomMargin());
        }
        // The pin is released before the refresh replaces the prepared pages. The page pointer
        // must not be used after this, so its settings are copied first.
        pin.reset();
        try {
            RefreshReport();
        } catch (...) {
            reportFailure(commandsFailureText(std::current_exception()));
        }
        return;
    }
    // Declared after the pin, so it is destroyed first: the preview unlocks while the page is
    // still pinned.
    CommandLockGuard lock(this);
    try {
        pages->ModifyPage(FPageNo - 1, page);
    } catch (...) {
        reportFailure(commandsFailureText(std::current_exception()));
    }
}

// Copies the current page into a temporary report, flattens it, and opens that in the designer.
// The prepared page changes only through ModifyPage, when the designer call answers true.
void TvdxPreview::Edit()
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    TvdxReportPage *page = pages ? pages->GetPage(FPageNo - 1) : nullptr;
    if (!page)
        return;
    try {
        auto temp = std::make_unique<TvdxReport>();
        // The copy keeps the page's kind, so a dot-matrix page is edited as one.
        TvdxReportPage *copy = qobject_cast<TvdxDMPPage *>(page) ? new TvdxDMPPage(temp.get())
                                                                 : new TvdxReportPage(temp.get());
        copy->AssignAll(page);
        copy->SetParent(temp.get());
        // Objects of bands come onto the page where they stand; the bands go.
        const QList<TvdxComponent *> all = copy->AllObjects();
        QList<QPointer<TvdxComponent>> bands;
        for (TvdxComponent *obj : all) {
            if (auto *view = qobject_cast<TvdxView *>(obj)) {
                // The text is already prepared, so the copy is cut off from its data, and the
                // restrictions are lifted to let the designer change it.
                view->SetDataField(QString());
                view->SetDataSet(nullptr);
                view->SetRestrictions({});
            }
            if (qobject_cast<TvdxBand *>(obj)) {
                bands << obj;
                continue;
            }
            if (obj->Parent() && obj->Parent() != copy && qobject_cast<TvdxBand *>(obj->Parent())) {
                // Read before the parent changes, because the absolute place includes the band's
                // offset. A view at left 10 in a band at left 30 ends up at 40 on the page.
                const long double left = obj->AbsLeft(), top = obj->AbsTop();
                obj->SetParentFont(false);
                obj->SetParent(copy);
                obj->SetLeft(left);
                obj->SetTop(top);
                if (auto *view = qobject_cast<TvdxView *>(obj))
                    if (view->Align() == TvdxView::baBottom || view->Align() == TvdxView::baClient)
                        view->SetAlign(TvdxView::baNone);
            }
        }
        // Deleted only after the loop, since the list still holds plain pointers to them. The
        // QPointer turns null if a band was already destroyed along with another, and deleting
        // null does nothing.
        for (const QPointer<TvdxComponent> &band : std::as_const(bands))
            delete band.data();
        if (temp->DesignPreviewPage()) {
            CommandLockGuard lock(this);
            if (auto *edited = qobject_cast<TvdxReportPage *>(temp->Pages(0)))
                pages->ModifyPage(FPageNo - 1, edited);
        }
    } catch (...) {
        reportFailure(commandsFailureText(std::current_exception()));
    }
}

void TvdxPreview::AddPage()
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    if (FRunning || !pages)
        return;
    pages->AddEmptyPage(FPageNo - 1);
    // The layout has to include the new page before the current one is scrolled to again.
    UpdatePages();
    SetPageNo(FPageNo);
}

void TvdxPreview::DeletePage()
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    if (FRunning || !pages)
        return;
    pages->DeletePage(FPageNo - 1);
    if (PageCount() <= FPageNo)
        SetPageNo(FPageNo - 1);
    UpdatePages();
    DoPageChanged();
}

void TvdxPreview::Clear()
{
    TvdxCustomPreviewPages *pages = PreviewPages();
    if (FRunning || !pages)
        return;
    Lock();
    try {
        pages->Clear();
    } catch (...) {
        // Unlike the load and save commands, a failure is passed on to the caller, so the lock is
        // released by hand first; the page lists are then left alone.
        Unlock(true);
        throw;
    }
    Unlock(true);
    ClearPageLists();
    SetPageNo(1);
}

void TvdxPreview::ShowTemplate()
{
    auto *store = dynamic_cast<TvdxPreviewPages *>(PreviewPages());
    if (!store)
        return;
    auto temp = std::make_unique<TvdxReport>();
    // The temporary report only borrows these pages for the designer. They are taken out again on
    // both ways out, before its destructor runs, because an object list left holding them would
    // tie them to the report's end.
    const QList<TvdxReportPage *> sources = store->SourcePages();
    for (TvdxReportPage *page : sources)
        temp->Objects().Add(page);
    try {
        temp->DesignReport(true, false);
    } catch (...) {
        for (TvdxReportPage *page : sources)
            temp->Objects().Remove(page);
        reportFailure(commandsFailureText(std::current_exception()));
        return;
    }
    // The source pages stay the prepared pages'.
    for (TvdxReportPage *page : sources)
        temp->Objects().Remove(page);
}
