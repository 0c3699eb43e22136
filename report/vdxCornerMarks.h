// The designer's corner marks of views, drawn by the surface that paints a
// whole design page: it can draw them with one state for all objects
// instead of eight strokes each through the canvas.
#pragma once

class Canvas;

class TvdxCornerMarkPainter {
public:
    virtual ~TvdxCornerMarkPainter() = default;
    // The marks of the device box (fx, fy)-(fx1, fy1), drawn now with a
    // black one-pixel pen on canvas; false leaves them to the canvas.
    virtual bool DrawCornerMarks(Canvas &canvas, int fx, int fy, int fx1, int fy1) = 0;
};

// The painter that takes this thread's corner marks (none: nullptr); answers
// the one it replaces.
TvdxCornerMarkPainter *vdxSetCornerMarkPainter(TvdxCornerMarkPainter *painter);
TvdxCornerMarkPainter *vdxCornerMarkPainter();
