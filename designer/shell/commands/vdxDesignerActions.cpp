/*
 * Carries out the designer window's commands on the objects, pages and script of the open report.
 * The edit commands first offer themselves to a focused text box or the code page and touch the
 * design only when neither takes them. The design commands read the window's selection, check page
 * and restrictions, change the report objects directly, then report through modified(), with the
 * window's lists and selection refreshed where objects were added or reordered. Commands that make
 * something build on each other: a child band is an ordinary band insertion plus relinking, and
 * inserting a subreport also makes the page it prints. The window holds all the shared state, so
 * the order of selection, reload and modification calls matters.
 */
#include "designer/shell/commands/vdxDesignerActions.h"

#include "core/vdResources.h"
#include "designer/shell/commands/vdxCommandStates.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/scripteditor/vdxCodeUtils.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/settings/vdxDesigner.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/Exception.h"
#include "platform/Rounding.h"
#include "platform/UiProvider.h"
#include "report/vdFont.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_report.h"
#include "report/vdxDMPClass.h"
#include "report/vdxDsgnIntf.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

namespace vdxDesignerActions_cpp {

bool hasRestriction(TvdxComponent *c, TvdxComponent::TvdxRestriction r) { return c->Restrictions().testFlag(r); }

// Positions the design surface keeps are rounded to 8 decimals.
long double keep8(long double v) { return vdxRoundTo8Decimals(v); }

// The number of a zoom or size text: blanks go, "." or "," as decimal separator.
bool numberOfText(QString text, long double &value)
{
    // "1 250,5" becomes "1250.5" and is read. "1.234,5" becomes "1.234.5" and is refused, as
    // thousands separators other than blanks are not understood.
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace vdxDesignerActions_cpp
using namespace vdxDesignerActions_cpp;

TvdxDesignerActions::TvdxDesignerActions(TvdxDesignerForm *form)
    : QObject(form), FForm(form), FSampleFormat(std::make_unique<TSampleFormat>())
{
    // Of() finds the object by this name, so the two strings must stay the same.
    setObjectName(QStringLiteral("DesignerActions"));
    if (form->IsPreviewDesigner)
        FPreviewSettings = TvdxDesigner::CreatePreviewPageSettings();
}

TvdxDesignerActions::~TvdxDesignerActions() = default;

TvdxDesignerActions *TvdxDesignerActions::Of(const TvdxDesignerForm *form)
{
    // Asked for on every update of the command states: the window's cached lookup.
    return static_cast<TvdxDesignerActions *>(
        vdxDesignerNamed(form, QLatin1StringView("DesignerActions"), TvdxDesignerActions::staticMetaObject));
}

// Returns a copy in selection order, so a caller can reorder or reload objects while looping
// without the list shifting under it. The objects themselves are not copied. The first entry is
// the reference object for Align().
QList<TvdxComponent *> TvdxDesignerActions::selectedObjects() const
{
    QList<TvdxComponent *> list;
    TvdxSelectedObjectsList *sel = FForm->SelectedObjects();
    for (int i = 0; i < sel->Count(); ++i)
        list.append(sel->Items(i));
    return list;
}

void TvdxDesignerActions::modified() { FForm->ObjectModified(nullptr); }

// A focused text box takes the edit command itself (an editable combo box
// through its line edit); undo is not passed to a combo box.
bool TvdxDesignerActions::textControlCommand(const char *slot)
{
    // The focus may be in another top-level window of the application; its text boxes are left
    // alone.
    QWidget *f = QApplication::focusWidget();
    if (!f || !FForm->isAncestorOf(f))
        return false;
    QLineEdit *edit = qobject_cast<QLineEdit *>(f);
    if (auto *combo = qobject_cast<QComboBox *>(f)) {
        // False means the command was not taken here, so Undo() goes on to the code page or the
        // design. The branch below gives the same answer when the focus is in the line edit inside
        // a combo box.
        if (qstrcmp(slot, "undo") == 0)
            return false;
        // Null for a combo box that is not editable; the tests below then fall through to false.
        edit = combo->lineEdit();
    } else if (edit && qobject_cast<QComboBox *>(edit->parentWidget()) && qstrcmp(slot, "undo") == 0)
        return false;
    // The slot is called by name, so it must be one the widget declares. The result of
    // invokeMethod tells whether such a slot was found, and with it whether the command counts as
    // taken.
    if (edit)
        return QMetaObject::invokeMethod(edit, slot);
    // With the code page shown, plain text editors are left to codePageCommand(), which knows the
    // syntax memo's own clipboard and undo methods.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(f); plain && !FForm->CodePageShown())
        return QMetaObject::invokeMethod(plain, slot);
    return false;
}

// On the code page the editor does the command.
bool TvdxDesignerActions::codePageCommand(int key, Qt::KeyboardModifiers modifiers)
{
    // Once the code page is shown the result is true even if the key did nothing, which keeps Cut,
    // Paste and the like from reaching the design objects behind it.
    if (!FForm->CodePageShown())
        return false;
    TvdxDesignerCodeEditor *code = FForm->CodeWindow();
    if (auto *memo = code->findChild<TvdxSyntaxMemo *>()) {
        switch (key) {
        case Qt::Key_Z: memo->Undo(); break;
        case Qt::Key_X: memo->CutToClipboard(); break;
        case Qt::Key_C: memo->CopyToClipboard(); break;
        case Qt::Key_V: memo->PasteFromClipboard(); break;
        case Qt::Key_A: memo->SelectAll(); break;
        default: break;
        }
        return true;
    }
    // Another editor gets the key as typed.
    if (QWidget *target = code->focusProxy() ? code->focusProxy() : code) {
        // sendEvent() delivers at once, so the event can live on the stack. Only the press is
        // sent, without a release.
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &press);
    }
    return true;
}

// ---------------------------------------------------------------------------
bool TvdxDesignerActions::Undo()
{
    // The text box is asked before the code page, and the second is not tried once the first has
    // taken the command. False here means no design undo took place, even though text may have
    // been undone.
    if (textControlCommand("undo") || codePageCommand(Qt::Key_Z, Qt::ControlModifier))
        return false;
    return FForm->UndoCmd();
}

bool TvdxDesignerActions::Redo()
{
    if (!FForm->Page())
        return false;
    return FForm->RedoCmd();
}

void TvdxDesignerActions::Cut()
{
    if (textControlCommand("cut") || codePageCommand(Qt::Key_X, Qt::ControlModifier) || !FForm->Page())
        return;
    if (FForm->Workspace()->SelectedCount() == 0)
        return;
    // The copy has to come before Delete(), which removes the objects it is made from.
    FForm->Clipboard()->Copy();
    Delete();
}

void TvdxDesignerActions::Copy()
{
    if (textControlCommand("copy") || codePageCommand(Qt::Key_C, Qt::ControlModifier))
        return;
    FForm->CopyCmd();
    // Paste is available at once.
    vdxUpdateDesignerControls(FForm);
}

void TvdxDesignerActions::CopyContent() { FForm->Workspace()->InternalCopy(); }

void TvdxDesignerActions::Paste()
{
    if (textControlCommand("paste") || codePageCommand(Qt::Key_V, Qt::ControlModifier))
        return;
    FForm->PasteCmd();
}

void TvdxDesignerActions::Delete()
{
    if (!FForm->Page())
        return;
    // An object that cannot be deleted is reported in a message box, and the exception does not
    // travel up into the event loop.
    try {
        FForm->Workspace()->DeleteObjects();
    } catch (const Exception &e) {
        vdUiProvider().MessageBox(e.message(), GetStringResources()->Get(QStringLiteral("mbError")),
                                  MB_OK | MB_ICONERROR);
    }
}

void TvdxDesignerActions::SelectAll()
{
    if (textControlCommand("selectAll") || codePageCommand(Qt::Key_A, Qt::ControlModifier))
        return;
    TvdxPage *page = FForm->Page();
    if (!page)
        return;
    TvdxSelectedObjectsList *sel = FForm->SelectedObjects();
    // The container is the page unless exactly one object is selected. A selected band yields its
    // own contents, and a selected memo inside a band yields everything in that band, itself
    // included.
    TvdxComponent *container = page;
    if (sel->Count() == 1) {
        TvdxComponent *c = sel->Items(0);
        if (qobject_cast<TvdxBand *>(c))
            container = c;
        else if (qobject_cast<TvdxBand *>(c->Parent()))
            container = c->Parent();
    }
    const QList<TvdxComponent *> children = container->Objects().List();
    // An empty container keeps the current selection: with an empty band selected, the band stays
    // selected.
    if (!children.isEmpty()) {
        sel->Clear();
        for (TvdxComponent *c : children)
            sel->Add(c);
    }
    FForm->SelectionChanged(FForm);
}

void TvdxDesignerActions::SelectAllOfType(bool onPage)
{
    TvdxPage *page = FForm->Page();
    TvdxSelectedObjectsList *sel = FForm->SelectedObjects();
    if (!page || sel->Count() != 1 || qobject_cast<TvdxPage *>(sel->Items(0)))
        return;
    TvdxComponent *c = sel->Items(0);
    TvdxComponent *root = onPage ? page : c->Parent();
    if (!root)
        return;
    // Meta-objects are compared for identity, so objects of a derived class are not picked up. The
    // class is taken from the selected object before the selection is cleared.
    const QMetaObject *cls = c->metaObject();
    sel->Clear();
    for (TvdxComponent *o : root->GetAllObjects())
        if (o->metaObject() == cls)
            sel->Add(o);
    FForm->SelectionChanged(FForm);
}

void TvdxDesignerActions::Group()
{
    if (FForm->Page() && FForm->Workspace()->SelectedCount() > 0)
        FForm->Workspace()->GroupObjects();
}

void TvdxDesignerActions::Ungroup()
{
    if (FForm->Page() && FForm->Workspace()->SelectedCount() > 0)
        FForm->Workspace()->UngroupObjects();
}

void TvdxDesignerActions::BringToFront()
{
    if (!FForm->Page() || FForm->Workspace()->SelectedCount() == 0)
        return;
    // Each object goes to the end of its parent's list in turn, so the selected ones end up in
    // selection order. From A B C D with A, then C selected, the list becomes B C D A and then B D
    // A C.
    for (TvdxComponent *c : selectedObjects()) {
        TvdxComponent *parent = c->Parent();
        if (!parent || hasRestriction(c, TvdxComponent::rfDontMove))
            continue;
        const int at = parent->Objects().IndexOf(c);
        if (at >= 0)
            parent->Objects().Move(at, parent->Objects().Count() - 1);
    }
    FForm->ReloadObjects(true);
    modified();
}

void TvdxDesignerActions::SendToBack()
{
    if (!FForm->Page() || FForm->Workspace()->SelectedCount() == 0)
        return;
    // Backwards, so that the selected objects keep their order among themselves.
    const QList<TvdxComponent *> sel = selectedObjects();
    // From A B C D with C, then D selected, D moves first, giving D A B C, then C, giving C D A B.
    // Walking forwards would leave D before C.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
        TvdxComponent *c = *it;
        TvdxComponent *parent = c->Parent();
        if (!parent || hasRestriction(c, TvdxComponent::rfDontMove))
            continue;
        const int at = parent->Objects().IndexOf(c);
        if (at >= 0)
            parent->Objects().Move(at, 0);
    }
    FForm->ReloadObjects(true);
    modified();
}

