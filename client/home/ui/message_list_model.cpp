#include "client/home/ui/message_list_model.h"

#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/base/shown_text.h"
#include "client/format/date_labels.h"
#include "client/home/ui/home_texts.h"
#include "client/home/ui/message_row_text.h"
#include "client/store/mail_store.h"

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

bool sameEntries(const std::vector<ListEntry>& a, const std::vector<ListEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || !a[i].record.sameObject(b[i].record) ||
            a[i].heading != b[i].heading)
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
    return {m_store.folder,          m_store.liveFolder.has_value(),
            searchAllHolds(m_store), loadMoreHolds(m_store),
            QDate::currentDate(),    drafts ? m_store.drafts : visible};
}

bool MessageListModel::sameSource(const Source& a, const Source& b) {
    if (a.folder != b.folder || a.live != b.live || a.searchAll != b.searchAll ||
        a.loadMore != b.loadMore || a.day != b.day || a.records.size() != b.records.size())
        return false;
    for (size_t i = 0; i < a.records.size(); ++i) {
        if (!a.records[i].sameObject(b.records[i]))
            return false;
    }
    return true;
}

void MessageListModel::refresh(const RecordList& visible) {
    Source source = currentSource(visible);
    // The same records in the same order (and the same day, so the headings hold): only a
    // record's contents can have changed.
    if (m_source && sameSource(*m_source, source)) {
        if (!m_entries.empty())
            emit dataChanged(index(0), index(int(m_entries.size()) - 1));
        return;
    }
    m_source = std::move(source);
    std::vector<ListEntry> next = listEntries(m_store, visible);
    if (sameEntries(m_entries, next)) {
        // Records are shared and change in place; what changed is unknown, and a change of
        // the whole range repaints only the rows on screen.
        if (!m_entries.empty())
            emit dataChanged(index(0), index(int(m_entries.size()) - 1));
        return;
    }
    beginResetModel();
    m_entries = std::move(next);
    endResetModel();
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
    for (size_t row = 0; row < m_entries.size(); ++row) {
        const ListEntry& item = m_entries[row];
        if (item.kind == EntryKind::Message && item.record.integer(idKey) == id)
            return int(row);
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
