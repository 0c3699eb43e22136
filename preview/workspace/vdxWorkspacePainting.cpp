/*
 * Both drawing functions switch the painter to an inverting mode between save and restore, so the
 * caller's pen, brush and mode survive.
 */
#include "preview/workspace/vdxWorkspacePainting.h"

#include <QPaintEngine>
#include <QPainter>

namespace {

void paintingSetInvertingMode(QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    if (engine && engine->type() == QPaintEngine::Raster)
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    else
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
}

} // namespace

void vdxInvertRect(QPainter &painter, const QRect &rect)
{
    if (rect.isEmpty())
        return;
    painter.save();
    paintingSetInvertingMode(painter);
    // White inverts alike in both modes: a channel of 0x30 becomes 0xCF, and a second fill
    // restores 0x30.
    painter.fillRect(rect, Qt::white);
    painter.restore();
}

void vdxXorFrame(QPainter &painter, const QRect &rect, const QColor &color)
{
    painter.save();
    paintingSetInvertingMode(painter);
    // Width 0 makes the pen cosmetic: one pixel wide at any painter scale.
    QPen pen(color, 0, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}
