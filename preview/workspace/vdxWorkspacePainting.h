// Inverting drawing of the preview (search hit, rubber band): a raster XOR
// where the device has raster operations, a difference with white elsewhere.
#pragma once
#include <QColor>
#include <QRect>

class QPainter;

// Inverts every pixel of the rectangle.
void vdxInvertRect(QPainter &painter, const QRect &rect);
// A dotted one-pixel outline XORed with the colour.
void vdxXorFrame(QPainter &painter, const QRect &rect, const QColor &color);
