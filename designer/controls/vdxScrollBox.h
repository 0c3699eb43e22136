// The scroll box that hosts the design surface: keys it receives, arrows and
// Tab included, go on to the widget it holds (the design workspace moves
// and selects objects with them).
#pragma once
#include <QScrollArea>

class TvdxScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TvdxScrollBox(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    // Tab stays here instead of moving the focus on.
    bool focusNextPrevChild(bool next) override;

private:
    void passOn(QKeyEvent *event);
};
