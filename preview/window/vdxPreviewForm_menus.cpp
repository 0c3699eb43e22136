// The preview window's menus: export and save targets from the registries,
// the all-tabs copy of the export menu and the right-click menu that
// repeats the toolbar.
#include "preview/window/vdxPreviewForm.h"

#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_export.h"
#include "report/vdxClass_io.h"
#include "report/vdxDsgnIntf.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace {

// Copies caption, tag, handler and sub-items of every item of From under To.
void menusCopyItems(QMenu *from, QMenu *to)
{
    // Separators are recreated, sub-menus are copied recursively, and a plain item's copy relays
    // its click to the original action. The copy therefore runs whatever the original is connected
    // to, and does nothing while the original is disabled.
    for (QAction *a : from->actions()) {
        if (a->isSeparator()) {
            to->addSeparator();
            continue;
        }
        auto *copy = new QAction(a->icon(), a->text(), to);
        copy->setData(a->data());
        copy->setProperty("vdxKind", a->property("vdxKind"));
        if (QMenu *sub = a->menu()) {
            auto *subCopy = new QMenu(to);
            menusCopyItems(sub, subCopy);
            copy->setMenu(subCopy);
        } else
            QObject::connect(copy, &QAction::triggered, a, &QAction::trigger);
        to->addAction(copy);
    }
}

} // namespace

// Refills both export menus from the registry and ends with the right-click menu. Every handler
// captures its index by value, so the menus must be rebuilt when the registry or FFilterList
// changes.
void TvdxPreviewForm::BuildExportMenus()
{
    ExportPopup->clear();
    const bool save = has(TvdxPreviewOptions::pbSave), exportAllowed = has(TvdxPreviewOptions::pbExport);
    if (save) {
        QAction *prepared = ExportPopup->addAction(
            TvdxPreview::ResText(QStringLiteral("clVP3files"), QStringLiteral("Prepared Report")) + QStringLiteral("..."));
        prepared->setProperty("vdxKind", QStringLiteral("prepared"));
        // With two or more targets the item opens a sub-menu, one entry per target; with none or
        // one it runs SaveBClick directly.
        if (FFilterList.size() > 1) {
            auto *targets = new QMenu(ExportPopup);
            for (int i = 0; i < FFilterList.size(); ++i) {
                QAction *t = targets->addAction(FFilterList[i].first);
                t->setData(i);
                connect(t, &QAction::triggered, this, [this, i] { SaveToTransportClick(i); });
            }
            prepared->setMenu(targets);
        } else
            connect(prepared, &QAction::triggered, this, [this] { SaveBClick(); });
        if (exportAllowed)
            ExportPopup->addSeparator();
    }
    // Cleared first, so a filter that is no longer registered does not stay behind the quick
    // buttons.
    FPDFExport = nullptr;
    FEmailExport = nullptr;
    TvdxExportFilterCollection &registry = vdxExportFilterRegistry();
    for (int i = 0; i < registry.Count(); ++i) {
        // Skipped entries still advance i, so the number stored in an item stays the registry
        // index and not the menu position.
        TvdxCustomExportFilter *filter = registry.GetExportFilterItem(i)->Filter;
        if (!filter || filter == vdxDotMatrixExportFilter())
            continue;
        const char *cls = filter->metaObject()->className();
        // Mail filters get no entry in the export menu; they are reached through EmailB.
        const bool mail = qstrcmp(cls, "TvdxMailExport") == 0;
        if (exportAllowed && !mail) {
            QAction *item = ExportPopup->addAction(filter->GetDescription() + QStringLiteral("..."));
            item->setData(i);
            item->setProperty("vdxKind", QStringLiteral("export"));
            connect(item, &QAction::triggered, this, [this, i] { ExportMenuClick(i); });
        }
        if (qstrcmp(cls, "TvdxPDFExport") == 0) {
            FPDFExport = filter;
            PdfB->setVisible(has(TvdxPreviewOptions::pbExportQuick));
        }
        // pbNoEmail wins over pbExportQuick: the button is hidden and FEmailExport stays null even
        // when a mail filter is registered.
        if (has(TvdxPreviewOptions::pbNoEmail))
            EmailB->setVisible(false);
        else if (mail) {
            FEmailExport = filter;
            EmailB->setVisible(has(TvdxPreviewOptions::pbExportQuick));
        }
    }

    ExportAllTabsPopup->clear();
    if (exportAllowed) {
        // The copy starts with the prepared-report item and its separator when saving is allowed,
        // and those two are deleted. A menu of Prepared, separator, X, Y thus leaves X, Y.
        menusCopyItems(ExportPopup, ExportAllTabsPopup);
        if (save)
            for (int k = 0; k < 2 && !ExportAllTabsPopup->actions().isEmpty(); ++k)
                delete ExportAllTabsPopup->actions().first();
        for (QAction *a : ExportAllTabsPopup->actions()) {
            if (a->isSeparator() || a->menu())
                continue;
            // The copied item still relays to the original, which would also run the single
            // export; that link is cut before the all-tabs handler is connected.
            disconnect(a, &QAction::triggered, nullptr, nullptr);
            const int index = a->data().toInt();
            connect(a, &QAction::triggered, this, [this, index] { ExportAllTabsMenuClick(index); });
        }
    }
    // Must come last: it copies the menus attached to the toolbar actions and skips buttons that
    // were hidden above.
    buildRightMenu();
}

