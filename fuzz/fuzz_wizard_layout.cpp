// The report wizard's column arithmetic over arbitrary widths and printable
// widths (NaN, infinities, negatives, huge values): every width comes out
// finite and not negative, fitted columns fill the printable width, and the
// wrapped columns never start an empty row.
#include "designer/periphery/wizard/vdxWizardLayout.h"
#include "fuzz/FuzzApplication.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(double) + 1 || size > 4096)
        return 0;
    double pageWidth = 0;
    std::memcpy(&pageWidth, data, sizeof pageWidth);
    const bool fit = data[sizeof pageWidth] & 1;
    data += sizeof pageWidth + 1;
    size -= sizeof pageWidth + 1;
    QList<double> headers, widths;
    while (size >= 2 * sizeof(double)) {
        double h = 0, d = 0;
        std::memcpy(&h, data, sizeof h);
        std::memcpy(&d, data + sizeof h, sizeof d);
        headers << h;
        widths << d;
        data += 2 * sizeof(double);
        size -= 2 * sizeof(double);
    }
    const TvdxWizardWidths r = vdxWizardColumnWidths(headers, widths, pageWidth, fit);
    if (r.Widths.size() != headers.size())
        std::abort();
    double sum = 0;
    for (double w : r.Widths) {
        if (!std::isfinite(w) || w < -1e-9 * std::fabs(r.Sum))
            std::abort();
        sum += w;
    }
    // Fitting fills the page (within rounding of the sums).
    if (r.Fitted && std::isfinite(sum) && std::fabs(sum - pageWidth) > 1e-6 * std::max(1.0, std::fabs(r.Sum)))
        std::abort();
    int rows = 0;
    const QList<QPointF> at = vdxWizardWrapColumns(r.Widths, pageWidth, 5, &rows);
    if (at.size() != r.Widths.size() || rows < 1)
        std::abort();
    if (!at.isEmpty() && at[0] != QPointF(0, 0))
        std::abort();
    for (int i = 1; i < at.size(); ++i) {
        const double step = at[i].y() - at[i - 1].y();
        // Same row further right, or the next row from its start.
        if (!((step == 0 && at[i].x() >= at[i - 1].x()) || (step == 5 && at[i].x() == 0)))
            std::abort();
    }
    if (!at.isEmpty() && rows != int(at.last().y() / 5) + 1)
        std::abort();
    return 0;
}
