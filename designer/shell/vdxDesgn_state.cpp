// The designer window's state: which page is shown, what is selected, when
// the design counts as modified and what that triggers, and the view
// settings (zoom, units, grid, guides) that workspace and status bar show.
#include "designer/shell/vdxDesgn.h"

#include "designer/controls/vdxRuler.h"
#include "designer/controls/vdxScrollBox.h"
#include "designer/settings/vdxDesigner.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"

#include "core/vdResources.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "platform/Rounding.h"
#include "preview/vdxDock.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxDialogForm.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_picture.h"
#include "core/vdPictureCache.h"
#include "report/vdxClass_report.h"
#include "report/vdxDMPClass.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vdxDesgn_state_cpp {

// System colours (0xFF0000nn) as the workspace paints them.
TColor workspaceColorOf(TColor c) { return (c & 0xFF000000u) ? TColor(0xFFFFFF) : c; }

int roundMM(long double mm)
{
    const long double px = mm * 96 / 25.4L;
    return std::isfinite(px) ? int(std::nearbyint(std::clamp(px, -1e6L, 1e6L))) : 0;
}

} // namespace vdxDesgn_state_cpp
using namespace vdxDesgn_state_cpp;

// ---------------------------------------------------------------------------
void TvdxDesignerForm::SetModified(bool value) { setModified(value, false); }

// With viewsShown the views have just been refreshed in this state (a load
// whose page switch showed them, its pictures cached afresh): only the
// design's own state and its undo snapshot follow.
void TvdxDesignerForm::setModified(bool value, bool viewsShown, bool snapshot)
{
    if (FDestroying)
        return;
    TvdxCustomDesigner::SetModified(value);
    if (FReport)
        FReport->SetScriptText(FCodeWindow->Lines());
    if (FUndoBuffer) {
        // Snapshots carry pictures as cache indexes: a picture changed since
        // it was cached needs its own index first.
        if (snapshot && !viewsShown && FPictureCache && FReport)
            for (TvdxComponent *c : (IsPreviewDesigner && Page() ? Page()->GetAllObjects() : FReport->GetAllObjects()))
                if (qobject_cast<TvdxPictureView *>(c))
                    AddPictureToCache(c);
        if (snapshot)
            FUndoBuffer->AddUndo(IsPreviewDesigner ? static_cast<TvdxComponent *>(Page())
                                                   : static_cast<TvdxComponent *>(FReport));
        FUndoBuffer->ClearRedo();
    }
    FSaveEnabled = value;
    if (!viewsShown) {
        // A change the window made itself leaves the toolbars as the command
        // set them; Save and Undo follow every change, whoever made it.
        if (FModifiedBy != this)
            UpdateControls();
        else if (vdxDesignerHooks().UpdateUndoSave)
            vdxDesignerHooks().UpdateUndoSave(this);
        if (FModifiedBy == FInspector.data() && FInspector && FSelectedObjects->Count() > 0 &&
            FSelectedObjects->Items(0) == Page()) {
            const bool locked = FLockSelectionChanged;
            FLockSelectionChanged = true;
            BuildTabs();
            FLockSelectionChanged = locked;
        }
        if (FModifiedBy != FWorkspace) {
            FWorkspace->UpdateView();
            FWorkspace->AdjustBands(true);
        }
        if (FModifiedBy != FInspector.data()) {
            // Objects moved or sized on the page keep the inspector's rows:
            // relisting a large selection after each step cost as much as the step.
            if (FModifiedBy == FWorkspace && FWorkspace->ModifyingGeometryOnly() && FInspector && FInspectorLock == 0)
                FInspector->ValuesChanged();
            else
                UpdateInspector();
        }
        if (FReportTree)
            FReportTree->DesignChanged();
    }
    FModifiedBy = nullptr;
    ++FModifyCount;
    emit designModified();
}

void TvdxDesignerForm::ObjectModified(QObject *sender)
{
    // A deleted subreport takes its page along: the tabs follow the report's pages.
    if (FReport && FTabs->count() != FReport->PagesCount() + 1) {
        BuildTabs();
        if (Page() && FReport->Objects().IndexOf(Page()) < 0)
            ReloadPages(-2);
    }
    FModifiedBy = sender;
    SetModified(true);
}

void TvdxDesignerForm::SelectionChanged(QObject *sender)
{
    if (FLockSelectionChanged)
        return;
    if (FSelectionBatch > 0) {
        FSelectionPending = true;
        return;
    }
    if (sender != FReportTree.data() || FSelectedObjects->Count() == 0) {
        if (FReportTree)
            FReportTree->SelectionChanged();
    } else if (FSelectedObjects->Count() > 0) {
        TvdxComponent *c = FSelectedObjects->Items(0);
        if (c != FReport && c->Page() && c->Page() != Page()) {
            SetPage(c->Page());
            FSelectedObjects->Clear();
            FSelectedObjects->Add(c);
            if (FReportTree)
                FReportTree->SelectionChanged();
        }
    }
    if (sender != FWorkspace)
        FWorkspace->UpdateView();
    if (sender != FInspector.data() && FInspector)
        FInspector->SelectionChanged();
    if (FDataTree)
        FDataTree->SelectionChanged();
    // A mouse release that also changed the design updates the commands
    // once, when that change is told next (each update sets about a hundred).
    if (sender != FWorkspace || !FWorkspace->ModifyFollows())
        UpdateControls();
    emit selectionChanged();
}

