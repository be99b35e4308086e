#pragma once

#include "client/base/record.h"
#include "client/widgets/icons.h"

#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace tarnwick {

class MailStore;

// What a hover button of a message row does.
enum class RowAction { Archive, Delete, ToggleRead, ToggleFlag };

struct HoverAction {
    RowAction action;
    Icon icon;
    QString tooltip;
};

// The hover buttons of a message, left to right.
std::vector<HoverAction> hoverActions(const Record& message);

// What the list does when a row or one of its buttons is used.
struct RowHandlers {
    std::function<void(const Record& message)> open;
    std::function<void(const Record& message, RowAction action)> act;
    std::function<void(const Record& draft)> openDraft;
    std::function<void()> searchAll;
    std::function<void()> loadMore; // the next page of a server-side view
};

// Row heights of the message list.
inline constexpr int messageRowHeight = 78;
inline constexpr int headingRowHeight = 36;
inline constexpr int searchAllRowHeight = 100;

// Paints the rows of the message list (messages, drafts, day headings and the search-all
// row) and turns clicks on them into the handlers' calls.
class MessageRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    MessageRowDelegate(const MailStore& store, RowHandlers handlers, QObject* parent = nullptr);

    // Rows show their mailbox chip in views that span several mailboxes.
    void setShowAccount(bool show) { m_showAccount = show; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where the hover buttons sit in a row, in the same order as hoverActions().
    static std::vector<QRect> hoverActionRects(const QRect& row, size_t count);
    // The outlined button of the search-all row.
    static QRect searchAllButtonRect(const QRect& row);

    // The spinner of a loading page turns by this many degrees.
    void setTurn(int degrees) { m_turn = degrees; }

private:
    bool isSelected(const Record& message) const;
    std::optional<RowAction> actionAt(const QRect& row, const Record& message,
                                      const QPoint& point) const;

    const MailStore& m_store;
    RowHandlers m_handlers;
    bool m_showAccount = false;
    int m_turn = 0;
};

} // namespace tarnwick
