// Options dialog of the PDF export: standard and version, what goes into the
// file, document information, security and viewer preferences, on top of the
// common export settings. The standard rules what else may be chosen.
#pragma once
#include "report/vdxExportBaseDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TvdxPDFExport;

class TvdxPDFExportDialog : public TvdxBaseExportDialog {
    Q_OBJECT
public:
    explicit TvdxPDFExportDialog(QWidget *owner = nullptr);

    void InitDialog() override;
    void InitControlsFromFilter(TvdxBaseDialogExportFilter *filter) override;
    // Raises "Unknown/unsupported PDF version: ..." for a version text not
    // offered, and the conversion error for a quality that is no number.
    void InitFilterFromDialog(TvdxBaseDialogExportFilter *filter) override;

    // The standard rule: forced version, what PDF/A greys or hides.
    void PDFStandardComboBoxChange();
    void IFormsCBClick();

    // Export tab
    QLabel *PDFStandardLabel = nullptr;
    QComboBox *PDFStandardComboBox = nullptr;
    QLabel *PDFVersionLabel = nullptr;
    QComboBox *PDFVersionComboBox = nullptr;
    QCheckBox *CompressedCB = nullptr;
    QCheckBox *EmbeddedCB = nullptr;
    QCheckBox *PrintOptCB = nullptr;
    QCheckBox *OutlineCB = nullptr;
    QCheckBox *BackgrCB = nullptr;
    QCheckBox *TransparentCB = nullptr;
    QCheckBox *IFormsCB = nullptr;
    QLabel *QualityLabel = nullptr;
    QLineEdit *QualityEdit = nullptr;
    QLabel *FSubsetLabel = nullptr;
    QLineEdit *FSubsetED = nullptr;
    // Information tab
    QWidget *InfoPage = nullptr;
    QLineEdit *TitleE = nullptr;
    QLineEdit *AuthorE = nullptr;
    QLineEdit *SubjectE = nullptr;
    QLineEdit *KeywordsE = nullptr;
    QLineEdit *CreatorE = nullptr;
    QLineEdit *ProducerE = nullptr;
    // Security tab
    QWidget *SecurityPage = nullptr;
    QGroupBox *SecGB = nullptr;
    QLineEdit *OwnPassE = nullptr;
    QLineEdit *UserPassE = nullptr;
    QGroupBox *PermGB = nullptr;
    QCheckBox *PrintCB = nullptr;
    QCheckBox *ModCB = nullptr;
    QCheckBox *CopyCB = nullptr;
    QCheckBox *AnnotCB = nullptr;
    // Viewer tab
    QWidget *ViewerPage = nullptr;
    QCheckBox *HideToolbarCB = nullptr;
    QCheckBox *HideMenubarCB = nullptr;
    QCheckBox *HideWindowUICB = nullptr;
    QCheckBox *FitWindowCB = nullptr;
    QCheckBox *CenterWindowCB = nullptr;
    QCheckBox *PrintScalingCB = nullptr;

private:
    TvdxPDFExport *FPDFFilter = nullptr;
};