void TvdxDesignerForm::UpdateControls()
{
    UpdateStatusPanels();
    if (vdxDesignerHooks().UpdateControls)
        vdxDesignerHooks().UpdateControls(this);
}

void TvdxDesignerForm::UpdateStatusPanels()
{
    if (!FObjectLabel)
        return;
    FObjectLabel->setText(MainObjectText());
    FCoordLabel->setText(FCoord2.isEmpty() && FCoord3.isEmpty() ? FCoord1
                                                                  : FCoord1 + QLatin1String("  ") + FCoord2 + FCoord3);
}

// ---------------------------------------------------------------------------
QString TvdxDesignerForm::MainObjectText() const
{
    if (FSelectedObjects->Count() != 1)
        return QString();
    TvdxComponent *c = FSelectedObjects->Items(0);
    QString text = c->Name();
    if (auto *v = qobject_cast<TvdxView *>(c); v && v->IsDataField())
        text += QStringLiteral(": ") + v->DataSet()->UserName() + QStringLiteral(".\"") + v->DataField() +
                QLatin1Char('"');
    else if (auto *m = qobject_cast<TvdxCustomMemoView *>(c))
        text += QStringLiteral(": ") + m->Text().left(128);
    else if (auto *db = qobject_cast<TvdxDataBand *>(c); db && db->DataSet())
        text += QStringLiteral(": ") + db->DataSet()->UserName();
    else if (auto *gh = qobject_cast<TvdxGroupHeader *>(c))
        text += QStringLiteral(": ") + gh->Condition();
    return text;
}

int TvdxDesignerForm::CurrentTab() const { return FTabs->currentIndex(); }

bool TvdxDesignerForm::CodePageShown() const { return Page() == nullptr; }

void TvdxDesignerForm::BuildTabs()
{
    TvdStringResources *res = GetStringResources();
    const bool locked = FTabsLocked;
    FTabsLocked = true;
    const int current = FTabs->currentIndex();
    QStringList captions{res->Get(QStringLiteral("dsCode"))};
    if (FReport)
        for (int i = 0; i < FReport->PagesCount(); ++i) {
            TvdxPage *p = FReport->Pages(i);
            QString caption;
            if (!p)
                caption = res->Get(QStringLiteral("dsPage")) + QString::number(i + 1);
            else if (TvdxComponent *sub = qobject_cast<TvdxReportPage *>(p) ? qobject_cast<TvdxReportPage *>(p)->SubReport() : nullptr)
                caption = sub->Name();
            else if (qobject_cast<TvdxDataPage *>(p))
                caption = res->Get(QStringLiteral("dsData"));
            else if (!p->Name().isEmpty())
                caption = p->Name();
            else
                caption = res->Get(QStringLiteral("dsPage")) + QString::number(i + 1);
            captions.append(caption);
            if (p)
                p->SetIsDesigning(true);
        }
    // The tabs there are keep their place and take the new captions: a
    // template opened after another mostly has the same tabs, and making
    // them anew laid the whole bar out again for each tab.
    while (FTabs->count() > captions.size())
        FTabs->removeTab(FTabs->count() - 1);
    for (int i = 0; i < captions.size(); ++i)
        if (i == FTabs->count())
            FTabs->addTab(captions.at(i));
        else if (FTabs->tabText(i) != captions.at(i))
            FTabs->setTabText(i, captions.at(i));
    FTabs->setCurrentIndex(current >= 0 && current < FTabs->count() ? current : 0);
    FTabsLocked = locked;
}

void TvdxDesignerForm::ReloadPages(int index)
{
    if (!FReport)
        return;
    if (!FReport->ScriptText().isEmpty() || FCodeWindow->Lines() != FReport->ScriptText())
        FCodeWindow->SetLines(FReport->ScriptText());
    FCodeWindow->ScriptLoaded();
    BuildTabs();
    const int count = FReport->PagesCount();
    TvdxPage *target = nullptr;
    if (index == -1)
        target = nullptr;
    else if (index == -2) {
        for (int i = 0; i < count; ++i)
            if (TvdxPage *p = FReport->Pages(i); p && !qobject_cast<TvdxDataPage *>(p)) {
                target = p;
                break;
            }
    } else if (index >= 0 && index < count)
        target = FReport->Pages(index);
    else if (count > 0)
        target = FReport->Pages(0);
    SetPage(target);
}

