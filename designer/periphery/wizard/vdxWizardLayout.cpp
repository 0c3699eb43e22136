#include "designer/periphery/wizard/vdxWizardLayout.h"

#include <algorithm>
#include <cmath>

namespace vdxWizardLayout {

// No column is wider than a kilometre of paper: the sums stay finite.
double sane(double v) { return std::isfinite(v) && v > 0 ? std::min(v, 1e9) : 0; }

} // namespace vdxWizardLayout

TvdxWizardWidths vdxWizardColumnWidths(const QList<double> &headers, const QList<double> &data, double pageWidth,
                                       bool fit)
{
    using vdxWizardLayout::sane;
    TvdxWizardWidths r;
    const qsizetype n = std::min(headers.size(), data.size());
    double excess = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double h = sane(headers[i]), d = sane(data[i]);
        double w = h;
        if (h <= d) {
            w = d;
            excess += d - h;
        }
        r.Widths.append(w);
        r.Sum += w;
        r.HeaderSum += h;
        r.MaxHeader = std::max(r.MaxHeader, h);
    }
    // Nothing to fit into: the columns keep their natural widths.
    if (!fit || !std::isfinite(pageWidth) || pageWidth <= 0 || r.Sum <= pageWidth)
        return r;
    r.Fitted = true;
    if (r.HeaderSum <= pageWidth && excess > 0) {
        // d - (S - W)(d - h) / E, written so that it cannot cancel badly
        // (S = H + E).
        const double room = pageWidth - r.HeaderSum;
        for (qsizetype i = 0; i < n; ++i) {
            const double h = sane(headers[i]), d = sane(data[i]);
            if (h < d)
                r.Widths[i] = h + room * ((d - h) / excess);
        }
    } else if (r.HeaderSum > 0) {
        const double scale = r.HeaderSum / pageWidth;
        for (qsizetype i = 0; i < n; ++i)
            r.Widths[i] = sane(headers[i]) / scale;
    }
    return r;
}

QList<QPointF> vdxWizardWrapColumns(const QList<double> &widths, double pageWidth, double rowHeight, int *rows)
{
    QList<QPointF> out;
    double x = 0, y = 0;
    int count = 1;
    for (double w : widths) {
        w = vdxWizardLayout::sane(w);
        if (x > 0 && pageWidth + 1 < x + w) {
            x = 0;
            y += rowHeight;
            ++count;
        }
        out.append(QPointF(x, y));
        x += w;
    }
    if (rows)
        *rows = count;
    return out;
}
