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

bool hasRecord(const ListEntry& entry) {
    return entry.kind == EntryKind::Message || entry.kind == EntryKind::Draft;
}

// Which entries a list holds, to tell a row that left or arrived from one that moved.
class EntrySet {
public:
    explicit EntrySet(const std::vector<ListEntry>& entries) {
        m_records.reserve(entries.size());
        for (const ListEntry& entry : entries) {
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

// More runs than this and the change is no longer "a few rows": the span goes out and comes
// back in one piece.
constexpr size_t maxRowSteps = 32;
// A changed span longer than this is not compared row by row.
constexpr int maxComparedRows = 4096;

// The steps that turn `old` into `next` by removing and inserting runs, with rows numbered
// from `head`; nothing when a row moved or the runs are too many.
std::optional<std::vector<RowStep>> rowSteps(const std::vector<ListEntry>& old,
                                             const std::vector<ListEntry>& next, int head) {
    const EntrySet inOld(old);
    const EntrySet inNext(next);
    std::vector<RowStep> steps;
    size_t i = 0;
    size_t j = 0;
    while (i < old.size() || j < next.size()) {
        if (i < old.size() && j < next.size() && sameEntry(old[i], next[j])) {
            ++i;
            ++j;
            continue;
        }
        size_t run = 1;
        if (i < old.size() && (j == next.size() || !inNext.holds(old[i]))) {
            while (i + run < old.size() && !inNext.holds(old[i + run]))
                ++run;
            steps.push_back({false, head + int(j), int(run), j});
            i += run;
        } else if (j < next.size() && (i == old.size() || !inOld.holds(next[j]))) {
            while (j + run < next.size() && !inOld.holds(next[j + run]))
                ++run;
            steps.push_back({true, head + int(j), int(run), j});
            j += run;
        } else {
            return std::nullopt; // a row moved
        }
        if (steps.size() > maxRowSteps)
            return std::nullopt;
    }
    return steps;
}

std::vector<ListEntry> entriesOf(const RowLayout& layout, int from, int to) {
    std::vector<ListEntry> entries;
    entries.reserve(size_t(std::max(0, to - from)));
    for (int row = from; row < to; ++row)
        entries.push_back(layout.entry(row));
    return entries;
}

// How many records both lists start with, and how many of the rest both end with.
std::pair<size_t, size_t> sharedEnds(const RecordList& a, const RecordList& b) {
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head].sameObject(b[head]))
        ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail].sameObject(b[b.size() - 1 - tail]))
        ++tail;
    return {head, tail};
}

// The headings over records both layouts start and end with are the same: those records' days
// did not change.
bool headingsAgree(const RowLayout& old, const RowLayout& next, size_t sameHead, size_t sameTail) {
    const auto& a = old.headings();
    const auto& b = next.headings();
    const auto same = [](const RowLayout::Heading* x, const RowLayout::Heading* y, size_t xFrom,
                         size_t yFrom) {
        return x && y && x->first - xFrom == y->first - yFrom && x->text == y->text;
    };
    for (size_t i = 0;; ++i) {
        const auto* x = i < a.size() && a[i].first < sameHead ? &a[i] : nullptr;
        const auto* y = i < b.size() && b[i].first < sameHead ? &b[i] : nullptr;
        if (!x && !y)
            break;
        if (!same(x, y, 0, 0))
            return false;
    }
    // Inside the shared end; the heading over its first record depends on the record above.
    const size_t oldTail = old.records().size() - sameTail;
    const size_t nextTail = next.records().size() - sameTail;
    for (size_t i = 1;; ++i) {
        const auto* x =
            i <= a.size() && a[a.size() - i].first > oldTail ? &a[a.size() - i] : nullptr;
        const auto* y =
            i <= b.size() && b[b.size() - i].first > nextTail ? &b[b.size() - i] : nullptr;
        if (!x && !y)
            break;
        if (!same(x, y, oldTail, nextTail))
            return false;
    }
    return true;
}

} // namespace

bool searchAllHolds(const MailStore& store) {
    return store.folder.kind != ViewKind::Drafts && !store.liveFolder &&
           store.query.trimmed().size() >= 2;
}

bool loadMoreHolds(const MailStore& store) {
    return store.liveFolder && (!store.liveCursor.isEmpty() || store.liveLoading);
}

RowLayout listLayout(const MailStore& store, std::shared_ptr<const RecordList> visible) {
    if (store.folder.kind == ViewKind::Drafts)
        return RowLayout::drafts(std::make_shared<const RecordList>(store.drafts));
    std::vector<EntryKind> trailing;
    if (searchAllHolds(store))
        trailing.push_back(EntryKind::SearchAll);
    if (loadMoreHolds(store))
        trailing.push_back(EntryKind::LoadMore);
    const bool snoozed = store.folder.kind == ViewKind::Snoozed && !store.liveFolder;
    // A server-side view lists its mail in the service's order, which need not be newest first.
    const bool sorted = !store.liveFolder;
    return RowLayout::messages(std::move(visible),
                               snoozed ? std::optional<QString>(texts::comingBack) : std::nullopt,
                               sorted, std::move(trailing));
}

