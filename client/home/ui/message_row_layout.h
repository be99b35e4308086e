#pragma once

#include "client/base/record.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarnwick {

// One line of the message list.
enum class EntryKind { Heading, Message, Draft, SearchAll, LoadMore };

struct ListEntry {
    EntryKind kind;
    Record record;   // the message or draft; empty for the other kinds
    QString heading; // the day group of a heading
};

bool sameEntry(const ListEntry& a, const ListEntry& b);

// How tall a row of this kind is painted.
int rowHeight(EntryKind kind);

// The last of `rows` rows whose top is at or above `y` (rows are stacked, so `top` grows with
// the row), or -1 when there are none.
template <typename Top> int lastRowStartingBy(int rows, int y, Top top) {
    if (rows == 0)
        return -1;
    int low = 0;
    int high = rows - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (top(middle) <= y)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// Where the rows of the message list fall: each record of a shared list (never copied), a
// heading over each run of messages of one day group, then the trailing rows. The list is
// newest first, so a group's messages sit together and its end is found by a galloping
// search: laying out costs a few probes per group, not a pass over every message, and a row
// is found from its number in a search over the headings.
class RowLayout {
public:
    // A heading over the messages from `first` on.
    struct Heading {
        size_t first;
        QString text;
    };

    RowLayout();
    // Messages under their day groups, or all under `oneGroup`. A list not known to be newest
    // first (`sorted` false) is walked message by message.
    static RowLayout messages(std::shared_ptr<const RecordList> list,
                              const std::optional<QString>& oneGroup, bool sorted,
                              std::vector<EntryKind> trailing);
    static RowLayout drafts(std::shared_ptr<const RecordList> list);

    int rowCount() const { return int(m_records->size() + m_headings.size() + m_trailing.size()); }
    ListEntry entry(int row) const;
    EntryKind kind(int row) const;
    // The row of the record at `index` of the list.
    int rowOfRecord(size_t index) const;

    const RecordList& records() const { return *m_records; }
    const std::vector<Heading>& headings() const { return m_headings; }
    const std::vector<EntryKind>& trailing() const { return m_trailing; }

    // Painted geometry: the top of a row (rowCount() gives the whole height), and the row at
    // a height, clamped to the rows.
    int top(int row) const;
    int rowAt(int y) const;

private:
    int headingRow(size_t heading) const { return int(m_headings[heading].first + heading); }
    // The number of headings in rows before `row`.
    size_t headingsBefore(int row) const;
    int bodyRows() const { return int(m_records->size() + m_headings.size()); }

    std::shared_ptr<const RecordList> m_records;
    std::vector<Heading> m_headings;
    std::vector<EntryKind> m_trailing;
    EntryKind m_recordKind = EntryKind::Message;
};

} // namespace tarnwick