void TvdxDesignerActions::Edit()
{
    if (FForm->Page() && FForm->SelectedObjects()->Count() == 1)
        FForm->Workspace()->EditObject();
}

TvdxPage *TvdxDesignerActions::NewPage()
{
    TvdxReport *report = FForm->Report();
    // CheckOp() is true when the operation may go ahead, although the constants are worded as
    // prohibitions.
    if (!report || !FForm->CheckOp(drDontCreatePage))
        return nullptr;
    FForm->Lock();
    TvdxReportPage *page = report->DotMatrixReport() ? new TvdxDMPPage(report) : new TvdxReportPage(report);
    page->CreateUniqueName(report);
    page->SetDefaults();
    // The count is read after the page was made, so this is the index of the last page, the new
    // one.
    FForm->ReloadPages(report->PagesCount() - 1);
    modified();
    return page;
}

TvdxDialogPage *TvdxDesignerActions::NewDialog()
{
    TvdxReport *report = FForm->Report();
    if (!report || !FForm->CheckOp(drDontCreatePage))
        return nullptr;
    FForm->Lock();
    auto *page = new TvdxDialogPage(report);
    page->CreateUniqueName(report);
    page->SetLeft(265);
    page->SetTop(150);
    page->SetWidth(300);
    page->SetHeight(200);
    // Without live settings or a default font the dialog page keeps the font it was made with.
    if (TvdxDesigner *settings = TvdxDesigner::Live(); settings && settings->DefaultFont())
        page->SetFont(settings->DefaultFont());
    FForm->ReloadPages(report->PagesCount() - 1);
    modified();
    return page;
}

