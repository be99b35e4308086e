#pragma once

#include "client/base/view.h"
#include "client/widgets/icons.h"

#include <QWidget>

#include <functional>

namespace tarnwick {

class MailStore;

// What an empty list says, by the first case that holds: a search, the drafts view, the
// unread view, the flagged view, or any other view.
struct EmptyListText {
    Icon icon;
    QString title;
    QString text;
};
EmptyListText emptyListText(const QString& query, const View& folder);

// The "Search all folders" button with its note under it.
class SearchAllButton : public QWidget {
    Q_OBJECT
public:
    explicit SearchAllButton(std::function<void()> searchAll, QWidget* parent = nullptr);
};

// The empty state of the list: an icon, a title, a text, and the search-all button when the
// search can go wider.
class EmptyList : public QWidget {
    Q_OBJECT
public:
    EmptyList(const EmptyListText& text, std::function<void()> searchAll,
              QWidget* parent = nullptr);
};

} // namespace tarnwick
