// The workspace's hint for a text object whose content does not fit: its
// whole text laid out as the object lays it out (word wrap, markup, reading
// direction, word break and device-independent layout taken from it).
#pragma once
#include "designer/controls/vdxHintWindow.h"

#include <QPointer>

class TvdxCustomMemoView;

class TDesgnHintData : public TBaseHintData {
public:
    TDesgnHintData(const QString &vHeaderPrefix, const QString &vHeaderText, bool vMultiPaint,
                   TvdxCustomMemoView *vMemoView);
    TvdxCustomMemoView *MemoView() const;

private:
    QPointer<TvdxCustomMemoView> FMemoView;
};

class TDesgnHintWindow : public TBaseHintWindow {
    Q_OBJECT
public:
    using TBaseHintWindow::TBaseHintWindow;
    // The process's hint window as this class, showing the memo's whole text.
    static TDesgnHintWindow *ShowMemoHint(const QPoint &pos, TvdxCustomMemoView *memo, const QString &headerText);

protected:
    void PreparePlainText() override;
};
