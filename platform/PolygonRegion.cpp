#include "platform/PolygonRegion.h"

#include <algorithm>
#include <climits>

QRegion PolygonRegion(const QPolygon &polygon, Qt::FillRule rule)
{
    // Four distinct corners of the bounds, each edge upright, the fifth
    // point (if any) closing on the first: the rectangle's own outline,
    // which covers its bounds less the last column and row.
    const qsizetype n = polygon.size();
    if (n == 4 || (n == 5 && polygon[4] == polygon[0])) {
        int left = polygon[0].x(), right = left, top = polygon[0].y(), bottom = top;
        for (qsizetype i = 1; i < 4; ++i) {
            left = std::min(left, polygon[i].x());
            right = std::max(right, polygon[i].x());
            top = std::min(top, polygon[i].y());
            bottom = std::max(bottom, polygon[i].y());
        }
        bool upright = left < right && top < bottom && polygon[0] != polygon[2] && polygon[1] != polygon[3];
        for (qsizetype i = 0; upright && i < 4; ++i) {
            const QPoint &p = polygon[i], &q = polygon[(i + 1) % 4];
            upright = (p.x() == left || p.x() == right) && (p.y() == top || p.y() == bottom) &&
                      ((p.x() == q.x()) != (p.y() == q.y()));
        }
        // Spans past int are left to QRegion as before.
        if (upright && qint64(right) - left <= INT_MAX && qint64(bottom) - top <= INT_MAX)
            return QRegion(left, top, right - left, bottom - top);
    }
    return QRegion(polygon, rule);
}