void TvdxDesignerForm::SetPage(TvdxPage *value)
{
    if (FPage && FPage != value) {
        const int tab = FReport ? FReport->Objects().IndexOf(FPage) + 1 : -1;
        if (tab >= 1 && tab <= 254)
            FPagePositions[tab] = QStringLiteral("%1:%2")
                                      .arg(FScrollBox->horizontalScrollBar()->value())
                                      .arg(FScrollBox->verticalScrollBar()->value());
    }
    if (value && !qobject_cast<TvdxReportPage *>(value) && !qobject_cast<TvdxDialogPage *>(value) &&
        !qobject_cast<TvdxDataPage *>(value)) {
        if (FReport)
            FReport->AddError(QStringLiteral("Page object is not page"));
        return;
    }
    FWorkspace->DisableUpdate();
    DetachDialogForm();
    // The units, the page and its objects each tell of the selection: the
    // inspector, the trees and the commands follow once, at the end.
    ++FSelectionBatch;
    struct SelectionBatch {
        TvdxDesignerForm *form;
        bool open = true;
        // The commands wait for the end too: the selection's own change,
        // when there is one, updates them anyway.
        bool controlsDue = false;
        void end()
        {
            if (!std::exchange(open, false))
                return;
            const bool selection = --form->FSelectionBatch == 0 && std::exchange(form->FSelectionPending, false) &&
                                   !form->FLockSelectionChanged;
            if (selection)
                form->SelectionChanged(form);
            else if (controlsDue)
                form->UpdateControls();
        }
        ~SelectionBatch() { end(); }
    } batch{this};
    TvdxCustomDesigner::SetPage(value);
    {
        const bool locked = FTabsLocked;
        FTabsLocked = true;
        FTabs->setCurrentIndex(value && FReport ? FReport->Objects().IndexOf(value) + 1 : 0);
        FTabsLocked = locked;
    }
    FScrollBoxPanel->setVisible(value != nullptr);
    FCodePanel->setVisible(value == nullptr);
    if (value)
        batch.controlsDue = true;
    else
        UpdateControls();
    if (!value) {
        ShowCaretPosition();
        FObjects->clear();
        FSelectedObjects->Clear();
        FWorkspace->SetPage(nullptr);
        if (isVisible())
            FCodeWindow->setFocus();
        batch.end();
        emit pageChanged();
        return;
    }
    FWorkspace->SetColor(workspaceColorOf(FWorkspaceColor));
    FWorkspace->SetIntersections(FIntersections);
    FWorkspace->SetIntersectionsColor(FIntersectionsColor);
    if (qobject_cast<TvdxReportPage *>(value)) {
        FWorkspace->SetScale(FScale);
        SetUnits(qobject_cast<TvdxDMPPage *>(value) ? duChars : FOldUnits);
    } else if (qobject_cast<TvdxDialogPage *>(value)) {
        SetUnits(duPixels);
        FWorkspace->SetGridType(gtDialog);
        FWorkspace->SetGridX(FGridSize[3]);
        FWorkspace->SetGridY(FGridSize[3]);
        FWorkspace->SetScale(GetWindowPPI(this) / 96.0L);
    } else {
        SetUnits(duPixels);
        FWorkspace->SetScale(GetWindowPPI(this) / 96.0L);
        FWorkspace->SetGridType(gtNone);
        FWorkspace->SetGridX(FGridSize[3]);
        FWorkspace->SetGridY(FGridSize[3]);
    }
    FWorkspace->SetPage(value);
    UpdatePageDimensions();
    AttachDialogForm();
    FTopRuler->SetScale(double(FWorkspace->Scale()));
    FLeftRuler->SetScale(double(FWorkspace->Scale()));
    RulerOffsets();
    if (isVisible())
        FScrollBox->setFocus();
    ReloadObjects(true);
    batch.end();
    const QStringList pos = FPagePositions.value(FTabs->currentIndex()).split(QLatin1Char(':'));
    if (pos.size() == 2) {
        FScrollBox->verticalScrollBar()->setValue(pos.at(1).toInt());
        FScrollBox->horizontalScrollBar()->setValue(pos.at(0).toInt());
    }
    emit pageChanged();
}

void TvdxDesignerForm::SwitchToPage(TvdxPage *vPage)
{
    if (vPage && vPage != Page())
        SetPage(vPage);
}

void TvdxDesignerForm::UpdatePageDimensions()
{
    TvdxPage *p = Page();
    if (!p)
        return;
    FScrollBox->horizontalScrollBar()->setValue(0);
    FScrollBox->verticalScrollBar()->setValue(0);
    if (auto *rp = qobject_cast<TvdxReportPage *>(p)) {
        FWorkspace->SetOrigin(QPoint(10, 10));
        const long double h = rp->PaperHeight() * (rp->LargeDesignHeight() ? 8 : 1);
        FWorkspace->SetPageDimensions(roundMM(rp->PaperWidth()), roundMM(h),
                                      QRect(QPoint(roundMM(rp->LeftMargin()), roundMM(rp->TopMargin())),
                                            QPoint(roundMM(rp->RightMargin()), roundMM(rp->BottomMargin()))));
    } else {
        FWorkspace->SetOrigin(QPoint(0, 0));
        auto clampSize = [](long double v) {
            return std::isfinite(v) ? int(std::nearbyint(std::clamp(v, 0.0L, 100000.0L))) : 0;
        };
        FWorkspace->SetPageDimensions(clampSize(p->Width()), clampSize(p->Height()), QRect(0, 0, 0, 0));
    }
    // The scroll box's content follows the paper.
    const QRect paper = FWorkspace->MarginsPanel()->geometry();
    FScrollContent->resize(paper.right() + 11, paper.bottom() + 11);
    RulerOffsets();
}

void TvdxDesignerForm::Lock()
{
    // The surface goes on showing the design until it is shown again.
    FWorkspace->KeepView();
    DetachDialogForm();
    FObjects->clear();
    FSelectedObjects->Clear();
    FWorkspace->SetPage(nullptr);
    FWorkspace->DisableUpdate();
    if (FInspector)
        FInspector->DisableUpdate();
    if (FDataTree)
        FDataTree->DisableUpdate();
}

void TvdxDesignerForm::ReloadObjects(bool resetSelection)
{
    ++FObjectReloads;
    TvdxPage *p = Page();
    FObjects->clear();
    if (p)
        *FObjects = p->GetAllObjects();
    if (FReport)
        FObjects->append(FReport);
    if (p)
        FObjects->append(p);
    if (resetSelection) {
        FSelectedObjects->Clear();
        if (p)
            FSelectedObjects->Add(p);
    }
    FWorkspace->SetPage(p);
    FWorkspace->EnableUpdate();
    FWorkspace->AdjustBands(resetSelection);
    if (FInspector)
        FInspector->EnableUpdate();
    UpdateRulerGuides();
    if (FDataTree)
        FDataTree->EnableUpdate();
    UpdateDataTree();
    if (FReportTree)
        FReportTree->DesignChanged();
    if (resetSelection) {
        SelectionChanged(this);
        if (!FLockSelectionChanged)
            ++FViewsReloaded;
    }
}

