// The "Report Settings" dialog: printer, copies and collation, two engine
// options, the template password, template inheritance and the descriptive
// data of the designer's report. Every value is checked before anything is
// written; OK commits.
#pragma once
#include "core/vdBaseDialog.h"
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TPicture;
class TvdxPictureEditorImage;
class TvdxCustomDesigner;
class TvdxPrinters;
class TvdxReport;

class TvdxReportEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxReportEditorForm(TvdxCustomDesigner *designer, TvdxPrinters *printers = nullptr);

    TvdxReport *Report() const { return m_report; }
    void UpdateResouces() override;
    // Fills the controls from the report (done when made).
    void FormShow();
    // The folder's templates, as the inheritance list shows them.
    const QStringList &Templates() const { return m_templates; }
    void FillTemplates();

    QTabWidget *Tabs;
    QListWidget *PrintersLB;
    QLineEdit *CopiesE, *PasswordE;
    QCheckBox *CollateCB, *DoublePassCB, *PrintIfEmptyCB;
    QLabel *InheritStateL;
    QRadioButton *DontChangeRB, *DetachRB, *InheritRB;
    QListWidget *InheritLV;
    QLineEdit *PathE;
    QToolButton *BrowseB;
    QLineEdit *NameE, *AuthorE, *MajorE, *MinorE, *ReleaseE, *BuildE;
    QPlainTextEdit *DescriptionE;
    TvdxPictureEditorImage *PictureImg;
    QToolButton *PictureB;
    QLabel *Created1L, *Modified1L;
    // The picture as the dialog shows it; the report's changes only on OK.
    TPicture *Picture() const { return m_picture.get(); }
    QList<QLabel *> Labels;
    QPushButton *OkB, *CancelB;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool commit();
    // The error of a failed change, empty when it worked or nothing changes.
    QString changeInheritance();
    void setTemplatePath(const QString &path);

    TvdxCustomDesigner *m_designer;
    TvdxPrinters *m_printers;
    TvdxReport *m_report = nullptr;
    QStringList m_templates;
    std::unique_ptr<TPicture> m_picture;
};