bool TvdxDesignerActions::DeletePage()
{
    TvdxReport *report = FForm->Report();
    TvdxPage *page = FForm->Page();
    // Two pages or fewer means nothing can be deleted; with three, one can go. The data page and
    // pages inherited from an ancestor report always stay.
    if (!report || !page || !FForm->CheckOp(drDontDeletePage) || report->PagesCount() <= 2 ||
        qobject_cast<TvdxDataPage *>(page) || page->IsAncestor())
        return false;
    FForm->Lock();
    // The subreport object that prints this page goes first, so that it is not left pointing at a
    // deleted page.
    if (auto *rp = qobject_cast<TvdxReportPage *>(page); rp && rp->SubReport())
        delete rp->SubReport();
    delete page;
    FForm->ReloadPages(-2);
    modified();
    return true;
}

bool TvdxDesignerActions::CanAddChildBand() const
{
    TvdxSelectedObjectsList *sel = FForm->SelectedObjects();
    if (!FForm->Page() || sel->Count() == 0)
        return false;
    // Only the first selected object counts, whatever else is selected. Column footers and
    // overlays are bands too, but cannot carry a child.
    TvdxComponent *c = sel->Items(0);
    return qobject_cast<TvdxBand *>(c) && !qobject_cast<TvdxColumnFooter *>(c) && !qobject_cast<TvdxOverlay *>(c);
}

