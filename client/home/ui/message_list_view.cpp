/*
 * Presents the message list as a QListView whose geometry comes from the model's rowTop and rowAt
 * instead of measured item sizes: visualRect, indexAt, the scroll range, painting and rubber-band
 * selection all convert between content pixels and rows through those two calls. The vertical
 * offset is the scroll bar value in pixels, and horizontal scrolling is pinned at zero. Hover is
 * kept as a persistent index, updated from hover events and the entered signals, and paintEvent
 * hands each row's selection, focus and hover state to the delegate. Arrow keys step row by row,
 * while the page keys, Home and End land on message or draft rows.
 */
#include "client/home/ui/message_list_view.h"

#include "client/home/ui/message_list_model.h"

#include <QHoverEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace tarnwick {

MessageListView::MessageListView(QWidget* parent) : QListView(parent) {
    // Per-pixel scrolling makes the scroll bar value the pixel offset that verticalOffset returns.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The store chooses the row; the view mirrors it so the row reads as selected.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setAccessibleName(tr("Messages"));
    // One wheel or arrow step on the scroll bar is 24 pixels, since the range is in pixels.
    verticalScrollBar()->setSingleStep(24);
    // The row under the pointer also changes while the list scrolls beneath it.
    connect(this, &QAbstractItemView::entered, this,
            [this](const QModelIndex& index) { m_hover = index; });
    // Moving from a row onto empty viewport clears the hover.
    connect(this, &QAbstractItemView::viewportEntered, this,
            [this] { m_hover = QPersistentModelIndex(); });
}

void MessageListView::setModel(QAbstractItemModel* model) {
    // Signals from the previous model to this view are dropped before the new model is set.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    QListView::setModel(model);
    // qobject_cast gives null for any other model, and then the geometry functions return empty
    // results.
    m_model = qobject_cast<MessageListModel*>(model);
    // Removals relayout after the rows are gone, so the scroll range shrinks; insertions relayout
    // in rowsInserted.
    if (m_model)
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &MessageListView::relayout);
    relayout();
}

void MessageListView::relayout() {
    updateGeometries();
    viewport()->update();
}

// The height is the next row's top minus the first row's top; with tops 100, 160 and 220, rows 2
// to 3 give a rect 120 tall, and rowTop(rowCount()) closes the last row.
QRect MessageListView::rowRect(int first, int last) const {
    const int top = m_model->rowTop(first);
    return {-horizontalOffset(), top - verticalOffset(), viewport()->width(),
            m_model->rowTop(last + 1) - top};
}

QRect MessageListView::visualRect(const QModelIndex& index) const {
    if (!m_model || !index.isValid() || index.model() != m_model)
        return {};
    return rowRect(index.row(), index.row());
}

QModelIndex MessageListView::indexAt(const QPoint& point) const {
    if (!m_model || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    // The point is turned into content coordinates; a y below the last row, in the empty space,
    // has no index.
    const int y = point.y() + verticalOffset();
    if (y < 0 || y >= m_model->rowTop(m_model->rowCount()))
        return {};
    return m_model->index(m_model->rowAt(y));
}

std::pair<int, int> MessageListView::paintedRows() const {
    if (!m_model || m_model->rowCount() == 0)
        return {0, -1};
    return {m_model->rowAt(verticalOffset()),
            m_model->rowAt(verticalOffset() + viewport()->height() - 1)};
}

void MessageListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    int value = verticalScrollBar()->value();
    switch (hint) {
    case EnsureVisible:
        // A row above the area is aligned to its top; a row below is scrolled up until its bottom
        // shows, but never past its own top. With area 0 to 399 and a row from 380 to 459, the
        // value grows by min(380, 60) = 60; a row from 500 to 1000 moves by 500, putting its top
        // at the top.
        if (rect.top() < area.top())
            value += rect.top() - area.top();
        else if (rect.bottom() > area.bottom())
            value += std::min(rect.top() - area.top(), rect.bottom() - area.bottom());
        break;
    case PositionAtTop:
        value += rect.top() - area.top();
        break;
    case PositionAtBottom:
        value += rect.bottom() - area.bottom();
        break;
    case PositionAtCenter:
        value += rect.center().y() - area.center().y();
        break;
    }
    // QScrollBar clamps the value to its range, so a row near the end cannot scroll past the
    // content.
    verticalScrollBar()->setValue(value);
}

void MessageListView::doItemsLayout() {
    // The model places the rows; only the scroll range follows.
    QAbstractItemView::doItemsLayout();
}

void MessageListView::reset() {
    // After a model reset the scroll range is measured again and the viewport repainted.
    QListView::reset();
    relayout();
}

void MessageListView::updateGeometries() {
    const int content = m_model ? m_model->rowTop(m_model->rowCount()) : 0;
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    // The range ends at content minus one page, so the last value shows the last row at the
    // bottom; 1000 pixels of rows in a 400-pixel viewport give 0 to 600.
    verticalScrollBar()->setRange(0, std::max(0, content - page));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

QSize MessageListView::viewportSizeHint() const {
    return QAbstractItemView::viewportSizeHint();
}

void MessageListView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
}

