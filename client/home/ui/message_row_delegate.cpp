/*
 * Paints each row kind of the message list and handles clicks and tooltips on it, reading the
 * entry from the MessageListModel behind each index. Message rows carry a strip of action boxes at
 * the right edge: hoverActions builds the list from the record and hoverActionRects places the
 * boxes, and painting, hit-testing and tooltips all build that same list so boxes and actions
 * match. Clicks go to the RowHandlers: an action box runs act, elsewhere a message or draft opens,
 * and the trailing rows search all folders or load the next page. Each painted record is noted
 * with the model, so a later edit to it repaints its row.
 */
#include "client/home/ui/message_row_delegate.h"

#include "client/base/message_facts.h"
#include "client/folders/ui/live_list_rows.h"
#include "client/home/ui/message_list_model.h"
#include "client/home/ui/row_painting.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace tarnwick {
namespace {

// The side of one action box in pixels, which is also the step from one box to the next.
constexpr int actionBox = 26;

const MessageListModel& modelOf(const QModelIndex& index) {
    // The cast is not checked: every index this delegate sees must come from a MessageListModel.
    return *static_cast<const MessageListModel*>(index.model());
}

ListEntry entryOf(const QModelIndex& index) {
    return modelOf(index).entry(index.row());
}

} // namespace

std::vector<HoverAction> hoverActions(const Record& message) {
    std::vector<HoverAction> actions;
    // Sent messages get only the read and flag toggles; records marked "live" get Delete but no
    // Archive. A received message not marked live gets four actions, in the order archive, delete,
    // read, flag.
    if (!isSent(message)) {
        if (!message.isTrue("live"))
            actions.push_back({RowAction::Archive, Icon::Archive,
                               QCoreApplication::translate("MessageRowDelegate", "Archive")});
        actions.push_back({RowAction::Delete, Icon::DeleteOutline,
                           QCoreApplication::translate("MessageRowDelegate", "Delete")});
    }
    if (isUnread(message))
        actions.push_back({RowAction::ToggleRead, Icon::MarkRead,
                           QCoreApplication::translate("MessageRowDelegate", "Mark as read")});
    else
        actions.push_back({RowAction::ToggleRead, Icon::MarkUnread,
                           QCoreApplication::translate("MessageRowDelegate", "Mark as unread")});
    if (isFlagged(message))
        actions.push_back({RowAction::ToggleFlag, Icon::Flag,
                           QCoreApplication::translate("MessageRowDelegate", "Clear flag")});
    else
        actions.push_back({RowAction::ToggleFlag, Icon::OutlinedFlag,
                           QCoreApplication::translate("MessageRowDelegate", "Flag")});
    return actions;
}

MessageRowDelegate::MessageRowDelegate(const MailStore& store, RowHandlers handlers,
                                       QObject* parent)
    : QStyledItemDelegate(parent), m_store(store), m_handlers(std::move(handlers)) {}

std::vector<QRect> MessageRowDelegate::hoverActionRects(const QRect& row, size_t count) {
    std::vector<QRect> boxes;
    // The boxes are packed to end 10 pixels from the row's right edge, 7 pixels below its top;
    // with row.right() at 599 and four actions they start at 485, 511, 537 and 563, the last
    // ending at 588.
    int left = row.right() - 10 - int(count) * actionBox;
    for (size_t i = 0; i < count; ++i)
        boxes.emplace_back(left + int(i) * actionBox, row.top() + 7, actionBox, actionBox);
    return boxes;
}

QRect MessageRowDelegate::searchAllButtonRect(const QRect& row) {
    // The button is at most 220 wide and 24 narrower than the row, centred, 14 pixels below the
    // row's top; a 200-wide row gives a 176-wide button.
    const int width = qMin(220, row.width() - 24);
    return {row.center().x() - width / 2, row.top() + 14, width, 36};
}

bool MessageRowDelegate::isSelected(const Record& message) const {
    return m_store.selectedId && message.integer("id") == m_store.selectedId;
}

void MessageRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const ListEntry item = entryOf(index);
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Only message and draft rows carry a record to note.
    if (item.kind == EntryKind::Message || item.kind == EntryKind::Draft)
        modelOf(index).notePainted(item.record);
    switch (item.kind) {
    case EntryKind::Heading:
        paintHeading(*painter, option.rect, item.heading);
        break;
    case EntryKind::Message:
        paintMessageRow(*painter, option.rect, item.record,
                        {isSelected(item.record), hovered, m_showAccount});
        break;
    case EntryKind::Draft:
        paintDraftRow(*painter, option.rect, item.record, hovered);
        break;
    case EntryKind::SearchAll:
        paintSearchAllRow(*painter, option.rect, searchAllButtonRect(option.rect), hovered);
        break;
    case EntryKind::LoadMore:
        paintLoadMoreRow(*painter, option.rect, m_store.liveLoading, hovered, m_turn);
        break;
    }
    // The keyboard's place in the list: a ring round the current row while the list has focus.
    if (option.state & QStyle::State_HasFocus) {
        // Saving and restoring keeps the focus pen and brush from reaching the next row's
        // painting.
        painter->save();
        painter->setPen(QPen(themeColor(brand()), 2));
        painter->setBrush(Qt::NoBrush);
        // The inset of 1 keeps the 2-pixel pen inside the row.
        painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }
}

QSize MessageRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // Only the height by kind matters; the view takes widths and places from the model.
    return {0, rowHeight(modelOf(index).kind(index.row()))};
}

std::optional<RowAction> MessageRowDelegate::actionAt(const QRect& row, const Record& message,
                                                      const QPoint& point) const {
    std::vector<HoverAction> actions = hoverActions(message);
    std::vector<QRect> boxes = hoverActionRects(row, actions.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Any point outside the boxes gives no action, so the click falls through to opening the
        // message.
        if (boxes[i].contains(point))
            return actions[i].action;
    }
    return std::nullopt;
}

bool MessageRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    // The view keeps the release that ends a double-click to itself, so the second press of a
    // double-click on a message row is its second tap (a double-click opens a window).
    const bool secondTap = event->type() == QEvent::MouseButtonDblClick;
    // Every other event is left to the default handling.
    if (event->type() != QEvent::MouseButtonRelease && !secondTap)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A release outside the row, such as after dragging off it, does nothing.
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
        return false;
    // Copies: a handler may change the store, and with it the model under this entry.
    const ListEntry item = entryOf(index);
    const QPoint point = mouse->position().toPoint();
    if (secondTap) {
        // A double-click on an action box, or on any row that is not a message, is declined.
        if (item.kind != EntryKind::Message || actionAt(option.rect, item.record, point))
            return false;
        m_handlers.open(item.record);
        return true;
    }
    switch (item.kind) {
    // A heading click is left to the view, which selects the row.
    case EntryKind::Heading:
        return false;
    case EntryKind::Message:
        if (auto action = actionAt(option.rect, item.record, point))
            m_handlers.act(item.record, *action);
        else
            m_handlers.open(item.record);
        return true;
    case EntryKind::Draft:
        m_handlers.openDraft(item.record);
        return true;
    case EntryKind::SearchAll:
        // The trailing rows take every click on them, though only their buttons act.
        if (searchAllButtonRect(option.rect).contains(point))
            m_handlers.searchAll();
        return true;
    case EntryKind::LoadMore:
        // A load-more click is ignored while a page loads or when no handler is set.
        if (!m_store.liveLoading && loadMoreButtonRect(option.rect).contains(point) &&
            m_handlers.loadMore)
            m_handlers.loadMore();
        return true;
    }
    return false;
}

bool MessageRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return false;
    const ListEntry item = entryOf(index);
    if (item.kind == EntryKind::Message) {
        std::vector<HoverAction> actions = hoverActions(item.record);
        std::vector<QRect> boxes = hoverActionRects(option.rect, actions.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            // The box rect given to showText hides the tooltip once the pointer leaves that box.
            if (boxes[i].contains(event->pos())) {
                QToolTip::showText(event->globalPos(), actions[i].tooltip, view->viewport(),
                                   boxes[i]);
                return true;
            }
        }
    }
    // Anywhere else any showing tooltip is hidden and the event is taken, so no other tooltip
    // appears over a row.
    QToolTip::hideText();
    return true;
}

} // namespace tarnwick