TvdxBand *TvdxDesignerActions::AddChildBand()
{
    if (!CanAddChildBand())
        return nullptr;
    auto *band = qobject_cast<TvdxBand *>(FForm->SelectedObjects()->Items(0));
    // Both the band and its present child are read before InsertBand(), which replaces the
    // selection with the new band.
    TvdxChild *oldChild = band->Child();
    // 14: the child band.
    auto *child = qobject_cast<TvdxChild *>(InsertBand(14));
    if (!child)
        return nullptr;
    // The new band is put into the chain rather than at its end: A with child B becomes A, new
    // band, B. Without the second call B would no longer hang on any band of the chain.
    band->SetChild(child);
    child->SetChild(oldChild);
    // InsertBand() reported its change before these links were set, so they are reported on their
    // own.
    modified();
    return child;
}

bool TvdxDesignerActions::RevertInherited(bool withChildren)
{
    if (!FForm->Page())
        return false;
    QStringList failures;
    int reset = 0;
    // Each inherited object is written in its ancestor-only form and read back into itself;
    // objects that are not inherited are passed over. A failure does not stop the loop: the
    // messages are collected and shown together at the end.
    for (TvdxComponent *c : selectedObjects()) {
        if (!c->IsAncestor())
            continue;
        // The state before, to put back when the ancestor's cannot be read.
        QBuffer before;
        before.open(QIODevice::ReadWrite);
        QBuffer ancestor;
        ancestor.open(QIODevice::ReadWrite);
        try {
            // The full state must be saved while the ancestor-only flag is still off, otherwise
            // there would be nothing but the ancestor's state to fall back on.
            c->SaveToStream(before, withChildren, true, false);
            c->SetAncestorOnlyStream(true);
            c->SaveToStream(ancestor, withChildren, true, false);
            // After writing, the buffer stands at its end; reading has to start from the
            // beginning.
            ancestor.seek(0);
            c->LoadFromStream(ancestor);
            c->SetAncestorOnlyStream(false);
            ++reset;
        } catch (const Exception &e) {
            // The exception may have come while the flag was on, and left on it would affect later
            // saves of this object.
            c->SetAncestorOnlyStream(false);
            failures << c->Name() + QStringLiteral(": ") + e.message();
            // A failure while putting the state back is not shown separately, since the first
            // error is already in the list.
            try {
                before.seek(0);
                c->SetAncestorOnlyStream(true);
                c->LoadFromStream(before);
            } catch (const Exception &) {
            }
            c->SetAncestorOnlyStream(false);
        }
    }
    if (!failures.isEmpty())
        vdUiProvider().MessageBox(failures.join(QLatin1Char('\n')), GetStringResources()->Get(QStringLiteral("mbError")),
                                  MB_OK | MB_ICONERROR);
    // If no object was reset, no change is reported, so the design is not marked as modified.
    if (reset == 0)
        return false;
    FForm->UpdateInspector();
    modified();
    return true;
}

