// The combo box object: one line showing the selected item's text, with room
// on the right for the drop-down button its in-place editor draws.
#pragma once
#include "objects/controls/vdxListControl.h"

#include <algorithm>

class TvdxComboBoxView : public TvdxCustomListControlView {
    Q_OBJECT
    Q_PROPERTY(int DropDownCount READ DropDownCount WRITE SetDropDownCount)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
public:
    Q_INVOKABLE explicit TvdxComboBoxView(TvdComponent *owner = nullptr);

    QString GetDescription() const override;
    void Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
    // Text follows the selected item.
    void SetItemIndex(int value) override;
    void FillMemoText(TvdxMemoView *memo) override;
    // Mouse coordinates to device pixels of the last drawing.
    void PreviewCoordinates(int &x, int &y) const;

    int DropDownCount() const { return m_dropDownCount; }
    void SetDropDownCount(int v) { m_dropDownCount = std::max(2, v); }
    QString Text() const { return m_text; }
    void SetText(const QString &v) { m_text = v; }
    long double ContentHeight() const { return m_contentHeight; }
    bool NeedReDraw() const { return m_needReDraw; }
    void SetNeedReDraw(bool v) { m_needReDraw = v; }

protected:
    void DoMouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams) override;

private:
    void PrepareText(TvdxDrawText &dt, double scaleX, double scaleY, double offsetX, double offsetY);
    void DrawContent(Canvas &canvas);

    int m_dropDownCount = 6;
    long double m_contentHeight = 0;
    QString m_text;
    bool m_needReDraw = false;
};

// Joins the GUI control class group; it has no behaviour of its own.
class TvdxComboBoxObject : public TvdComponent {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxComboBoxObject(TvdComponent *owner = nullptr) : TvdComponent(owner) {}
};
