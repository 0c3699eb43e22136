// The workspace's hint: a text object whose content does not fit its
// bounds shows its whole text under a "Text object" header.
#include "designer/workspace/vdxDesgnWorkspace.h"

#include "core/vdxRes.h"
#include "designer/workspace/vdxDesgnHintWindow.h"
#include "platform/Exception.h"
#include "report/vdxClass_memo.h"

#include <QEvent>
#include <QHelpEvent>

bool TvdxDesignerWorkspace::ShowMemoHint(const QPoint &globalPos)
{
    auto *memo = qobject_cast<TvdxCustomMemoView *>(FLastObjectOver);
    bool overfull = false;
    if (FEnableHint && memo && !FMouseDown) {
        try {
            overfull = memo->HasOutboundContent();
        } catch (const Exception &) {
            overfull = false;
        }
    }
    if (!overfull) {
        TBaseHintWindow::HideHint();
        return false;
    }
    TDesgnHintWindow::ShowMemoHint(globalPos + QPoint(0, 16), memo, GetResStrByName(QStringLiteral("obText")));
    return true;
}

bool TvdxDesignerWorkspace::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        ShowMemoHint(static_cast<QHelpEvent *>(e)->globalPos());
        return true;
    }
    return QWidget::event(e);
}
