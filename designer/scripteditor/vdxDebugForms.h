// Windows of the script debugger: evaluate an expression, the watch list
// (watched expressions and the running procedure's locals) and the code
// editor's breakpoints.
#pragma once
#include "core/vdBaseDialog.h"
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QListWidget;
class QTabBar;
class QTableWidget;
class QToolButton;
class TovScript;
class TvdxSyntaxMemo;
class Variant;
namespace vdxDebugFormsImpl {
class TextsFollower;
}

// "True"/"False", strings in single quotes, "Null", else the value as text.
QString vdxDebugValueText(const Variant &v);

class TvdxEvaluateForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxEvaluateForm(QWidget *owner = nullptr, bool isWatch = false);
    TovScript *FScript = nullptr;
    bool IsWatch() const { return m_isWatch; }
    QLineEdit *ExpressionE = nullptr;
    QPlainTextEdit *ResultM = nullptr;
    QPushButton *OkB = nullptr;
    QPushButton *CancelB = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    void UpdateResouces() override;
    // Evaluates the expression into the result box.
    void Evaluate();
    // The caption's string resource: "Evaluate", or in watch mode "Add
    // Watch" unless the caller names another ("Edit Watch").
    void SetCaptionKey(int key);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool m_isWatch;
    int m_captionKey;
};

class TvdxWatchForm : public QWidget {
    Q_OBJECT
public:
    explicit TvdxWatchForm(QWidget *owner = nullptr);
    ~TvdxWatchForm() override;
    TovScript *FScript = nullptr;
    bool FScriptRunning = false;
    struct Watch {
        QString expression;
        bool enabled = true;
    };
    QList<Watch> &Watches() { return m_watches; }
    void AddWatch(const QString &expression);
    // The expressions in list order; a list set comes back enabled.
    QStringList Expressions() const;
    void SetExpressions(const QStringList &expressions);
    void UpdateWatches();
    // Caption, hints, tabs and column titles from the string resources; runs
    // again after each change of the texts.
    void UpdateResouces();
    void SetColor(const QColor &c);
    // Asks for an expression (the evaluate dialog in watch mode); tests replace it.
    std::function<bool(QString &expression)> OnEditExpression;
    void AddClick();
    void EditClick();
    void DeleteClick();

    QListWidget *WatchLBCB = nullptr;
    QTabBar *ListTB = nullptr;
    QTableWidget *WatchLB = nullptr;
    QToolButton *AddB = nullptr, *DeleteB = nullptr, *EditB = nullptr;

private:
    QList<Watch> m_watches;
    bool m_filling = false;
    // The expression asked for is one being edited (else a new watch).
    bool m_editing = false;
    std::unique_ptr<vdxDebugFormsImpl::TextsFollower> m_texts;
};

class TvdxBreakPointsForm : public QWidget {
    Q_OBJECT
public:
    explicit TvdxBreakPointsForm(QWidget *owner = nullptr);
    ~TvdxBreakPointsForm() override;
    TvdxSyntaxMemo *SynMemo() const { return m_memo; }
    void SetSynMemo(TvdxSyntaxMemo *memo);
    void UpdateList();
    // Caption, hints and column titles from the string resources; runs again
    // after each change of the texts.
    void UpdateResouces();
    void SetColor(const QColor &c);
    void DeleteClick();
    void EditClick();
    void ToggleEnableClick();
    TovScript *FScript = nullptr;
    bool FScriptRunning = false;

    QTableWidget *BreakPGR = nullptr;
    QToolButton *DeleteB = nullptr, *EditB = nullptr, *ToggleEnableB = nullptr;

private:
    int selectedIndex() const;
    TvdxSyntaxMemo *m_memo = nullptr;
    std::unique_ptr<vdxDebugFormsImpl::TextsFollower> m_texts;
};
