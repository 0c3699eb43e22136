// The "Hyperlink Editor": what a click on a view in the preview does (an
// address, a page, an anchor, a detail report or page, or the OnClick
// handler), each kind with a value and an expression, and optionally makes
// the view look like a link. OK writes the view's hyperlink.
#pragma once
#include "core/vdBaseDialog.h"
#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TvdxCustomDesigner;
class TvdxView;

// An edit with a "..." button beside it.
class TvdxHyperlinkButtonEdit : public QWidget {
    Q_OBJECT
public:
    explicit TvdxHyperlinkButtonEdit(QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &text);
    QLineEdit *Edit;
    QToolButton *Button;
};

class TvdxHyperlinkEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxHyperlinkEditorForm(TvdxCustomDesigner *designer, QWidget *owner = nullptr);
    ~TvdxHyperlinkEditorForm() override;

    // Set before showing.
    TvdxView *View = nullptr;

    // The variable names of a template file, categories left out; empty
    // when the file cannot be loaded, whatever the reason.
    static QStringList TemplateVariables(const QString &fileName);

    // Fills the lists and loads the view's hyperlink (done when shown).
    void LoadHyperlink();
    // Shows the panel and hint of the checked kind.
    void KindChanged();
    void UpdateResouces() override;
    // Writes the checked kind's fields into the view (done on OK).
    void Commit();
    // The ReportNameE button: a file chosen through the UI provider.
    void ChooseReportFile();

    QGroupBox *KindGB, *PropertiesGB;
    QRadioButton *UrlRB, *PageNumberRB, *AnchorRB, *ReportRB, *ReportPageRB, *CustomRB;
    QWidget *UrlP, *PageNumberP, *AnchorP, *ReportP, *ReportPageP, *CustomP;
    QLineEdit *UrlE, *PageNumberE, *AnchorE, *ReportValueE, *ReportPageValueE, *CustomE;
    TvdxHyperlinkButtonEdit *UrlExprE, *PageNumberExprE, *AnchorExprE, *ReportExprE, *ReportPageExprE, *CustomExprE;
    TvdxHyperlinkButtonEdit *ReportNameE;
    QComboBox *ReportParamCB, *ReportPageCB, *ReportPageParamCB;
    QLabel *Hint1L, *Hint2L;
    QCheckBox *ModifyAppearanceCB;
    QPushButton *OkB, *CancelB;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<QRadioButton *> radios() const;
    QList<QWidget *> panels() const;

    TvdxCustomDesigner *m_designer;
    bool m_loaded = false;
    bool m_committed = false;
};

// Opens the editor on a view; true (and the hyperlink written) after OK.
bool vdxEditHyperlink(TvdxCustomDesigner *designer, TvdxView *view);
