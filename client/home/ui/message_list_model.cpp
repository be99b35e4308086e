#include "client/home/ui/message_list_model.h"

#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/base/shown_text.h"
#include "client/format/date_labels.h"
#include "client/home/ui/home_texts.h"
#include "client/home/ui/message_row_text.h"
#include "client/store/mail_store.h"

#include <QSet>

#include <unordered_set>

namespace tarnwick {
namespace {

// Day groups change only at local midnights, so the list asks for a group once per day
// it meets rather than once per message.
class DayGroups {
public:
    explicit DayGroups(qint64 nowMs) : m_now(nowMs) {}

    const QString& groupOf(const Record& message) {
        qint64 at = sortTimeMs(message, m_now);
        if (at < m_dayStart || at >= m_dayEnd)
            enterDayOf(at);
        return m_group;
    }

private:
    void enterDayOf(qint64 at) {
        QDate day = QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime).date();
        m_dayStart = day.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        m_dayEnd = day.addDays(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        m_group = dayGroup(QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).toString(Qt::ISODateWithMs));
    }

    qint64 m_now;
    qint64 m_dayStart = 1;
    qint64 m_dayEnd = 0;
    QString m_group;
};

// Headings and the trailing row hold no record; they all share this one.
const Record& noRecord() {
    static const Record none;
    return none;
}

bool hasRecord(const ListEntry& entry) {
    return entry.kind == EntryKind::Message || entry.kind == EntryKind::Draft;
}

bool sameEntry(const ListEntry& a, const ListEntry& b) {
    return a.kind == b.kind && a.record.sameObject(b.record) && a.heading == b.heading;
}

// Which entries a list holds, to tell a row that left or arrived from one that moved.
class EntrySet {
public:
    EntrySet(const std::vector<ListEntry>& entries, size_t from, size_t to) {
        m_records.reserve(to - from);
        for (size_t i = from; i < to; ++i) {
            const ListEntry& entry = entries[i];
            if (hasRecord(entry))
                m_records.insert(entry.record.identity());
            else if (entry.kind == EntryKind::Heading)
                m_headings.insert(entry.heading);
            else
                m_others.insert(int(entry.kind));
        }
    }
    bool holds(const ListEntry& entry) const {
        if (hasRecord(entry))
            return m_records.count(entry.record.identity()) > 0;
        if (entry.kind == EntryKind::Heading)
            return m_headings.contains(entry.heading);
        return m_others.contains(int(entry.kind));
    }

private:
    std::unordered_set<const void*> m_records;
    QSet<QString> m_headings;
    QSet<int> m_others;
};

// One step from the old entries to the new: remove `count` rows, or insert `count` rows taken
// from the new entries, at `row`.
struct RowStep {
    bool insert;
    int row;
    int count;
    size_t from; // the first new entry inserted
};

// More runs than this and the change is no longer "a few rows": a reset costs less.
constexpr size_t maxRowSteps = 32;

} // namespace

bool searchAllHolds(const MailStore& store) {
    return store.folder.kind != ViewKind::Drafts && !store.liveFolder &&
           store.query.trimmed().size() >= 2;
}

bool loadMoreHolds(const MailStore& store) {
    return store.liveFolder && (!store.liveCursor.isEmpty() || store.liveLoading);
}

std::vector<ListEntry> listEntries(const MailStore& store, const RecordList& visible) {
    std::vector<ListEntry> entries;
    if (store.folder.kind == ViewKind::Drafts) {
        entries.reserve(store.drafts.size());
        for (const Record& draft : store.drafts)
            entries.push_back({EntryKind::Draft, draft, {}});
        return entries;
    }
    entries.reserve(visible.size() + visible.size() / 16 + 2);
    const bool snoozed = store.folder.kind == ViewKind::Snoozed && !store.liveFolder;
    DayGroups groups(nowMs());
    QString previous;
    bool first = true;
    for (const Record& message : visible) {
        const QString& group = snoozed ? texts::comingBack : groups.groupOf(message);
        if (first || previous != group) {
            entries.push_back({EntryKind::Heading, noRecord(), group});
            previous = group;
            first = false;
        }
        entries.push_back({EntryKind::Message, message, {}});
    }
    if (!entries.empty() && searchAllHolds(store))
        entries.push_back({EntryKind::SearchAll, noRecord(), {}});
    if (!entries.empty() && loadMoreHolds(store))
        entries.push_back({EntryKind::LoadMore, noRecord(), {}});
    return entries;
}

