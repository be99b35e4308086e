#include "client/views/list_follower.h"

#include "client/base/vector_growth.h"

#include <algorithm>
#include <unordered_set>

namespace tarnwick {
namespace {

bool sameIdentities(const RecordList& a, const RecordList& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const Record& x, const Record& y) { return x.sameObject(y); });
}

std::vector<const void*> sortedIdentities(const RecordList& records) {
    std::vector<const void*> identities;
    identities.reserve(records.size());
    for (const Record& record : records)
        identities.push_back(record.identity());
    std::sort(identities.begin(), identities.end());
    return identities;
}

bool holds(const std::vector<const void*>& sorted, const void* identity) {
    return std::binary_search(sorted.begin(), sorted.end(), identity);
}

} // namespace

void ListFollower::forget() {
    m_following = false;
    m_seen.clear();
    m_members.clear();
}

ListChange ListFollower::startOver(const RecordList& list) {
    m_mark = recordEdits();
    m_seen = list;
    m_members = sortedIdentities(list);
    m_following = true;
    return ListChange{};
}

// The records between the common start and the common end of the two lists: those only in
// the old middle left, those only in the new one joined. A record in both middles moved; it
// is reported as leaving and joining, which is what a move is to anything derived from order.
bool ListFollower::takeListChanges(const RecordList& list, size_t limit, ListChange& change,
                                   size_t& at) const {
    at = 0;
    if (sameIdentities(m_seen, list))
        return true;
    const size_t shorter = std::min(m_seen.size(), list.size());
    size_t head = 0;
    while (head < shorter && m_seen[head].sameObject(list[head]))
        ++head;
    size_t tail = 0;
    while (tail < shorter - head &&
           m_seen[m_seen.size() - 1 - tail].sameObject(list[list.size() - 1 - tail]))
        ++tail;
    const size_t oldEnd = m_seen.size() - tail;
    const size_t newEnd = list.size() - tail;
    if ((oldEnd - head) + (newEnd - head) > limit)
        return false;
    change.removed.assign(m_seen.begin() + qsizetype(head), m_seen.begin() + qsizetype(oldEnd));
    change.added.assign(list.begin() + qsizetype(head), list.begin() + qsizetype(newEnd));
    at = head;
    return true;
}

void ListFollower::takeMembers(const ListChange& change) {
    // A few records (a delivery, a message moved) are placed one by one: each costs a search
    // and a move of the list's tail. More are merged in one pass over the list.
    constexpr size_t placedOneByOne = 16;
    if (change.removed.size() + change.added.size() <= placedOneByOne) {
        for (const Record& record : change.removed) {
            const auto at = std::lower_bound(m_members.begin(), m_members.end(), record.identity());
            if (at != m_members.end() && *at == record.identity())
                m_members.erase(at);
        }
        growBy(m_members, change.added.size());
        for (const Record& record : change.added) {
            const auto at = std::lower_bound(m_members.begin(), m_members.end(), record.identity());
            if (at == m_members.end() || *at != record.identity())
                m_members.insert(at, record.identity());
        }
        return;
    }
    const std::vector<const void*> left = sortedIdentities(change.removed);
    std::erase_if(m_members, [&](const void* identity) { return holds(left, identity); });
    const std::vector<const void*> joined = sortedIdentities(change.added);
    growBy(m_members, joined.size());
    const auto oldEnd = qsizetype(m_members.size());
    m_members.insert(m_members.end(), joined.begin(), joined.end());
    std::inplace_merge(m_members.begin(), m_members.begin() + oldEnd, m_members.end());
    // A list never holds a record twice, but membership must not depend on it.
    m_members.erase(std::unique(m_members.begin(), m_members.end()), m_members.end());
}

ListChange ListFollower::follow(const RecordList& list, size_t limit) {
    if (!m_following)
        return startOver(list);
    ListChange change;
    change.startOver = false;
    const quint64 mark = recordEdits();
    std::optional<RecordList> edited = recordsEditedSince(m_mark);
    size_t at = 0; // where the lists' middles start
    if (!edited || !takeListChanges(list, limit, change, at))
        return startOver(list);
    // A record that joined or left is reported as such whether or not it was also edited.
    std::unordered_set<const void*> moved;
    for (const RecordList* records : {&change.added, &change.removed})
        for (const Record& record : *records)
            moved.insert(record.identity());
    for (const Record& record : *edited)
        if (holds(m_members, record.identity()) && !moved.count(record.identity()))
            change.edited.push_back(record);
    if (change.edited.size() + change.added.size() + change.removed.size() > limit)
        return startOver(list);
    takeMembers(change);
    // The copy takes the change in place: copying the whole list would touch every record.
    m_seen.erase(m_seen.begin() + qsizetype(at),
                 m_seen.begin() + qsizetype(at + change.removed.size()));
    growBy(m_seen, change.added.size());
    m_seen.insert(m_seen.begin() + qsizetype(at), change.added.begin(), change.added.end());
    m_mark = mark;
    return change;
}

} // namespace tarnwick
