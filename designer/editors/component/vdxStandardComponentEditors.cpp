/*
 * Supplies the menu items of report components and carries out the chosen ones, mostly by setting
 * a property by name. GetMenuItems shows the state of FComponent under numeric tags and Execute
 * switches on the same tags, so the two must be changed together. View editors apply a command to
 * the whole selection, band editors to its first component. Most derived editors let their base
 * handle its own tags first, so tags must not clash along such a chain. Edit runs a registered
 * dialog, or goes to a script handler or a subreport's page.
 */
#include "designer/editors/component/vdxStandardComponentEditors.h"

#include "core/vdxRes.h"
#include "designer/editors/base/vdxEditorsHost.h"
#include "designer/scripteditor/vdxCodeUtils.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"
#include "report/vdxDMPClass.h"

#include <QAction>
#include <QMenu>

namespace vdxStandardComponentEditorsImpl {
// Stretch and shift modes by value: the enums live in different classes.
constexpr int kDontStretch = 0, kActualHeight = 1, kMaxHeight = 2;
constexpr int kDontShift = 0, kShiftAlways = 1, kShiftOverlapped = 2;

// A null object or an unknown property reads as false, so its menu item shows unchecked.
bool boolProp(const QObject *o, const char *name) { return o && o->property(name).toBool(); }
// Null gives -1, which matches none of the modes above; an unknown property gives 0, the same as
// kDontStretch and kDontShift.
int intProp(const QObject *o, const char *name) { return o ? o->property(name).toInt() : -1; }

// Sets a published property; a class that does not publish it is left alone
// (setProperty would add a dynamic one).
void setProp(QObject *o, const char *name, const QVariant &value)
{
    if (o && o->metaObject()->indexOfProperty(name) >= 0)
        o->setProperty(name, value);
}

// Null counts as not modifiable, so the result of a failed cast can be passed in.
bool modifiable(const TvdxComponent *c) { return c && !(c->Restrictions() & TvdxComponent::rfDontModify); }

// The designer's selection wins, and the fallback serves only when nothing is selected. The list
// is returned by value, so a change of selection during a loop does not alter what the loop walks.
QList<TvdxComponent *> selection(TvdxCustomDesigner *designer, TvdxComponent *fallback)
{
    if (designer && designer->SelectedObjects() && designer->SelectedObjects()->Count() > 0)
        return *designer->SelectedObjects()->ItemsList();
    return fallback ? QList<TvdxComponent *>{fallback} : QList<TvdxComponent *>{};
}

// A null from AddMenuItem is passed on, so a caller that uses the action must test it.
QAction *addCheckItem(TvdxComponentEditor &editor, const char *key, int tag, bool checked)
{
    QAction *a = editor.AddMenuItem(GetResStrByName(QString::fromLatin1(key)), tag, checked);
    if (a)
        a->setCheckable(true);
    return a;
}

// Opens the handler a control's OnClick names, creating it when needed.
// The caret goes to the handler's first body line.
bool openHandler(TvdxCustomDesigner *designer, TvdxReport *report, QString &event, const QString &newName,
                 const QString &eventType)
{
    if (!designer || !report)
        return false;
    const QString language = report->ScriptLanguage();
    QStringList lines = vdxEditorScript(designer);
    // An event that already has a name is never changed here: its handler is shown if the script
    // has it, and the answer is false because the report stays as it was.
    if (!event.isEmpty()) {
        const int at = LocateEventHandler(lines, language, event);
        if (at >= 0)
            vdxEditorShowCode(designer, at + 3, 1);
        return false;
    }
    // Permission is asked only where the report may change; showing an existing handler needs
    // none.
    if (!designer->CheckOp(drDontEditReportScript))
        return false;
    int bodyLine = -1;
    // The script may already hold a handler of this name, for instance after the control's event
    // was cleared. It is taken over, as adding it again would declare it twice.
    const int at = LocateEventHandler(lines, language, newName);
    if (at >= 0) {
        bodyLine = at + 3;
    } else {
        // The new handler goes into the local copy of the lines, so a failure here throws before
        // the designer's script or the event is touched.
        bodyLine = AddEventHandler(lines, language, eventType, newName);
        if (bodyLine < 0)
            throw Exception(GetResStrByName(QStringLiteral("dsCantFindProc")));
        vdxSetEditorScript(designer, lines);
    }
    // event refers to the control's own field, so this line attaches the handler. It comes after
    // the script is set, so the control does not name a handler that could not be added.
    event = newName;
    vdxEditorShowCode(designer, bodyLine, 3);
    return true;
}
} // namespace vdxStandardComponentEditorsImpl

