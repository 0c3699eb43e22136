/*
 * Runs three kinds of in-place editing on the design surface: typing into a text control laid over
 * an object, dropping data-tree nodes on a band's caption strip, and a button that loads an
 * object's data link. The text editors share one hidden control that a mouse release opens; focus
 * loss, Escape, Ctrl+Enter, another release or FinalizeUI closes it through FinishEdit, which
 * stores the text if it was modified. The band and link editors hold a draw flag that their event
 * methods set, DrawCustomEditor paints from, and FinalizeUI clears. They ask the host to repaint
 * through eventParams.Refresh.
 */
#include "designer/editors/inplace/vdxInPlaceTextEditors.h"

#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "core/vdxUtils.h"
#include "platform/Canvas.h"
#include "platform/QPainterCanvas.h"
#include "platform/Rounding.h"
#include "platform/UiProvider.h"
#include "designer/editors/inplace/vdxInPlaceEditors.h"
#include "preview/vdxUnicodeMemo.h"
#include "report/vdFont.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_datalink.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace vdxInPlaceTextEditorsImpl {
// Gives null for a canvas that is not a QPainterCanvas, and the DrawCustomEditor methods below
// then paint nothing. The painter still belongs to the canvas.
QPainter *painterOfCanvas(Canvas &canvas)
{
    auto *qc = dynamic_cast<QPainterCanvas *>(&canvas);
    return qc ? &qc->painter() : nullptr;
}

// A missing list or an index at or past its end draws nothing, so a short image strip costs only
// the glyph.
void drawStripImage(TvdImageList *images, QPainter &painter, int x, int y, int index)
{
    if (images && index < images->Count())
        images->Draw(painter, x, y, index);
}
} // namespace vdxInPlaceTextEditorsImpl

using namespace vdxInPlaceTextEditorsImpl;

// The control's focus and keys end the edit.
class TvdxInPlaceMemoEditorBase::KeyFilter : public QObject {
public:
    explicit KeyFilter(TvdxInPlaceMemoEditorBase *editor) : m_editor(editor) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A control being destroyed is no text edit any more: never touch it
        // through a typed pointer then.
        auto *memo = qobject_cast<QPlainTextEdit *>(watched);
        if (!memo || memo != m_editor->FInPlaceMemo)
            return false;
        // Losing focus while shown ends the edit and keeps the typed text. The event is not
        // consumed, so the control still handles its own focus change.
        if (event->type() == QEvent::FocusOut && memo->isVisible()) {
            m_editor->FinishEdit();
        } else if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            if (k->key() == Qt::Key_Escape) {
                // The typed text is dropped.
                memo->document()->setModified(false);
                // With the modified flag cleared, FinishEdit skips the store and just hides the
                // control.
                m_editor->FinishEdit();
                return true;
            }
            // Ctrl+Enter stores and closes. Plain Enter falls through to the control, so it can
            // still start a new line in the text.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
                m_editor->FinishEdit();
                return true;
            }
        }
        return false;
    }

private:
    // Not owned. The editor deletes this filter in its own destructor, so the pointer stays valid
    // for the filter's whole life.
    TvdxInPlaceMemoEditorBase *m_editor;
};

TvdxInPlaceMemoEditorBase::TvdxInPlaceMemoEditorBase(const QMetaObject *aClassRef, QWidget *aOwner)
    : TvdxInPlaceEditor(aClassRef, aOwner)
{
}

TvdxInPlaceMemoEditorBase::~TvdxInPlaceMemoEditorBase()
{
    // Closing the host never writes into a half-destroyed object.
    FFinishing = true;
    if (FInPlaceMemo) {
        // The filter comes off before the control is deleted, so events sent during its
        // destruction do not reach this editor.
        FInPlaceMemo->removeEventFilter(FFilter);
        delete FInPlaceMemo.data();
    }
    delete FFilter;
}

