/*
 * Maps record objects to their trigram-index documents by identity address, using an
 * open-addressing table filled once in the constructor. It also keeps the last search's found
 * documents for narrowing later steps.
 */
#include "client/search/search_index.h"

#include <bit>

namespace tarnwick {
namespace {

// The high bits of a multiplicative hash of the address.
size_t slotOf(const void* identity, size_t mask) {
    // mask is a power of two minus one, so bits is log2 of the slot count; with at least two
    // slots, the shift stays below 64.
    const int bits = std::popcount(mask);
    return size_t(quint64(quintptr(identity)) * 0x9E3779B97F4A7C15ULL >> (64 - bits)) & mask;
}

} // namespace

SearchIndex::SearchIndex(std::shared_ptr<const TrigramIndex> trigrams, RecordList records)
    : m_trigrams(std::move(trigrams)), m_records(std::move(records)),
      m_slots(std::bit_ceil(2 * m_records.size() + 2), kEmptySlot) {
    m_identities.reserve(m_records.size());
    const size_t mask = m_slots.size() - 1;
    for (quint32 number = 0; number < m_records.size(); ++number) {
        const void* identity = m_records[number].identity();
        m_identities.push_back(identity);
        size_t at = slotOf(identity, mask);
        // A duplicate identity stops at its own slot and is overwritten, so the look-up yields its
        // last document.
        while (m_slots[at] != kEmptySlot && m_identities[m_slots[at]] != identity)
            at = (at + 1) & mask;
        m_slots[at] = number;
    }
}

std::optional<quint32> SearchIndex::documentOf(const Record& message, quint32 expected) const {
    const void* identity = message.identity();
    if (expected < m_identities.size() && m_identities[expected] == identity)
        return expected;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = slotOf(identity, mask); m_slots[at] != kEmptySlot; at = (at + 1) & mask)
        if (m_identities[m_slots[at]] == identity)
            return m_slots[at];
    return std::nullopt;
}

const SearchIndex::Found* SearchIndex::foundEarlierInRun(const NarrowingStep& at) const {
    if (!m_found || at.step == 0 || m_foundRun != at.run)
        return nullptr;
    // The remembered set serves a later or equal step of the same run, and only if it was found at
    // or after the run's start.
    return m_found->step >= at.runStart && m_found->step <= at.step ? &*m_found : nullptr;
}

void SearchIndex::rememberFound(const NarrowingStep& at, const DocumentSet& documents) const {
    if (at.step == 0)
        return;
    m_found = Found{at.step, documents};
    m_foundRun = at.run;
}

size_t SearchIndex::memoryBytes() const {
    return m_trigrams->memoryBytes() + m_records.capacity() * sizeof(Record) +
           m_identities.capacity() * sizeof(const void*) + m_slots.capacity() * sizeof(m_slots[0]);
}

} // namespace tarnwick
