#pragma once

#include "client/base/record.h"
#include "client/base/view.h"
#include "client/home/ui/message_list_view.h"
#include "client/home/ui/message_row_delegate.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace tarnwick {

class MailStore;
class MessageListModel;
class SearchField;

// The middle pane: title, summary line, and the view's entries or its empty state.
class MessageListPane : public QWidget {
    Q_OBJECT
public:
    MessageListPane(MailStore& store, RowHandlers handlers, QWidget* parent = nullptr);

    // Shows the light search field above the title (the narrow layout), or none.
    void setCompactSearch(SearchField* field);
    // Redraws from the store's current view.
    void refresh();
    void scrollToTop();

    MessageListView* view() const { return m_view; }
    MessageListModel* model() const { return m_model; }
    QString title() const;
    QString summary() const;
    // The empty state's title, "" while the list has entries.
    QString emptyTitle() const;
    bool showsSearchAllButton() const;

private:
    void showEmptyState(bool searchAll);
    void followSelection();

    MailStore& m_store;
    RowHandlers m_handlers;
    QVBoxLayout* m_column;
    SearchField* m_compactSearch = nullptr;
    QPointer<QWidget> m_searchHolder;
    QLabel* m_title;
    QLabel* m_summary;
    QStackedWidget* m_body;
    MessageListView* m_view;
    MessageListModel* m_model;
    MessageRowDelegate* m_delegate;
    QWidget* m_empty;
    QWidget* m_liveNotice = nullptr; // a server-side view that read only part of its mail
    std::optional<qint64> m_followedId;
    // What the summary line was made from.
    struct SummaryInputs {
        std::shared_ptr<const RecordList> visible;
        const void* liveFolder = nullptr;
        View folder;
        size_t drafts = 0;
        bool noQuery = true;
        bool operator==(const SummaryInputs& other) const = default;
    } m_summaryInputs;
    // The summary line is counted after the rows are painted: a long list's count waits.
    QTimer m_summaryLater;
    QTimer m_turning;
    int m_turn = 0;
};

} // namespace tarnwick