// ---------------------------------------------------------------------------
bool TvdxDesignerActions::Align(TvdxAlignCommand command)
{
    if (!FForm->Page())
        return false;
    QList<TvdxComponent *> sel;
    for (TvdxComponent *c : selectedObjects())
        if (!qobject_cast<TvdxPage *>(c) && !qobject_cast<TvdxReport *>(c))
            sel.append(c);
    const bool centring = command == acCenterHorz || command == acCenterVert;
    // Centring and the grid work on a single object, aligning and sizing need a second one to
    // compare with, and spacing asks for three further down. Pages and the report itself were
    // dropped before the count.
    if (sel.isEmpty() || (!centring && command != acSetToGrid && sel.size() < 2))
        return false;
    TvdxComponent *r = sel.first();
    bool changed = false;
    auto movable = [](TvdxComponent *o) { return !hasRestriction(o, TvdxComponent::rfDontMove); };
    auto sizable = [](TvdxComponent *o) { return !hasRestriction(o, TvdxComponent::rfDontSize); };

    switch (command) {
    case acSpaceHorz:
    case acSpaceVert: {
        if (sel.size() < 3)
            return false;
        const bool horz = command == acSpaceHorz;
        auto pos = [horz](TvdxComponent *o) { return horz ? o->Left() : o->Top(); };
        // Ordered by the rounded position as a number (negative ones first),
        // equal positions keeping their selection order.
        QList<TvdxComponent *> order = sel;
        std::stable_sort(order.begin(), order.end(),
                         [&](TvdxComponent *a, TvdxComponent *b) { return RoundInt(pos(a)) < RoundInt(pos(b)); });
        // The step is measured between left or top edges, not between the gaps. Edges at 0, 30 and
        // 100 give a step of 50, so the middle object moves to 50 while the outer two stay.
        const long double step = (pos(order.last()) - pos(order.first())) / (order.size() - 1);
        for (int i = 1; i < order.size() - 1; ++i) {
            TvdxComponent *o = order[i];
            if (!movable(o))
                continue;
            // Counted from where the previous object now is. With edges 0, 10, 30 and 90 the step
            // is 30; if the second may not move, it stays at 10 and the third goes to 40.
            const long double v = pos(order[i - 1]) + step;
            if (horz)
                o->SetLeft(v);
            else
                o->SetTop(v);
            changed = true;
        }
        break;
    }
    case acSetToGrid: {
        const long double gx = FForm->Workspace()->GridX(), gy = FForm->Workspace()->GridY();
        // The steps are divisors below; written this way the test also refuses a value that is not
        // a number.
        if (!(gx > 0) || !(gy > 0))
            return false;
        // With a step of 4, 13 goes to 12 and 14, exactly between two lines, to 16. In the default
        // rounding mode halves go to the even multiple, so 10 goes to 8.
        auto snap = [](long double v, long double g) { return keep8(std::nearbyint(v / g) * g); };
        for (TvdxComponent *o : sel) {
            if (hasRestriction(o, TvdxComponent::rfDontModify))
                continue;
            long double w = snap(o->Width(), gx), h = snap(o->Height(), gy);
            // A width of 1 on a step of 4 would snap to 0 and the object would vanish; it gets one
            // full step instead.
            if (w == 0)
                w = gx;
            if (h == 0)
                h = gy;
            o->SetBounds(snap(o->Left(), gx), snap(o->Top(), gy), w, h);
            changed = true;
        }
        break;
    }
    case acCenterHorz:
    case acCenterVert:
        for (TvdxComponent *o : sel) {
            if (!movable(o))
                continue;
            auto *band = qobject_cast<TvdxBand *>(o->Parent());
            if (command == acCenterHorz) {
                // An object outside a band is centred on the whole workspace, whose pixel width is
                // divided by the zoom to get design units. 800 pixels at scale 2 are 400, so an
                // object 100 wide gets left 150.
                const long double w = band ? band->Width() : FForm->Workspace()->width() / FForm->Workspace()->Scale();
                o->SetLeft((w - o->Width()) * 0.5L);
            } else {
                const long double h = band ? band->Height() : FForm->Workspace()->height() / FForm->Workspace()->Scale();
                o->SetTop((h - o->Height()) * 0.5L);
            }
            changed = true;
        }
        break;
    default:
        // The first selected object is the reference and is never changed, hence the start at 1.
        for (int i = 1; i < sel.size(); ++i) {
            TvdxComponent *o = sel[i];
            const bool size = command == acSameWidth || command == acSameHeight;
            if (size ? !sizable(o) : !movable(o))
                continue;
            switch (command) {
            case acAlignLefts: o->SetLeft(r->Left()); break;
            // A reference at 10 with width 50 ends at 60, so an object 20 wide gets left 40.
            case acAlignRights: o->SetLeft(r->Left() + r->Width() - o->Width()); break;
            case acAlignHorzCenters: o->SetLeft(r->Left() + r->Width() / 2 - o->Width() / 2); break;
            case acAlignTops:
            case acAlignBottoms: {
                const long double target = command == acAlignTops ? r->AbsTop() : r->AbsTop() + r->Height() - o->Height();
                // The target is an absolute position, while SetTop() takes one relative to the
                // parent. An object with top 5 and absolute top 105 sits in a parent at 100, so
                // target 120 becomes top 20. When both tops agree there is no offset and the
                // target is used as it is.
                if (std::fabs(o->Top() - o->AbsTop()) < 1e-4L)
                    o->SetTop(target);
                else
                    o->SetTop(target - o->AbsTop() + o->Top());
                break;
            }
            case acAlignVertCenters: o->SetTop(r->Top() + r->Height() / 2 - o->Height() / 2); break;
            case acSameWidth: o->SetWidth(r->Width()); break;
            case acSameHeight: o->SetHeight(r->Height()); break;
            default: break;
            }
            changed = true;
        }
        break;
    }
    // Every palette command counts as a change once it ran on a selection.
    modified();
    // Tells whether some object was given a new position or size, even if the value equals the old
    // one; false means restrictions kept all of them as they were.
    return changed;
}

