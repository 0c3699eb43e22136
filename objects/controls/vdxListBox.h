// The list box object: its items one per line with the selected one
// highlighted and, in the interactive preview, a vertical scroll bar; a
// click or drag selects, the wheel and the bar scroll.
#pragma once
#include "objects/controls/vdxListControl.h"
#include "objects/controls/vdxScrollBar.h"

class TvdxListBoxView : public TvdxCustomListControlView {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxListBoxView(TvdComponent *owner = nullptr);

    QString GetDescription() const override;
    void Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
    TRect GetTextRect(const TRect &rect) override;
    void FillMemoText(TvdxMemoView *memo) override;

    int TopLineIndex() const { return m_scrollBar.TopLineIndex(); }
    TvdxVerticalScrollBar &ScrollBar() { return m_scrollBar; }
    // Report pixels of all items laid out.
    long double ContentHeight() const { return m_contentHeight; }
    // Printed with interactive forms, or shown in the preview, and editable there.
    bool IsInteractive() const;
    // Selects the drawn line under device Y; true when the selection changed.
    bool SelectItemAt(int y);

protected:
    bool DoMouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                     TvdxInteractiveEventsParams &eventParams) override;
    void DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                   TvdxInteractiveEventsParams &eventParams) override;
    void DoMouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams) override;
    bool DoMouseWheel(TvdxShiftState shift, int wheelDelta, const QPoint &mousePos,
                      TvdxInteractiveEventsParams &eventParams) override;

private:
    void PrepareText(TvdxDrawText &dt, double scaleX, double scaleY, double offsetX, double offsetY);
    void DrawItems(Canvas &canvas);
    bool isPreviewEvent(const TvdxInteractiveEventsParams &eventParams) const;
    int deviceX(int x) const;
    int deviceY(int y) const;

    long double m_contentHeight = 0;
    bool m_mouseCaptured = false;
    TvdxVerticalScrollBar m_scrollBar;
};

// Joins the GUI control class group; it has no behaviour of its own.
class TvdxListBoxObject : public TvdComponent {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxListBoxObject(TvdComponent *owner = nullptr) : TvdComponent(owner) {}
};
