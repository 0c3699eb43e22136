/*
 * Runs two drop-down pickers on one course: the base constructor puts the widget into a popup
 * under its button, mouse moves keep the target in FHot for painting, and a release stores the
 * choice, calls the callback and then closes the popup. Closing comes after the callback because
 * it frees the picker along with the popup. The colour picker reads its cells from one
 * process-wide table, which also takes in colours chosen in the dialog, so other pickers show them
 * too. Cell layout and hit testing rest on the same scaled sizes and must change together.
 */
#include "designer/controls/vdxSelectors.h"

#include "core/vdBaseForm.h"
#include "platform/Rounding.h"
#include "platform/UiProvider.h"
#include "preview/vdxPopupForm.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A cell's index is row * 8 + column. The clBtnFace at index 32 is a colour to pick, while those
// from index 40 on stand for free slots, so a search for free slots has to begin after 32.
constexpr std::array<TColor, 48> kColorSelectorDefaults = {
    clNone,      clWhite,    clBlack,    clMaroon,   clGreen,    clOlive,    clNavy,     clPurple,
    clGray,      clSilver,   clTeal,     clRed,      clLime,     clYellow,   clBlue,     clFuchsia,
    0xCCCCCC,    0xE4E4E4,   clAqua,     0x00CCFF,   0x00CC98,   0x98FFFF,   0xFFCC00,   0xFF98CC,
    0xD8D8D8,    0xF0F0F0,   0xFFFFDC,   0xCAE4FF,   0xCCFFCC,   0xCCFFFF,   0xFFF4CC,   0xCC98FF,
    clBtnFace,   0x46DAFF,   0x9BEBFF,   0x00A47B,   0xFDBD97,   0xFED3BA,   0x6ACFFF,   0xFFF4CC,
    clBtnFace,   clBtnFace,  clBtnFace,  clBtnFace,  clBtnFace,  clBtnFace,  clBtnFace,  clBtnFace,
};
// Five full rows of eight come before the custom row.
constexpr int kCustomFirst = 40;

// Shadow on the top and left and highlight on the bottom and right make the frame look sunken.
// Each turn draws a one-pixel ring one pixel further in.
void selectorFrame3D(QPainter &p, const QRect &r, int width)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < width; ++i) {
        const QRect q = r.adjusted(i, i, -i - 1, -i - 1);
        p.setPen(toQColor(clBtnShadow));
        p.drawLine(q.topLeft(), q.topRight());
        p.drawLine(q.topLeft(), q.bottomLeft());
        p.setPen(toQColor(clBtnHighlight));
        p.drawLine(q.bottomLeft(), q.bottomRight());
        p.drawLine(q.topRight(), q.bottomRight());
    }
}

} // namespace

// Built on first use and handed out by reference, so a change shows in any picker the next time it
// paints.
std::array<TColor, 48> &vdxColorSelectorTable()
{
    static std::array<TColor, 48> table = kColorSelectorDefaults;
    return table;
}

void vdxResetColorSelectorTable() { vdxColorSelectorTable() = kColorSelectorDefaults; }

void vdxAddCustomColor(TColor color)
{
    std::array<TColor, 48> &t = vdxColorSelectorTable();
    // A colour found anywhere in the table, fixed rows included, is not added again. This also
    // stops clBtnFace itself as long as the built-in rows are in place.
    for (TColor c : t)
        if (c == color)
            return;
    for (size_t i = 38; i < t.size(); ++i)
        if (t[i] == clBtnFace) {
            t[i] = color;
            return;
        }
    // Slots fill from left to right, so the one pushed out at index 40 is the oldest. The loop
    // ends at 46, which takes its value from 47.
    for (size_t i = kCustomFirst; i + 1 < t.size(); ++i)
        t[i] = t[i + 1];
    t.back() = color;
}

// For example 0x46DAFF, if it has no name, becomes "$0046DAFF" and then "$46DAFF". A value with a
// high byte other than 0 keeps its eight digits. The cast to unsigned keeps a minus sign out of
// the text.
QString vdxColorComboName(TColor color)
{
    QString ident;
    if (ColorToIdent(color, ident))
        return ident.startsWith(QLatin1String("cl")) ? ident.mid(2) : ident;
    QString hex = QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
    if (hex.startsWith(QLatin1String("$00")))
        hex.remove(1, 2);
    return hex;
}