void TvdxDesignerForm::ReloadReport()
{
    if (!FReport)
        return;
    if (FReport->PagesCount() == 0) {
        auto *data = new TvdxDataPage(FReport);
        data->SetName(QStringLiteral("Data"));
        TvdxReportPage *page = FReport->DotMatrixReport() ? new TvdxDMPPage(FReport) : new TvdxReportPage(FReport);
        page->SetName(QStringLiteral("Page1"));
        page->SetDefaults();
    }
    if (!IsPreviewDesigner)
        FReport->CheckDataPage();
    FCodeWindow->SetLines(FReport->ScriptText());
    if (FPictureCache) {
        FPictureCache->Clear();
        for (TvdxComponent *c : FReport->GetAllObjects())
            if (qobject_cast<TvdxPictureView *>(c))
                AddPictureToCache(c);
    }
    if (FUndoBuffer) {
        FUndoBuffer->ClearUndo();
        FUndoBuffer->ClearRedo();
    }
    // Unmodified, with nothing to undo, before the page is shown: showing
    // it refreshes every view, and that refresh then needs no second one.
    TvdxCustomDesigner::SetModified(false);
    FSaveEnabled = false;
    const int modifies = FModifyCount;
    const int shown = FViewsReloaded;
    ReloadPages(-2);
    UpdateRecentFiles(FReport->FileName());
    UpdateCaption();
    // The design as loaded is what the first Undo comes back to.
    setModified(false, FModifyCount == modifies && FViewsReloaded != shown);
    FCodeWindow->SetModified(false);
    ++FReloadCount;
}

void TvdxDesignerForm::SetSelection(TvdxComponent *aComponent, const QString &propName, QPoint selStart, QPoint selEnd)
{
    if (aComponent) {
        if (aComponent->Page() && aComponent->Page() != Page())
            SetPage(aComponent->Page());
        FSelectedObjects->Clear();
        FSelectedObjects->Add(aComponent);
        SelectionChanged(this);
        // A hit on a property shows that property's row.
        if (FInspector && !propName.isEmpty())
            FInspector->SelectProperty(propName);
        return;
    }
    SetPage(nullptr);
    FCodeWindow->setFocus();
    FCodeWindow->SetSelection(selStart, selEnd);
}

// ---------------------------------------------------------------------------
void TvdxDesignerForm::SelectTab(int index)
{
    if (index < 0 || index >= FTabs->count())
        return;
    FTabs->setCurrentIndex(index);
}

bool TvdxDesignerForm::MovePageTab(int from, int to)
{
    if (!FReport || IsPreviewDesigner || FScriptRunning || from < 2 || to < 2 || from == to ||
        from > FReport->PagesCount() || to > FReport->PagesCount())
        return false;
    FReport->Objects().Move(from - 1, to - 1);
    const bool locked = FTabsLocked;
    FTabsLocked = true;
    FTabs->moveTab(from, to);
    FTabs->setCurrentIndex(to);
    FTabsLocked = locked;
    FModifiedBy = this;
    SetModified(true);
    return true;
}

void TvdxDesignerForm::TabChanging(int from)
{
    if (from == 0 && FCodeWindow->IsModified()) {
        SetModified(true);
        FCodeWindow->SetModified(false);
    }
}

void TvdxDesignerForm::TabChanged(int index)
{
    // Refused in a preview-page designer and while a script runs: back to the page shown.
    if (IsPreviewDesigner || FScriptRunning) {
        const bool locked = FTabsLocked;
        FTabsLocked = true;
        FTabs->setCurrentIndex(Page() && FReport ? FReport->Objects().IndexOf(Page()) + 1 : 0);
        FTabsLocked = locked;
        return;
    }
    TabChanging(FPrevTab);
    FPrevTab = index;
    if (index == 0) {
        if (CheckOp(drDontEditReportScript)) {
            SetPage(nullptr);
            return;
        }
        index = 1;
    }
    if (index == 1 && !CheckOp(drDontEditInternalDatasets))
        index = 2;
    if (FReport && index - 1 < FReport->PagesCount())
        SetPage(FReport->Pages(index - 1));
}

// ---------------------------------------------------------------------------
void TvdxDesignerForm::SetScale(long double value)
{
    if (!std::isfinite(value) || value <= 0)
        value = 1;
    if (value > 20)
        value = 20;
    FScale = value;
    FZoomText = QString::number(int(std::nearbyint(value * 100))) + QLatin1Char('%');
    if (qobject_cast<TvdxReportPage *>(Page())) {
        FWorkspace->SetScale(value);
        FTopRuler->SetScale(double(value));
        FLeftRuler->SetScale(double(value));
    }
    UpdatePageDimensions();
}

bool TvdxDesignerForm::ZoomByWheel(int delta, Qt::KeyboardModifiers modifiers)
{
    if (!Page() || !(modifiers & Qt::ControlModifier) || delta == 0)
        return false;
    long double s = FScale + (delta > 0 ? 1 : -1) / 20.0L;
    if (s < 0.3L)
        s = FScale < 0.3L ? FScale : 0.3L;
    SetScale(s);
    FScrollBox->setFocus();
    return true;
}

