// The zoom edit both barcode dialogs show, with a spinner that steps it in
// whole numbers, never below 1.
#pragma once

class QHBoxLayout;
class QLineEdit;
class QToolButton;
class QWidget;

struct TvdxBarcodeZoomEdit {
    QLineEdit *Edit = nullptr;
    QToolButton *Up = nullptr, *Down = nullptr;

    // Makes the edit and its two buttons, wired, in a row for the caller's
    // layout; the struct itself may go afterwards.
    QHBoxLayout *Make(QWidget *parent);
    // A text that is no number counts as 1.
    static void Step(QLineEdit *edit, int delta);
};