// ---------------------------------------------------------------------------
long double TvdxDesignerActions::NewBandTop(bool freePlacement, long double lowestBottom, long double bandHeader,
                                            long double gridY)
{
    // Without free placement the top is a fixed, far-down value that ignores the bands already
    // there.
    if (!freePlacement)
        return 10000;
    if (!(gridY > 0))
        gridY = 1;
    // With a lowest edge of 100, a band header of 18 and a grid of 8, 122 is rounded to the
    // nearest line, 120. A grid of zero or less was replaced by 1 above, which would give 122.
    return keep8(std::nearbyint((lowestBottom + bandHeader + 4) / gridY) * gridY);
}

bool TvdxDesignerActions::BandAllowed(int tag) const
{
    TvdxPage *page = FForm->Page();
    const QList<const QMetaObject *> &classes = vdxBandClasses();
    // A tag is the index into vdxBandClasses(), plus 100 for a vertical band: 14 and 114 are the
    // same class. The order of that list therefore fixes the numbers used here and in
    // AddChildBand().
    const int index = tag % 100;
    if (!page || index < 0 || index >= classes.size())
        return false;
    // One per page: report title and summary, page header and footer, column header and footer.
    static const int single[] = {0, 1, 2, 3, 15, 16};
    if (std::find(std::begin(single), std::end(single), index) == std::end(single))
        return true;
    // The orientation is not looked at, so a vertical band of one of these classes also rules out
    // a horizontal one.
    for (TvdxComponent *c : page->Objects().List())
        if (c->metaObject() == classes[index])
            return false;
    return true;
}

TvdxBand *TvdxDesignerActions::InsertBand(int tag)
{
    TvdxPage *page = FForm->Page();
    TvdxReport *report = FForm->Report();
    const QList<const QMetaObject *> &classes = vdxBandClasses();
    const int index = tag % 100;
    if (!page || !report || tag < 0 || index >= classes.size())
        return nullptr;
    // newInstance() finds an invokable constructor by the argument's type name, so the band
    // classes must declare one taking exactly TvdComponent *. Otherwise the result is null, and
    // deleting null below does nothing.
    QObject *made = classes[index]->newInstance(Q_ARG(TvdComponent *, page));
    auto *band = qobject_cast<TvdxBand *>(made);
    if (!band) {
        delete made;
        return nullptr;
    }
    band->CreateUniqueName(report);
    const bool vertical = tag >= 100;
    band->SetVertical(vertical);
    TDesignerWorkspace *ws = FForm->Workspace();
    if (!vertical) {
        // The new band itself is skipped, as it may already be among the page's objects, and
        // vertical bands take no part in the stacking. On a page without other bands the search
        // stays at 0.
        long double lowest = 0;
        for (TvdxComponent *c : page->Objects().List())
            if (auto *b = qobject_cast<TvdxBand *>(c); b && b != band && !b->Vertical())
                lowest = std::max(lowest, b->Top() + b->Height());
        band->SetTop(NewBandTop(ws->FreeBandsPlacement(), lowest, ws->BandHeader(), ws->GridY()));
    }
    // One size serves as height of a horizontal band, or as both left and width of a vertical one.
    // For centimetres it comes to about 22.68; 20 also covers a unit not named in the switch.
    long double s = 20;
    switch (FForm->Units()) {
    case duCM: s = 3.77953L * 6; break;
    case duInches: s = 28.8L; break;
    case duPixels: s = 20; break;
    case duChars: s = 17; break;
    }
    if (vertical) {
        band->SetLeft(s);
        band->SetWidth(s);
    } else
        band->SetHeight(s);
    QList<TvdxComponent *> &objects = FForm->Objects();
    if (!objects.contains(band))
        objects.append(band);
    FForm->SelectedObjects()->Clear();
    FForm->SelectedObjects()->Add(band);
    modified();
    FForm->SelectionChanged(FForm);
    ws->SetTool(dtSelect);
    // EditObject() is given no object, so the new band must already be the selection.
    if (FForm->EditAfterInsert())
        ws->EditObject();
    return band;
}