void TvdxPreviewForm::buildRightMenu()
{
    // Removes just the entries added by the previous build; other items of RightMenu stay in
    // place.
    for (QAction *a : std::as_const(FRightMenuButtons)) {
        RightMenu->removeAction(a);
        delete a;
    }
    FRightMenuButtons.clear();
    // The first toolbar separator is copied and the second ends the walk, so A, B | C, D | E gives
    // A, B | C, D.
    int separators = 0;
    for (QAction *a : ToolBar->actions()) {
        if (a->isSeparator()) {
            if (separators > 0)
                break;
            QAction *sep = RightMenu->addSeparator();
            FRightMenuButtons << sep;
            ++separators;
            continue;
        }
        // Buttons only: the panels hold other controls.
        if (!qobject_cast<QToolButton *>(ToolBar->widgetForAction(a)) || a->isCheckable() || !a->isVisible()
            || a->toolTip().isEmpty() || a == CancelBAction)
            continue;
        // The tool tip serves as the caption, which is why buttons without one are passed over.
        auto *item = new QAction(a->icon(), a->toolTip(), RightMenu);
        item->setProperty("vdxButton", QVariant::fromValue(a));
        if (QMenu *menu = a->menu()) {
            auto *copy = new QMenu(RightMenu);
            menusCopyItems(menu, copy);
            item->setMenu(copy);
        } else
            connect(item, &QAction::triggered, a, &QAction::trigger);
        // The enabled state is a snapshot taken during the build.
        item->setEnabled(a->isEnabled());
        RightMenu->addAction(item);
        FRightMenuButtons << item;
    }
}

// ---------------------------------------------------------------------------
void TvdxPreviewForm::ExportMenuClick(int registryIndex)
{
    TvdxExportFilterCollection &registry = vdxExportFilterRegistry();
    // The index was captured when the menu was built, so it is checked against the registry as it
    // is now.
    if (registryIndex < 0 || registryIndex >= registry.Count())
        return;
    FPreview->Export(registry.GetExportFilterItem(registryIndex)->Filter, false);
    // The window is enabled again whatever state the export left it in.
    setEnabled(true);
}

// Works like ExportMenuClick but passes true to Export, which stands for all tabs.
void TvdxPreviewForm::ExportAllTabsMenuClick(int registryIndex)
{
    TvdxExportFilterCollection &registry = vdxExportFilterRegistry();
    if (registryIndex < 0 || registryIndex >= registry.Count())
        return;
    FPreview->Export(registry.GetExportFilterItem(registryIndex)->Filter, true);
    setEnabled(true);
}

void TvdxPreviewForm::SaveToTransportClick(int targetIndex)
{
    TvdxCustomPreviewPages *pages = FPreview->PreviewPages();
    if (!pages || targetIndex < 0 || targetIndex >= FFilterList.size() || !FFilterList[targetIndex].second)
        return;
    TvdxCustomIOTransport *target = FFilterList[targetIndex].second;
    // The save runs on a clone, so the file filter and extension set below do not alter the
    // registered target.
    std::unique_ptr<TvdxCustomIOTransport> clone(target->CreateFilterClone(fvPreview));
    if (!clone)
        return;
    clone->SetFilterString(TvdxPreview::ResText(QStringLiteral("clVP3files"), QStringLiteral("Prepared Report"))
                           + QStringLiteral(" (*.vp3)|*.vp3"));
    clone->DefaultExt = QStringLiteral(".vp3");
    QString failure;
    // The message is only kept here, so that the clone can be handed back and destroyed before the
    // error box opens.
    try {
        pages->SaveToFilter(clone.get(), QString());
    } catch (const Exception &e) {
        failure = e.message();
    }
    // Runs after a failed save too, so the target takes over the clone's shared properties in
    // either case.
    target->AssignSharedProperties(clone.get());
    clone.reset();
    if (!failure.isEmpty())
        vdUiProvider().MessageBox(failure, TvdxPreview::ResText(QStringLiteral("mbError"), QStringLiteral("Error")),
                                  MB_OK | MB_ICONERROR);
}
