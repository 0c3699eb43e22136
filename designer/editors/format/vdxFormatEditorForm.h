// The "Display Format" dialog: one display format per expression of a text
// memo, edited on a private copy and written back to the memo on OK.
#pragma once
#include "core/vdBaseDialog.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TvdxCustomMemoView;
class TvdxFormat;
class TvdxFormatCollection;

// The expressions of a text between its open and close tokens, left to right;
// an expression holding bracketed parts counts once. Empty tokens find none.
QStringList vdxScanExpressions(const QString &text, const QString &openToken, const QString &closeToken);
// "[,]" to "[" and "]": open token before the first comma, close token after
// it (255 characters at most).
void vdxSplitExpressionDelimiters(const QString &delimiters, QString &openToken, QString &closeToken);

class TvdxFormatEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxFormatEditorForm(QWidget *parent = nullptr);
    ~TvdxFormatEditorForm() override;

    TvdxCustomMemoView *Memo() const { return m_memo; }
    // Also takes the memo's text as MemoText.
    void SetMemo(TvdxCustomMemoView *memo);
    QString MemoText() const { return m_memoText; }
    void SetMemoText(const QString &text) { m_memoText = text; }

    // Collects expressions and formats and shows the first one. The memo's
    // formats are copied on the first call only, so a hosting editor that
    // runs this again keeps what was edited in between.
    void ShowStep();
    // Stores the controls into the current format and gives the memo the
    // edited formats.
    void Commit();
    void UpdateResouces() override;

    // Controls a hosting form takes over, in this order.
    QList<QWidget *> HostedControls() const;
    // The edited formats (before Commit, the memo keeps its own).
    TvdxFormatCollection *EditedFormats() const { return m_formats.get(); }

    QComboBox *ComboBox1;
    QLabel *ExpressionL, *CategoryL, *FormatL, *FormatStrL, *SeparatorL;
    QListWidget *CategoryLB, *FormatLB;
    QLineEdit *FormatE, *SeparatorE;
    QGroupBox *GroupBox1;
    QPushButton *OkB, *CancelB;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void collectExpressions();
    void showFormat();
    void categoryClick();
    void storeFormat();
    void expressionChosen(int index);

    TvdxCustomMemoView *m_memo = nullptr;
    QString m_memoText;
    std::unique_ptr<TvdxFormatCollection> m_formats;
    TvdxFormat *m_current = nullptr;
    bool m_copied = false;
    bool m_updating = false;
};
