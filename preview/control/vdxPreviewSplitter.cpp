/*
 * Dragging works on screen coordinates: the press stores the pointer's x and the panel's width,
 * each move derives a new width from those two, and the release calls OnMoved once.
 */
#include "preview/control/vdxPreviewSplitter.h"

#include <QMouseEvent>

TvdxPreviewSplitter::TvdxPreviewSplitter(QWidget *parent, bool atRight) : QWidget(parent), m_atRight(atRight)
{
    setCursor(Qt::SplitHCursor);
    setFixedWidth(4);
    setAutoFillBackground(true);
}

void TvdxPreviewSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_control)
        return;
    m_dragging = true;
    m_startX = int(event->globalPosition().x());
    m_startWidth = m_control->width();
}

void TvdxPreviewSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !m_control)
        return;
    const int dx = int(event->globalPosition().x()) - m_startX;
    const int limit = parentWidget() ? parentWidget()->width() - MinSize : m_startWidth + dx;
    // With a start width of 120, moving 20 pixels right gives 140, or 100 when AtRight; MinSize
    // stays free in the parent.
    const int w = std::clamp(m_startWidth + (m_atRight ? -dx : dx), MinSize, std::max(MinSize, limit));
    m_control->resize(w, m_control->height());
}

void TvdxPreviewSplitter::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (OnMoved)
        OnMoved();
}
