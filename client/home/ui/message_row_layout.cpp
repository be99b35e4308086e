/*
 * Works out where the rows of the message list fall and what each row holds. RowLayout::messages
 * walks a shared record list, asks DayGroups for the day group of each message it probes, and adds
 * a heading wherever a group starts. A sorted list reaches each group's end with endOfGroup's
 * galloping search, and an unsorted one with nextGroupStart's step-by-step walk. Lookups by row
 * (kind, entry, top) then binary-search the headings, because a heading's row is its first
 * record's index plus the number of headings before it. rowAt turns top around with a second
 * binary search over the rows.
 */
#include "client/home/ui/message_row_layout.h"

#include "client/base/message_facts.h"
#include "client/base/message_time.h"
#include "client/folders/ui/live_list_rows.h"
#include "client/format/date_labels.h"
#include "client/home/ui/message_row_delegate.h"

#include <QDateTime>

#include <algorithm>

namespace tarnwick {
namespace {

// Day groups change only at local midnights, so a group is worked out once per day the
// layout meets; the search probes days out of order, so every day met is kept.
class DayGroups {
public:
    explicit DayGroups(qint64 nowMs) : m_now(nowMs) {}

    // The cached days are scanned in turn, and a miss adds the day. The returned reference points
    // into m_days, so it holds only until the next miss; callers copy it or compare it at once.
    const QString& groupOf(const Record& message) {
        const qint64 at = sortTimeMs(message, m_now);
        for (const Day& day : m_days) {
            if (at >= day.start && at < day.end)
                return day.group;
        }
        return enterDayOf(at);
    }

private:
    struct Day {
        qint64 start;
        qint64 end;
        QString group;
    };

    const QString& enterDayOf(qint64 at) {
        // The day ends at the next local midnight rather than 24 hours after this one, so days
        // that are 23 or 25 hours long at clock changes still bound correctly. The group text
        // comes from dayGroup, which is given the UTC ISO time.
        const QDate date = QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime).date();
        m_days.push_back(
            {date.startOfDay(Qt::LocalTime).toMSecsSinceEpoch(),
             date.addDays(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch(),
             dayGroup(QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).toString(Qt::ISODateWithMs))});
        return m_days.back().group;
    }

    qint64 m_now;
    std::vector<Day> m_days;
};

// The first message after `from` whose group is not `group`, for a newest-first list: steps
// doubling until one differs, then halving back to the boundary.
size_t endOfGroup(const RecordList& list, size_t from, const QString& group, DayGroups& groups) {
    // The invariant is that list[same] is in `group` and `differs` is the first index known to be
    // outside it, or list.size(). For example, with a group covering indices 0 to 5 in a list of
    // 20, the probes at 1 and 3 match and the probe at 7 differs. Halving then probes 5 (same) and
    // 6 (differs), and 6 is returned.
    size_t same = from;
    size_t differs = list.size();
    for (size_t step = 1; same + step < list.size(); step *= 2) {
        if (groups.groupOf(list[same + step]) != group) {
            differs = same + step;
            break;
        }
        same += step;
    }
    // When the gallop runs off the end without a mismatch, `differs` stays at list.size() and the
    // halving searches up to the end.
    while (differs - same > 1) {
        const size_t middle = same + (differs - same) / 2;
        (groups.groupOf(list[middle]) == group ? same : differs) = middle;
    }
    return differs;
}

// This linear walk is used for unsorted lists, where a group that shows up again later gets a
// heading of its own.
size_t nextGroupStart(const RecordList& list, size_t from, const QString& group,
                      DayGroups& groups) {
    size_t next = from + 1;
    while (next < list.size() && groups.groupOf(list[next]) == group)
        ++next;
    return next;
}

// Headings and trailing rows hold no record; they all share this one, so rows compare equal.
const Record& noRecord() {
    static const Record none;
    return none;
}

// m_records is never null, because rowCount and the lookups dereference it without checking.
const std::shared_ptr<const RecordList>& emptyList() {
    static const auto none = std::make_shared<const RecordList>();
    return none;
}

} // namespace

// Records compare by identity (sameObject), not by content. Non-record rows all share noRecord(),
// so they match on kind and heading.
bool sameEntry(const ListEntry& a, const ListEntry& b) {
    return a.kind == b.kind && a.record.sameObject(b.record) && a.heading == b.heading;
}

