// Options dialog of the PDF export: standard and version, what goes into the
// file, document information, security, viewer preferences and which
// certificate signs which signature placeholder, on top of the common export
// settings. The standard rules what else may be chosen.
#pragma once
#include "report/vdxExportBaseDialog.h"

#include <QList>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class TSignatureInfoList;
class TvdxPDFExport;

class TvdxPDFExportDialog : public TvdxBaseExportDialog {
    Q_OBJECT
public:
    explicit TvdxPDFExportDialog(QWidget *owner = nullptr);
    ~TvdxPDFExportDialog() override;

    void InitDialog() override;
    void InitControlsFromFilter(TvdxBaseDialogExportFilter *filter) override;
    // Raises "Unknown/unsupported PDF version: ..." for a version text not
    // offered, and the conversion error for a quality that is no number.
    void InitFilterFromDialog(TvdxBaseDialogExportFilter *filter) override;

    // The standard rule: forced version, what PDF/A greys or hides.
    void PDFStandardComboBoxChange();
    void IFormsCBClick();

    // Signature tab. The dialog edits a list of its own; OK copies it into
    // the export.
    TSignatureInfoList &SignatureInfoList() const { return *FSignatureInfoList; }
    // "Default", the description or the name, then the kind in parentheses.
    QString SignatureRowText(int index) const;
    void RefillSignatureList();
    // Shows entry Index in the edits; an index outside the list changes nothing.
    void SelectSignatureEntry(int index);
    void DescriptionListBoxClick();
    void AddButtonClick();
    void DeleteButtonClick();
    void AutoFillButtonClick();
    void CertificateFileBClick();
    void DataEditChange();
    // Closes with OK only when every certificate named can sign; otherwise
    // tells why, selects that entry and stays open.
    void OkBClick();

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
    // Signature tab
    QWidget *SignaturePage = nullptr;
    QLabel *DescriptionLabel = nullptr;
    QListWidget *DescriptionListBox = nullptr;
    QPushButton *AutoFillButton = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QLabel *LocationL = nullptr;
    QLineEdit *LocationE = nullptr;
    QLabel *ReasonL = nullptr;
    QLineEdit *ReasonE = nullptr;
    QLabel *ContactL = nullptr;
    QLineEdit *ContactE = nullptr;
    QLabel *CertificateFileL = nullptr;
    QLineEdit *CertificateFileE = nullptr;
    QPushButton *CertificateFileB = nullptr;
    QLabel *CertificatePasswordL = nullptr;
    QLineEdit *CertificatePasswordE = nullptr;

private:
    void fitTabs();

    TvdxPDFExport *FPDFFilter = nullptr;
    std::unique_ptr<TSignatureInfoList> FSignatureInfoList;
    // Per row: added with "+" in this dialog, so of a kind not known yet.
    QList<bool> FAddedRows;
};
