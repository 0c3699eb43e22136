// Two controls of the frame and style editors: a frame sample whose four
// edges toggle the frame's lines when clicked, and a list of six line styles.
#pragma once
#include "preview/vdxDPIAware.h"
#include "report/vdxClass_frame.h"

#include <functional>

class TvdxFrameSampleControl : public QWidget {
    Q_OBJECT
public:
    using TvdxFrameLineClickedEvent = std::function<void(TvdxFrame::TvdxFrameType line, bool state)>;

    explicit TvdxFrameSampleControl(QWidget *parent = nullptr);

    // Not owned.
    TvdxFrame *Frame = nullptr;
    TvdxFrameLineClickedEvent OnFrameLineClicked;

    // The frame line a press at pt would toggle; 0 for none.
    int LineAt(QPoint pt) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

class TvdxLineStyleControl : public TvdxDPIAwareCustomControl {
    Q_OBJECT
public:
    explicit TvdxLineStyleControl(QWidget *parent = nullptr);

    int Style() const { return FStyle; }
    void SetStyle(int v);
    std::function<void(QObject *sender)> OnStyleChanged;
    int RowHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int FStyle = 0;
};