using namespace vdxStandardComponentEditorsImpl;

// ---------------------------------------------------------------------------
QAction *TvdxViewEditor::addItem(const char *key, int tag, bool checked)
{
    return addCheckItem(*this, key, tag, checked);
}

void TvdxViewEditor::addSeparator()
{
    // The tag -1 matches no command in the Execute methods.
    if (QAction *a = AddMenuItem(QStringLiteral("-"), -1, false))
        a->setSeparator(true);
}

void TvdxViewEditor::GetMenuItems()
{
    // Both shift items show the same property, so at most one of them is checked. Tag 50, which
    // Execute also handles, gets its item from TvdxCustomMemoEditor.
    addItem("mvShift", 51, intProp(FComponent, "ShiftMode") == kShiftAlways);
    addItem("mvShiftOver", 52, intProp(FComponent, "ShiftMode") == kShiftOverlapped);
    addItem("mvVisible", 53, boolProp(FComponent, "Visible"));
    addItem("mvPrintable", 54, boolProp(FComponent, "Printable"));
}

bool TvdxViewEditor::Execute(int tag, bool checked)
{
    // Other tags belong to derived editors, which call this method first and then go on to their
    // own commands.
    if (tag < 50 || tag > 54)
        return false;
    std::unique_ptr<TvdxHyperlink> link;
    // The dialog runs once, on FComponent, and its hyperlink then goes to the whole selection. It
    // is copied first because the view is usually one of the targets and would otherwise be given
    // its own object. A cancelled dialog leaves before any other view is touched.
    if (tag == 50) {
        auto *view = qobject_cast<TvdxView *>(FComponent);
        if (!view || !vdxRunEditorDialog(QStringLiteral("Hyperlink"), FDesigner, view))
            return false;
        link = std::make_unique<TvdxHyperlink>();
        link->Assign(view->Hyperlink());
    }
    bool result = false;
    // Objects that are no views or may not be modified are passed over. The result turns true with
    // the first view changed, so a selection that is locked throughout gives false.
    for (TvdxComponent *c : selection(FDesigner, FComponent)) {
        auto *v = qobject_cast<TvdxView *>(c);
        if (!v || !modifiable(v))
            continue;
        switch (tag) {
        case 50:
            v->SetHyperlink(link.get());
            break;
        case 51:
            // Checking one shift item replaces the other, as both write ShiftMode; unchecking
            // either writes kDontShift.
            setProp(v, "ShiftMode", checked ? kShiftAlways : kDontShift);
            break;
        case 52:
            setProp(v, "ShiftMode", checked ? kShiftOverlapped : kDontShift);
            break;
        case 53:
            v->SetVisible(checked);
            break;
        case 54:
            v->SetPrintable(checked);
            break;
        }
        result = true;
    }
    return result;
}

// ---------------------------------------------------------------------------
void TvdxCustomMemoEditor::GetMenuItems()
{
    // These three are plain commands, added directly because addItem would make them checkable.
    // Tag 50 is carried out by TvdxViewEditor::Execute.
    AddMenuItem(GetResStrByName(QStringLiteral("mvFormat")), 1, false);
    AddMenuItem(GetResStrByName(QStringLiteral("mvHyperlink")), 50, false);
    AddMenuItem(GetResStrByName(QStringLiteral("mvClear")), 2, false);
    addSeparator();
    addItem("mvAutoWidth", 3, boolProp(FComponent, "AutoWidth"));
    addItem("mvWWrap", 4, boolProp(FComponent, "WordWrap"));
    addItem("mvSuppress", 5, boolProp(FComponent, "SuppressRepeated"));
    addItem("mvHideZ", 6, boolProp(FComponent, "HideZeros"));
    addItem("mvExpr", 7, boolProp(FComponent, "AllowExpressions"));
    // FComponent alone decides which items show, though the command later goes to every selected
    // memo; setProp passes over those that do not publish the property.
    if (!qobject_cast<TvdxDMPMemoView *>(FComponent))
        addItem("mvHTML", 8, boolProp(FComponent, "AllowHTMLTags"));
    addSeparator();
    addItem("mvStretch", 40, intProp(FComponent, "StretchMode") == kActualHeight);
    addItem("mvStretchToMax", 41, intProp(FComponent, "StretchMode") == kMaxHeight);
    TvdxViewEditor::GetMenuItems();
}

