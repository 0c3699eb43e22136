// A colour field of the editor dialogs: looks like a combo box, shows a
// swatch and optionally the colour's name, and opens the colour picker below
// itself when clicked.
#pragma once
#include "platform/GraphicsTypes.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class TvdxColorSelector;

class TvdxColorComboBox : public QWidget {
    Q_OBJECT
public:
    explicit TvdxColorComboBox(QWidget *parent = nullptr);

    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    bool ShowColorName() const { return FShowColorName; }
    void SetShowColorName(bool v);
    std::function<void(QObject *sender)> OnColorChanged;
    // Keeps the height of the inner combo box.
    void SetBounds(int left, int top, int width, int height);
    // The picker opened by the last click, while it is open.
    TvdxColorSelector *Selector() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QComboBox *FCombo;
    TColor FColor = clNone;
    bool FShowColorName = false;
    bool FBlocked = false;
    QPointer<TvdxColorSelector> FSelector;
};
