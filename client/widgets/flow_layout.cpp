/*
 * Places items in rows, wrapping when the next item would pass the right edge. `arrange` serves
 * both `heightForWidth`, which only measures, and `setGeometry`, which also places, so the two
 * always agree.
 */
#include "client/widgets/flow_layout.h"

#include <QWidget>

namespace tarnwick {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), m_gap(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The layout owns its items and deletes each one it still holds.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), Placing::Measure);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, Placing::Place);
}

int FlowLayout::arrange(const QRect& rect, Placing placing) const {
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        QSize size = item->sizeHint().boundedTo(item->maximumSize());
        // Wraps only when the item is not first in its row, so an item wider than the whole width
        // still gets a row of its own. With width 100, gap 6 and items 60 wide, the second item
        // would end at 126 and so moves to the next row.
        if (x > rect.x() && x + size.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + m_gap;
            rowHeight = 0;
        }
        if (placing == Placing::Place)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_gap;
        rowHeight = qMax(rowHeight, size.height());
    }
    // The height used, from the rect's top to the bottom of the last row.
    return y + rowHeight - rect.y();
}

} // namespace tarnwick
