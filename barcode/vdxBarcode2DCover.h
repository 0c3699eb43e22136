// The cover of a module matrix with rectangles, the form in which the 2D
// engines keep their symbols for drawing.
#pragma once
#include "barcode/vdxBarcode2DArray.h"

#include <vector>

// One rectangle of the cover: left column, top row, width, height in modules.
struct TvdxVectorPrimitive {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TvdxVectorPrimitive &) const = default;
};

// Covers the first cols columns and rows rows of matrix with greedy largest
// rectangles: each step takes the rectangle of largest area; ties go to the
// top-left cell first in column-major order, and from one cell to the
// narrower rectangle. Dark modules in no rectangle of two or more become
// dots, column by column. Figures land offset modules down and to the
// right; rectangles and dots are appended.
void CoverWithRectangles(const T2DBooleanArray &matrix, int cols, int rows, int offset,
                         std::vector<TvdxVectorPrimitive> &rects, std::vector<int> &dotsR, std::vector<int> &dotsL);