void TvdxDesignerForm::SetUnits(TvdxDesignerUnits value)
{
    FUnits = value;
    TvdStringResources *res = GetStringResources();
    static const char *const names[] = {"dsCm", "dsInch", "dsPix", "dsChars"};
    if (FUnitsLabel)
        FUnitsLabel->setText(res->Get(QString::fromLatin1(names[value])));
    static const TvdxRulerUnits rulerUnits[] = {ruCM, ruInches, ruPixels, ruChars};
    FTopRuler->SetUnits(rulerUnits[value]);
    FLeftRuler->SetUnits(rulerUnits[value]);
    switch (value) {
    case duCM:
        FWorkspace->SetGridType(gt1cm);
        FWorkspace->SetGridX(FGridSize[0] * 37.7953L);
        FWorkspace->SetGridY(FGridSize[0] * 37.7953L);
        break;
    case duInches:
        FWorkspace->SetGridType(gt1in);
        FWorkspace->SetGridX(FGridSize[1] * 96);
        FWorkspace->SetGridY(FGridSize[1] * 96);
        break;
    case duPixels:
        FWorkspace->SetGridType(gt1pt);
        FWorkspace->SetGridX(FGridSize[2]);
        FWorkspace->SetGridY(FGridSize[2]);
        break;
    case duChars:
        FWorkspace->SetGridType(gtChar);
        FWorkspace->SetGridX(9.6L);
        FWorkspace->SetGridY(17);
        break;
    }
    FWorkspace->AdjustBands(true);
    if (FSelectedObjects->Count() > 0)
        SelectionChanged(this);
}

QString TvdxDesignerForm::UnitsText() const { return FUnitsLabel ? FUnitsLabel->text() : QString(); }

void TvdxDesignerForm::UnitsPanelDblClick()
{
    if (FWorkspace->GridType() == gtDialog || FWorkspace->GridType() == gtChar)
        return;
    const TvdxDesignerUnits next = FUnits == duCM ? duInches : FUnits == duInches ? duPixels : duCM;
    SetUnits(next);
    FOldUnits = next;
}

void TvdxDesignerForm::SetGridSize(int index, long double value)
{
    if (index < 0 || index > 3 || !(value > 0) || !std::isfinite(value))
        return;
    FGridSize[index] = value;
}

void TvdxDesignerForm::SetShowGrid(bool v)
{
    FShowGrid = v;
    FWorkspace->SetShowGrid(v);
}

void TvdxDesignerForm::SetGridAlign(bool v)
{
    FGridAlign = v;
    FWorkspace->SetGridAlign(v);
}

void TvdxDesignerForm::SetShowRulers(bool v)
{
    FShowRulers = v;
    FTopRuler->setVisible(v);
    FLeftRuler->setVisible(v);
}

void TvdxDesignerForm::SetShowGuides(bool v)
{
    FShowGuides = v;
    FWorkspace->SetShowGuides(v);
    UpdateRulerGuides();
}

void TvdxDesignerForm::SetAutoGuides(bool v)
{
    FAutoGuides = v;
    FWorkspace->SetAutoGuides(v);
    UpdateGuidesButton();
    UpdateRulerGuides();
}

void TvdxDesignerForm::SetAutoGuidesH(bool v)
{
    FAutoGuidesH = v;
    FWorkspace->SetAutoGuidesH(v);
    UpdateGuidesButton();
}

void TvdxDesignerForm::SetAutoGuidesV(bool v)
{
    FAutoGuidesV = v;
    FWorkspace->SetAutoGuidesV(v);
    UpdateGuidesButton();
}

void TvdxDesignerForm::SetStickToGuides(bool v)
{
    FStickToGuides = v;
    FWorkspace->SetStickToGuides(v);
}

void TvdxDesignerForm::SetGuidesAsAnchor(bool v)
{
    FGuidesAsAnchor = v;
    FWorkspace->SetGuidesAsAnchor(v);
}

long double TvdxDesignerForm::StickAccuracy() const { return FWorkspace ? FWorkspace->StickAccuracy() : 0; }

void TvdxDesignerForm::SetStickAccuracy(long double v) { FWorkspace->SetStickAccuracy(v); }

void TvdxDesignerForm::SetWorkspaceColor(TColor v)
{
    FWorkspaceColor = v;
    if (!qobject_cast<TvdxDialogPage *>(Page()))
        FWorkspace->SetColor(workspaceColorOf(v));
}

void TvdxDesignerForm::SetToolsColor(TColor v)
{
    FToolsColor = v;
    const QRgb rgb = toQColor(workspaceColorOf(v)).rgb();
    for (TvdxDesignerToolWindow *w : {FInspector.data(), FDataTree.data(), FReportTree.data()})
        if (w)
            w->SetToolsColor(rgb);
}

void TvdxDesignerForm::SetIntersections(bool v)
{
    FIntersections = v;
    FWorkspace->SetIntersections(v);
}

void TvdxDesignerForm::SetIntersectionsColor(TColor v)
{
    FIntersectionsColor = v;
    FWorkspace->SetIntersectionsColor(v);
}

// ---------------------------------------------------------------------------
void TvdxDesignerForm::GuidesButtonClick()
{
    if (!FAutoGuides) {
        SetAutoGuides(true);
        SetAutoGuidesH(true);
        SetAutoGuidesV(true);
    } else if (FAutoGuidesH && FAutoGuidesV)
        SetAutoGuidesV(false);
    else if (FAutoGuidesH) {
        SetAutoGuidesH(false);
        SetAutoGuidesV(true);
    } else
        SetAutoGuides(false);
    UpdateGuidesButton();
}