// ---------------------------------------------------------------------------
QString TvdxDesignerActions::ZoomEntryText(int entry) const
{
    auto *page = qobject_cast<TvdxReportPage *>(FForm->Page());
    if (!page || (entry != 6 && entry != 7))
        return QString();
    // Paper sizes are in millimetres; at 96 pixels per inch, paper 210 wide is about 793.7 pixels.
    const long double pw = page->PaperWidth() * 96 / 25.4L, ph = page->PaperHeight() * 96 / 25.4L;
    if (!(pw > 0) || !(ph > 0))
        return QString();
    const QWidget *box = FForm->ScrollBox();
    // Entry 6 fits the page width, entry 7 the whole page, each less a margin. For 210 x 297 paper
    // in a box of 1000 x 800, entry 6 gives 960 / 793.7, or 121, and entry 7 the smaller of 780 /
    // 1122.5 and 980 / 793.7, or 69.
    long double v = entry == 6 ? (box->width() - 40) / pw * 100
                               : std::min((box->height() - 20) / ph, (box->width() - 20) / pw) * 100;
    return QString::number(RoundInt(v));
}

QString TvdxDesignerActions::CleanZoomText(const QString &text)
{
    QString t = text;
    const int percent = t.indexOf(QLatin1Char('%'));
    // "85 %" becomes "85". Only the first percent sign goes, so "50%%" leaves "50%", which
    // ApplyZoomText() then refuses as a number.
    if (percent >= 0)
        t[percent] = QLatin1Char(' ');
    t.remove(QLatin1Char(' '));
    return t;
}

bool TvdxDesignerActions::ApplyZoomText(const QString &text)
{
    const QString t = CleanZoomText(text);
    if (t.isEmpty())
        return false;
    long double v = 0;
    // Zero and negative zooms are refused; no upper limit is applied here. "150%" arrives as 150
    // and sets scale 1.5.
    if (!numberOfText(t, v) || !(v > 0))
        return false;
    FForm->SetScale(v / 100);
    if (FForm->isVisible())
        FForm->ScrollBox()->setFocus();
    return true;
}

