/*
 * Lays out a memo's hint with the memo's own text options. ShowMemoHint passes the memo along in
 * the hint data, and PreparePlainText reads it back from there.
 */
#include "designer/workspace/vdxDesgnHintWindow.h"

#include "report/vdxClass_memo.h"
#include "report/vdxDrawText.h"

TDesgnHintData::TDesgnHintData(const QString &vHeaderPrefix, const QString &vHeaderText, bool vMultiPaint,
                               TvdxCustomMemoView *vMemoView)
    : TBaseHintData(vHeaderPrefix, vHeaderText, vMultiPaint), FMemoView(vMemoView)
{
}

TvdxCustomMemoView *TDesgnHintData::MemoView() const { return FMemoView.data(); }

void TDesgnHintWindow::PreparePlainText()
{
    // The memo is null for hint data of another class, and also once the memo has been destroyed,
    // since FMemoView is a QPointer; the base layout serves both cases.
    auto *data = dynamic_cast<TDesgnHintData *>(HintData());
    TvdxCustomMemoView *memo = data ? data->MemoView() : nullptr;
    if (!memo) {
        TBaseHintWindow::PreparePlainText();
        return;
    }
    BodyText().SetOptions(memo->WordWrap(), memo->AllowHTMLTags(), memo->RTLReading(), memo->WordBreak(), false,
                          memo->Wysiwyg(), 0);
}

TDesgnHintWindow *TDesgnHintWindow::ShowMemoHint(const QPoint &pos, TvdxCustomMemoView *memo,
                                                 const QString &headerText)
{
    // The memo is read at once, so it must not be null.
    TBaseHintWindow *w =
        ShowHint(pos, memo->Text(), new TDesgnHintData(QString(), headerText, false, memo), &staticMetaObject,
                 []() -> TBaseHintWindow * { return new TDesgnHintWindow; });
    return qobject_cast<TDesgnHintWindow *>(w);
}
