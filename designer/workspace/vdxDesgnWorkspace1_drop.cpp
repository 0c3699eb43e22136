// What is dropped on the designer's workspace: a guide pulled out of a
// ruler, and fields, data sets and variables dragged from the data tree,
// which become text objects (inside a new data band for a dropped data set).
#include "designer/workspace/vdxDesgnWorkspace1.h"

#include "core/vdUtils.h"
#include "designer/controls/vdxRuler.h"
#include "designer/settings/vdxDesigner.h"
#include "designer/shell/vdxDesgn.h"
#include "designer/trees/vdxDataTree.h"
#include "platform/Exception.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxDMPClass.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QMimeData>
#include <cmath>

namespace vdxDesgnWorkspace1_drop_cpp {

// "h" for the top ruler, "v" for the left one; empty for anything else.
QString rulerKindOf(const QMimeData *data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(TvdxRuler::MimeType)))
        return QString();
    // The payload comes back unchanged. Callers compare it with "v" only, so other non-empty text
    // is handled as the top ruler.
    return QString::fromLatin1(data->data(QString::fromLatin1(TvdxRuler::MimeType)));
}

// Cuts the first and last character without looking at them, so <Orders."No"> becomes Orders."No".
// Text shorter than two characters gives an empty string.
QString dropInner(const QString &text) { return text.size() >= 2 ? text.mid(1, text.size() - 2) : QString(); }

} // namespace vdxDesgnWorkspace1_drop_cpp
using namespace vdxDesgnWorkspace1_drop_cpp;

// Filters the characters, then measures what is left against the full length. "Customer No" has 11
// characters, so the limit is 22 / 3 = 7; "CustomerNo" keeps 10 and is used. "12-34" keeps none,
// which is under its limit of 3, and gives "Memo".
QString TDesignerWorkspace::MakeFieldObjectName(const QString &fieldName)
{
    QString name;
    for (const QChar ch : fieldName) {
        const bool letter = ch.isLetter() || ch == QLatin1Char('_');
        // Digits count only once the name has begun: "2ndName" becomes "ndName".
        if (letter || (!name.isEmpty() && ch.isDigit()))
            name += ch;
    }
    // The integer division makes the limit 0 for names of one character or none, so an empty name
    // or "5" returns an empty string rather than "Memo". DataTreeDrop checks for that and skips
    // the item.
    if (name.size() < (2 * fieldName.size()) / 3)
        return QStringLiteral("Memo");
    return name;
}

TvdxDataTreeForm *TDesignerWorkspace::dataTreeOf(QObject *source, const QMimeData *data) const
{
    // The drag may start from a widget inside the tree form, so the parents are searched as well
    // as the source itself.
    for (QObject *o = source; o; o = o->parent())
        if (auto *tree = qobject_cast<TvdxDataTreeForm *>(o))
            return tree;
    // Qt reports a null source for a drag begun in another application. The nested call starts
    // from a non-null object, so it cannot reach this branch again.
    if (!source && data && data->hasFormat(QLatin1String(vdxDataTreeMimeType)) && FDesigner && FDesigner->DataTree())
        return dataTreeOf(FDesigner->DataTree());
    return nullptr;
}

// ---------------------------------------------------------------------------
bool TDesignerWorkspace::RulerDragOver(bool leftRuler, int x, int y)
{
    if (!FShowGuides || !qobject_cast<TvdxReportPage *>(FPage))
        return false;
    // Drag mode stays on between move events; RulerDrop or dragLeaveEvent ends it.
    FMode = dmDrag;
    if (FGridAlign && FGridX > 0 && FGridY > 0) {
        // Snaps down to a grid line in pixels, not to the nearest one. With a grid of 4 and a
        // scale of 1.5 the step is 6 pixels, so x = 47 gives trunc(7.83) * 6 = 42. RulerDrop must
        // truncate the same way, or the guide would land away from the line shown here.
        x = int(std::nearbyint(std::trunc(x / (FGridX * FScale)) * FGridX * FScale));
        y = int(std::nearbyint(std::trunc(y / (FGridY * FScale)) * FGridY * FScale));
    }
    // Just one of the two lines is set; -1 hides the other.
    FRulerLineX = leftRuler ? x : -1;
    FRulerLineY = leftRuler ? -1 : y;
    update();
    return true;
}

