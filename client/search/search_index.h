#pragma once

#include "client/base/record.h"
#include "client/search/search_narrowing.h"
#include "client/search/trigram_index.h"

#include <memory>
#include <optional>
#include <vector>

namespace tarnwick {

// A trigram index with the record objects whose search texts it holds, document i being
// records[i]. It holds the records, so a record object it knows can never be freed and its
// address taken by another while the index lives; and a record object keeps its search texts,
// so a record it knows is searched right by it even after changes in place. It lives on the
// interface thread only.
class SearchIndex {
public:
    SearchIndex(std::shared_ptr<const TrigramIndex> trigrams, RecordList records);

    const TrigramIndex& trigrams() const { return *m_trigrams; }
    quint32 size() const { return m_trigrams->size(); }

    // The document of this record object, if the index holds it. Lists are mostly searched in
    // the order the index was built in, so `expected` (the document after the one found last)
    // is tried before the look-up.
    std::optional<quint32> documentOf(const Record& message, quint32 expected) const;

    // The documents whose texts held the words of the last search made through the index (see
    // SearchNarrowing): a later search of the same run looks only among them, and the same
    // search again takes them as they are.
    struct Found {
        quint64 step;
        DocumentSet documents;
    };
    const Found* foundEarlierInRun(const NarrowingStep& at) const;
    void rememberFound(const NarrowingStep& at, const DocumentSet& documents) const;

    // The memory it holds beside the search texts and the records.
    size_t memoryBytes() const;

private:
    std::shared_ptr<const TrigramIndex> m_trigrams;
    RecordList m_records;
    std::vector<const void*> m_identities; // by document
    // Document numbers by their identity's hash, open addressing; a slot holds only the
    // number, as the identity is one read away in `m_identities`.
    static constexpr quint32 kEmptySlot = ~quint32(0);
    std::vector<quint32> m_slots;
    mutable std::optional<Found> m_found;
    mutable const void* m_foundRun = nullptr;
};

} // namespace tarnwick