void MessageListView::scrollContentsBy(int dx, int dy) {
    QAbstractItemView::scrollContentsBy(dx, dy);
}

int MessageListView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int MessageListView::verticalOffset() const {
    return verticalScrollBar()->value();
}

void MessageListView::paintEvent(QPaintEvent* event) {
    if (!m_model || m_model->rowCount() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    QPainter painter(viewport());
    // Only rows meeting the update rect are painted, found by rowAt at its top and bottom; rowAt
    // clamps, so a rect reaching below the rows ends at the last row.
    const int first = m_model->rowAt(event->rect().top() + verticalOffset());
    const int last = m_model->rowAt(event->rect().bottom() + verticalOffset());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row);
        option.rect = visualRect(index);
        // The state is reset from the base state for each row, so selection, focus and hover flags
        // never carry over to the next row.
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled)
            option.palette.setCurrentColorGroup(QPalette::Normal);
        // The focus flag goes only to the current row, and only while the view or its viewport has
        // focus.
        if (focus && current == index)
            option.state |= QStyle::State_HasFocus;
        option.state.setFlag(QStyle::State_MouseOver, index == m_hover);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

bool MessageListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // The hover index is found from the pointer's position, so it stays right as rows move
        // beneath a still pointer.
        m_hover = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        m_hover = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void MessageListView::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter carries KeypadModifier, so that modifier alone still counts as plain.
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                  event->key() == Qt::Key_Space)) {
        // Activation is handed to the pane rather than to QListView's own key handling.
        emit openCurrent();
        return;
    }
    QListView::keyPressEvent(event);
}

int MessageListView::recordRowFrom(int row, int step) const {
    // Returns -1 once the walk leaves either end without meeting a message or draft.
    for (; row >= 0 && row < m_model->rowCount(); row += step) {
        const EntryKind kind = m_model->kind(row);
        if (kind == EntryKind::Message || kind == EntryKind::Draft)
            return row;
    }
    return -1;
}

int MessageListView::pageRow(int from, int direction) const {
    // The target is a viewport height above or below the row's top, clamped at 0; rowAt clamps at
    // the bottom. With a 400-pixel viewport and a row at 1200, Page Up aims at 800; a heading
    // there moves up to the nearest message, or down if none is above.
    const int y = m_model->rowTop(from) + direction * viewport()->height();
    const int target = m_model->rowAt(std::max(0, y));
    const int landed = recordRowFrom(target, direction);
    return landed >= 0 ? landed : recordRowFrom(target, -direction);
}

QModelIndex MessageListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    if (!m_model || m_model->rowCount() == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    int next = -1;
    switch (action) {
    // Arrows and Tab step row by row, headings included, and start from the first row, as in
    // any list; the page keys jump onto messages.
    case MoveUp:
    case MovePrevious:
        // With no current row (-1), both up and down start from row 0.
        next = std::max(row - 1, 0);
        break;
    case MoveDown:
    case MoveNext:
        next = std::min(row + 1, m_model->rowCount() - 1);
        break;
    case MovePageUp:
        next = pageRow(std::max(row, 0), -1);
        break;
    case MovePageDown:
        next = pageRow(std::max(row, 0), 1);
        break;
    case MoveHome:
        next = recordRowFrom(0, 1);
        break;
    case MoveEnd:
        next = recordRowFrom(m_model->rowCount() - 1, -1);
        break;
    case MoveLeft:
    case MoveRight:
        // Left and right keep the current row, as the list has one column.
        return current;
    }
    // When no message row is found, the current row stays.
    return next >= 0 ? m_model->index(next) : current;
}

void MessageListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!m_model || !selectionModel())
        return;
    const int content = m_model->rowTop(m_model->rowCount());
    // The rect is clamped to the content, so a drag past the last row selects up to it.
    const int top = std::max(rect.top() + verticalOffset(), 0);
    const int bottom = std::min(rect.bottom() + verticalOffset(), content - 1);
    QItemSelection selection;
    if (top <= bottom)
        selection.select(m_model->index(m_model->rowAt(top)),
                         m_model->index(m_model->rowAt(bottom)));
    // An empty selection is still passed on, so the command's clear flag still applies.
    selectionModel()->select(selection, command);
}

QRegion MessageListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    if (!m_model)
        return region;
    for (const QItemSelectionRange& range : selection) {
        if (range.isValid() && range.model() == m_model)
            region += rowRect(range.top(), range.bottom()).intersected(viewport()->rect());
    }
    return region;
}

QModelIndexList MessageListView::selectedIndexes() const {
    // Taken straight from the selection model, as no row is ever hidden.
    return selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
}

void MessageListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // The range grows after an insertion, and the viewport repaints.
    relayout();
}

void MessageListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void MessageListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

} // namespace tarnwick