bool TvdxCustomMemoEditor::Execute(int tag, bool checked)
{
    // The base acts on 50 to 54 and answers false for the tags handled below.
    bool result = TvdxViewEditor::Execute(tag, checked);
    std::unique_ptr<TvdxFormatCollection> formats;
    if (tag == 1) {
        auto *memo = qobject_cast<TvdxCustomMemoView *>(FComponent);
        if (!memo || !vdxRunEditorDialog(QStringLiteral("Format"), FDesigner, memo))
            return result;
        // A copy, as with the hyperlink: the loop also assigns to this memo when it is selected,
        // and the source must not change meanwhile.
        formats = std::make_unique<TvdxFormatCollection>();
        formats->Assign(memo->Formats());
    }
    // Only the memo's own commands change memos: a cancelled hyperlink (50)
    // must not mark the report modified.
    if (!(tag >= 1 && tag <= 8) && tag != 40 && tag != 41)
        return result;
    // Indexed by tag - 3, so tag 5 sets flags[2], SuppressRepeated. The order must follow the tags
    // in GetMenuItems.
    static const char *const flags[] = {"AutoWidth", "WordWrap", "SuppressRepeated", "HideZeros", "AllowExpressions",
                                        "AllowHTMLTags"};
    for (TvdxComponent *c : selection(FDesigner, FComponent)) {
        auto *m = qobject_cast<TvdxCustomMemoView *>(c);
        if (!m || !modifiable(m))
            continue;
        if (tag == 1)
            m->Formats()->Assign(formats.get());
        else if (tag == 2)
            m->SetText(QString());
        else if (tag >= 3 && tag <= 8)
            setProp(m, flags[tag - 3], checked);
        else if (tag == 40)
            setProp(m, "StretchMode", checked ? kActualHeight : kDontStretch);
        else if (tag == 41)
            setProp(m, "StretchMode", checked ? kMaxHeight : kDontStretch);
        result = true;
    }
    return result;
}

// False covers both a cancelled dialog and none registered as "Memo".
bool TvdxMemoEditor::Edit() { return vdxRunEditorDialog(QStringLiteral("Memo"), FDesigner, FComponent); }

bool TvdxSysMemoEditor::Edit() { return vdxRunEditorDialog(QStringLiteral("SysMemo"), FDesigner, FComponent); }

// ---------------------------------------------------------------------------
void TvdxLineEditor::GetMenuItems()
{
    // The item is offered for TvdxLineView, while Execute takes any TvdxCustomLineView and leaves
    // it to setProp to skip a class without the property.
    if (qobject_cast<TvdxLineView *>(FComponent))
        addItem("lvDiagonal", 0, boolProp(FComponent, "Diagonal"));
    // The caption key is the memo's, but here it stands for kMaxHeight, where the memo's item
    // means kActualHeight.
    addItem("mvStretch", 1, intProp(FComponent, "StretchMode") == kMaxHeight);
    TvdxViewEditor::GetMenuItems();
}

bool TvdxLineEditor::Execute(int tag, bool checked)
{
    bool result = TvdxViewEditor::Execute(tag, checked);
    // For 50 to 54 the result is the base's answer; 0 and 1 are this editor's own tags.
    if (tag != 0 && tag != 1)
        return result;
    for (TvdxComponent *c : selection(FDesigner, FComponent)) {
        auto *l = qobject_cast<TvdxCustomLineView *>(c);
        if (!l || !modifiable(l))
            continue;
        if (tag == 0)
            setProp(l, "Diagonal", checked);
        else if (tag == 1)
            setProp(l, "StretchMode", checked ? kMaxHeight : kDontStretch);
        result = true;
    }
    return result;
}

