#pragma once

#include <QPolygon>
#include <QRegion>

// The region of a polygon as QRegion(polygon, rule) gives it; an upright
// rectangle (the outline of most shapes) is made straight from its corners
// instead of being scan converted.
QRegion PolygonRegion(const QPolygon &polygon, Qt::FillRule rule);