void TvdxInPlaceMemoEditorBase::attachControl()
{
    if (!FInPlaceMemo)
        return;
    FInPlaceMemo->hide();
    FInPlaceMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FInPlaceMemo->setFrameShape(QFrame::NoFrame);
    // Created once and reused if another control is attached; the destructor deletes it.
    if (!FFilter)
        FFilter = new KeyFilter(this);
    FInPlaceMemo->installEventFilter(FFilter);
}

// The single way out of an edit. FFinishing blocks re-entry, because storing, notifying or hiding
// can take the focus from the control and bring the filter back here. Without a control or its
// parent there is nothing to finish.
void TvdxInPlaceMemoEditorBase::FinishEdit()
{
    if (FFinishing || !FInPlaceMemo || !FInPlaceMemo->parentWidget())
        return;
    FFinishing = true;
    if (FInPlaceMemo->document()->isModified() && FComponent) {
        // The text goes into the object before DoFinishInPlace runs, so the object already holds
        // the new value by then.
        StoreEditorText();
        TvdxComponent *edited = FComponent;
        DoFinishInPlace(edited, true, true);
        // Clearing the flag keeps a second FinishEdit from storing and reporting the same text
        // again.
        FInPlaceMemo->document()->setModified(false);
        FEdited = true;
    }
    FInPlaceMemo->hide();
    FFinishing = false;
}

void TvdxInPlaceMemoEditorBase::EditInPlace(QWidget *, const QRect &)
{
    if (!FInPlaceMemo || !FComponent)
        return;
    // The bounds come from the object at the host's scale and offsets.
    const long double s = FScale;
    const int ox = RoundInt(double(FOffsetX)), oy = RoundInt(double(FOffsetY));
    const long double l = FComponent->AbsLeft(), t = FComponent->AbsTop();
    // QRect's second point is inclusive, hence the - 1. With left 10, width 100, scale 1.5 and no
    // offset, the left edge is 15 and the right is 166 - 1 = 165, so the control is 151 pixels
    // wide, one more than the scaled object.
    const QRect r(QPoint(RoundInt(double(l * s)) + ox, RoundInt(double(t * s)) + oy),
                  QPoint(RoundInt(double((l + FComponent->Width()) * s + 1)) + ox - 1,
                         RoundInt(double((t + FComponent->Height()) * s + 1)) + oy - 1));
    FInPlaceMemo->setGeometry(r);
    LoadEditorText();
    TColor color = clNone;
    if (auto *view = qobject_cast<TvdxView *>(FComponent))
        color = view->Color();
    QPalette pal = FInPlaceMemo->palette();
    pal.setColor(QPalette::Base, color == clNone ? QColor(Qt::white) : toQColor(color));
    FInPlaceMemo->setPalette(pal);
    // Must follow LoadEditorText: the loaded text is the baseline, and only later changes make
    // FinishEdit write to the object.
    FInPlaceMemo->document()->setModified(false);
    FInPlaceMemo->show();
    FInPlaceMemo->raise();
    FInPlaceMemo->setFocus();
    FInPlaceMemo->selectAll();
    FEdited = false;
}

// FEdited stays set until the next EditInPlace, so an edit already stored on focus loss is still
// reported here.
bool TvdxInPlaceMemoEditorBase::EditInPlaceDone()
{
    FinishEdit();
    return FEdited;
}

bool TvdxInPlaceMemoEditorBase::DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                          TvdxInteractiveEventsParams &eventParams)
{
    // The other editors still see the release.
    const bool result = TvdxInPlaceEditor::DoMouseUp(x, y, button, shift, eventParams);
    // Set before EditInPlaceDone, which may close an edit that is still open and run
    // DoFinishInPlace.
    OnFinishInPlace = eventParams.OnFinish;
    EditInPlaceDone();
    const bool inPreview = eventParams.EventSender == esPreview && (shift & 2u) && FComponent
                           && FComponent->Editable().testFlag(TvdxComponent::ferAllowInPreview);
    // Any earlier edit is closed by now, so reopening loads the stored text. EditInPlace ignores
    // both arguments and places the control from the object's own bounds.
    if (eventParams.EditMode == dtText || inPreview)
        EditInPlace(qobject_cast<QWidget *>(eventParams.Sender), QRect());
    return result;
}