int TvdxDesignerForm::GuidesButtonGlyph() const
{
    if (!FAutoGuides)
        return 136;
    if (FAutoGuidesH && FAutoGuidesV)
        return 139;
    if (FAutoGuidesH)
        return 137;
    return 138;
}

void TvdxDesignerForm::UpdateGuidesButton()
{
    if (!FGuidesBtn)
        return;
    FGuidesBtn->setProperty("ImageIndex", GuidesButtonGlyph());
    FGuidesBtn->setIcon(vdxDesignerButtonImage(GuidesButtonGlyph()));
    FGuidesBtn->setChecked(FAutoGuides);
}

QString TvdxDesignerForm::HorizontalGuidesCaption() const { return GetStringResources()->Get(FAutoGuides ? 2486 : 2484); }

QString TvdxDesignerForm::VerticalGuidesCaption() const { return GetStringResources()->Get(FAutoGuides ? 2487 : 2485); }

// ---------------------------------------------------------------------------
void TvdxDesignerForm::ShowCaretPosition()
{
    const QPoint caret = FCodeWindow->CaretPos();
    FCoord1 = QString::asprintf("%d; %d", caret.y(), caret.x());
    FCoord2.clear();
    FCoord3.clear();
    UpdateStatusPanels();
}

void TvdxDesignerForm::WorkspaceNotifyPosition(const TvdRectF &r)
{
    // The workspace tells of its selection after every change, typing on
    // the code page included; there the caret stays in the status bar.
    if (!Page()) {
        ShowCaretPosition();
        return;
    }
    long double v[4] = {r.Left, r.Top, r.Right, r.Bottom};
    const TvdxDesignMode1 mode = FWorkspace->Mode();
    const bool scaling = mode == dmScale && FWorkspace->IsMouseDown();
    auto conv = [&](int i, bool x) {
        switch (FUnits) {
        case duCM:
            v[i] /= 37.7953L;
            break;
        case duInches:
            v[i] /= 96;
            break;
        case duPixels:
            break;
        case duChars:
            v[i] = std::trunc(v[i] / (x ? 9.6L : 17));
            break;
        }
    };
    conv(0, true);
    conv(1, false);
    if (!scaling) {
        conv(2, true);
        conv(3, false);
    }
    // As many decimals as the unit needs, so that both pairs fit their panel:
    // "2.50; 1.25 cm", "96; 48 px", "10; 2".
    const int decimals = FUnits == duCM || FUnits == duInches ? 2 : 0;
    const QString unit = FUnits == duCM       ? QStringLiteral(" cm")
                         : FUnits == duInches ? QStringLiteral(" in")
                         : FUnits == duPixels ? QStringLiteral(" px")
                                              : QString();
    auto f = [decimals](long double a) { return QString::number(double(a), 'f', decimals); };
    auto pair = [&](long double a, long double b) { return f(a) + QLatin1String("; ") + f(b) + unit; };
    FCoord1.clear();
    FCoord2.clear();
    FCoord3.clear();
    if (FWorkspace->IsMouseDown() || FWorkspace->CoarseMode() == dmInsert) {
        if (mode == dmMove || mode == dmSize || mode == dmSizeBand || mode == dmInsertObject || mode == dmInsertLine) {
            FCoord1 = pair(v[0], v[1]);
            FCoord2 = pair(v[2], v[3]);
        } else if (scaling) {
            FCoord1 = pair(v[0], v[1]);
            FCoord3 = QLatin1Char('%') + QString::number(double(v[2] * 100), 'f', 0) + QLatin1String("; %") +
                      QString::number(double(v[3] * 100), 'f', 0);
        }
    } else if (FSelectedObjects->Count() == 1 && FSelectedObjects->Items(0) == Page())
        FCoord1 = pair(v[0], v[1]);
    else {
        FCoord1 = pair(v[0], v[1]);
        FCoord2 = pair(v[2], v[3]);
    }
    // The rulers mark where the mouse (or the selection) is, in the units.
    FLeftRuler->SetPosition(double(v[1]));
    FTopRuler->SetPosition(double(v[0]));
    UpdateStatusPanels();
}

// ---------------------------------------------------------------------------
bool TvdxDesignerForm::UndoCmd() { return RestoreSnapshot(true); }

bool TvdxDesignerForm::RedoCmd() { return RestoreSnapshot(false); }

// Selects the shown page's objects of those names (the page stays selected
// when none of them is there any more).
void TvdxDesignerForm::reselectByName(const QStringList &names)
{
    TvdxPage *p = Page();
    if (!p || names.isEmpty())
        return;
    // The objects by name first: a search of the page per name made an undo
    // with everything selected quadratic.
    QHash<QString, QList<TvdxComponent *>> byName;
    byName.reserve(FObjects->size());
    for (TvdxComponent *c : *FObjects)
        if (c != p && c != FReport)
            byName[c->Name()].append(c);
    QList<TvdxComponent *> found;
    QSet<const TvdxComponent *> taken;
    for (const QString &name : names)
        for (TvdxComponent *c : byName.value(name))
            if (!taken.contains(c)) {
                taken.insert(c);
                found << c;
            }
    if (found.isEmpty())
        return;
    FSelectedObjects->Clear();
    for (TvdxComponent *c : found)
        FSelectedObjects->Add(c);
    SelectionChanged(this);
}

