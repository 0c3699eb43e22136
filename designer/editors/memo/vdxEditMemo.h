// The text editor of a text object: the text with buttons that insert an
// expression (through the designer's expression editor) or an aggregate
// (through the system text editor), word wrap, and tabs where the display
// format and highlight editors are hosted.
#pragma once
#include "designer/editors/base/vdxBaseFormEditorDataTree.h"

#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class TvdxCustomDesigner;
class TvdxCustomMemoView;
class TvdxSysMemoEditorForm;

// An editor hosted on a tab of the memo editor (display format, highlight):
// shown on the tab with the view and its current text, refreshed with the
// memo's text when its tab is chosen, and finished with the dialog's result.
class TvdxMemoHostedEditor {
public:
    virtual ~TvdxMemoHostedEditor() = default;
    virtual void Host(QWidget *tab, TvdxCustomMemoView *view, const QString &text) = 0;
    virtual void Refresh(const QString &text) { Q_UNUSED(text) }
    // Applies the edits to the view when ok, drops them otherwise.
    virtual void Finish(bool ok) = 0;
};
using TvdxMemoHostedEditorFactory = std::function<std::unique_ptr<TvdxMemoHostedEditor>(TvdxCustomDesigner *)>;
// The Format tab's editor (the display-format editor by default) and the
// Highlight tab's (none until the highlight editor registers one).
TvdxMemoHostedEditorFactory &vdxMemoFormatEditor();
TvdxMemoHostedEditorFactory &vdxMemoHighlightEditor();

class TvdxMemoEditorForm : public TvdxBaseFormEditorDataTree {
    Q_OBJECT
public:
    explicit TvdxMemoEditorForm(TvdxCustomDesigner *designer, QWidget *parent = nullptr);

    TvdxCustomMemoView *MemoView = nullptr;
    // The result after OK.
    QString Text;
    // Runs the aggregate dialog; unset shows it through the UI provider.
    std::function<bool(TvdxSysMemoEditorForm &dialog)> RunAggregate;

    void FormShow();
    // What the memo prints, as the editor shows it: the bound field when
    // there is one, else the text.
    QString PrintedText() const;
    // After OK: a text changed from what was shown replaces the memo's text
    // and unbinds its field; an unchanged one leaves it as it was. True when
    // the dialog changed the memo in any way.
    bool Apply();
    void InsertExpression();
    void InsertAggregate();
    void SetWordWrap(bool on);
    // Inserts the tree's item at the caret, enclosed for the caret's line.
    void DataTreeDblClick() override;
    // The view's delimiters ("[,]" when there is no view).
    QString Delimiters() const;
    void UpdateResouces() override;

    void LoadPreferences(TCustomIniFile *store) override;
    void SavePreferences(TCustomIniFile *store) override;

    QTabWidget *PageControl1;
    QWidget *TextTS, *FormatTS, *HighlightTS;
    QToolBar *ToolBar;
    QToolButton *ExprB, *AggregateB, *WordWrapB;
    QPlainTextEdit *Memo;
    QPushButton *OkB, *CancelB;
    std::unique_ptr<TvdxMemoHostedEditor> FFormat, FHighlight;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FShown = false;
    QString FShownText, FShownState;
};

// An expression the way the memo editor inserts it: between the opening and
// closing delimiters ("[,]" style); a single data field <DataSet."Field">
// loses its angle brackets first.
QString vdxEncloseExpression(const QString &expr, const QString &delimiters);
