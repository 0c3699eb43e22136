// The thin bar between the preview's side panels and its pages: dragging it
// resizes the panel it borders and tells the owner when it moved.
#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>

class TvdxPreviewSplitter : public QWidget {
    Q_OBJECT
public:
    // AtRight: the bar borders a panel to its right (the search panel).
    TvdxPreviewSplitter(QWidget *parent, bool atRight);

    // The panel whose width the bar changes.
    void SetControl(QWidget *control) { m_control = control; }
    QWidget *Control() const { return m_control; }
    int MinSize = 30;
    std::function<void()> OnMoved;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_atRight;
    QPointer<QWidget> m_control;
    bool m_dragging = false;
    int m_startX = 0;
    int m_startWidth = 0;
};
