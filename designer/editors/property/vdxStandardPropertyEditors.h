// The object inspector's editors for report properties: positions and sizes
// in the designer's units, paper sizes, data sets and fields, events tied to
// script handlers, styles, printers and papers, owner-drawn booleans, brush
// and frame styles, and the dialog editors of frames, fills, pictures, texts
// and display formats.
#pragma once
#include "report/vdxDsgnIntf.h"

// Location and size: stored in pixels at 96 per inch.
class TvdxLocSizeXProperty : public TvdxFloatProperty {
public:
    explicit TvdxLocSizeXProperty(TvdxCustomDesigner *designer);
    QString GetValue() override;
    void SetValue(const QString &value) override;

protected:
    double FRatio;
};

class TvdxLocSizeYProperty : public TvdxLocSizeXProperty {
public:
    explicit TvdxLocSizeYProperty(TvdxCustomDesigner *designer);
};

// Paper sizes and margins: stored in millimetres.
class TvdxPaperXProperty : public TvdxFloatProperty {
public:
    explicit TvdxPaperXProperty(TvdxCustomDesigner *designer);
    QString GetValue() override;
    void SetValue(const QString &value) override;

protected:
    double FRatio;
};

class TvdxPaperYProperty : public TvdxPaperXProperty {
public:
    explicit TvdxPaperYProperty(TvdxCustomDesigner *designer);
};

class TvdxDataSetProperty : public TvdxPropertyEditor {
public:
    using TvdxPropertyEditor::TvdxPropertyEditor;
    TvdxPropertyAttributes GetAttributes() override { return paValueList | paMultiSelect; }
    QString GetValue() override;
    void GetValues() override;
    void SetValue(const QString &value) override;
};

// A string property underneath: it reads and writes the field's name.
class TvdxDataFieldProperty : public TvdxStringProperty {
public:
    using TvdxStringProperty::TvdxStringProperty;
    TvdxPropertyAttributes GetAttributes() override { return paValueList | paMultiSelect; }
    QString GetValue() override { return GetStrValue(); }
    void GetValues() override;
    void SetValue(const QString &value) override;
};

class TvdxEventProperty : public TvdxStringProperty {
public:
    using TvdxStringProperty::TvdxStringProperty;
    TvdxPropertyAttributes GetAttributes() override { return paValueList | paMultiSelect; }
    void GetValues() override;
    // Creates or finds the handler and shows it on the code page.
    bool Edit() override;
};

class TvdxStyleProperty : public TvdxStringProperty {
public:
    using TvdxStringProperty::TvdxStringProperty;
    TvdxPropertyAttributes GetAttributes() override { return paValueList | paMultiSelect; }
    void GetValues() override;
};

class TvdxPrinterProperty : public TvdxStringProperty {
public:
    using TvdxStringProperty::TvdxStringProperty;
    TvdxPropertyAttributes GetAttributes() override { return paValueList; }
    void GetValues() override;
};

class TvdxPaperProperty : public TvdxIntegerProperty {
public:
    using TvdxIntegerProperty::TvdxIntegerProperty;
    TvdxPropertyAttributes GetAttributes() override { return paValueList; }
    QString GetValue() override;
    void GetValues() override;
    void SetValue(const QString &value) override;
};

class TvdxBooleanProperty : public TvdxEnumProperty {
public:
    using TvdxEnumProperty::TvdxEnumProperty;
    TvdxPropertyAttributes GetAttributes() override { return paValueList | paMultiSelect | paOwnerDraw; }
    void OnDrawLBItem(Canvas &canvas, int index, const TRect &aRect) override;
    void OnDrawItem(Canvas &canvas, const TRect &aRect) override;
};

class TvdxBrushProperty : public TvdxEnumProperty {
public:
    using TvdxEnumProperty::TvdxEnumProperty;
    TvdxPropertyAttributes GetAttributes() override { return paValueList | paMultiSelect | paOwnerDraw; }
    void OnDrawLBItem(Canvas &canvas, int index, const TRect &aRect) override;
    void OnDrawItem(Canvas &canvas, const TRect &aRect) override;
};

class TvdxFrameStyleProperty : public TvdxEnumProperty {
public:
    using TvdxEnumProperty::TvdxEnumProperty;
    TvdxPropertyAttributes GetAttributes() override { return paValueList | paMultiSelect | paOwnerDraw; }
    int GetExtraLBSize() override { return 36; }
    void OnDrawLBItem(Canvas &canvas, int index, const TRect &aRect) override;
    void OnDrawItem(Canvas &canvas, const TRect &aRect) override;
};

// Editors that open a dialog on the property's object.
class TvdxMemoProperty : public TvdxClassProperty {
public:
    using TvdxClassProperty::TvdxClassProperty;
    TvdxPropertyAttributes GetAttributes() override { return paDialog | paReadOnly; }
    bool Edit() override;
};

class TvdxFrameProperty : public TvdxClassProperty {
public:
    using TvdxClassProperty::TvdxClassProperty;
    TvdxPropertyAttributes GetAttributes() override { return paDialog | paMultiSelect | paReadOnly; }
    bool Edit() override;
};

class TvdxFillProperty : public TvdxClassProperty {
public:
    using TvdxClassProperty::TvdxClassProperty;
    TvdxPropertyAttributes GetAttributes() override { return paDialog | paMultiSelect | paReadOnly; }
    bool Edit() override;
};

class TvdxPictureProperty : public TvdxClassProperty {
public:
    using TvdxClassProperty::TvdxClassProperty;
    TvdxPropertyAttributes GetAttributes() override { return paDialog | paReadOnly; }
    QString GetValue() override;
    bool Edit() override;
};

class TvdxBitmapProperty : public TvdxClassProperty {
public:
    using TvdxClassProperty::TvdxClassProperty;
    TvdxPropertyAttributes GetAttributes() override { return paDialog | paReadOnly; }
    QString GetValue() override;
    bool Edit() override;
};

class TvdxStringsProperty : public TvdxClassProperty {
public:
    using TvdxClassProperty::TvdxClassProperty;
    TvdxPropertyAttributes GetAttributes() override { return paDialog | paReadOnly; }
    bool Edit() override;
};

class TvdxDisplayFormatProperty : public TvdxStringProperty {
public:
    using TvdxStringProperty::TvdxStringProperty;
    TvdxPropertyAttributes GetAttributes() override { return paDialog | paMultiSelect | paReadOnly; }
    bool Edit() override;
};

// Registers the editors above and hides the properties the inspector never
// shows. Runs once; later calls do nothing.
void vdxRegisterStandardPropertyEditors();