int rowHeight(EntryKind kind) {
    switch (kind) {
    case EntryKind::Heading:
        return headingRowHeight;
    case EntryKind::SearchAll:
        return searchAllRowHeight;
    case EntryKind::LoadMore:
        return loadMoreRowHeight;
    case EntryKind::Message:
    case EntryKind::Draft:
        break;
    }
    return messageRowHeight;
}

RowLayout::RowLayout() : m_records(emptyList()) {}

RowLayout RowLayout::messages(std::shared_ptr<const RecordList> list,
                              const std::optional<QString>& oneGroup, bool sorted,
                              std::vector<EntryKind> trailing) {
    RowLayout layout;
    // An empty list returns before the trailing rows are stored, so it lays out no rows at all.
    layout.m_records = list ? std::move(list) : emptyList();
    const RecordList& records = *layout.m_records;
    if (records.empty())
        return layout;
    layout.m_trailing = std::move(trailing);
    if (oneGroup) {
        layout.m_headings.push_back({0, *oneGroup});
        return layout;
    }
    // Every message in one layout is grouped against the same `now`.
    DayGroups groups(nowMs());
    for (size_t first = 0; first < records.size();) {
        const QString group = groups.groupOf(records[first]);
        layout.m_headings.push_back({first, group});
        first = sorted ? endOfGroup(records, first, group, groups)
                       : nextGroupStart(records, first, group, groups);
    }
    return layout;
}

RowLayout RowLayout::drafts(std::shared_ptr<const RecordList> list) {
    RowLayout layout;
    layout.m_records = list ? std::move(list) : emptyList();
    layout.m_recordKind = EntryKind::Draft;
    return layout;
}

// This is a lower bound on headingRow. With headings at records 0 and 3, the heading rows are 0
// and 4. So headingsBefore(4) is 1 and headingsBefore(5) is 2.
size_t RowLayout::headingsBefore(int row) const {
    // Heading rows rise with their index, so the headings above a row are a prefix.
    size_t low = 0;
    size_t high = m_headings.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (headingRow(middle) < row)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

EntryKind RowLayout::kind(int row) const {
    if (row >= bodyRows())
        return m_trailing[size_t(row - bodyRows())];
    // The count covers the headings at or above `row`. The row is itself a heading only when the
    // last of them sits exactly on it.
    const size_t above = headingsBefore(row + 1);
    return above > 0 && headingRow(above - 1) == row ? EntryKind::Heading : m_recordKind;
}

ListEntry RowLayout::entry(int row) const {
    if (row >= bodyRows())
        return {m_trailing[size_t(row - bodyRows())], noRecord(), {}};
    const size_t above = headingsBefore(row + 1);
    if (above > 0 && headingRow(above - 1) == row)
        return {EntryKind::Heading, noRecord(), m_headings[above - 1].text};
    // The record index is the row minus the headings at or above it. For example, row 5 with
    // headings on rows 0 and 4 gives record 3.
    return {m_recordKind, (*m_records)[size_t(row) - above], {}};
}

int RowLayout::rowOfRecord(size_t index) const {
    // This counts the headings whose first record is at or before `index`. For example, index 3
    // with headings at 0 and 3 gives row 5.
    const auto above = std::upper_bound(m_headings.begin(), m_headings.end(), index,
                                        [](size_t at, const Heading& h) { return at < h.first; });
    return int(index + size_t(above - m_headings.begin()));
}

// Body rows of one kind share one height, so the top of a body row comes from counts alone.
// Trailing rows have their own heights, so they are added one by one, and rowCount() yields the
// whole height.
int RowLayout::top(int row) const {
    const int body = std::min(row, bodyRows());
    const int headings = int(headingsBefore(body));
    int y = headings * rowHeight(EntryKind::Heading) + (body - headings) * rowHeight(m_recordKind);
    for (int extra = 0; extra < row - body; ++extra)
        y += rowHeight(m_trailing[size_t(extra)]);
    return y;
}

int RowLayout::rowAt(int y) const {
    // A negative y gives row 0, a y past the end gives the last row, and an empty layout gives -1.
    return lastRowStartingBy(rowCount(), y, [this](int row) { return top(row); });
}

} // namespace tarnwick