bool TvdxInPlaceMemoEditorBase::DoMouseWheel(TvdxShiftState, int, QPoint, TvdxInteractiveEventsParams &)
{
    // No scrolling under an open edit.
    return FInPlaceMemo && FInPlaceMemo->isVisible();
}

void TvdxInPlaceMemoEditorBase::FinalizeUI(TvdxInteractiveEventsParams &eventParams)
{
    TvdxInPlaceEditor::FinalizeUI(eventParams);
    // EditInPlaceDone stands first on purpose: after a Refresh that is already true, || would skip
    // the call and leave the edit open.
    eventParams.Refresh = EditInPlaceDone() || eventParams.Refresh;
}

TvdxInPlaceTextEditorBase::TvdxInPlaceTextEditorBase(const QMetaObject *aClassRef, QWidget *aOwner)
    : TvdxInPlaceMemoEditorBase(aClassRef, aOwner)
{
    // During construction this runs the version of this class, even if a subclass has its own.
    CreateEditorControl();
}

void TvdxInPlaceTextEditorBase::CreateEditorControl()
{
    // The control must exist before attachControl, which returns at once without one.
    FInPlaceMemo = new TUnicodeMemo(FOwner);
    attachControl();
}

void TvdxInPlaceMemoEditor::LoadEditorText()
{
    auto *memo = qobject_cast<TvdxCustomMemoView *>(FComponent);
    if (!memo || !FInPlaceMemo)
        return;
    FInPlaceMemo->setLineWrapMode(memo->WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Centre is the fallback for every alignment other than left and right.
    Qt::Alignment align = Qt::AlignHCenter;
    if (memo->HAlign() == TvdxCustomMemoView::haLeft)
        align = Qt::AlignLeft;
    else if (memo->HAlign() == TvdxCustomMemoView::haRight)
        align = Qt::AlignRight;
    QString text = memo->Text();
    // Only the closing line break goes: a CRLF or a lone LF.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(u'\n'))
        text.chop(1);
    FInPlaceMemo->setPlainText(text);
    // Starting from the document's current option keeps its other settings; only the alignment
    // changes.
    QTextOption option = FInPlaceMemo->document()->defaultTextOption();
    option.setAlignment(align);
    FInPlaceMemo->document()->setDefaultTextOption(option);
    if (TvdFont *f = memo->Font()) {
        QFont font(f->Name());
        // The height's sign is dropped, then it is scaled: -16 at scale 1.5 gives 24 pixels. The
        // floor of 1 matters because QFont does not accept a pixel size of zero.
        font.setPixelSize(std::max(1, RoundInt(double(std::abs(f->Height()) * FScale))));
        font.setBold(f->Style().testFlag(TvdFont::fsBold));
        font.setItalic(f->Style().testFlag(TvdFont::fsItalic));
        font.setUnderline(f->Style().testFlag(TvdFont::fsUnderline));
        font.setStrikeOut(f->Style().testFlag(TvdFont::fsStrikeOut));
        FInPlaceMemo->setFont(font);
    }
}

void TvdxInPlaceMemoEditor::StoreEditorText()
{
    // The line break removed on loading is not put back, and toPlainText separates lines with a
    // lone LF.
    if (auto *memo = qobject_cast<TvdxCustomMemoView *>(FComponent); memo && FInPlaceMemo)
        memo->SetText(FInPlaceMemo->toPlainText());
}

// ---------------------------------------------------------------------------
QRectF TvdxInPlaceBandEditor::CaptionRect() const
{
    auto *band = qobject_cast<TvdxBand *>(FComponent);
    if (!band)
        return QRectF();
    // Host pixels: the offsets count like those of every other editor.
    const double s = double(FScale);
    const double l = double(band->AbsLeft()) * s + double(FOffsetX);
    const double r = double(band->AbsLeft() + band->Width()) * s + double(FOffsetX);
    // The strip lies directly above the band and is as high as its design header. With AbsTop 100,
    // header 20, scale 2 and offset 5 it runs from 80 * 2 + 5 = 165 down to 205.
    const double t = double(band->AbsTop() - band->BandDesignHeader()) * s + double(FOffsetY);
    const double b = double(band->AbsTop()) * s + double(FOffsetY);
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// Accepts only a tree widget held strictly inside the caption strip; a point on the border does
// not count. The answer is kept in FDrawDragDrop, which both the highlight and the later drop
// depend on. Refresh is set on refusal too, so that a highlight shown before gets erased.
bool TvdxInPlaceBandEditor::DoCustomDragOver(QObject *source, int x, int y, int, bool &accept,
                                             TvdxInteractiveEventsParams &eventParams)
{
    accept = false;
    if (qobject_cast<QTreeWidget *>(source) && qobject_cast<TvdxBand *>(FComponent)) {
        const QRectF strip = CaptionRect();
        accept = strip.left() < x && x < strip.right() && strip.top() < y && y < strip.bottom();
    }
    FDrawDragDrop = accept;
    eventParams.Refresh = true;
    return accept;
}

// Works only after a drag-over that was accepted, and uses up that flag. Selected nodes are
// matched to the band's objects by position: with three nodes, i runs 2, 1, 0 and looks for the
// tags 3, 2, 1.
bool TvdxInPlaceBandEditor::DoCustomDragDrop(QObject *source, int x, int y, TvdxInteractiveEventsParams &eventParams)
{
    auto *tree = qobject_cast<QTreeWidget *>(source);
    auto *band = qobject_cast<TvdxBand *>(FComponent);
    if (!FDrawDragDrop || !tree || !band)
        return false;
    FDrawDragDrop = false;
    TvdxReport *report = band->Report();
    const QList<QTreeWidgetItem *> nodes = tree->selectedItems();
    bool result = false;
    for (int i = int(nodes.size()) - 1; i >= 0; --i) {
        TvdxDataSet *ds = vdxDataTreeNodeDataSet(nodes[i]);
        // The alias is asked for only when the report holds the data set; nodes without one are
        // skipped.
        const QString alias = vdxReportHoldsDataSet(report, ds) ? report->GetAlias(ds) : QString();
        if (alias.isEmpty())
            continue;
        // One node with an alias makes the drop count as handled, even if no object carries the
        // matching tag.
        result = true;
        TvdxComponent *target = nullptr;
        for (TvdxComponent *c : band->Objects().List())
            if (c->IndexTag() == i + 1) {
                target = c;
                break;
            }
        if (!target)
            continue;
        // Field i goes to the object tagged i + 1, through its own editors.
        TvdxEventObject event(tree, i);
        // The object gets the drop first; its editors are tried only when it declines.
        if (!target->DragDrop(&event, x, y, eventParams))
            if (TvdxComponentEditorsManager *m = vdxFindComponentEditors(eventParams.EditorsList, target)) {
                // The manager needs the target, and this editor's offsets and scale, before it
                // gets the drop, since x and y are passed on unchanged.
                m->SetComponent(target);
                m->SetOffset(FOffsetX, FOffsetY, FScale);
                m->DoCustomDragDrop(&event, x, y, eventParams);
            }
    }
    return result;
}

void TvdxInPlaceBandEditor::DrawCustomEditor(Canvas &aCanvas, const QRect &)
{
    auto *band = qobject_cast<TvdxBand *>(FComponent);
    QPainter *painter = painterOfCanvas(aCanvas);
    if (!FDrawDragDrop || !band || !painter)
        return;
    const QRectF strip = CaptionRect();
    drawStripImage(GetImageResources()->MainButtonImages(), *painter,
                   RoundInt((double(band->AbsLeft() + band->Width()) * double(FScale) + double(FOffsetX)) / 2),
                   RoundInt(strip.top()), 112);
    // The corner is inclusive, so a strip whose right edge is 210 is filled up to pixel 209.
    FillCheckeredRect(*painter,
                      QRect(QPoint(RoundInt(strip.left()), RoundInt(strip.top())),
                            QPoint(RoundInt(strip.right()) - 1, RoundInt(strip.bottom()) - 1)),
                      0x808080);
}

void TvdxInPlaceBandEditor::FinalizeUI(TvdxInteractiveEventsParams &eventParams)
{
    TvdxInPlaceEditor::FinalizeUI(eventParams);
    // Read before the flag is cleared, so a highlight still showing gets repainted away.
    eventParams.Refresh = FDrawDragDrop;
    FDrawDragDrop = false;
}

// ---------------------------------------------------------------------------
bool TvdxInPlaceDataLinkEditor::HasLink() const
{
    auto *link = dynamic_cast<IvdxDataLinkObject *>(FComponent);
    // An object that supports links but has an empty one counts as having none.
    return link && !link->GetLink(TvdxDataLink::dlmGetLink).isEmpty();
}

QRect TvdxInPlaceDataLinkEditor::ButtonRect() const
{
    auto *view = qobject_cast<TvdxView *>(FComponent);
    if (!view)
        return QRect();
    // Centres a 16-pixel square: FX 100 and FX1 200 give 100 + 50 - 8 = 142, covering 142 to 157.
    // No scale or offset is applied here, and DoMouseUp tests the mouse position against this same
    // rectangle.
    const int x = view->FX() + (view->FX1() - view->FX()) / 2 - 8;
    const int y = view->FY() + (view->FY1() - view->FY()) / 2 - 8;
    return QRect(x, y, 16, 16);
}

void TvdxInPlaceDataLinkEditor::InitializeUI(TvdxInteractiveEventsParams &eventParams)
{
    TvdxInPlaceEditor::InitializeUI(eventParams);
    // Decided once on entry; painting and clicks rely on this flag until FinalizeUI clears it.
    FDrawButton = HasLink();
    eventParams.Refresh = true;
}

void TvdxInPlaceDataLinkEditor::FinalizeUI(TvdxInteractiveEventsParams &eventParams)
{
    TvdxInPlaceEditor::FinalizeUI(eventParams);
    FDrawButton = false;
    eventParams.Refresh = true;
}

void TvdxInPlaceDataLinkEditor::DrawCustomEditor(Canvas &aCanvas, const QRect &)
{
    QPainter *painter = painterOfCanvas(aCanvas);
    if (!FDrawButton || !painter)
        return;
    const QRect r = ButtonRect();
    drawStripImage(GetImageResources()->PreviewButtonImages(), *painter, r.left(), r.top(), 35);
}

// The return value is the base class's answer throughout; a click on the button shows only in
// eventParams.
bool TvdxInPlaceDataLinkEditor::DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                                          TvdxInteractiveEventsParams &eventParams)
{
    const bool result = TvdxInPlaceEditor::DoMouseUp(x, y, button, shift, eventParams);
    auto *object = dynamic_cast<IvdxDataLinkObject *>(FComponent);
    if (!FDrawButton || !object || !ButtonRect().contains(x, y))
        return result;
    // Read afresh, because the link may have been emptied since InitializeUI set the flag.
    QString link = object->GetLink(TvdxDataLink::dlmGetLink);
    if (link.isEmpty())
        return result;
    // A failed load shows the link in an error message and leaves Modified alone. Both outcomes go
    // on to request a repaint.
    if (vdxLoadDataLink(link, object)) {
        // In the designer loaded content is a change of the design.
        if (eventParams.EventSender == esDesigner) {
            eventParams.Modified = true;
            if (eventParams.OnFinish)
                eventParams.OnFinish(FComponent, true, true);
        }
    } else {
        vdUiProvider().MessageDlg(GetResStrByName(QStringLiteral("dlLoadFailed")).arg(link), TvdMsgDlgType::Error,
                                  mbOK);
    }
    eventParams.Refresh = true;
    return result;
}
