// The rotation radios (0, 90, 180, 270 degrees) both barcode dialogs show.
#pragma once

class QRadioButton;

struct TvdxBarcodeRotationRadios {
    QRadioButton *R0, *R90, *R180, *R270;

    // Captions "3508" to "3511".
    void SetCaptions() const;
    // Any angle that is not 90, 180 or 270 shows as 0.
    void Show(int rotation) const;
    int Checked() const;
};
