/*
 * A colour field that draws itself as a combo box: a hidden QComboBox is grabbed into a pixmap,
 * and a swatch and optional colour name go on top. Pressing the mouse only notes whether a popup
 * has just closed; releasing it then opens a selector holding the current colour. The picked
 * colour returns through the selector's callback, which repaints and notifies the listener.
 */
#include "designer/controls/vdxColorComboBox.h"

#include "core/vdxRes.h"
#include "designer/controls/vdxSelectors.h"
#include "preview/vdxPopupForm.h"

#include <QComboBox>
#include <QEvent>
#include <QPainter>

TvdxColorSelector *TvdxColorComboBox::Selector() const
{
    return FSelector;
}

TvdxColorComboBox::TvdxColorComboBox(QWidget *parent) : QWidget(parent), FCombo(new QComboBox(this))
{
    // Only paints the combo-box look; never seen itself.
    FCombo->move(0, -100);
    FCombo->setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(120, FCombo->sizeHint().height());
}

// Repaints without calling OnColorChanged, so that a colour set from code does not notify; only a
// pick does.
void TvdxColorComboBox::SetColor(TColor v)
{
    FColor = v;
    update();
}

void TvdxColorComboBox::SetShowColorName(bool v)
{
    FShowColorName = v;
    update();
}

// The height argument is ignored: the combo's size hint decides it.
void TvdxColorComboBox::SetBounds(int left, int top, int width, int)
{
    FCombo->resize(width, FCombo->sizeHint().height());
    setGeometry(left, top, width, FCombo->height());
}

void TvdxColorComboBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    FCombo->resize(width(), height());
    p.drawPixmap(0, 0, FCombo->grab());
    const int h = height();
    // QRect's corner points are inclusive: at height 21 this runs from 4 to 16, 13 pixels.
    // drawRect's outline adds one pixel, hence the adjustment below.
    const QRect swatch(QPoint(4, 4), QPoint(h - 5, h - 5));
    p.setPen(toQColor(clBtnShadow));
    p.setBrush(isEnabled() ? QBrush(toQColor(FColor)) : QBrush(Qt::NoBrush));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
    if (FShowColorName) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(QRect(h - 1, 3, width() - h, h - 6), Qt::AlignLeft | Qt::AlignVCenter, vdxColorComboName(FColor));
    }
}

void TvdxColorComboBox::mousePressEvent(QMouseEvent *)
{
    // The click that closed an open picker does not open a new one.
    FBlocked = vdxPopupJustClosed(50);
}

void TvdxColorComboBox::mouseReleaseEvent(QMouseEvent *)
{
    // Cleared here, so only this one click is swallowed.
    if (FBlocked) {
        FBlocked = false;
        return;
    }
    auto *selector = new TvdxColorSelector(this);
    selector->BtnCaption = GetResStrByName(QStringLiteral("dsColorOth"));
    selector->Color = FColor;
    // The picker lives in its own popup window, which may outlast this control.
    QPointer<TvdxColorComboBox> self(this);
    selector->OnColorChanged = [self](QObject *sender) {
        if (!self)
            return;
        self->FColor = static_cast<TvdxColorSelector *>(sender)->Color;
        self->update();
        if (self->OnColorChanged)
            self->OnColorChanged(self);
    };
    FSelector = selector;
}

void TvdxColorComboBox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        FCombo->setEnabled(isEnabled());
        update();
    }
}
