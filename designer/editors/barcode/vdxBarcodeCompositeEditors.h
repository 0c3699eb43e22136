// Designer support for composite barcode objects: the context-menu editors of
// the composite and of its internal barcodes (presets, adding barcodes by
// type, clearing, retyping in place) and the swap buttons drawn between
// neighbouring barcodes on the design surface.
#pragma once
#include "designer/editors/component/vdxStandardComponentEditors.h"

#include <QList>
#include <QRect>

class TvdxBarCodeCompositeView;
class TvdxView;

// A barcode class and type to make: palette classes of the 1D and 2D
// barcode families map to the composite's internal classes.
struct TvdxBarcodeConstructionStruct {
    const QMetaObject *FClassRef = nullptr;
    int FFlag = 0;
    // Raises "Invalid Barcode class." for any other class.
    static TvdxBarcodeConstructionStruct FromPaletteClass(const QMetaObject *paletteClass, int flag);
};

// The palette's barcode entries of one family (from index `from` on).
QList<TvdxObjectItem *> vdxBarcodePaletteItems(const QMetaObject *family, int from = 0, bool exactClass = false);

// Puts a new internal barcode of that class and type where the old one is;
// the old one is freed only when the new one could be made (else nullptr and
// the old one stays).
TvdxView *vdxReplaceInternalBarcode(TvdxBarCodeCompositeView *composite, TvdxView *old,
                                    const TvdxBarcodeConstructionStruct &what);

// Exchanges the barcode with the next one in the composite's list.
bool vdxSwapWithNextBarcode(TvdxBarCodeCompositeView *composite, TvdxView *bar);

// A swap button: the square on the surface and the first barcode of its pair.
struct TvdxSwitchPosArea {
    QRect Rect;
    TvdxView *View = nullptr;
    // Inclusive on all four edges.
    bool IsInRect(const QPoint &p) const
    {
        return p.x() >= Rect.left() && p.x() <= Rect.left() + Rect.width() && p.y() >= Rect.top() &&
               p.y() <= Rect.top() + Rect.height();
    }
};
// The swap buttons of a composite drawn at that scale and offset (pixels):
// one between each neighbouring pair, none for fewer than two barcodes.
QList<TvdxSwitchPosArea> vdxCompositeSwapAreas(TvdxBarCodeCompositeView *composite, double scale, double offsetX,
                                              double offsetY);

// Both add their items before those every view has.
class TvdxBarCodeCompositeEditor : public TvdxViewEditor {
public:
    using TvdxViewEditor::TvdxViewEditor;
    bool HasEditor() override { return false; }
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

class TvdxBarCodeInternalEditor : public TvdxViewEditor {
public:
    using TvdxViewEditor::TvdxViewEditor;
    bool HasEditor() override { return false; }
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

// Start-up registration of both editors (run once, undone at exit).
void vdxRegisterBarcodeCompositeEditors();
void vdxUnregisterBarcodeCompositeEditors();
