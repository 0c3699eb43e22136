// The formatting toolbars' shared handler: font, alignment, frame, fill,
// colours, style, rotation and dot-matrix styles applied to the selection.
#include "designer/shell/commands/vdxDesignerActions.h"

#include "designer/editors/style/vdxDesignerStyles.h"
#include "designer/shell/commands/vdxCommandStates.h"
#include "designer/shell/commands/vdxDesignerStyleBox.h"

#include "designer/shell/vdxDesgn.h"
#include "report/vdFont.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxDMPClass.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

namespace vdxDesignerFormats_cpp {

// Font sizes a font can take (points).
constexpr int MinFontSize = 1;
// Both bounds are inclusive. Tag 1 refuses a typed size outside them and changes nothing, while
// tag 43 keeps the object's old size and still applies the rest of the chosen font.
constexpr int MaxFontSize = 1638;

// A missing box reads as empty text, which the font name, size and frame width checks then refuse.
QString boxText(TvdxDesignerForm *form, const char *name)
{
    auto *box = form->findChild<QComboBox *>(QString::fromLatin1(name));
    return box ? box->currentText() : QString();
}

// A checkable button has already toggled when its click arrives, so this reads the state the user
// wants, not the one before the click. A missing button counts as up.
bool buttonDown(TvdxDesignerForm *form, const char *name)
{
    auto *b = form->findChild<QToolButton *>(QString::fromLatin1(name));
    return b && b->isChecked();
}

// Null for objects that are neither views nor report pages, dialog pages for example; the frame
// cases then count such an object as not taking the format.
TvdxFrame *frameOf(TvdxComponent *c)
{
    if (auto *v = qobject_cast<TvdxView *>(c))
        return v->Frame();
    if (auto *p = qobject_cast<TvdxReportPage *>(c))
        return p->Frame();
    return nullptr;
}

// The set is copied, one line is changed and the whole set is written back, so the other sides
// stay as they were.
void setFrameLine(TvdxFrame *f, TvdxFrame::TvdxFrameType line, bool on)
{
    TvdxFrame::TvdxFrameTypes t = f->Typ();
    t.setFlag(line, on);
    f->SetTyp(t);
}

// A dot-matrix object's style bits; false for other objects.
bool dmpFontStyle(TvdxComponent *c, TvdxDMP::TvdxDMPFontStyles &value)
{
    // The value is written only when one of these three kinds matches, so a caller must not use it
    // after false.
    if (auto *m = qobject_cast<TvdxDMPMemoView *>(c))
        value = m->FontStyle();
    else if (auto *l = qobject_cast<TvdxDMPLineView *>(c))
        value = l->FontStyle();
    else if (auto *p = qobject_cast<TvdxDMPPage *>(c))
        value = p->FontStyle();
    else
        return false;
    return true;
}

// Does nothing for other objects. ToolButtonClick calls it after dmpFontStyle has accepted the
// same object.
void setDmpFontStyle(TvdxComponent *c, TvdxDMP::TvdxDMPFontStyles v)
{
    if (auto *m = qobject_cast<TvdxDMPMemoView *>(c))
        m->SetFontStyle(v);
    else if (auto *l = qobject_cast<TvdxDMPLineView *>(c))
        l->SetFontStyle(v);
    else if (auto *p = qobject_cast<TvdxDMPPage *>(c))
        p->SetFontStyle(v);
}

} // namespace vdxDesignerFormats_cpp
using namespace vdxDesignerFormats_cpp;

