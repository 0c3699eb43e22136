/*
 * Tracks which line of a list is at the top and draws a thumb for it. The owner calls Init with
 * current heights and bounds, then Draw, which narrows the bounds to the right-hand strip and
 * works out the highest top line, the step and the thumb's edges. The mouse methods rely on those
 * results, so they act on the last drawn state and need a repaint after a change to show it.
 */
#include "objects/controls/vdxScrollBar.h"

#include "platform/Canvas.h"
#include "platform/Rounding.h"

#include <algorithm>
#include <cmath>

void TvdxRightEdge::Draw(Canvas &, double scaleX, double)
{
    // Measured from the right side, so drawing again without a new Init gives the same strip.
    FRect.Left = FRect.Right - RoundInt(20 * scaleX);
}

void TvdxVerticalScrollBar::Init(long double aContentHeight, long double aControlHeight, const TRect &rect,
                                 int aContentLineCount)
{
    TvdxRightEdge::Init(rect);
    FContentHeight = aContentHeight;
    FControlHeight = aControlHeight;
    FContentLineCount = aContentLineCount;
}

// The maximum is 0 until Draw has computed it, so before the first drawing any value ends up as 0.
void TvdxVerticalScrollBar::SetTopLineIndex(int value) { FTopLineIndex = std::max(0, std::min(FMaxTopLineIndex, value)); }

void TvdxVerticalScrollBar::Draw(Canvas &canvas, double scaleX, double scaleY)
{
    TvdxRightEdge::Draw(canvas, scaleX, scaleY);
    if (!IsVisible() || FContentHeight <= 0)
        return;
    // For a control 100 high, content 400 high and 20 lines at scale 1, the ratio is 0.25: the
    // thumb is 25 high, 5 lines are visible, the highest top line is 15 and each line moves the
    // thumb 5 pixels.
    const long double ratio = FControlHeight / FContentHeight;
    const long double h = FControlHeight * ratio * scaleY;
    const int visible = int(std::floor(ratio * FContentLineCount));
    FMaxTopLineIndex = std::max(0, FContentLineCount - visible);
    // Every line fits after all: the thumb stays where it is.
    FScrollBoxStep = FMaxTopLineIndex > 0 ? (FControlHeight * scaleY - h) / FMaxTopLineIndex : 0;
    // The maximum may just have dropped, so the old position is clamped again.
    SetTopLineIndex(FTopLineIndex);

    const TColor fontColor = ColorToRGB(canvas.TextColor());
    TColor penColor = fontColor;
    // An idle thumb is halfway between brush and text colour; a held one has the full text colour.
    if (!FMouseCaptured) {
        const TColor brushColor = ColorToRGB(canvas.brush().color);
        auto mean = [](int a, int b) { return RoundInt(a / 2.0 + b / 2.0); };
        penColor = RGBColor(mean(GetRValue(brushColor), GetRValue(fontColor)),
                       mean(GetGValue(brushColor), GetGValue(fontColor)),
                       mean(GetBValue(brushColor), GetBValue(fontColor)));
    }
    // A narrow edge still shows a thumb.
    const int width = std::max(1, FRect.Right - FRect.Left - 4);

    const long double offset = FMouseCaptured && FDownPlace == cpCenter
                                   ? FDownTopLineIndex * FScrollBoxStep - (FDownY - FCurrentY)
                                   : FTopLineIndex * FScrollBoxStep;
    const float top = std::max(float(FRect.Top), std::min(float(FRect.Bottom - h), float(FRect.Top + offset)));
    FScrollBoxTop = top;
    FScrollBoxBottom = top + h;

    const CanvasPen saved = canvas.pen();
    CanvasPen pen;
    pen.color = penColor;
    pen.width = width;
    pen.geometric = true;
    // Flat caps end the thick line at its two points; other caps would extend it by half its
    // width.
    pen.cap = PenEndCap::Flat;
    canvas.setPen(pen);
    const int x = RoundInt((FRect.Left + FRect.Right) / 2.0);
    canvas.MoveTo(x, RoundInt(double(FScrollBoxTop + 2)));
    canvas.LineTo(x, RoundInt(double(FScrollBoxBottom - 2)));
    canvas.setPen(saved);
}

TvdxVerticalScrollBar::TScrollBoxMousePlace TvdxVerticalScrollBar::placeOf(int y) const
{
    if (y < FScrollBoxTop)
        return cpAbove;
    if (y <= FScrollBoxBottom)
        return cpCenter;
    return cpBelow;
}

bool TvdxVerticalScrollBar::DoMouseDown(int x, int y)
{
    if (!IsVisible() || !Contains(x, y))
        return false;
    FMouseCaptured = true;
    FDownY = FCurrentY = y;
    FDownPlace = placeOf(y);
    if (FDownPlace == cpAbove)
        SetTopLineIndex(FTopLineIndex - 1);
    else if (FDownPlace == cpBelow)
        SetTopLineIndex(FTopLineIndex + 1);
    else
        FDownTopLineIndex = FTopLineIndex;
    return true;
}

void TvdxVerticalScrollBar::DoMouseMove(int, int y)
{
    if (!IsVisible())
        return;
    FCurrentY = y;
    if (!FMouseCaptured)
        return;
    if (FDownPlace == cpCenter) {
        // The step is 0 when every line fits, and the division below must not run then.
        if (FScrollBoxStep > 0)
            SetTopLineIndex(FDownTopLineIndex - RoundInt(double((FDownY - y) / FScrollBoxStep)));
    } else if (placeOf(y) == FDownPlace) {
        // With the button held beside the thumb, each move scrolls one more line until the redrawn
        // thumb reaches the pointer.
        SetTopLineIndex(FTopLineIndex + (FDownPlace == cpAbove ? -1 : 1));
    }
}

bool TvdxVerticalScrollBar::DoMouseWheel(int wheelDelta)
{
    // Two calls out of three just count; the third scrolls one line, up for a positive delta,
    // whatever its size.
    if (++FWheelStepNumber % 3 == 0)
        SetTopLineIndex(FTopLineIndex - (wheelDelta > 0 ? 1 : wheelDelta < 0 ? -1 : 0));
    return true;
}
