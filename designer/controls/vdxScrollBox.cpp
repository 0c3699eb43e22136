/*
 * Leaves the keyboard to the widget inside the scroll area: key presses and releases are copied to
 * it and then accepted, so they go no further up.
 */
#include "designer/controls/vdxScrollBox.h"

#include <QCoreApplication>
#include <QKeyEvent>

TvdxScrollBox::TvdxScrollBox(QWidget *parent) : QScrollArea(parent) { setFocusPolicy(Qt::StrongFocus); }

void TvdxScrollBox::passOn(QKeyEvent *event)
{
    QWidget *content = widget();
    if (!content)
        return;
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   ushort(event->count()));
    QCoreApplication::sendEvent(content, &copy);
}

void TvdxScrollBox::keyPressEvent(QKeyEvent *event)
{
    // Arrows belong to the design surface, not to the scroll bars.
    passOn(event);
    event->accept();
}

void TvdxScrollBox::keyReleaseEvent(QKeyEvent *event)
{
    passOn(event);
    event->accept();
}

// Refusing to move the focus lets Tab arrive in keyPressEvent and reach the content like other
// keys.
bool TvdxScrollBox::focusNextPrevChild(bool) { return false; }