bool TvdxDesignerForm::RestoreSnapshot(bool undo)
{
    if (!FReport || !FUndoBuffer || (IsPreviewDesigner && !Page()))
        return false;
    if (undo ? FUndoBuffer->UndoCount() < 2 : FUndoBuffer->RedoCount() == 0)
        return false;
    if (FInspector)
        FInspector->CommitEdit();
    // Code typed since the last snapshot goes into the redo snapshot.
    if (!IsPreviewDesigner)
        FReport->SetScriptText(FCodeWindow->Lines());
    int pageIndex = -2;
    for (int i = 0; Page() && i < FReport->PagesCount(); ++i)
        if (FReport->Pages(i) == Page())
            pageIndex = i;
    TvdxPage *current = Page();
    // The objects may come back as new ones: the selection follows them by name.
    QStringList selected;
    for (int i = 0; i < FSelectedObjects->Count(); ++i)
        if (TvdxComponent *c = FSelectedObjects->Items(i); c != current && c != FReport)
            selected << c->Name();
    // Objects about to be replaced: nothing may point into them meanwhile.
    bool replaced = false;
    const auto replacing = [this, &replaced] {
        replaced = true;
        Lock();
        FWorkspace->ClearLastView();
    };
    bool done = false;
    if (IsPreviewDesigner) {
        // The edited page is replaced whole by a new one.
        replacing();
        if (TvdxPage *fresh = FUndoBuffer->ReplacePage(current, undo)) {
            done = true;
            for (int i = 0; i < FReport->PagesCount(); ++i)
                if (FReport->Pages(i) == fresh)
                    pageIndex = i;
        }
    } else {
        done = undo ? FUndoBuffer->Undo(FReport, replacing, replaced) : FUndoBuffer->Redo(FReport, replacing, replaced);
    }
    // The page, its objects and the selection kept by name each tell of the
    // selection: the inspector, the trees and the commands follow once.
    ++FSelectionBatch;
    const int reloads = FObjectReloads;
    // Objects that stayed are on the page that is shown.
    if (replaced)
        ReloadPages(pageIndex);
    if (FObjectReloads == reloads)
        ReloadObjects(true);
    reselectByName(selected);
    if (--FSelectionBatch == 0 && std::exchange(FSelectionPending, false) && !FLockSelectionChanged)
        SelectionChanged(this);
    if (!done) {
        vdUiProvider().MessageBox(FUndoBuffer->LastError(), GetStringResources()->Get(QStringLiteral("mbError")),
                                  MB_OK | MB_ICONERROR);
        return false;
    }
    FModified = true;
    FSaveEnabled = true;
    UpdateControls();
    ++FModifyCount;
    emit designModified();
    return true;
}

void TvdxDesignerForm::CopyCmd()
{
    if (FClipboard && Page() && FSelectedObjects->Count() > 0)
        FClipboard->Copy();
}

void TvdxDesignerForm::PasteCmd()
{
    if (!FClipboard || !Page() || !CheckOp(drDontInsertObject) || !FClipboard->PasteAvailable())
        return;
    const QList<TvdxComponent *> selectedBefore = *FSelectedObjects->ItemsList();
    const qsizetype before = Page()->GetAllObjects().size();
    if (!FClipboard->Paste()) {
        // Content pasted into the selected object (table rows, text) went
        // through the workspace, which reported its change: nothing new
        // follows the pointer, even where the content made objects.
        UpdateInspector();
        SelectionChanged(this);
        return;
    }
    // A paste that placed nothing leaves the selection as it was: only new
    // objects may follow the pointer.
    const bool placed = Page()->GetAllObjects().size() > before;
    if (!placed && !FClipboard->LastError().isEmpty()) {
        // The design is as it was; the window says why.
        vdUiProvider().MessageBox(FClipboard->LastError(), GetStringResources()->Get(QStringLiteral("mbInfo")),
                                  MB_OK | MB_ICONWARNING);
        SelectionChanged(this);
        return;
    }
    FWorkspace->raise();
    UpdateInspector();
    // Text pasted into the selected objects' content leaves the selection as
    // it was; the workspace has reported that change (or none) itself.
    // Compared item by item: Qt's list comparison hands the null data of an
    // empty list to memcmp.
    const QList<TvdxComponent *> &selectedNow = *FSelectedObjects->ItemsList();
    if (!placed && std::equal(selectedNow.begin(), selectedNow.end(), selectedBefore.begin(), selectedBefore.end())) {
        SelectionChanged(this);
        return;
    }
    TvdxComponent *first = FSelectedObjects->Count() > 0 ? FSelectedObjects->Items(0) : nullptr;
    const bool pasted = placed && first && first != Page();
    if (pasted)
        if (TvdxDesigner *settings = TvdxDesigner::Live(); settings && settings->OnInsertObject)
            settings->OnInsertObject(first);
    // Pasted views follow the pointer and count as a change once dropped.
    if (!pasted || first->inherits("TvdxDialogComponent")) {
        FModifiedBy = nullptr;
        SetModified(true);
        SelectionChanged(this);
        return;
    }
    SelectionChanged(this);
    FWorkspace->SimulateMove();
    // The copy follows the pointer from where it is now: under the pointer
    // when that is on the page, else on the place it was copied from until
    // the pointer comes; never on the page's corner.
    const QPoint pointer = FWorkspace->mapFromGlobal(QCursor::pos());
    if (FWorkspace->visibleRegion().contains(pointer)) {
        FWorkspace->SimulatedMoveTo(pointer.x(), pointer.y());
        return;
    }
    QPointF place;
    if (FClipboard->CopiedPlace(place))
        // The move holds the selection 20 pixels inside its top-left corner.
        FWorkspace->SimulatedMoveTo(int(std::lround(place.x() * double(FWorkspace->Scale()))) + 20,
                                    int(std::lround(place.y() * double(FWorkspace->Scale()))) + 20);
}