// ---------------------------------------------------------------------------
bool TvdxPictureEditor::Edit()
{
    if (!vdxRunEditorDialog(QStringLiteral("Picture"), FDesigner, FComponent))
        return false;
    // Reached only after OK, so a cancelled or absent dialog leaves the designer's picture cache
    // alone.
    if (FDesigner)
        FDesigner->AddPictureToCache(FComponent);
    return true;
}

void TvdxPictureEditor::GetMenuItems()
{
    addItem("pvAutoSize", 0, boolProp(FComponent, "AutoSize"));
    // Stretching a picture is a yes or no property, not a StretchMode as in memos and lines.
    addItem("mvStretch", 1, boolProp(FComponent, "Stretched"));
    addItem("pvCenter", 2, boolProp(FComponent, "Center"));
    addItem("pvAspect", 3, boolProp(FComponent, "KeepAspectRatio"));
    addSeparator();
    TvdxViewEditor::GetMenuItems();
}

bool TvdxPictureEditor::Execute(int tag, bool checked)
{
    bool result = TvdxViewEditor::Execute(tag, checked);
    static const char *const flags[] = {"AutoSize", "Stretched", "Center", "KeepAspectRatio"};
    // Keeps the index into flags in range as well as letting the base's tags out with the base's
    // answer.
    if (tag < 0 || tag > 3)
        return result;
    for (TvdxComponent *c : selection(FDesigner, FComponent)) {
        auto *p = qobject_cast<TvdxPictureView *>(c);
        if (!p || !modifiable(p))
            continue;
        setProp(p, flags[tag], checked);
        result = true;
    }
    return result;
}

// ---------------------------------------------------------------------------
bool TvdxBandEditor::singleSelection() const
{
    // A missing designer or selection list counts as single, with FComponent as the target. With
    // two or more objects selected the band editors add no items, since their commands change one
    // band.
    return !FDesigner || !FDesigner->SelectedObjects() || FDesigner->SelectedObjects()->Count() <= 1;
}

TvdxBand *TvdxBandEditor::modifiableBand() const
{
    // Looks at the first selected component, or at FComponent when nothing is selected. Null means
    // that it is no band or may not be modified, and the callers then stop.
    const QList<TvdxComponent *> sel = selection(FDesigner, FComponent);
    auto *band = sel.isEmpty() ? nullptr : qobject_cast<TvdxBand *>(sel.first());
    return modifiable(band) ? band : nullptr;
}

QAction *TvdxBandEditor::addItem(const char *key, int tag, bool checked)
{
    return addCheckItem(*this, key, tag, checked);
}

void TvdxBandEditor::GetMenuItems()
{
    if (!singleSelection())
        return;
    const QObject *b = FComponent;
    // The band's class decides which items make sense. A column footer that is not vertical gets
    // tags 10, 12 and 13 here, while a band of none of these classes gets 10 to 14, or 13 and 14
    // if it is vertical.
    const bool pageHeader = qobject_cast<TvdxPageHeader *>(FComponent) != nullptr;
    const bool pageFooter = qobject_cast<TvdxPageFooter *>(FComponent) != nullptr;
    const bool columnHeader = qobject_cast<TvdxColumnHeader *>(FComponent) != nullptr;
    const bool columnFooter = qobject_cast<TvdxColumnFooter *>(FComponent) != nullptr;
    const bool footer = qobject_cast<TvdxFooter *>(FComponent) || qobject_cast<TvdxGroupFooter *>(FComponent);
    if (!boolProp(b, "Vertical")) {
        addItem("mvStretch", 10, boolProp(b, "Stretched"));
        if (!pageHeader && !pageFooter && !columnHeader && !columnFooter)
            addItem("bvSplit", 11, boolProp(b, "AllowSplit"));
        if (!pageHeader && !columnHeader)
            addItem("bvKeepChild", 12, boolProp(b, "KeepChild"));
    }
    addItem("bvPrintChild", 13, boolProp(b, "PrintChildIfInvisible"));
    if (!pageHeader && !pageFooter && !footer && !columnHeader && !columnFooter)
        addItem("bvStartPage", 14, boolProp(b, "StartNewPage"));
}