bool TvdxDesignerActions::ChangeScriptLanguage(const QString &language)
{
    TvdxReport *report = FForm->Report();
    if (!report || language.isEmpty())
        return false;
    TvdStringResources *res = GetStringResources();
    // The new language replaces the whole script with an empty program, so nothing is touched
    // before the user has agreed.
    if (vdUiProvider().MessageBox(res->Get(QStringLiteral("dsClearScript")), res->Get(QStringLiteral("mbConfirm")),
                                  MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    report->SetScriptLanguage(language);
    QStringList program;
    GenerateEmptyCode(program, language);
    report->SetScriptText(program);
    // The report and the editor must both receive the same program, or the page would show text
    // the report does not hold. The editor's syntax is switched before the new lines go in.
    if (auto *memo = FForm->CodeWindow()->findChild<TvdxSyntaxMemo *>())
        memo->SetSyntax(language);
    FForm->CodeWindow()->SetLines(program);
    modified();
    if (FForm->isVisible())
        FForm->CodeWindow()->setFocus();
    return true;
}

// ---------------------------------------------------------------------------
TvdxComponent *TvdxDesignerActions::ObjectInserted()
{
    TDesignerWorkspace *ws = FForm->Workspace();
    const TvdxInsertion ins = ws->Insertion();
    TvdxPage *page = FForm->Page();
    TvdxReport *report = FForm->Report();
    if (!page || !report)
        return nullptr;
    // A forbidden insertion or one dropped above the page disarms the workspace, so that the next
    // click selects again.
    if (!FForm->CheckOp(drDontInsertObject) || ins.Top < 0) {
        ws->SetInsertion(nullptr, 0, 0, 0);
        ws->SetTool(dtSelect);
        return nullptr;
    }
    if (!ins.ComponentClass || (ins.Width == 0 && ins.Height == 0))
        return nullptr;
    // A subreport needs a page of its own.
    const bool subreport = vdxClassInherits(ins.ComponentClass, "TvdxSubreport");
    // Checked before the object exists, so no subreport is left behind without its page.
    if (subreport && !FForm->CheckOp(drDontCreatePage)) {
        ws->SetInsertion(nullptr, 0, 0, 0);
        ws->SetTool(dtSelect);
        return nullptr;
    }
    TvdxComponent *obj = nullptr;
    // An object returned by the hook skips the block below, so the hook itself must have set its
    // parent, bounds and unique name.
    if (vdxDesignerHooks().InsertObject)
        obj = vdxDesignerHooks().InsertObject(FForm);
    if (!obj) {
        // Made as the palette entry says: its flags choose the kind.
        obj = TvdxComponent::DesignCreate(ins.ComponentClass, report, ins.Flags);
        if (!obj)
            return nullptr;
        // The point one unit inside the top left corner decides the parent, so an object dropped
        // exactly on a band's edge belongs to that band.
        TvdxComponent *parent = page->GetContainedComponent(double(ins.Left + 1), double(ins.Top + 1), obj);
        if (!parent)
            parent = page;
        obj->SetParent(parent);
        // The insertion is in page coordinates, the bounds are relative to the parent: top 130 in
        // a band whose absolute top is 100 becomes 30.
        obj->SetBounds(ins.Left - (parent == page ? 0 : parent->AbsLeft()),
                       ins.Top - (parent == page ? 0 : parent->AbsTop()), ins.Width, ins.Height);
        obj->SetIsDesigning(true);
        obj->CreateUniqueName(report);
    }
    // Lines stay armed; other objects go back to the select tool unless the text tool is on.
    if (!qobject_cast<TvdxCustomLineView *>(obj)) {
        ws->SetInsertion(nullptr, 0, 0, 0);
        if (ws->Tool() != dtText)
            ws->SetTool(dtSelect);
    }
    if (auto *memo = qobject_cast<TvdxCustomMemoView *>(obj)) {
        FSampleFormat->ApplySample(memo);
        if (qobject_cast<TvdxDataPage *>(page))
            memo->SetWysiwyg(false);
    }
    QList<TvdxComponent *> &objects = FForm->Objects();
    if (!objects.contains(obj))
        objects.insert(std::max<qsizetype>(objects.size() - 2, 0), obj);
    FForm->SelectedObjects()->Clear();
    FForm->SelectedObjects()->Add(obj);
    if (TvdxDesigner *settings = TvdxDesigner::Live(); settings && settings->OnInsertObject)
        settings->OnInsertObject(obj);
    if (subreport) {
        auto *sub = qobject_cast<TvdxSubreport *>(obj);
        auto *from = qobject_cast<TvdxReportPage *>(page);
        FForm->Lock();
        TvdxReportPage *newPage = report->DotMatrixReport() ? new TvdxDMPPage(report) : new TvdxReportPage(report);
        newPage->CreateUniqueName(report);
        newPage->SetDefaults();
        // The new page takes over the paper and column settings of the page holding the subreport;
        // on another kind of page the defaults stay. The names must match declared properties,
        // because setProperty() with an unknown name merely stores a dynamic one.
        if (from)
            for (const char *name : {"Orientation", "PaperSize", "PaperWidth", "PaperHeight", "LeftMargin",
                                     "RightMargin", "TopMargin", "BottomMargin", "Bin", "BinOtherPages", "Columns",
                                     "ColumnWidth", "ColumnPositions", "PrintOnPreviousPage", "MirrorMargins",
                                     "EndlessWidth", "EndlessHeight", "LargeDesignHeight", "Duplex"})
                newPage->setProperty(name, from->property(name));
        // The link is set before the pages are reloaded and the change reported, so both already
        // find the subreport with its page.
        if (sub)
            sub->SetSubPage(newPage);
        FForm->ReloadPages(report->PagesCount() - 1);
        modified();
        return obj;
    }
    ws->AdjustBands(true);
    modified();
    FForm->SelectionChanged(FForm);
    // Dialog controls and components do not open an editor after insertion, whatever the setting
    // says.
    if (FForm->EditAfterInsert() && !qobject_cast<TvdxDialogControl *>(obj) &&
        !qobject_cast<TvdxDialogComponent *>(obj))
        ws->EditObject();
    return obj;
}
