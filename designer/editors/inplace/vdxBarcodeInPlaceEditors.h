// The barcode objects' in-place editors: both barcode views get the data-field
// editor on the designer's list; the composite barcode gets a type list for
// the barcode under the mouse with swap buttons between neighbours, an add
// list and a preset list. Kept out of barcode/, which sits below the designer.
#pragma once
#include "designer/editors/barcode/vdxBarcodeCompositeEditors.h"
#include "designer/editors/inplace/vdxInPlaceEditors.h"

class TvdxBarCodeCompositeView;

// The type lists' base: the palette's barcode kinds (from entry 1 on).
class TvdxInPlaceBarcodeCompositeBaseTypeEditor : public TvdxInPlaceCustomListBoxEditor {
public:
    TvdxInPlaceBarcodeCompositeBaseTypeEditor(const QMetaObject *aClassRef, QWidget *aOwner);
    bool FillList() override;
    void DrawListItem(QPainter &aCanvas, QListWidget *control, int index, const QRect &aRect,
                      QStyle::State state) override;
    virtual int GetButtonImageIndex() = 0;
    TvdxBarCodeCompositeView *Composite() const;
    const QList<TvdxBarcodeConstructionStruct> &Kinds() const { return FKinds; }

protected:
    QList<TvdxBarcodeConstructionStruct> FKinds;
};

class TvdxInPlaceBarcodeCompEditor : public TvdxInPlaceBarcodeCompositeBaseTypeEditor {
public:
    static constexpr const char *EditorClassName = "TvdxInPlaceBarcodeCompEditor";
    using TvdxInPlaceBarcodeCompositeBaseTypeEditor::TvdxInPlaceBarcodeCompositeBaseTypeEditor;
    int GetButtonImageIndex() override { return 141; }
    bool HasButton() override;
    TPoint GetButtonPos() override;
    bool ApplySelection(QObject *sender) override;
    void DrawCustomEditor(Canvas &aCanvas, const QRect &aRect) override;
    bool DoMouseMove(int x, int y, TvdxShiftState shift, TvdxInteractiveEventsParams &eventParams) override;
    bool DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                   TvdxInteractiveEventsParams &eventParams) override;
    void InitializeUI(TvdxInteractiveEventsParams &eventParams) override;
    void FinalizeUI(TvdxInteractiveEventsParams &eventParams) override;

    // The barcode under the last mouse position (found when the button is placed).
    TvdxView *LastComponent() const { return FLastComponent; }
    const QList<TvdxSwitchPosArea> &SwapAreas() const { return FListEvents; }

private:
    QList<TvdxSwitchPosArea> FListEvents;
    bool FShowGUI = false;
    TvdxView *FLastComponent = nullptr;
    QPoint FLastMouse;
};

class TvdxInPlaceBarcodeCompositeAddEditor : public TvdxInPlaceBarcodeCompositeBaseTypeEditor {
public:
    static constexpr const char *EditorClassName = "TvdxInPlaceBarcodeCompositeAddEditor";
    using TvdxInPlaceBarcodeCompositeBaseTypeEditor::TvdxInPlaceBarcodeCompositeBaseTypeEditor;
    int GetButtonImageIndex() override { return 142; }
    TPoint GetButtonPos() override;
    bool ApplySelection(QObject *sender) override;
};

class TvdxInPlaceBarcodeCompositePresetEditor : public TvdxInPlaceCustomListBoxEditor {
public:
    static constexpr const char *EditorClassName = "TvdxInPlaceBarcodeCompositePresetEditor";
    TvdxInPlaceBarcodeCompositePresetEditor(const QMetaObject *aClassRef, QWidget *aOwner);
    bool HasButton() override;
    bool FillList() override;
    void DrawListItem(QPainter &aCanvas, QListWidget *control, int index, const QRect &aRect,
                      QStyle::State state) override;
    bool ApplySelection(QObject *sender) override;
};

void vdxRegisterBarcodeInPlaceEditors();
void vdxUnregisterBarcodeInPlaceEditors();
