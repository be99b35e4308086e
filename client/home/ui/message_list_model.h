#pragma once

#include "client/base/record.h"
#include "client/base/view.h"

#include <QAbstractListModel>
#include <QDate>

#include <optional>

namespace tarnwick {

class MailStore;

// One line of the message list.
enum class EntryKind { Heading, Message, Draft, SearchAll, LoadMore };

struct ListEntry {
    EntryKind kind;
    Record record;   // the message or draft; empty for the other kinds
    QString heading; // the day group of a heading
};

// The entries of the current view: the drafts of "Drafts"; otherwise the visible messages
// under day headings, ending with the "Search all folders" row while a search can go wider,
// or with the row that loads a server-side view's next page while there is one.
std::vector<ListEntry> listEntries(const MailStore& store, const RecordList& visible);

// A server-side view has another page to load, or is loading one.
bool loadMoreHolds(const MailStore& store);

// The search text is long enough to search every folder, and the view can hand it over.
bool searchAllHolds(const MailStore& store);

// The message list as a model over the store's current view. A notification that leaves the
// view and search as they were changes only the rows it touched: rows of changed records are
// repainted, arrivals inserted and departures removed, so the scroll position, selection,
// keyboard focus and hover stay. Another view or search text resets the model.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, IdRole };

    explicit MessageListModel(MailStore& store, QObject* parent = nullptr);

    // Rebuilds the entries from the store; `visible` is the store's current visible list.
    void refresh(const RecordList& visible);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const ListEntry& entry(int row) const { return m_entries[size_t(row)]; }
    const std::vector<ListEntry>& entries() const { return m_entries; }
    // The row of the message with this id, or -1.
    int rowOfMessage(qint64 id) const;

private:
    // What the entries were built from, so an unchanged list is not walked again.
    struct Source {
        View folder;
        QString query;
        const void* liveFolder = nullptr;
        bool live = false;
        bool searchAll = false;
        bool loadMore = false;
        QDate day;
        std::vector<const void*> records; // which record objects, in order
    };
    Source currentSource(const RecordList& visible) const;
    static bool sameSource(const Source& a, const Source& b);
    // Turns the entries into `next` by removing and inserting runs of rows; false, with nothing
    // changed, when the change is not a few such runs (a reorder, or most rows replaced).
    bool moveTo(const std::vector<ListEntry>& next);
    void replaceAll(std::vector<ListEntry> next);
    // Repaints the rows whose records changed since they were last shown.
    void repaintEdited();

    MailStore& m_store;
    std::vector<ListEntry> m_entries;
    std::vector<quint32> m_shownEdits; // each row's record edit count when last shown
    quint64 m_shownAllEdits = 0;       // `recordEdits()` when the rows were last compared
    std::optional<Source> m_source;
    mutable std::pair<qint64, int> m_lastFound{0, -1}; // the last row found by id
};

// One sentence for a screen reader: who, what, when, and whether unread or flagged.
QString messageSentence(const Record& message);
QString draftSentence(const Record& draft);

} // namespace tarnwick
