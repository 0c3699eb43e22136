// The text editor of a text object: the text with buttons that insert an
// expression (through the designer's expression editor) or an aggregate
// (through the system text editor), word wrap, and tabs where the display
// format and highlight editors are hosted.
#pragma once
#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class TvdxCustomDesigner;
class TvdxCustomMemoView;
class TvdxSysMemoEditorForm;

class TvdxMemoEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TvdxMemoEditorForm(TvdxCustomDesigner *designer, QWidget *parent = nullptr);

    TvdxCustomMemoView *MemoView = nullptr;
    // The result after OK.
    QString Text;
    // Runs the aggregate dialog; unset shows it through the UI provider.
    std::function<bool(TvdxSysMemoEditorForm &dialog)> RunAggregate;

    void FormShow();
    void InsertExpression();
    void InsertAggregate();
    void SetWordWrap(bool on);

    QTabWidget *PageControl1;
    QWidget *TextTS, *FormatTS, *HighlightTS;
    QToolBar *ToolBar;
    QToolButton *ExprB, *AggregateB, *WordWrapB;
    QPlainTextEdit *Memo;
    QPushButton *OkB, *CancelB;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TvdxCustomDesigner *FDesigner;
    bool FShown = false;
};

// An expression the way the memo editor inserts it: between the opening and
// closing delimiters ("[,]" style); a single data field <DataSet."Field">
// loses its angle brackets first.
QString vdxEncloseExpression(const QString &expr, const QString &delimiters);
