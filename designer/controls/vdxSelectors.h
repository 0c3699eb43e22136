// Drop-down pickers of the designer's toolbars: a colour grid with a row of
// custom colours and an "Other..." button, and six line styles. Each lives
// in a popup form under the button that opened it (or stands alone when
// given no button).
#pragma once
#include "platform/GraphicsTypes.h"
#include "preview/vdxDPIAware.h"

#include <array>
#include <functional>

class TvdxPopupForm;

class TvdxCustomSelector : public TvdxDPIAwarePanel {
    Q_OBJECT
public:
    // button: where the popup opens (below it); nothing: no popup.
    TvdxCustomSelector(QWidget *button, QSize classSize);
    TvdxPopupForm *Popup() const { return FPopup; }

protected:
    void hidePopup();
    void paintFrame(QPainter &p);
    int scaled(double v) const;
    void leaveEvent(QEvent *event) override;
    int FHot = -1;
    bool FDown = false;

private:
    TvdxPopupForm *FPopup = nullptr;
};

// The process-wide table of 48 colours, row by row; the last row holds the
// custom colours chosen since start (clBtnFace marks a free slot).
std::array<TColor, 48> &vdxColorSelectorTable();
// Puts the built-in table back (the custom row emptied).
void vdxResetColorSelectorTable();
// A chosen colour joins the custom row unless the table has it: the first
// free slot, else the row moves left by one and it takes the last slot.
void vdxAddCustomColor(TColor color);

class TvdxColorSelector : public TvdxCustomSelector {
    Q_OBJECT
public:
    // Asks for a colour: the platform's dialog, shown by the UI provider, by
    // default; parent is the window it belongs to.
    using TvdxColorDialog = std::function<bool(QWidget *parent, TColor &color)>;
    static TvdxColorDialog &ColorDialog();

    explicit TvdxColorSelector(QWidget *button = nullptr);

    TColor Color = clNone;
    QString BtnCaption = QStringLiteral("Other...");
    std::function<void(QObject *sender)> OnColorChanged;

    // Cell index 0..47 under a point, -2 for the button, -1 for nothing.
    int HitTest(QPoint pt) const;
    QRect CellRect(int index) const;
    QRect ButtonRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int cell() const { return scaled(14); }
    int gap() const { return scaled(4); }
    int buttonHeight() const { return scaled(20); }
};

class TvdxLineSelector : public TvdxCustomSelector {
    Q_OBJECT
public:
    explicit TvdxLineSelector(QWidget *button = nullptr);

    int Style() const { return FStyle; }
    std::function<void(QObject *sender)> OnStyleChanged;
    int RowHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int FStyle = 0;
};

// The name a colour combo box shows: the colour's name without "cl", else
// "$" and its hexadecimal digits (six when the high byte is 0).
QString vdxColorComboName(TColor color);
