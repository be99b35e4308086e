#pragma once

#include "client/base/record.h"

#include <vector>

namespace tarnwick {

// What changed in a list of records since a ListFollower last looked at it.
struct ListChange {
    bool startOver = true; // too much changed, or nothing was seen before: derive from scratch
    RecordList edited;     // records of the list changed in place, not counting `added`
    RecordList added;      // records that joined the list
    RecordList removed;    // records that left it
    bool empty() const { return !startOver && edited.empty() && added.empty() && removed.empty(); }
};

// Follows one list of records (the synchronised messages, say) so that what is derived from it
// can be brought up to date by the records that changed rather than by a pass over the whole
// list. It keeps the list as it last saw it and the edit mark of that moment; the next look
// compares the list with that copy (which costs one comparison per record, none of them
// reading a record) and asks the records for those edited since the mark.
class ListFollower {
public:
    // What changed since the last call. More than `limit` changed records start over, as does
    // a list that moved wholesale (another account, a sync that replaced every record).
    ListChange follow(const RecordList& list, size_t limit);
    // The next call starts over.
    void forget();

private:
    ListChange startOver(const RecordList& list);
    bool takeListChanges(const RecordList& list, size_t limit, ListChange& change,
                         size_t& at) const;
    void takeMembers(const ListChange& change);

    bool m_following = false;
    RecordList m_seen; // the records of the list at the last look, holding them alive
    std::vector<const void*> m_members; // the identities of `m_seen`, sorted
    quint64 m_mark = 0;
};

} // namespace tarnwick