bool TvdxBandEditor::Execute(int tag, bool checked)
{
    // False means that there is no modifiable band, and derived editors stop on it. Tags outside
    // 10 to 14 change nothing but still give true, which lets those editors go on to their own.
    TvdxBand *band = modifiableBand();
    if (!band)
        return false;
    static const char *const flags[] = {"Stretched", "AllowSplit", "KeepChild", "PrintChildIfInvisible",
                                        "StartNewPage"};
    if (tag >= 10 && tag <= 14)
        setProp(band, flags[tag - 10], checked);
    return true;
}

bool TvdxDataBandEditor::Edit() { return vdxRunEditorDialog(QStringLiteral("DataBand"), FDesigner, FComponent); }

void TvdxDataBandEditor::GetMenuItems()
{
    TvdxBandEditor::GetMenuItems();
    // The base's early return is not visible here, so the test is repeated.
    if (!singleSelection())
        return;
    addItem("bvPrintIfEmpty", 0, boolProp(FComponent, "PrintIfDetailEmpty"));
    addItem("bvFooterAfterEach", 1, boolProp(FComponent, "FooterAfterEach"));
    // As in the base, the items for keeping parts together are left out for vertical bands.
    if (!boolProp(FComponent, "Vertical")) {
        addItem("bvKeepDetail", 2, boolProp(FComponent, "KeepTogether"));
        addItem("bvKeepFooter", 3, boolProp(FComponent, "KeepFooter"));
        addItem("bvKeepHeader", 4, boolProp(FComponent, "KeepHeader"));
    }
}

bool TvdxDataBandEditor::Execute(int tag, bool checked)
{
    // After a true answer modifiableBand() finds the same band again, so the call below does not
    // pass null.
    if (!TvdxBandEditor::Execute(tag, checked))
        return false;
    static const char *const flags[] = {"PrintIfDetailEmpty", "FooterAfterEach", "KeepTogether", "KeepFooter",
                                        "KeepHeader"};
    // Tag 2 sets KeepTogether here, while the group header has that property under tag 0: the low
    // tags have a meaning only within one band editor.
    if (tag >= 0 && tag <= 4)
        setProp(modifiableBand(), flags[tag], checked);
    return true;
}

void TvdxHeaderEditor::GetMenuItems()
{
    TvdxBandEditor::GetMenuItems();
    if (singleSelection())
        addItem("bvReprint", 0, boolProp(FComponent, "ReprintOnNewPage"));
}

bool TvdxHeaderEditor::Execute(int tag, bool checked)
{
    if (!TvdxBandEditor::Execute(tag, checked))
        return false;
    // Tag 0 is free for this class because the base uses 10 to 14.
    if (tag == 0)
        setProp(modifiableBand(), "ReprintOnNewPage", checked);
    return true;
}

void TvdxPageHeaderEditor::GetMenuItems()
{
    TvdxBandEditor::GetMenuItems();
    if (singleSelection())
        addItem("bvOnFirst", 0, boolProp(FComponent, "PrintOnFirstPage"));
}

bool TvdxPageHeaderEditor::Execute(int tag, bool checked)
{
    if (!TvdxBandEditor::Execute(tag, checked))
        return false;
    if (tag == 0)
        setProp(modifiableBand(), "PrintOnFirstPage", checked);
    return true;
}

bool TvdxGroupHeaderEditor::Edit() { return vdxRunEditorDialog(QStringLiteral("Group"), FDesigner, FComponent); }

void TvdxGroupHeaderEditor::GetMenuItems()
{
    TvdxBandEditor::GetMenuItems();
    if (!singleSelection())
        return;
    addItem("bvKeepGroup", 0, boolProp(FComponent, "KeepTogether"));
    addItem("bvReprint", 1, boolProp(FComponent, "ReprintOnNewPage"));
    addItem("bvDrillDown", 2, boolProp(FComponent, "DrillDown"));
    addItem("bvResetPageNo", 3, boolProp(FComponent, "ResetPageNumbers"));
}