void TDesignerWorkspace::RulerDrop(bool leftRuler, int x, int y)
{
    // The preview line and drag mode are cleared before the page is checked, so a refused drop
    // leaves neither behind.
    FRulerLineX = FRulerLineY = -1;
    FMode = dmSelect;
    if (!SupportsGuides()) {
        update();
        return;
    }
    // Guides are kept in report units, so the scale is divided out before snapping. Pixel 47 at
    // scale 1.5 with a grid of 4 becomes 31.33 and then 28, which is pixel 42 again, where the
    // preview stood.
    long double px = x / FScale, py = y / FScale;
    if (FGridAlign && FGridX > 0 && FGridY > 0) {
        px = std::trunc(px / FGridX) * FGridX;
        py = std::trunc(py / FGridY) * FGridY;
    }
    px = vdxRoundTo8Decimals(px);
    py = vdxRoundTo8Decimals(py);
    // Written with a point whatever the locale, so templates read back anywhere.
    if (leftRuler) {
        // The guide goes into the page's own list even while AutoGuides is on, because the
        // automatic lists are rebuilt from object edges.
        QStringList list = FPage->VGuides();
        list.append(QString::number(double(px), 'g', 15));
        FPage->SetVGuides(list);
    } else {
        QStringList list = FPage->HGuides();
        list.append(QString::number(double(py), 'g', 15));
        FPage->SetHGuides(list);
    }
    // A change of the page like any other: the window refreshes what shows
    // it. The selection stays as it was, and nothing needs telling so.
    FModifyFlag = true;
    NotifyModified();
    update();
}

// ---------------------------------------------------------------------------
bool TDesignerWorkspace::DataTreeDragOver(TvdxDataTreeForm *tree, int x, int y)
{
    if (!tree || !qobject_cast<TvdxReportPage *>(FPage))
        return false;
    // Without a designer there is no restriction to ask about, and inserting is allowed.
    const bool allowed = !FDesigner || FDesigner->CheckOp(drDontInsertObject);
    const bool dataTab = tree->IsDataField();
    // Only the data tab needs a field or an active data set; the other tabs pass without one.
    const bool hasItem = !tree->GetFieldName().isEmpty() || !tree->ActiveDS().isEmpty();
    if (!allowed || (dataTab && !hasItem))
        return false;
    // An armed frame keeps following the pointer; otherwise this is a plain drag.
    if (FMode1 != dmInsertObject)
        FMode = dmDrag;
    // On the data tab with neither flag set, the drag is still accepted but no frame is armed, and
    // DataTreeDrop creates no objects.
    const bool inserts = (tree->DataTreeFlags() & (dtfInsField | dtfInsCaption)) || !dataTab;
    // Skipped once an insertion is armed, so the frame size is not worked out again on every move.
    if (FMode1 != dmInsertObject && inserts) {
        TvdxDataSet *ds = nullptr;
        QString field;
        const QString name = dropInner(tree->GetFieldName());
        if (TvdxReport *report = FPage->Report())
            report->GetDatasetAndField(name, ds, field);
        int chars = 10;
        if (ds && !field.isEmpty()) {
            try {
                // A data set that cannot tell its width must not stop the drag; an exception, zero
                // or a negative width falls back to 10 characters.
                chars = ds->GetDisplayWidth(field);
            } catch (const Exception &) {
                chars = 10;
            }
            if (chars <= 0)
                chars = 10;
        }
        // Eight units per character, capped at 50 characters, then rounded to the nearest grid
        // step. Ten characters give 80, which a grid of 6 turns into 13 * 6 = 78.
        long double w = std::min(chars, 50) * 8;
        if (FGridX > 0)
            w = std::nearbyint(w / FGridX) * FGridX;
        const long double h = FDesigner ? FDesigner->GetDefaultObjectSize().y() : 18.89765L;
        SetInsertion(&TvdxMemoView::staticMetaObject, w, h, 0);
        // Lets dragLeaveEvent withdraw this insertion without touching one armed in another way.
        FDragArmed = true;
    }
    MouseMove(x - 8, y - 8, 0);
    return true;
}