MessageListModel::MessageListModel(MailStore& store, QObject* parent)
    : QAbstractListModel(parent), m_store(store) {}

MessageListModel::Source MessageListModel::currentSource(const RecordList& visible) const {
    const bool drafts = m_store.folder.kind == ViewKind::Drafts;
    Source source;
    source.folder = m_store.folder;
    source.query = m_store.query;
    source.liveFolder = m_store.liveFolder ? m_store.liveFolder->identity() : nullptr;
    source.live = m_store.liveFolder.has_value();
    source.searchAll = searchAllHolds(m_store);
    source.loadMore = loadMoreHolds(m_store);
    source.day = QDate::currentDate();
    const RecordList& records = drafts ? m_store.drafts : visible;
    source.records.reserve(records.size());
    for (const Record& record : records)
        source.records.push_back(record.identity());
    return source;
}

bool MessageListModel::sameSource(const Source& a, const Source& b) {
    if (a.folder != b.folder || a.query != b.query || a.liveFolder != b.liveFolder ||
        a.live != b.live || a.searchAll != b.searchAll || a.loadMore != b.loadMore ||
        a.day != b.day)
        return false;
    return a.records == b.records;
}

void MessageListModel::refresh(const RecordList& visible) {
    Source source = currentSource(visible);
    // The same records in the same order (and the same day, so the headings hold): only a
    // record's contents can have changed.
    if (m_source && sameSource(*m_source, source)) {
        repaintEdited();
        return;
    }
    // Another view or search shows another list, seen from its top.
    const bool sameView = m_source && m_source->folder == source.folder &&
                          m_source->query == source.query &&
                          m_source->liveFolder == source.liveFolder;
    m_source = std::move(source);
    std::vector<ListEntry> next = listEntries(m_store, visible);
    if (sameView && moveTo(next))
        repaintEdited();
    else
        replaceAll(std::move(next));
}

