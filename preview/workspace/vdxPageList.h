// Page rectangles of a preview workspace at its zoom, laid out in centred
// rows; a hit test over them and the rectangle of one page.
#pragma once
#include "platform/GraphicsTypes.h"

#include <QPoint>
#include <vector>

struct TvdxPageItem {
    int Height = 0;
    int Width = 0;
    // Position in the layout, before right-to-left mirroring.
    int OffsetX = 0;
    int OffsetY = 0;
};

class TvdxPageList {
public:
    int Count() const { return int(FItems.size()); }
    const TvdxPageItem &GetItems(int index) const { return FItems[size_t(index)]; }
    TvdxPageItem &GetItems(int index) { return FItems[size_t(index)]; }
    void Clear()
    {
        FItems.clear();
        FMaxWidth = 0;
    }

    // A page of AWidth x AHeight page pixels at Zoom.
    void AddPage(double aWidth, double aHeight, double zoom);
    // Rows centred in ClientWidth with 10-pixel gaps and margins.
    void CalcBounds(int clientWidth);
    // The page at a layout point; OffsetX 0 means "no horizontal coordinate":
    // a page then counts as reached once its top is within a fifth of its
    // height below OffsetY. -1 without pages.
    int FindPage(int offsetY, int offsetX = 0) const;
    // The page's rectangle in the layout; a missing page gives an A4 sheet.
    TRect GetPageBounds(int index, int clientWidth, double scale, bool rtl) const;
    // Width of the widest row and the bottom of the last page.
    QPoint GetMaxBounds() const;
    int MaxWidth() const { return FMaxWidth; }

private:
    std::vector<TvdxPageItem> FItems;
    int FMaxWidth = 0;
};

// Round half to even into an int, saturated.
int vdxPreviewRound(double value);
