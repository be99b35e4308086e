#pragma once

#include "client/base/record.h"
#include "client/base/view.h"
#include "client/home/ui/message_row_layout.h"

#include <QAbstractListModel>
#include <QDate>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tarnwick {

class MailStore;

// The entries of the current view: the drafts of "Drafts"; otherwise the visible messages
// under day headings, ending with the "Search all folders" row while a search can go wider,
// or with the row that loads a server-side view's next page while there is one.
std::vector<ListEntry> listEntries(const MailStore& store, const RecordList& visible);

// The rows of those entries over a shared visible list.
RowLayout listLayout(const MailStore& store, std::shared_ptr<const RecordList> visible);

// A server-side view has another page to load, or is loading one.
bool loadMoreHolds(const MailStore& store);

// The search text is long enough to search every folder, and the view can hand it over.
bool searchAllHolds(const MailStore& store);

// One step from the old rows to the new: remove `count` rows, or insert `count` rows taken
// from the new ones, at `row`.
struct RowStep {
    bool insert;
    int row;
    int count;
    size_t from; // the first new entry inserted
};

// The message list as a model over the store's current view. A notification that leaves the
// view and search as they were changes only the rows it touched: arrivals are inserted and
// departures removed, so the scroll position, selection, keyboard focus and hover stay, and
// the painted rows whose records changed are repainted. Another view or search text resets
// the model. Rows are laid out over the shared visible list, never copied into entries.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, IdRole };

    explicit MessageListModel(MailStore& store, QObject* parent = nullptr);

    // Lays the rows out again from the store; `visible` is the store's current visible list.
    void refresh(std::shared_ptr<const RecordList> visible);
    void refresh(const RecordList& visible);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    ListEntry entry(int row) const;
    EntryKind kind(int row) const;
    // The row of the message with this id, or -1.
    int rowOfMessage(qint64 id) const;

    // Painted geometry of the rows: the top of a row (rowCount() gives the whole height), and
    // the row at a height, clamped to the rows; -1 without rows.
    int rowTop(int row) const;
    int rowAt(int y) const;

    // Which rows the view paints now, first and last; a changed record repaints its row only
    // there, and the rest paint it as it is when they come into view.
    void setPaintedRows(std::function<std::pair<int, int>()> rows);
    // The delegate notes each record it paints, so a later change to it is seen.
    void notePainted(const Record& record) const;

private:
    // What the rows were laid out from, besides the records.
    struct Source {
        View folder;
        QString query;
        const void* liveFolder = nullptr;
        bool live = false;
        bool searchAll = false;
        bool loadMore = false;
        QDate day;
        bool operator==(const Source& other) const = default;
        bool sameView(const Source& other) const {
            return folder == other.folder && query == other.query && liveFolder == other.liveFolder;
        }
    };
    Source currentSource() const;
    // Rows being removed and inserted: `middle` stands for rows from `head` on, and the
    // layout's rows from `resume` on follow it.
    struct Splice {
        int head;
        std::vector<ListEntry> middle;
        int resume;
    };
    // Moves the rows to `next` by removing and inserting the rows between the rows both
    // start and end with.
    void moveTo(RowLayout next);
    void stepThrough(const std::vector<RowStep>& steps, const std::vector<ListEntry>& newMiddle);
    void spliceSpan(RowLayout next, int head, int oldEnd, int newEnd);
    void reset(RowLayout next);
    void repaintEdited();

    MailStore& m_store;
    RowLayout m_layout;
    std::optional<Splice> m_splice;
    std::optional<Source> m_source;
    std::function<std::pair<int, int>()> m_paintedRows;
    mutable std::unordered_map<const void*, quint32> m_painted; // edit count when painted
    quint64 m_shownAllEdits = 0; // `recordEdits()` when the painted rows were last compared
    mutable std::pair<qint64, int> m_lastFound{0, -1}; // the last row found by id
};

// One sentence for a screen reader: who, what, when, and whether unread or flagged.
QString messageSentence(const Record& message);
QString draftSentence(const Record& draft);

} // namespace tarnwick