std::vector<ListEntry> listEntries(const MailStore& store, const RecordList& visible) {
    const RowLayout layout = listLayout(store, std::make_shared<const RecordList>(visible));
    return entriesOf(layout, 0, layout.rowCount());
}

MessageListModel::MessageListModel(MailStore& store, QObject* parent)
    : QAbstractListModel(parent), m_store(store) {}

MessageListModel::Source MessageListModel::currentSource() const {
    Source source;
    source.folder = m_store.folder;
    source.query = m_store.query;
    source.liveFolder = m_store.liveFolder ? m_store.liveFolder->identity() : nullptr;
    source.live = m_store.liveFolder.has_value();
    source.searchAll = searchAllHolds(m_store);
    source.loadMore = loadMoreHolds(m_store);
    source.day = QDate::currentDate();
    return source;
}

void MessageListModel::refresh(const RecordList& visible) {
    refresh(std::make_shared<const RecordList>(visible));
}

void MessageListModel::refresh(std::shared_ptr<const RecordList> visible) {
    Source source = currentSource();
    const bool drafts = m_store.folder.kind == ViewKind::Drafts;
    const RecordList& records = drafts ? m_store.drafts : *visible;
    // The same records in the same order (and the same day, so the headings hold): only a
    // record's contents can have changed.
    const bool sameRecords = &records == &m_layout.records() ||
                             (records.size() == m_layout.records().size() &&
                              sharedEnds(records, m_layout.records()).first == records.size());
    if (m_source && *m_source == source && sameRecords) {
        repaintEdited();
        return;
    }
    // Another view or search shows another list, seen from its top; so does another day,
    // whose headings are other groups.
    const bool sameList = m_source && m_source->sameView(source) && m_source->day == source.day;
    m_source = std::move(source);
    RowLayout next = listLayout(m_store, std::move(visible));
    if (sameList)
        moveTo(std::move(next));
    else
        reset(std::move(next));
    repaintEdited();
}

void MessageListModel::reset(RowLayout next) {
    beginResetModel();
    m_layout = std::move(next);
    m_painted.clear();
    endResetModel();
}

void MessageListModel::moveTo(RowLayout next) {
    const RowLayout& old = m_layout;
    const int oldRows = old.rowCount();
    const int nextRows = next.rowCount();
    // Records both lists start with keep their rows, headings included; so do the records
    // both end with when the trailing rows are the same. Around those, rows are compared one
    // by one: a heading may stay although the record after it changed.
    const auto [sameHead, sameTail] = sharedEnds(old.records(), next.records());
    if (!headingsAgree(old, next, sameHead, sameTail)) {
        reset(std::move(next)); // a record kept its place but moved to another day
        return;
    }
    const int limit = std::min(oldRows, nextRows);
    int head = sameHead > 0 ? old.rowOfRecord(sameHead - 1) + 1 : 0;
    while (head < limit && sameEntry(old.entry(head), next.entry(head)))
        ++head;
    int tail = 0;
    if (sameTail > 0 && old.trailing() == next.trailing())
        tail = std::min(oldRows - old.rowOfRecord(old.records().size() - sameTail), limit - head);
    while (tail < limit - head &&
           sameEntry(old.entry(oldRows - 1 - tail), next.entry(nextRows - 1 - tail)))
        ++tail;
    const int oldEnd = oldRows - tail;
    const int nextEnd = nextRows - tail;
    if (oldEnd == head && nextEnd == head) {
        m_layout = std::move(next);
        return;
    }
    if (oldEnd - head + nextEnd - head <= maxComparedRows) {
        std::vector<ListEntry> oldMiddle = entriesOf(old, head, oldEnd);
        std::vector<ListEntry> newMiddle = entriesOf(next, head, nextEnd);
        if (const auto steps = rowSteps(oldMiddle, newMiddle, head)) {
            // The rows around the middle read the same in both layouts.
            m_layout = std::move(next);
            m_splice = Splice{head, std::move(oldMiddle), nextEnd};
            stepThrough(*steps, newMiddle);
            m_splice.reset();
            return;
        }
    }
    spliceSpan(std::move(next), head, oldEnd, nextEnd);
}

// Replays the removals and insertions that turn the middle rows into the new ones.
void MessageListModel::stepThrough(const std::vector<RowStep>& steps,
                                   const std::vector<ListEntry>& newMiddle) {
    std::vector<ListEntry>& middle = m_splice->middle;
    const int head = m_splice->head;
    for (const RowStep& step : steps) {
        const auto at = ptrdiff_t(step.row - head);
        if (step.insert) {
            beginInsertRows({}, step.row, step.row + step.count - 1);
            const auto first = newMiddle.begin() + ptrdiff_t(step.from);
            middle.insert(middle.begin() + at, first, first + step.count);
            endInsertRows();
        } else {
            beginRemoveRows({}, step.row, step.row + step.count - 1);
            middle.erase(middle.begin() + at, middle.begin() + at + step.count);
            endRemoveRows();
        }
    }
}