// ---------------------------------------------------------------------------
TvdxDialogForm *TvdxDesignerForm::DialogForm() const { return qobject_cast<TvdxDialogForm *>(FDialogForm.data()); }

void TvdxDesignerForm::AttachDialogForm()
{
    auto *page = qobject_cast<TvdxDialogPage *>(Page());
    TvdxDialogForm *form = page ? page->DialogForm() : nullptr;
    if (!form || FDialogForm == form)
        return;
    DetachDialogForm();
    FDialogForm = form;
    // The page's own density, the one it keeps its form's bounds in.
    const long double k = page->Scale();
    auto px = [k](long double v) {
        return std::isfinite(v) ? int(std::nearbyint(std::clamp(v * k, -100000.0L, 100000.0L))) : 0;
    };
    form->SetParent(FScrollContent);
    form->SetFormLeft(std::max(0, px(page->Left())));
    form->SetFormTop(std::max(0, px(page->Top())));
    form->SetFormWidth(px(page->Width()));
    form->SetFormHeight(px(page->Height()));
    // Moving or sizing the form moves or sizes the page, as one change.
    form->OnModify = [this, page](TvdxDialogForm *f) {
        if (Page() != page || DialogForm() != f)
            return;
        auto saved = std::move(f->OnModify);
        page->UpdateBoundsFromForm();
        f->OnModify = std::move(saved);
        RulerOffsets();
        FModifiedBy = nullptr;
        SetModified(true);
    };
    // Keys pressed on the form are the design page's keys.
    form->OnKeyDown = [this](TvdxDialogForm *, QKeyEvent *e) { DialogFormKeyDown(e); };
    form->installEventFilter(this);
    FWorkspace->setParent(form);
    FWorkspace->SetOrigin(QPoint(0, 0));
    FWorkspace->show();
    // The form is the paper: the scroll box shows no paper of its own meanwhile.
    FWorkspace->MarginsPanel()->hide();
    form->show();
    form->raise();
    const QRect g = form->geometry();
    FScrollContent->resize(std::max(FScrollContent->width(), g.right() + 11),
                           std::max(FScrollContent->height(), g.bottom() + 11));
}

void TvdxDesignerForm::DetachDialogForm()
{
    TvdxDialogForm *form = DialogForm();
    FDialogForm = nullptr;
    if (FWorkspace && FWorkspace->parentWidget() != FScrollContent) {
        FWorkspace->setParent(FScrollContent);
        FWorkspace->show();
        FWorkspace->MarginsPanel()->show();
    }
    if (!form)
        return;
    form->OnModify = nullptr;
    form->OnKeyDown = nullptr;
    form->removeEventFilter(this);
    // Once the form is a window of its own this window must not keep it as
    // its focus: the page frees the form with its snapshot on an undo.
    if (QWidget *f = focusWidget(); f && (f == form || form->isAncestorOf(f)))
        f->clearFocus();
    form->hide();
    form->SetParent(nullptr);
    form->hide();
}

bool TvdxDesignerForm::DialogFormHasKeys() const
{
    // The workspace hears the keys pressed in it, or passed on by the scroll box, itself.
    QWidget *focus = QApplication::focusWidget();
    return FWorkspace && DialogForm() && focus != FWorkspace && focus != FScrollBox;
}

void TvdxDesignerForm::DialogFormKeyUp(QKeyEvent *e)
{
    // A held key is one change, told when it is let go.
    if (DialogFormHasKeys() && !e->isAutoRepeat())
        FWorkspace->KeyUp();
}

void TvdxDesignerForm::DialogFormKeyDown(QKeyEvent *e)
{
    if (!DialogFormHasKeys())
        return;
    if (e->modifiers() & Qt::ControlModifier) {
        static const struct {
            int key;
            const char *command;
        } commands[] = {{Qt::Key_C, "CopyCmd"},   {Qt::Key_V, "PasteCmd"},     {Qt::Key_X, "CutCmd"},
                        {Qt::Key_Z, "UndoCmd"},   {Qt::Key_Y, "RedoCmd"},      {Qt::Key_A, "SelectAllCmd"},
                        {Qt::Key_S, "SaveCmd"}};
        for (const auto &c : commands) {
            if (c.key != e->key())
                continue;
            if (auto *a = findChild<QAction *>(QString::fromLatin1(c.command)); a && a->isEnabled())
                a->trigger();
            else if (!a && c.key == Qt::Key_C)
                CopyCmd();
            else if (!a && c.key == Qt::Key_V)
                PasteCmd();
            else if (!a && c.key == Qt::Key_Z)
                UndoCmd();
            else if (!a && c.key == Qt::Key_Y)
                RedoCmd();
            else if (!a && c.key == Qt::Key_S && CheckOp(drDontSaveReport))
                SaveFile(false, true);
            break;
        }
    }
    try {
        FWorkspace->KeyDown(e->key(), vdxShiftStateOf(e->modifiers()));
    } catch (const Exception &ex) {
        if (FWorkspace->OnError)
            FWorkspace->OnError(ex.message());
    }
    e->accept();
}