// Places the objects from FInsertion, not from x and y, so the frame has to be armed and moved by
// DataTreeDragOver first. Bands are made first, then the text objects, and the bands are added to
// the page's objects last, once it is known which of them received fields.
void TDesignerWorkspace::DataTreeDrop(TvdxDataTreeForm *tree, int x, int y)
{
    if (!tree || !FPage || !FSelectedObjects)
        return;
    TvdxReport *report = FPage->Report();
    const bool dataTab = tree->IsDataField();
    const TvdxDataTreeFlags flags = tree->DataTreeFlags();
    const bool caption = (flags & dtfInsCaption) && dataTab;
    if (report && ((flags & (dtfInsField | dtfInsCaption)) || !dataTab)) {
        FSelectedObjects->Clear();
        const bool dmp = qobject_cast<TvdxDMPPage *>(FPage) != nullptr;
        auto newMemo = [&]() -> TvdxCustomMemoView * {
            if (dmp)
                return new TvdxDMPMemoView(FPage);
            return new TvdxMemoView(FPage);
        };
        // Outside the data tab the item is read with index -1 instead of from the selection, so at
        // least one pass is needed even when nothing is counted as selected.
        const int count = std::max(tree->GetSelectionCount(), dataTab ? 0 : 1);
        // A dropped data set (without a field) gets a data band, keyed by its user name.
        QHash<QString, TvdxBand *> bands;
        QList<TvdxBand *> newBands;
        if (dataTab)
            for (int i = count - 1; i >= 0; --i) {
                TvdxDataSet *ds = tree->GetDataSet(i);
                // Field items and data sets already given a band are passed over, so each user
                // name gets one band. A data set with a master gets a detail band, the others a
                // master band.
                if (!ds || !tree->GetFieldName(i).isEmpty() || bands.contains(ds->UserName()))
                    continue;
                TvdxDataBand *band = ds->IsHasMaster() ? static_cast<TvdxDataBand *>(new TvdxDetailData(FPage))
                                                       : static_cast<TvdxDataBand *>(new TvdxMasterData(FPage));
                band->CreateUniqueName(report);
                band->SetDataSet(ds);
                bands.insert(ds->UserName(), band);
                newBands.append(band);
            }
        const long double lineStart = FInsertion.Left;
        TvdxDesigner *settings = TvdxDesigner::Live();
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const QString itemName = tree->GetFieldName(dataTab ? i : -1);
            if (itemName.isEmpty())
                continue;
            const QString inner = dropInner(itemName);
            TvdxDataSet *ds = nullptr;
            QString field;
            report->GetDatasetAndField(inner, ds, field);
            const QString name = MakeFieldObjectName(ds && !field.isEmpty() ? field : inner);
            if (name.isEmpty())
                continue;
            // Numbered in the order of the items that make objects (a data set item makes none).
            ++n;
            TvdxCustomMemoView *memo = newMemo();
            // A unique name is generated when the derived one is the fallback, is already taken in
            // the report, or equals both names of the data set.
            if (name == QLatin1String("Memo") || report->FindObject(name) ||
                (ds && name == ds->UserName() && name == ds->Name()))
                memo->CreateUniqueName(report);
            else
                memo->SetName(name);
            memo->SetIndexTag(n);
            memo->SetIsDesigning(true);
            // Starts a new row at the first object's left edge when the next one would cross the
            // page's right edge. On a page 700 wide, objects of 80 starting at 140 fit seven
            // times, the last ending exactly at 700; the eighth wraps. With captions a row is two
            // heights tall.
            if (FInsertion.Left + FInsertion.Width > FPage->Width()) {
                FInsertion.Left = lineStart;
                FInsertion.Top += FInsertion.Height * (caption ? 2 : 1);
            }
            const long double l = FInsertion.Left, t = FInsertion.Top, w = FInsertion.Width, h = FInsertion.Height;
            TvdxComponent *last = nullptr;
            // When only captions are wanted, the memo is deleted below; it has not yet entered
            // FObjects or the selection.
            if ((flags & dtfInsField) || !dataTab) {
                // A resolved field is bound to its data set. Anything else becomes a bracketed
                // expression: <Page> gives [Page], while Max(1,2) is kept whole as [Max(1,2)].
                if (ds && !field.isEmpty()) {
                    memo->SetDataSet(ds);
                    memo->SetDataField(field);
                } else
                    memo->SetText(QLatin1Char('[') + (itemName.startsWith(QLatin1Char('<')) ? inner : itemName) +
                                  QLatin1Char(']'));
                // Finds a band only if the field's data set was dropped together with it;
                // otherwise the memo stays directly on the page.
                TvdxBand *band = ds ? bands.value(ds->UserName()) : nullptr;
                if (band) {
                    band->SetBounds(0, vdxRoundTo8Decimals(t), FPage->Width(), h);
                    band->SetIsDesigning(true);
                    memo->SetParent(band);
                    memo->SetAlign(TvdxView::baLeft);
                    // The top is 0 because the band is now the parent and carries the drop height
                    // itself.
                    memo->SetBounds(vdxRoundTo8Decimals(l), 0, vdxRoundTo8Decimals(w), vdxRoundTo8Decimals(h));
                } else
                    memo->SetBounds(vdxRoundTo8Decimals(l), vdxRoundTo8Decimals(caption ? t + h : t),
                                    vdxRoundTo8Decimals(w), vdxRoundTo8Decimals(h));
                if (ApplySample)
                    ApplySample(memo);
                // New objects go in front of the last two entries: with five entries the index is
                // 3, with two or fewer it is 0.
                FObjects->insert(std::max<qsizetype>(FObjects->size() - 2, 0), memo);
                FSelectedObjects->Add(memo);
                last = memo;
            } else
                delete memo;
            if (caption) {
                TvdxCustomMemoView *title = newMemo();
                title->CreateUniqueName(report);
                title->SetIsDesigning(true);
                title->SetText(ds && !field.isEmpty() ? field : inner);
                title->SetBounds(vdxRoundTo8Decimals(l), vdxRoundTo8Decimals(t), vdxRoundTo8Decimals(w),
                                 vdxRoundTo8Decimals(h));
                if (ApplySample)
                    ApplySample(title);
                FObjects->insert(std::max<qsizetype>(FObjects->size() - 2, 0), title);
                FSelectedObjects->Add(title);
                // The hook below runs once per item, with the field's memo if there is one and the
                // title otherwise.
                if (!last)
                    last = title;
            }
            FInsertion.Left += w;
            if (settings && settings->OnInsertObject && last)
                settings->OnInsertObject(last);
        }
        // A band that received no fields is deleted, so a data set dropped without any of its
        // fields leaves no band. It is not in FObjects yet, so no entry has to be removed there.
        for (TvdxBand *band : newBands) {
            if (band->Objects().Count() == 0) {
                delete band;
                continue;
            }
            FObjects->insert(std::max<qsizetype>(FObjects->size() - 2, 0), band);
            FitBandToObjects(band);
        }
        // The selection was cleared above and must not stay empty, so the page takes its place.
        if (FSelectedObjects->Count() == 0)
            FSelectedObjects->Add(FPage);
    }
    // Disarms the frame even when nothing was inserted. The bands are adjusted before the
    // notifications, so listeners see the final layout.
    SetInsertion(nullptr, 0, 0, 0);
    FDragArmed = false;
    FMode = dmSelect;
    FModifyFlag = true;
    AdjustBands(true);
    NotifyModified();
    SelectionChanged();
    // The new objects are what the keys act on next (Delete, the arrows),
    // not the tree they came from.
    if (isVisible()) {
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
    Q_UNUSED(x)
    Q_UNUSED(y)
}