bool TvdxGroupHeaderEditor::Execute(int tag, bool checked)
{
    if (!TvdxBandEditor::Execute(tag, checked))
        return false;
    static const char *const flags[] = {"KeepTogether", "ReprintOnNewPage", "DrillDown", "ResetPageNumbers"};
    // Tag 3 is the one command here that can write two properties. Unchecking it clears
    // ResetPageNumbers but leaves StartNewPage as it is, so a page break set earlier remains.
    TvdxBand *band = modifiableBand();
    if (tag >= 0 && tag <= 3)
        setProp(band, flags[tag], checked);
    // Numbering restarts on a fresh page.
    if (tag == 3 && checked)
        setProp(band, "StartNewPage", true);
    return true;
}

void TvdxColumnHeaderEditor::GetMenuItems()
{
    // The base is not called, so stretching is the only item of a column header; it keeps the
    // base's tag 10.
    if (singleSelection())
        addItem("mvStretch", 10, boolProp(FComponent, "Stretched"));
}

bool TvdxColumnHeaderEditor::Execute(int tag, bool checked)
{
    // With the base's Execute bypassed, its band test has to be repeated, and tags 11 to 14 have
    // no effect on a column header.
    TvdxBand *band = modifiableBand();
    if (!band)
        return false;
    if (tag == 10)
        setProp(band, "Stretched", checked);
    return true;
}

void TvdxPageFooterEditor::GetMenuItems()
{
    // The base is left out here too, so a page footer offers none of the shared band items, not
    // even stretching.
    if (!singleSelection())
        return;
    addItem("bvOnFirst", 0, boolProp(FComponent, "PrintOnFirstPage"));
    addItem("bvOnLast", 1, boolProp(FComponent, "PrintOnLastPage"));
}

bool TvdxPageFooterEditor::Execute(int tag, bool checked)
{
    TvdxBand *band = modifiableBand();
    if (!band)
        return false;
    // A tag other than 0 or 1 leaves the footer unchanged, though the answer is still true.
    if (tag == 0)
        setProp(band, "PrintOnFirstPage", checked);
    else if (tag == 1)
        setProp(band, "PrintOnLastPage", checked);
    return true;
}

// ---------------------------------------------------------------------------
bool TvdxPageEditor::Edit()
{
    auto *page = qobject_cast<TvdxReportPage *>(FComponent);
    // A page that belongs to a subreport gets no options dialog.
    if (!page || page->SubReport())
        return false;
    return vdxRunEditorDialog(QStringLiteral("PageOptions"), FDesigner, page);
}

bool TvdxDialogControlEditor::Edit()
{
    auto *control = qobject_cast<TvdxDialogControl *>(FComponent);
    if (!control)
        return false;
    // A control named Button1 gets Button1OnClick. The name is used only while OnClick is empty.
    const QString name = control->Name() + QStringLiteral("OnClick");
    try {
        // OnClick is passed by reference, and openHandler fills it in when it attaches a handler.
        return openHandler(FDesigner, control->Report(), control->OnClick, name, QStringLiteral("TvdxNotifyEvent"));
    } catch (const Exception &e) {
        // No main block: the control names no handler that is not there.
        control->OnClick.clear();
        vdUiProvider().MessageDlg(e.message(), TvdMsgDlgType::Error, mbOK);
        return false;
    }
}

bool TvdxSubreportEditor::Edit()
{
    auto *sub = qobject_cast<TvdxSubreport *>(FComponent);
    // Editing a subreport means going to its page. The answer is false even then, as the
    // designer's view has changed but not the report.
    if (sub && sub->SubPage() && FDesigner)
        FDesigner->SetPage(sub->SubPage());
    return false;
}

void TvdxSubreportEditor::GetMenuItems()
{
    addCheckItem(*this, "srParent", 0, boolProp(FComponent, "PrintOnParent"));
}

bool TvdxSubreportEditor::Execute(int tag, bool checked)
{
    // Acts on FComponent alone, whatever else is selected. As with the bands, an unknown tag
    // changes nothing and still gives true.
    if (!modifiable(FComponent))
        return false;
    if (tag == 0)
        setProp(FComponent, "PrintOnParent", checked);
    return true;
}
