#include "client/store/arrivals.h"

#include "client/base/json_keys.h"
#include "client/base/message_order.h"
#include "client/base/record_ids.h"
#include "client/base/vector_growth.h"

#include <algorithm>

namespace tarnwick {
namespace {

// Up to this many arrivals are placed one by one; each costs a search and a move of the list.
constexpr size_t placedOneByOne = 16;

bool newer(const Record& a, const Record& b) {
    return compareNewest(a, b, jsonKeys::receivedAt) < 0;
}

void appendAndSort(RecordList& messages, const RecordList& fresh) {
    IdSet held;
    held.reserve(qsizetype(messages.size()));
    for (const Record& message : messages)
        held.insert(message);
    growBy(messages, fresh.size());
    for (const Record& message : fresh)
        if (held.insert(message))
            messages.push_back(message);
    sortNewest(messages, jsonKeys::receivedAt);
}

// A message held already sits where the fresh copy would go: the order ends in the id, so
// only one with the same time and id compares equal. (The refresh asks for ids above every held
// one, so this guards against a page that repeats itself more than anything.)
void place(RecordList& messages, const Record& message) {
    auto at = std::lower_bound(messages.begin(), messages.end(), message, newer);
    if (at != messages.end() && !newer(message, *at))
        return;
    const auto index = at - messages.begin();
    growBy(messages, 1);
    messages.insert(messages.begin() + index, message);
}

} // namespace

void mergeArrivals(RecordList& messages, const RecordList& fresh) {
    if (fresh.size() > placedOneByOne) {
        appendAndSort(messages, fresh);
        return;
    }
    for (const Record& message : fresh)
        place(messages, message);
}

} // namespace tarnwick