// ---------------------------------------------------------------------------
TvdxCustomSelector::TvdxCustomSelector(QWidget *button, QSize classSize) : TvdxDPIAwarePanel(nullptr)
{
    // Without tracking, moves arrive only while a button is held, and nothing would light up under
    // a hovering mouse.
    setMouseTracking(true);
    // Qt does not clear the background for such a widget, so paintEvent has to cover the whole
    // area, which paintFrame does first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(classSize);
    if (!button)
        return;
    FPopup = new TvdxPopupForm(button->window());
    // Closing the popup deletes it, and this picker with it, since the layout makes the picker its
    // child.
    FPopup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(FPopup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    FPopup->setProperty("tag", button->property("tag"));
    FPopup->move(button->mapToGlobal(QPoint(0, button->height() + 2)));
    FPopup->show();
}

// Each length is rounded by itself: at a scale of 1.5 a cell of 14 becomes 21 and a gap of 4
// becomes 6. Sums are built from the rounded parts, so cells stay equal in size.
int TvdxCustomSelector::scaled(double v) const { return RoundInt(v * GetScale()); }

void TvdxCustomSelector::hidePopup()
{
    if (FPopup)
        FPopup->close();
}

void TvdxCustomSelector::paintFrame(QPainter &p)
{
    p.fillRect(rect(), toQColor(clWindow));
    p.setPen(toQColor(clBtnShadow));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// No more moves arrive once the mouse is outside, so the highlight has to be cleared here.
void TvdxCustomSelector::leaveEvent(QEvent *)
{
    FHot = -1;
    update();
}

// ---------------------------------------------------------------------------
TvdxColorSelector::TvdxColorDialog &TvdxColorSelector::ColorDialog()
{
    // The function is kept in a static and returned by reference, so a caller can put another
    // dialog in its place for the whole process. When it returns false, color is left untouched.
    static TvdxColorDialog dialog = [](QWidget *parent, TColor &color) {
        const QColor shown = toQColor(color);
        QColorDialog chooser(shown, parent);
        chooser.setObjectName(QStringLiteral("ColorDialog"));
        if (vdUiProvider().ShowModal(chooser) != mrOk)
            return false;
        // Left as it opened, the colour stays what it was: no colour (shown
        // white) or a system colour is not turned into a plain one.
        if (chooser.currentColor() != shown)
            color = fromQColor(chooser.currentColor());
        return true;
    };
    return dialog;
}

TvdxColorSelector::TvdxColorSelector(QWidget *button) : TvdxCustomSelector(button, QSize(222, 204))
{
    // Sized to the grid once the scale is known.
    setFixedSize(gap() + (cell() + gap()) * 8, buttonHeight() + (cell() + gap()) * 6 + 2 * gap());
    // The base constructor has already shown the popup at the earlier size. At scale 1 the grid
    // needs 4 + 18 * 8 = 148 by 20 + 18 * 6 + 8 = 136 pixels.
    if (Popup())
        Popup()->adjustSize();
}

QRect TvdxColorSelector::CellRect(int index) const
{
    const int i = index / 8, j = index % 8;
    return QRect(gap() + (cell() + gap()) * j, gap() + (cell() + gap()) * i, cell(), cell());
}

QRect TvdxColorSelector::ButtonRect() const
{
    return QRect(gap(), height() - gap() - buttonHeight(), width() - 2 * gap(), buttonHeight());
}

// At scale 1 the step is 18, so the point (42, 25) gives column 37 / 18 = 2 and row 20 / 18 = 1,
// cell 10. The space after a cell counts as part of it, and the strip below the sixth row counts
// as the button.
int TvdxColorSelector::HitTest(QPoint pt) const
{
    if (!rect().contains(pt))
        return -1;
    const int step = cell() + gap();
    const int col = std::min((pt.x() - 5) / step, 7);
    const int row = (pt.y() - 5) / step;
    if (row >= 6)
        return -2;
    return row * 8 + col;
}

void TvdxColorSelector::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintFrame(p);
    const std::array<TColor, 48> &table = vdxColorSelectorTable();
    for (int i = 0; i < 48; ++i) {
        const QRect r = CellRect(i);
        if (i == FHot) {
            p.setPen(toQColor(TColor(0xC56A31)));
            p.setBrush(Qt::NoBrush);
            // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's size, hence
            // the uneven offsets. The two rings lie just outside the cell, in the gap.
            p.drawRect(r.adjusted(-2, -2, 1, 1));
            p.setPen(toQColor(TColor(0xE8E6E2)));
            p.drawRect(r.adjusted(-1, -1, 0, 0));
        }
        p.setPen(toQColor(clGray));
        // Cell 0 stands for no colour: it is painted white with two diagonals whatever the table
        // holds there.
        p.setBrush(i == 0 ? QColor(Qt::white) : toQColor(table[size_t(i)]));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (i == 0) {
            p.drawLine(r.topLeft(), r.bottomRight() - QPoint(1, 1));
            p.drawLine(QPoint(r.right() - 1, r.top()), QPoint(r.left(), r.bottom() - 1));
        }
    }
    const QRect b = ButtonRect();
    p.setPen(toQColor(FHot == -2 ? TColor(0xC56A31) : clGray));
    p.setBrush(toQColor(clBtnFace));
    p.drawRect(b.adjusted(0, 0, -1, -1));
    p.setPen(toQColor(clBtnText));
    p.drawText(b.adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, BtnCaption);
}

void TvdxColorSelector::mouseMoveEvent(QMouseEvent *event)
{
    const int hot = HitTest(event->position().toPoint());
    if (hot != FHot) {
        FHot = hot;
        update();
    }
}

void TvdxColorSelector::mousePressEvent(QMouseEvent *event)
{
    FDown = true;
    // A press may come without a move before it, so the target is worked out here too.
    mouseMoveEvent(event);
}

void TvdxColorSelector::mouseReleaseEvent(QMouseEvent *event)
{
    FDown = false;
    const int hit = HitTest(event->position().toPoint());
    if (hit == -1)
        return;
    // The dialog belongs to the window the drop-down came from, which has
    // the keys again once the drop-down is gone too.
    QPointer<QWidget> owner;
    // For a cell, owner stays null, so the activation at the end concerns the dialog alone.
    if (hit >= 0) {
        Color = vdxColorSelectorTable()[size_t(hit)];
    } else {
        TColor chosen = Color;
        owner = window();
        // Climbs past popups to the first ordinary window, or stops at a window without a parent.
        while ((owner->windowType() == Qt::Popup || owner == Popup()) && owner->parentWidget())
            owner = owner->parentWidget()->window();
        // The drop-down collapses while the dialog shows: left open, it
        // would close as the dialog takes the focus, and free this picker.
        if (Popup())
            Popup()->hide();
        // The dialog runs its own event loop, in which this picker may be destroyed. The guarded
        // pointer then turns null and no member may be touched.
        const QPointer<TvdxColorSelector> self(this);
        const bool chose = ColorDialog()(owner, chosen);
        if (!self)
            return;
        // No colour is nothing the dialog can give: accepted as it opened
        // for no colour, it was not answered.
        if (!chose || chosen == clNone) {
            hidePopup();
            return;
        }
        Color = chosen;
        vdxAddCustomColor(chosen);
    }
    update();
    if (OnColorChanged)
        OnColorChanged(this);
    hidePopup();
    // The drop-down may have held the keys itself, its owner still the active window.
    if (owner && owner->isVisible() && QGuiApplication::focusWindow() != owner->windowHandle())
        owner->activateWindow();
}

// ---------------------------------------------------------------------------
TvdxLineSelector::TvdxLineSelector(QWidget *button) : TvdxCustomSelector(button, QSize(98, 106))
{
    if (Popup())
        Popup()->adjustSize();
}

// At least 1, because the mouse handlers divide by it. A density of 144 on a base of 96 gives 24.
int TvdxLineSelector::RowHeight() const { return std::max(1, RoundInt(CurrentPPI * 16.0 / vdScreenPPI())); }

void TvdxLineSelector::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintFrame(p);
    const int row = RowHeight();
    if (FHot >= 0) {
        // The frame doubles while the button is down, which is why mousePressEvent repaints even
        // when the row is unchanged.
        const int w = std::max(1, TruncInt(double(CurrentPPI) / vdScreenPPI())) * (FDown ? 2 : 1);
        selectorFrame3D(p, QRect(5, row * FHot + 5, width() - 10, row), w);
    }
    QPen pen(Qt::black);
    pen.setWidth(2);
    for (int i = 0; i < 6; ++i) {
        // The middle of the row: with rows of 16, row 2 covers 37 to 52 and its line is drawn at 8
        // + 32 + 4 = 44.
        const int y = row / 2 + row * i + 4;
        static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine, Qt::SolidLine};
        pen.setStyle(styles[i]);
        p.setPen(pen);
        // The last style is shown as two thin lines four pixels apart.
        if (i == 5) {
            pen.setWidth(1);
            p.setPen(pen);
            p.drawLine(7, y - 2, width() - 8, y - 2);
            p.drawLine(7, y + 2, width() - 8, y + 2);
            pen.setWidth(2);
        } else {
            p.drawLine(7, y, width() - 8, y);
        }
    }
}

void TvdxLineSelector::mouseMoveEvent(QMouseEvent *event)
{
    const int y = event->position().toPoint().y();
    const int hot = y < 5 ? -1 : std::min((y - 5) / RowHeight(), 5);
    if (hot != FHot) {
        FHot = hot;
        update();
    }
}

void TvdxLineSelector::mousePressEvent(QMouseEvent *event)
{
    FDown = true;
    mouseMoveEvent(event);
    update();
}

void TvdxLineSelector::mouseReleaseEvent(QMouseEvent *event)
{
    FDown = false;
    const int y = event->position().toPoint().y();
    // Unlike the hover test, a release above the rows picks the first style and one below them the
    // last, so each release makes a choice and calls the callback.
    FStyle = std::clamp((y - 5) / RowHeight(), 0, 5);
    update();
    if (OnStyleChanged)
        OnStyleChanged(this);
    hidePopup();
}
