/*
 * Fills, sets and reads four radio buttons that stand for a rotation, with 0 as the answer when
 * none of the other three is checked.
 */
#include "designer/editors/barcode/vdxBarcodeRotation.h"

#include "core/vdxRes.h"

#include <QRadioButton>

void TvdxBarcodeRotationRadios::SetCaptions() const
{
    R0->setText(GetResStr(3508));
    R90->setText(GetResStr(3509));
    R180->setText(GetResStr(3510));
    R270->setText(GetResStr(3511));
}

void TvdxBarcodeRotationRadios::Show(int rotation) const
{
    // An angle of 45 is not kept: it checks R0, and Checked() then reads back 0.
    switch (rotation) {
    case 90: R90->setChecked(true); break;
    case 180: R180->setChecked(true); break;
    case 270: R270->setChecked(true); break;
    default: R0->setChecked(true); break;
    }
}

int TvdxBarcodeRotationRadios::Checked() const
{
    if (R90->isChecked())
        return 90;
    if (R180->isChecked())
        return 180;
    if (R270->isChecked())
        return 270;
    return 0;
}
