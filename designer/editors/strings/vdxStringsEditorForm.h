// The "Lines" dialog: a plain multi-line editor for a string-list property.
// Ctrl+Enter closes with OK and Esc with Cancel.
#pragma once
#include "core/vdBaseDialog.h"

class QPlainTextEdit;
class QToolButton;

class TvdxStringsEditorForm : public TvdxBaseLoadSavePrefDialog {
    Q_OBJECT
public:
    explicit TvdxStringsEditorForm(QWidget *parent = nullptr);

    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    void UpdateResouces() override;

    QPlainTextEdit *Memo;
    QToolButton *CancelB, *OkB;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
