// The right edge of a list control and the vertical scroll bar drawn in it
// while the list box is interactive: one thick line as the thumb, a click
// above or below it scrolls one line, a drag follows the mouse.
#pragma once
#include "platform/GraphicsTypes.h"

class Canvas;

class TvdxRightEdge {
public:
    virtual ~TvdxRightEdge() = default;
    void Init(const TRect &rect) { FRect = rect; }
    // Narrows the rectangle to the last 20 scaled pixels.
    virtual void Draw(Canvas &canvas, double scaleX, double scaleY);
    // Right and bottom edges excluded.
    bool Contains(int x, int y) const { return x >= FRect.Left && x < FRect.Right && y >= FRect.Top && y < FRect.Bottom; }
    const TRect &Rect() const { return FRect; }

protected:
    TRect FRect;
};

class TvdxVerticalScrollBar : public TvdxRightEdge {
public:
    enum TScrollBoxMousePlace { cpAbove, cpCenter, cpBelow };

    void Init(long double aContentHeight, long double aControlHeight, const TRect &rect, int aContentLineCount);
    bool IsVisible() const { return FControlHeight < FContentHeight; }
    void Draw(Canvas &canvas, double scaleX, double scaleY) override;
    bool DoMouseDown(int x, int y);
    void DoMouseMove(int x, int y);
    void DoMouseUp() { FMouseCaptured = false; }
    bool DoMouseWheel(int wheelDelta);

    bool MouseCaptured() const { return FMouseCaptured; }
    int TopLineIndex() const { return FTopLineIndex; }
    void SetTopLineIndex(int value);
    int MaxTopLineIndex() const { return FMaxTopLineIndex; }
    long double ScrollBoxTop() const { return FScrollBoxTop; }
    long double ScrollBoxBottom() const { return FScrollBoxBottom; }
    long double ScrollBoxStep() const { return FScrollBoxStep; }

private:
    TScrollBoxMousePlace placeOf(int y) const;

    long double FContentHeight = 0;
    long double FControlHeight = 0;
    int FContentLineCount = 0;
    int FTopLineIndex = 0;
    int FDownTopLineIndex = 0;
    bool FMouseCaptured = false;
    TScrollBoxMousePlace FDownPlace = cpCenter;
    int FDownY = 0;
    int FCurrentY = 0;
    long double FScrollBoxTop = 0;
    long double FScrollBoxBottom = 0;
    long double FScrollBoxStep = 0;
    int FMaxTopLineIndex = 0;
    int FWheelStepNumber = 0;
};
