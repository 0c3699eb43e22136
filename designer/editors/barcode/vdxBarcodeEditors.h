// Context-menu editors of the one- and two-dimensional barcode objects: check
// digit or auto size, and shown text, switched on every selected barcode,
// followed by the items every view has; a double click opens the barcode dialog.
#pragma once
#include "designer/editors/component/vdxStandardComponentEditors.h"

class TvdxBarcodeEditor : public TvdxViewEditor {
public:
    using TvdxViewEditor::TvdxViewEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

class TvdxBarcode2DEditor : public TvdxViewEditor {
public:
    using TvdxViewEditor::TvdxViewEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

void vdxRegisterBarcodeEditors();
void vdxUnregisterBarcodeEditors();
