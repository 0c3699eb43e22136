// The inspector's hover hints, which show a name or value cut off by its
// column, and its clipboard shortcuts for the value and filter texts.
#include "designer/inspector/vdxInsp.h"

#include "platform/Rounding.h"
#include "preview/vdxFilterEdit.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

// Builds six actions from a table in which cut, paste and copy each have two keys. The actions
// belong to the menu, and all of them end in ClipboardCommand().
void TvdxObjectInspector::makeClipboardMenu()
{
    FPopupMenu1 = new QMenu(this);
    FPopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const struct {
        const char *name;
        QKeySequence key;
        TvdxInspClipboardOp op;
    } items[] = {
        {"N11", QKeySequence(Qt::CTRL | Qt::Key_X), icCut},    {"N21", QKeySequence(Qt::SHIFT | Qt::Key_Delete), icCut},
        {"N31", QKeySequence(Qt::CTRL | Qt::Key_V), icPaste},  {"N41", QKeySequence(Qt::SHIFT | Qt::Key_Insert), icPaste},
        {"N51", QKeySequence(Qt::CTRL | Qt::Key_C), icCopy},   {"N61", QKeySequence(Qt::CTRL | Qt::Key_Insert), icCopy},
    };
    for (const auto &item : items) {
        auto *a = new QAction(FPopupMenu1);
        a->setObjectName(QString::fromLatin1(item.name));
        a->setShortcut(item.key);
        // Only while the inspector (or a child) has the focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The operation is captured by value because the table and its loop variable are gone by
        // the time the action fires.
        connect(a, &QAction::triggered, this, [this, op = item.op] { ClipboardCommand(op); });
        FPopupMenu1->addAction(a);
        // The shortcut context counts from the widgets an action was added to, so the inspector
        // needs the action as well as the menu.
        addAction(a);
    }
}

// Acts on whichever of the two edits has the focus. With the focus elsewhere, or before the filter
// has an edit control, the command does nothing.
void TvdxObjectInspector::ClipboardCommand(TvdxInspClipboardOp op)
{
    QLineEdit *target = nullptr;
    if (FEdit1->isVisible() && FEdit1->hasFocus())
        target = FEdit1;
    else if (FFilterEdit->EditControl() && FFilterEdit->EditControl()->hasFocus())
        target = FFilterEdit->EditControl();
    if (!target)
        return;
    switch (op) {
    case icCut: target->cut(); break;
    case icCopy: target->copy(); break;
    case icPaste: target->paste(); break;
    }
}

// ---------------------------------------------------------------------------
void TvdxObjectInspector::updateHoverHint(const QPoint &pos)
{
    const int x = pos.x();
    // The height test prevents a division by zero. With rows 16 pixels high, y = 35 gives row 2,
    // and a negative y gives -1.
    const int row = FRowHeight > 0 && pos.y() >= 0 ? pos.y() / FRowHeight : -1;
    int level = 0;
    TvdxPropertyItem *item = x > 12 && row >= 0 ? RowItem(row, &level) : nullptr;
    QString text;
    QPoint corner;
    if (item) {
        const QFontMetrics fm(font());
        // The value side starts 4 pixels left of the splitter position.
        if (x > FSplitterPos - 4) {
            // The selected row shows its value in the edit box.
            if (row != FItemIndex && item->Editor()) {
                const QString value = item->Editor()->GetValue();
                if (fm.horizontalAdvance(value) > FPB->width() - FSplitterPos) {
                    text = value;
                    corner = QPoint(FSplitterPos + 1, row * FRowHeight);
                }
            }
        } else {
            // The name's indent grows with its level: at level 1 and scale 1 it is 24 pixels, so
            // with the splitter at 100 a name wider than 76 gets a hint.
            const int left = RoundInt((level * 12 + 12) * scale());
            if (fm.horizontalAdvance(item->Name()) > FSplitterPos - left) {
                text = item->Name();
                corner = QPoint(left, row * FRowHeight);
            }
        }
    }
    // Text is empty when no item was hit or the text fits, so a hint left from an earlier position
    // goes away.
    if (text.isEmpty()) {
        releaseHint();
        return;
    }
    // Built on first need and then reused. It has no parent, so it is a window of its own and can
    // reach beyond the inspector.
    if (!FHintWindow) {
        FHintWindow = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        FHintWindow->setObjectName(QStringLiteral("InspectorHint"));
        FHintWindow->setAutoFillBackground(true);
        QPalette pal = FHintWindow->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
        pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
        FHintWindow->setPalette(pal);
        FHintWindow->setMargin(1);
    }
    FHintWindow->setFont(font());
    FHintWindow->setText(text);
    const QRect bounds = QFontMetrics(font()).boundingRect(QRect(0, 0, 1000, 10000), Qt::TextWordWrap, text);
    FHintWindow->setWordWrap(bounds.width() >= 1000);
    // A measured width of 200 becomes 206, and the hint is never lower than a row.
    FHintWindow->resize(std::min(bounds.width() + 6, 1000), std::max(bounds.height() + 2, FRowHeight));
    // The corner is in FPB's coordinates, while a top-level window is placed in screen
    // coordinates.
    FHintWindow->move(FPB->mapToGlobal(corner) - QPoint(2, 2));
    FHintWindow->show();
}

void TvdxObjectInspector::releaseHint()
{
    if (FHintWindow)
        FHintWindow->hide();
}