void MessageListModel::replaceAll(std::vector<ListEntry> next) {
    beginResetModel();
    m_entries = std::move(next);
    m_shownEdits.resize(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_shownEdits[i] = m_entries[i].record.editCount();
    m_shownAllEdits = recordEdits();
    endResetModel();
}

bool MessageListModel::moveTo(const std::vector<ListEntry>& next) {
    const std::vector<ListEntry>& old = m_entries;
    // Rows that stay at the start and the end are the same objects: only the middle is read.
    size_t head = 0;
    while (head < old.size() && head < next.size() && sameEntry(old[head], next[head]))
        ++head;
    size_t tail = 0;
    while (tail < old.size() - head && tail < next.size() - head &&
           sameEntry(old[old.size() - 1 - tail], next[next.size() - 1 - tail]))
        ++tail;
    const size_t oldEnd = old.size() - tail;
    const size_t nextEnd = next.size() - tail;
    const EntrySet inOld(old, head, oldEnd);
    const EntrySet inNext(next, head, nextEnd);

    std::vector<RowStep> steps;
    size_t i = head;
    size_t j = head;
    const auto addStep = [&](bool insert, size_t count) {
        steps.push_back({insert, int(j), int(count), j});
        return steps.size() <= maxRowSteps;
    };
    while (i < oldEnd || j < nextEnd) {
        if (i < oldEnd && j < nextEnd && sameEntry(old[i], next[j])) {
            ++i;
            ++j;
            continue;
        }
        if (i < oldEnd && (j == nextEnd || !inNext.holds(old[i]))) {
            size_t run = 1;
            while (i + run < oldEnd && !inNext.holds(old[i + run]))
                ++run;
            if (!addStep(false, run))
                return false;
            i += run;
        } else if (j < nextEnd && (i == oldEnd || !inOld.holds(next[j]))) {
            size_t run = 1;
            while (j + run < nextEnd && !inOld.holds(next[j + run]))
                ++run;
            if (!addStep(true, run))
                return false;
            j += run;
        } else {
            return false; // a row moved
        }
    }
    for (const RowStep& step : steps) {
        const auto at = ptrdiff_t(step.row);
        if (step.insert) {
            beginInsertRows({}, step.row, step.row + step.count - 1);
            const auto first = next.begin() + ptrdiff_t(step.from);
            m_entries.insert(m_entries.begin() + at, first, first + step.count);
            std::vector<quint32> edits;
            for (auto it = first; it != first + step.count; ++it)
                edits.push_back(it->record.editCount());
            m_shownEdits.insert(m_shownEdits.begin() + at, edits.begin(), edits.end());
            endInsertRows();
        } else {
            beginRemoveRows({}, step.row, step.row + step.count - 1);
            m_entries.erase(m_entries.begin() + at, m_entries.begin() + at + step.count);
            m_shownEdits.erase(m_shownEdits.begin() + at, m_shownEdits.begin() + at + step.count);
            endRemoveRows();
        }
    }
    return true;
}

void MessageListModel::repaintEdited() {
    const quint64 edits = recordEdits();
    if (edits == m_shownAllEdits)
        return; // no record anywhere changed
    m_shownAllEdits = edits;
    std::vector<std::pair<int, int>> runs; // first and last row of each run of changed rows
    for (size_t row = 0; row < m_entries.size(); ++row) {
        if (!hasRecord(m_entries[row]))
            continue;
        const quint32 now = m_entries[row].record.editCount();
        if (now == m_shownEdits[row])
            continue;
        m_shownEdits[row] = now;
        if (!runs.empty() && runs.back().second == int(row) - 1)
            runs.back().second = int(row);
        else
            runs.emplace_back(int(row), int(row));
    }
    if (runs.size() > maxRowSteps) {
        emit dataChanged(index(runs.front().first), index(runs.back().second));
        return;
    }
    for (const auto& [first, last] : runs)
        emit dataChanged(index(first), index(last));
}

int MessageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

Qt::ItemFlags MessageListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (entry(index.row()).kind == EntryKind::Heading)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ListEntry& item = entry(index.row());
    switch (role) {
    case KindRole:
        return int(item.kind);
    case IdRole:
        if (item.kind != EntryKind::Message && item.kind != EntryKind::Draft)
            return {};
        return item.record.value("id").toVariant();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (item.kind) {
        case EntryKind::Heading:
            return shownText(item.heading);
        case EntryKind::Message:
            return messageSentence(item.record);
        case EntryKind::Draft:
            return draftSentence(item.record);
        case EntryKind::SearchAll:
            return shownText(texts::searchAllFolders);
        case EntryKind::LoadMore:
            return QCoreApplication::translate("LiveListRows", "Load more");
        }
        return {};
    case Qt::AccessibleDescriptionRole:
        return item.kind == EntryKind::Message ? rowPreview(item.record) : QVariant();
    default:
        return {};
    }
}

int MessageListModel::rowOfMessage(qint64 id) const {
    static const Key idKey("id");
    const auto holds = [&](size_t row) {
        const ListEntry& item = m_entries[row];
        return item.kind == EntryKind::Message && item.record.integer(idKey) == id;
    };
    // The selection is looked up after every change, and mostly stays in its row.
    if (auto [lastId, lastRow] = m_lastFound;
        lastId == id && lastRow >= 0 && size_t(lastRow) < m_entries.size() && holds(lastRow))
        return lastRow;
    for (size_t row = 0; row < m_entries.size(); ++row) {
        if (holds(row)) {
            m_lastFound = {id, int(row)};
            return int(row);
        }
    }
    return -1;
}

QString messageSentence(const Record& message) {
    QStringList parts;
    parts << rowName(message) << rowSubject(message) << listTime(message.text("received_at"));
    if (isUnread(message))
        parts << QCoreApplication::translate("MessageListModel", "unread");
    if (isFlagged(message))
        parts << QCoreApplication::translate("MessageListModel", "flagged");
    if (message.isTrue("has_attachments"))
        parts << QCoreApplication::translate("MessageListModel", "has attachments");
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QString draftSentence(const Record& draft) {
    return QCoreApplication::translate("MessageListModel", "Draft to %1, %2")
        .arg(draftRecipient(draft), rowSubject(draft));
}

} // namespace tarnwick
