// The "Barcode Editor" dialog of a one-dimensional barcode object: its
// expression, type, check digit, text, zoom and rotation, with a live
// preview. Type and sample text change the object at once; Cancel restores
// it from the snapshot taken when the dialog was shown.
#pragma once
#include "designer/editors/barcode/vdxBarcodeRotation.h"

#include "core/vdBaseDialog.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TvdxBarCodeView;
class TvdxCustomDesigner;

class TvdxBarcodeEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxBarcodeEditorForm(TvdxCustomDesigner *designer, QWidget *parent = nullptr);
    ~TvdxBarcodeEditorForm() override;

    TvdxBarCodeView *Barcode() const { return m_barcode; }
    // Sets the object, takes its snapshot and fills the controls.
    void SetBarcode(TvdxBarCodeView *barcode);
    void UpdateResouces() override;
    // The preview as drawn now.
    QImage PreviewImage() const;
    int CheckedRotation() const;

    QLabel *CodeLbl, *TypeLbl, *ZoomLbl;
    QLineEdit *CodeE, *ZoomE, *EditText;
    QToolButton *CodeB, *ZoomUpB, *ZoomDownB;
    QComboBox *TypeCB;
    QGroupBox *OptionsGB, *RotationGB;
    QCheckBox *CalcCheckSumCB, *ViewTextCB;
    QRadioButton *Rotation0RB, *Rotation90RB, *Rotation180RB, *Rotation270RB;
    QWidget *ExamplePB;
    QPushButton *OkB, *CancelB;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TvdxBarcodeRotationRadios rotationRadios() const;
    void typeChanged();
    void storeText();

    TvdxCustomDesigner *m_designer;
    TvdxBarCodeView *m_barcode = nullptr;
    std::unique_ptr<TvdxBarCodeView> m_snapshot;
    bool m_updating = false;
};
