// Context-menu editors of the one- and two-dimensional barcode objects: check
// digit or auto size, and shown text, switched on every selected barcode;
// a double click opens the barcode dialog.
#pragma once
#include "report/vdxDsgnIntf.h"

class TvdxBarcodeEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

class TvdxBarcode2DEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

void vdxRegisterBarcodeEditors();
void vdxUnregisterBarcodeEditors();