// A long changed span goes out in one removal and comes back in one insertion.
void MessageListModel::spliceSpan(RowLayout next, int head, int oldEnd, int newEnd) {
    if (oldEnd > head) {
        beginRemoveRows({}, head, oldEnd - 1);
        m_splice = Splice{head, {}, oldEnd};
        endRemoveRows();
    }
    if (newEnd > head)
        beginInsertRows({}, head, newEnd - 1);
    m_layout = std::move(next);
    m_splice.reset();
    if (newEnd > head)
        endInsertRows();
}

void MessageListModel::setPaintedRows(std::function<std::pair<int, int>()> rows) {
    m_paintedRows = std::move(rows);
}

void MessageListModel::notePainted(const Record& record) const {
    m_painted[record.identity()] = record.editCount();
}

void MessageListModel::repaintEdited() {
    const quint64 edits = recordEdits();
    if (edits == m_shownAllEdits)
        return; // no record anywhere changed
    m_shownAllEdits = edits;
    auto [first, last] = m_paintedRows ? m_paintedRows() : std::pair{0, rowCount() - 1};
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    // Only the rows painted now are kept: a row that comes into view is painted afresh.
    std::unordered_map<const void*, quint32> painted;
    std::vector<std::pair<int, int>> runs; // first and last row of each run of changed rows
    for (int row = first; row <= last; ++row) {
        const ListEntry item = entry(row);
        if (!hasRecord(item))
            continue;
        const auto found = m_painted.find(item.record.identity());
        if (found == m_painted.end())
            continue;
        const quint32 now = item.record.editCount();
        painted.emplace(found->first, now);
        if (now == found->second)
            continue;
        if (!runs.empty() && runs.back().second == row - 1)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    m_painted = std::move(painted);
    for (const auto& [from, to] : runs)
        emit dataChanged(index(from), index(to));
}

ListEntry MessageListModel::entry(int row) const {
    if (!m_splice || row < m_splice->head)
        return m_layout.entry(row);
    const int inMiddle = row - m_splice->head;
    if (size_t(inMiddle) < m_splice->middle.size())
        return m_splice->middle[size_t(inMiddle)];
    return m_layout.entry(m_splice->resume + inMiddle - int(m_splice->middle.size()));
}

EntryKind MessageListModel::kind(int row) const {
    if (!m_splice || row < m_splice->head)
        return m_layout.kind(row);
    return entry(row).kind;
}

int MessageListModel::rowTop(int row) const {
    if (!m_splice || row <= m_splice->head)
        return m_layout.top(row);
    int y = m_layout.top(m_splice->head);
    const int inMiddle = std::min(row - m_splice->head, int(m_splice->middle.size()));
    for (int i = 0; i < inMiddle; ++i)
        y += rowHeight(m_splice->middle[size_t(i)].kind);
    const int after = m_splice->resume + row - m_splice->head - inMiddle;
    return y + m_layout.top(after) - m_layout.top(m_splice->resume);
}

int MessageListModel::rowAt(int y) const {
    if (!m_splice)
        return m_layout.rowAt(y);
    // Few rows stand apart while a change is applied; each is measured.
    return lastRowStartingBy(rowCount(), y, [this](int row) { return rowTop(row); });
}

int MessageListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    if (!m_splice)
        return m_layout.rowCount();
    return m_splice->head + int(m_splice->middle.size()) + m_layout.rowCount() - m_splice->resume;
}

Qt::ItemFlags MessageListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (kind(index.row()) == EntryKind::Heading)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ListEntry item = entry(index.row());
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
    const auto holds = [&](int row) {
        if (row < 0 || row >= rowCount() || kind(row) != EntryKind::Message)
            return false;
        return entry(row).record.integer(idKey) == id;
    };
    // The selection is looked up after every change, and mostly stays in its row or moves
    // by the few rows that arrived or left above it.
    if (auto [lastId, lastRow] = m_lastFound; lastId == id && lastRow >= 0) {
        for (int distance = 0; distance <= 64; ++distance) {
            for (int row : {lastRow + distance, lastRow - distance}) {
                if (holds(row)) {
                    m_lastFound = {id, row};
                    return row;
                }
            }
        }
    }
    // Drafts stand under no heading; nor is a row looked up in the middle of a change.
    if (m_splice || m_layout.headings().empty())
        return -1;
    const RecordList& records = m_layout.records();
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].integer(idKey) == id) {
            const int row = m_layout.rowOfRecord(i);
            m_lastFound = {id, row};
            return row;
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
