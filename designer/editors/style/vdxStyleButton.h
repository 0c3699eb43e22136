// A flat tool button of the style controls: the designer's button image
// (as on the window's toolbars), or a short text (image -1, as in dialogs).
#pragma once
#include "designer/shell/commands/vdxDesignerToolbars.h"

#include <QToolBar>
#include <QToolButton>

inline QToolButton *vdxStyleToolButton(QToolBar *bar, const char *name, int image, const QString &text,
                                       const QString &hint)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIcon(vdxDesignerButtonImage(image));
    b->setProperty("ImageIndex", image);
    if (b->icon().isNull())
        b->setText(text);
    bar->addWidget(b);
    return b;
}
