// The "Signature Editor": edits a digital-signature placeholder on a working
// copy with a live preview; OK writes the copy back, Cancel leaves the
// object as it was (pictures imported meanwhile included).
#pragma once
#include "report/vdxDsgnIntf.h"

#include "core/vdBaseDialog.h"
#include <QList>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TvdFont;
class TvdxCustomDesigner;
class TvdxDigitalSignatureView;

class TvdxSignatureEditorForm;

// The preview box: the copy drawn centred, shrunk to fit, never enlarged.
class TvdxSignaturePreview : public QWidget {
    Q_OBJECT
public:
    explicit TvdxSignaturePreview(TvdxSignatureEditorForm *form, QWidget *parent = nullptr);
    // min(1, box / object) in each direction; 0 when there is nothing to draw.
    double Scale() const;
    // Where the copy lands in the box.
    QRectF TargetRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TvdxSignatureEditorForm *m_form;
};

class TvdxSignatureEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxSignatureEditorForm(QWidget *owner = nullptr);
    ~TvdxSignatureEditorForm() override;

    void UpdateResouces() override;
    // Keeps the object and edits a copy of it.
    void SetSignature(TvdxDigitalSignatureView *signature);
    TvdxDigitalSignatureView *Signature() const { return m_signature; }
    TvdxDigitalSignatureView *Copy() const { return m_copy.get(); }
    TvdxCustomDesigner *ReportDesigner = nullptr;

    // Asks for a font (the platform's dialog; headless: none). Tests replace it.
    using TvdxFontDialog = std::function<bool(QWidget *parent, TvdFont &font)>;
    static TvdxFontDialog &FontDialog();

    void LoadControls();
    void ImportPicture(int which); // 0: main picture, 1: name picture, 2: logo
    void EditFill();
    void EditFrame();
    void EditFont();

    TvdxSignaturePreview *SamplePaintBox;
    QGroupBox *SignatureGroupBox;
    QTabWidget *Tabs;
    QCheckBox *KeepAspectCheckBox, *CustomizableCheckBox;
    QPushButton *FillButton, *FrameButton, *ImportPictureButton, *FontButton;
    QRadioButton *gtNoRadioButton, *gtImportedRadioButton, *gtNameRadioButton;
    QToolButton *ImpotrGraphicButton, *ImportLogoButton;
    QCheckBox *NameCheckBox, *LocationCheckBox, *DistinguishedNameCheckBox, *LogoCheckBox, *DateCheckBox,
        *ReasonCheckBox, *ProgramVersionCheckBox, *LabelsCheckBox, *RTLCheckBox;
    QPushButton *OkButton, *CancelButton;

    void done(int result) override;

private:
    void changed();
    void storeFlags();

    TvdxDigitalSignatureView *m_signature = nullptr;
    std::unique_ptr<TvdxDigitalSignatureView> m_copy;
    bool m_loading = false;
};

// The component editor's action: true after OK.
bool vdxEditSignature(TvdxDigitalSignatureView *signature, TvdxCustomDesigner *designer);

// The component editor of signature views (registered at start-up): a
// double click opens the signature editor.
class TvdxSignatureEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
};