// Works in three steps: the boxes are read and checked once before the loop, so a bad text leaves
// the whole selection alone; then each object takes the format or is passed over; then styles, the
// change notice and the controls are handled once for them all.
bool TvdxDesignerActions::ToolButtonClick(int tag, int value)
{
    if (UpdatingControls || !FForm->Page())
        return false;
    // Snapping to the grid is left wholly to Align, with its own result; the format sample and the
    // style handling below do not run for it.
    if (tag == 31)
        return Align(acSetToGrid);

    // Values that do not parse change nothing.
    int fontSize = -1;
    if (tag == 1) {
        bool ok = false;
        // Whole numbers only: " 12 " gives 12, while "12.5", "0" and "1639" leave the method here.
        fontSize = boxText(FForm, "FontSizeCB").trimmed().toInt(&ok);
        if (!ok || fontSize < MinFontSize || fontSize > MaxFontSize)
            return false;
    }
    double frameWidth = 0;
    if (tag == 29) {
        QString t = boxText(FForm, "FrameWidthCB");
        t.remove(QLatin1Char(' '));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        frameWidth = t.toDouble(&ok);
        if (!ok || !std::isfinite(frameWidth) || !(frameWidth > 0))
            return false;
    }
    QString fontName;
    if (tag == 0) {
        fontName = boxText(FForm, "FontNameCB").trimmed();
        if (fontName.isEmpty())
            return false;
    }
    QString style;
    bool noStyle = false;
    if (tag == 33) {
        auto *box = FForm->findChild<QComboBox *>(QStringLiteral("StyleCB"));
        // Entry 0 stands for no style. That entry, no entry (-1) and a missing box all lead to an
        // empty style name.
        noStyle = !box || box->currentIndex() <= 0;
        style = noStyle ? QString() : box->currentText();
    }

    int handled = 0;
    QList<TvdxView *> restyled;
    TvdxSelectedObjectsList *sel = FForm->SelectedObjects();
    for (int i = 0; i < sel->Count(); ++i) {
        TvdxComponent *c = sel->Items(i);
        // A locked object does not count as handled; a selection of locked objects alone returns
        // false without a change notice.
        if (c->Restrictions().testFlag(TvdxComponent::rfDontModify))
            continue;
        auto *view = qobject_cast<TvdxView *>(c);
        auto *memo = qobject_cast<TvdxCustomMemoView *>(c);
        TvdxFrame *frame = frameOf(c);
        // Starts true, and the cases that need a memo, a view, a frame or a dot-matrix object
        // reset it when the object is of another kind.
        bool took = true;
        switch (tag) {
        case 0: c->Font()->SetName(fontName); break;
        case 1: c->Font()->SetSize(fontSize); break;
        case 2:
        case 3:
        case 4: {
            // The two arrays run in parallel from tag 2: tag 3 reads ItalicB and sets fsItalic.
            // The other style bits of the font are kept.
            static const char *const names[] = {"BoldB", "ItalicB", "UnderlineB"};
            static const TvdFont::TFontStyle styles[] = {TvdFont::fsBold, TvdFont::fsItalic, TvdFont::fsUnderline};
            TvdFont::TFontStyles s = c->Font()->Style();
            s.setFlag(styles[tag - 2], buttonDown(FForm, names[tag - 2]));
            c->Font()->SetStyle(s);
            break;
        }
        case 5: c->Font()->SetColor(Color); break;
        case 43: {
            TvdFont *f = c->Font();
            f->SetName(ChosenFont.family());
            // QFont gives -1 as the point size of a font set in pixels; the object then keeps its
            // own size.
            if (ChosenFont.pointSize() >= MinFontSize && ChosenFont.pointSize() <= MaxFontSize)
                f->SetSize(ChosenFont.pointSize());
            // Starts empty, so all four bits follow the dialog, unlike tags 2 to 4, which change
            // one bit each.
            TvdFont::TFontStyles st;
            st.setFlag(TvdFont::fsBold, ChosenFont.bold());
            st.setFlag(TvdFont::fsItalic, ChosenFont.italic());
            st.setFlag(TvdFont::fsUnderline, ChosenFont.underline());
            st.setFlag(TvdFont::fsStrikeOut, ChosenFont.strikeOut());
            f->SetStyle(st);
            break;
        }
        case 7:
        case 8:
        case 9:
        case 10:
            if (!memo) {
                took = false;
                break;
            }
            memo->SetHAlign(tag == 7    ? TvdxCustomMemoView::haLeft
                            : tag == 8  ? TvdxCustomMemoView::haCenter
                            : tag == 9  ? TvdxCustomMemoView::haRight
                                        : TvdxCustomMemoView::haBlock);
            break;
        case 11:
        case 12:
        case 13:
            if (!memo) {
                took = false;
                break;
            }
            memo->SetVAlign(tag == 11 ? TvdxCustomMemoView::vaTop
                            : tag == 12 ? TvdxCustomMemoView::vaCenter
                                        : TvdxCustomMemoView::vaBottom);
            break;
        case 20:
        case 21:
        case 22:
        case 23: {
            if (!frame) {
                took = false;
                break;
            }
            // Indexed by tag - 20 together with the next array: tag 21 reads FrameBottomB and sets
            // ftBottom. The order must match the tags buildFrameToolbar hands out.
            static const char *const names[] = {"FrameTopB", "FrameBottomB", "FrameLeftB", "FrameRightB"};
            static const TvdxFrame::TvdxFrameType lines[] = {TvdxFrame::ftTop, TvdxFrame::ftBottom, TvdxFrame::ftLeft,
                                                             TvdxFrame::ftRight};
            setFrameLine(frame, lines[tag - 20], buttonDown(FForm, names[tag - 20]));
            break;
        }
        case 24:
        case 25:
            if (!frame) {
                took = false;
                break;
            }
            frame->SetTyp(tag == 24 ? TvdxFrame::TvdxFrameTypes(TvdxFrame::ftLeft | TvdxFrame::ftRight |
                                                                 TvdxFrame::ftTop | TvdxFrame::ftBottom)
                                    : TvdxFrame::TvdxFrameTypes());
            break;
        case 26:
            if (view) {
                // The type is switched before Fill() is asked, so that a view with another kind of
                // fill has a brush to colour by then.
                view->SetFillType(TvdxCustomFill::ftBrush);
                if (auto *brush = qobject_cast<TvdxBrushFill *>(view->Fill())) {
                    brush->SetBackColor(Color);
                    brush->SetStyle(TvdxCustomFill::bsSolid);
                }
            } else if (auto *rp = qobject_cast<TvdxReportPage *>(c))
                rp->SetColor(Color);
            else if (auto *dp = qobject_cast<TvdxDialogPage *>(c)) {
                dp->SetColor(Color);
                // The workspace takes the colour as well, so that its background matches the
                // dialog page.
                FForm->Workspace()->SetColor(TColor(Color));
            } else if (qobject_cast<TvdxDialogControl *>(c))
                c->setProperty("Color", Color);
            else
                took = false;
            break;
        case 27:
            if (frame)
                frame->SetColor(Color);
            took = frame != nullptr;
            break;
        case 28:
            if (frame)
                frame->SetStyle(TvdxFrame::TvdxFrameStyle(LineStyle));
            took = frame != nullptr;
            break;
        case 29:
            if (frame)
                frame->SetWidth(frameWidth);
            took = frame != nullptr;
            break;
        case 30:
            if (memo)
                memo->SetRotation(value);
            took = memo != nullptr;
            break;
        case 33:
            if (view)
                view->SetStyle(style);
            took = view != nullptr;
            break;
        default:
            if (tag >= 34 && tag <= 42) {
                TvdxDMP::TvdxDMPFontStyles bits;
                if (!dmpFontStyle(c, bits)) {
                    took = false;
                    break;
                }
                // One bit per tag, counted from 34: tag 34 gives 1, tag 36 gives 4 and tag 42
                // gives 256.
                const auto bit = TvdxDMP::TvdxDMPFontStyle(1 << (tag - 34));
                // The bit is flipped from the object's own state, not read from a button, so in a
                // mixed selection each object changes to its own opposite.
                bits.setFlag(bit, !bits.testFlag(bit));
                setDmpFontStyle(c, bits);
            } else
                took = false;
            break;
        }
        if (!took)
            continue;
        ++handled;
        // A format set by hand replaces the view's style.
        const bool styled = (tag >= 0 && tag <= 5) || (tag >= 20 && tag <= 29) || tag == 32 || tag == 44;
        // Alignment, rotation and the dot-matrix styles leave the view's style alone. Tag 33 must
        // stay out too, or the style just given would be cleared again below.
        if (styled && view && !qobject_cast<TvdxDMPMemoView *>(c))
            restyled << view;
        // Runs after the change, so the sample is taken from the memo with its new format.
        if (memo)
            FSampleFormat->SetAsSample(memo);
    }
    // Nothing took the format, so the report is not marked as modified.
    if (handled == 0)
        return false;
    // Outside style editing mode the views lose their style; inside it the
    // styles take the new format instead.
    if (!restyled.isEmpty()) {
        if (TvdxStylesToolBar *styles = vdxDesignerStyles(FForm))
            styles->FormatApplied(restyled);
        else
            for (TvdxView *v : restyled)
                v->SetStyle(QString());
    }
    // One notice for the whole selection, sent after the style changes so that they belong to the
    // same modification.
    FForm->ObjectModified(FForm);
    // These tags change what other controls show: tag 24 alters the four side buttons, tag 43 the
    // font boxes. The controls are therefore read again from the selection.
    if (tag == 24 || tag == 25 || tag == 26 || (tag >= 34 && tag <= 44))
        vdxUpdateDesignerControls(FForm);
    return true;
}
