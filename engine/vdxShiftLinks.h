// Which objects of a container hang under which in the shift tree: an object
// is a child of each object above it that overlaps it horizontally, unless a
// third object lies between the two (vertically clear of both, overlapping
// their common horizontal span). Computed on plain rectangles so that the
// tree builder and its tests share it.
//
// The boxes come in the container's list order (index 0 is the strip that
// stands for the container, then the objects sorted by Top to the hundredth).
// A box that no kept box took gets no children. The search skips the rows
// that cannot hold a child and ends once the boxes between hide everything
// further down, so a band of objects in rows and columns costs about one row
// per object rather than the whole band.
#pragma once
#include "core/vdxUtils.h"

#include <QtGlobal>
#include <functional>
#include <vector>

struct TvdxShiftBox {
    TvdxRectArea rect{0, 0, 0, 0}; // absolute
    double relTop = 0;             // Top inside the container, where the sort key comes from
    qint64 key = 0;                // the sort key: Top in hundredths
    bool positiveHeight = false;   // the object's own Height > 0
};

struct TvdxShiftLinks {
    std::vector<std::vector<int>> children; // per box, in list order
    std::vector<char> kept;                 // the root and every box some kept box took
    bool stopped = false;                   // `stop` answered true: the links are incomplete
};

// `stop` is asked now and then on long runs.
TvdxShiftLinks vdxShiftLinks(const std::vector<TvdxShiftBox> &boxes, const std::function<bool()> &stop = {});