// ---------------------------------------------------------------------------
bool TDesignerWorkspace::DragOverAt(QObject *source, const QMimeData *data, int x, int y)
{
    if (FDisableUpdate)
        return false;
    // The object under the pointer has first claim, then a ruler, then the data tree. DropAt must
    // keep this order, or a drop could go to a different target than the one that accepted the
    // drag.
    if (ObjectDragOver(source, x, y))
        return true;
    const QString ruler = rulerKindOf(data);
    if (!ruler.isEmpty())
        return RulerDragOver(ruler == QLatin1String("v"), x, y);
    if (TvdxDataTreeForm *tree = dataTreeOf(source, data))
        return DataTreeDragOver(tree, x, y);
    return false;
}

bool TDesignerWorkspace::DropAt(QObject *source, const QMimeData *data, int x, int y)
{
    if (FDisableUpdate)
        return false;
    if (ObjectDrop(source, x, y))
        return true;
    const QString ruler = rulerKindOf(data);
    // A ruler drop counts as handled even when RulerDrop adds no guide because the page does not
    // support them.
    if (!ruler.isEmpty())
        RulerDrop(ruler == QLatin1String("v"), x, y);
    else if (TvdxDataTreeForm *tree = dataTreeOf(source, data))
        DataTreeDrop(tree, x, y);
    else
        return false;
    return true;
}

void TDesignerWorkspace::dragEnterEvent(QDragEnterEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Entering already runs the full drag-over step, so the ruler line or the field's frame can
    // appear before the first move event.
    DragOverAt(event->source(), event->mimeData(), p.x(), p.y()) ? event->acceptProposedAction() : event->ignore();
}

void TDesignerWorkspace::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint p = event->position().toPoint();
    DragOverAt(event->source(), event->mimeData(), p.x(), p.y()) ? event->acceptProposedAction() : event->ignore();
}

void TDesignerWorkspace::dragLeaveEvent(QDragLeaveEvent *)
{
    FRulerLineX = FRulerLineY = -1;
    // The frame a dragged field armed goes with the drag.
    if (FDragArmed)
        SetInsertion(nullptr, 0, 0, 0);
    FDragArmed = false;
    // Only the mode set by a drag-over is undone; any other mode stays in force.
    if (FMode == dmDrag)
        FMode = dmSelect;
    update();
}

void TDesignerWorkspace::dropEvent(QDropEvent *event)
{
    const QPoint p = event->position().toPoint();
    DropAt(event->source(), event->mimeData(), p.x(), p.y()) ? event->acceptProposedAction() : event->ignore();
}
