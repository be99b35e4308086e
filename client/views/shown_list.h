#pragma once

#include "client/base/record.h"
#include "client/search/search_match.h"
#include "client/views/list_follower.h"
#include "client/views/view_filter.h"

namespace tarnwick {

class MailStore;

// The test and the order of a local view's visible list, for keeping that list current a few
// messages at a time: a changed message leaves the list and, if it still belongs, goes back in
// at its sorted place. The order is that of `visible`: newest sort time first (soonest to wake
// first in Snoozed), ties in the order of the synchronised messages, which are newest first by
// arrival.
class ShownList {
public:
    ShownList(const MailStore& store, qint64 nowMs);

    bool shows(const Record& message) const;
    // Applies the change to `list` (in this order).
    void apply(RecordList& list, const ListChange& change) const;

private:
    bool before(const Record& a, const Record& b) const;
    void take(RecordList& list, const Record& message) const;
    void place(RecordList& list, const Record& message) const;

    ViewFilter m_filter;
    SearchMatcher m_matcher;
    bool m_bySnoozeTime;
    qint64 m_nowMs;
};

} // namespace tarnwick
