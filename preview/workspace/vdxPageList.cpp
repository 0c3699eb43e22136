/*
 * Keeps the zoomed page sizes and turns them into rows of rectangles in layout coordinates. Pages
 * go in through AddPage, and CalcBounds must run after the last one, and again for a new client
 * width, before positions mean anything. FindPage, GetPageBounds and GetMaxBounds then read the
 * stored offsets.
 */
#include "preview/workspace/vdxPageList.h"

#include <algorithm>
#include <climits>
#include <cmath>

int vdxPreviewRound(double value)
{
    // Only NaN differs from itself. The limits are tested before the cast because converting an
    // out-of-range double to int is undefined.
    if (!(value == value))
        return 0;
    const double r = std::nearbyint(value);
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

void TvdxPageList::AddPage(double aWidth, double aHeight, double zoom)
{
    TvdxPageItem item;
    item.Width = std::max(0, vdxPreviewRound(zoom * aWidth));
    item.Height = std::max(0, vdxPreviewRound(zoom * aHeight));
    FItems.push_back(item);
}

void TvdxPageList::CalcBounds(int clientWidth)
{
    FMaxWidth = 0;
    // Sums in 64 bits: a long report at a high zoom must not wrap around.
    long long y = 10;
    size_t i = 0;
    while (i < FItems.size()) {
        const size_t first = i;
        long long rowWidth = 0, rowHeight = 0;
        // The first page of a row is taken even if it is too wide. For width 1000 and pages of
        // 400, two fit (810) and the third starts a new row.
        while (i < FItems.size() && (i == first || rowWidth + FItems[i].Width <= clientWidth)) {
            TvdxPageItem &item = FItems[i];
            item.OffsetX = SaturatedInt(rowWidth);
            item.OffsetY = SaturatedInt(y);
            rowHeight = std::max<long long>(rowHeight, item.Height);
            rowWidth += item.Width + 10;
            ++i;
        }
        FMaxWidth = std::max(FMaxWidth, SaturatedInt(rowWidth));
        // rowWidth includes one trailing gap, hence the + 10. Two pages of 400 give 820, a shift
        // of 95 + 10, and offsets 105 and 515.
        long long shift = (clientWidth - rowWidth + 10) / 2;
        if (shift < 0)
            shift = 0;
        shift += 10;
        for (size_t k = first; k < i; ++k)
            FItems[k].OffsetX = SaturatedInt(FItems[k].OffsetX + shift);
        y += rowHeight + 10;
    }
}

int TvdxPageList::FindPage(int offsetY, int offsetX) const
{
    // Ends with hi on the last page whose top is reached, or -1 above the first.
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int bias = offsetX == 0 ? vdxPreviewRound(FItems[size_t(mid)].Height / 5.0) : 0;
        if ((long long)offsetY + bias < FItems[size_t(mid)].OffsetY)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    const int candidate = hi;
    if (offsetX == 0)
        return candidate;
    // Pages of one row share a top, so the neighbours are tested exactly; a point in a gap falls
    // back to the candidate.
    for (int i = std::max(0, candidate - 20); i <= std::min(Count() - 1, candidate + 20); ++i) {
        const TvdxPageItem &p = FItems[size_t(i)];
        if (offsetX >= p.OffsetX && (long long)offsetX < (long long)p.OffsetX + p.Width && offsetY >= p.OffsetY
            && (long long)offsetY < (long long)p.OffsetY + p.Height)
            return i;
    }
    return candidate;
}

TRect TvdxPageList::GetPageBounds(int index, int clientWidth, double scale, bool rtl) const
{
    if (index < 0 || index >= Count()) {
        const double w = scale * 794, h = scale * 1123;
        TRect r;
        r.Left = clientWidth < w ? 10 : vdxPreviewRound((clientWidth - w) / 2);
        r.Top = vdxPreviewRound(scale * 10);
        r.Right = SaturatedInt((long long)r.Left + vdxPreviewRound(w));
        r.Bottom = SaturatedInt((long long)r.Top + vdxPreviewRound(h));
        return r;
    }
    const TvdxPageItem &p = FItems[size_t(index)];
    TRect r;
    // Mirrored, a 400 wide page at offset 105 in a width of 1000 starts at 495.
    r.Left = rtl ? SaturatedInt((long long)clientWidth - p.Width - p.OffsetX) : p.OffsetX;
    r.Top = p.OffsetY;
    r.Right = SaturatedInt((long long)r.Left + p.Width);
    r.Bottom = SaturatedInt((long long)r.Top + p.Height);
    return r;
}

QPoint TvdxPageList::GetMaxBounds() const
{
    if (FItems.empty())
        return QPoint(0, 0);
    const TvdxPageItem &last = FItems.back();
    return QPoint(FMaxWidth, SaturatedInt((long long)last.OffsetY + last.Height));
}
