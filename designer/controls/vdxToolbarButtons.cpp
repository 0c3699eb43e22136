/*
 * Gives the buttons placed directly on a toolbar, not those inside its other widgets, one fixed
 * size.
 */
#include "designer/controls/vdxToolbarButtons.h"

#include <QToolBar>
#include <QToolButton>

void vdxSetToolbarButtonSize(QToolBar *toolbar)
{
    if (!toolbar)
        return;
    const QSize size = toolbar->iconSize() + QSize(7, 7);
    for (QToolButton *b : toolbar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        b->setFixedSize(size);
}
