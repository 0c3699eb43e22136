/*
 * Places toolbars in rows and reports the height this takes at a given width. One pass, arrange,
 * serves both heightForWidth and setGeometry, so the measured height and the real placing break
 * rows at the same points. FItems keeps the order and the requested row starts, and owns the
 * layout items but not their widgets.
 */
#include "designer/controls/vdxToolbarFlowLayout.h"

#include <QWidget>
#include <algorithm>

TvdxToolbarFlowLayout::TvdxToolbarFlowLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TvdxToolbarFlowLayout::~TvdxToolbarFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TvdxToolbarFlowLayout::AddToolbar(QWidget *widget, bool newRow)
{
    addChildWidget(widget);
    FItems.append({new QWidgetItem(widget), newRow});
    invalidate();
}

void TvdxToolbarFlowLayout::addItem(QLayoutItem *item) { FItems.append({item, false}); }

QLayoutItem *TvdxToolbarFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < FItems.size() ? FItems.at(index).item : nullptr;
}

// The caller becomes the owner of the item; the destructor relies on this to delete them one by
// one.
QLayoutItem *TvdxToolbarFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= FItems.size())
        return nullptr;
    return FItems.takeAt(index).item;
}

int TvdxToolbarFlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.left(), y = area.top(), rowHeight = 0;
    bool rowStarted = false;
    for (const Entry &e : FItems) {
        // An empty item is skipped together with its newRow mark, so the toolbar after a hidden
        // row starter continues the row before.
        if (e.item->isEmpty())
            continue;
        // In a width of 300, toolbars of 200 and 80 share a row, and one of 60 would reach 340 and
        // moves down. The first in a row stays there even if too wide, cut to the area's width.
        const QSize hint = e.item->sizeHint();
        // A new row when asked, or when this one would run past the right edge.
        if (rowStarted && (e.newRow || x + hint.width() > area.right() + 1)) {
            x = area.left();
            y += rowHeight;
            rowHeight = 0;
        }
        const int w = std::min(hint.width(), std::max(area.width(), 0));
        if (apply)
            e.item->setGeometry(QRect(x, y, w, hint.height()));
        x += w;
        rowHeight = std::max(rowHeight, hint.height());
        rowStarted = true;
    }
    return y + rowHeight - area.top() + m.top() + m.bottom();
}

int TvdxToolbarFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize TvdxToolbarFlowLayout::sizeHint() const
{
    // As wide as the widest row asked for, as high as those rows.
    int width = 0, rowWidth = 0;
    for (const Entry &e : FItems) {
        if (e.item->isEmpty())
            continue;
        if (e.newRow)
            rowWidth = 0;
        rowWidth += e.item->sizeHint().width();
        width = std::max(width, rowWidth);
    }
    return QSize(width, heightForWidth(width));
}

QSize TvdxToolbarFlowLayout::minimumSize() const
{
    // The height follows the width (heightForWidth); here only the largest toolbar.
    QSize size;
    for (const Entry &e : FItems)
        if (!e.item->isEmpty())
            size = size.expandedTo(e.item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TvdxToolbarFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}
