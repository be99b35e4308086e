#include "client/search/trigram_index.h"

#include <algorithm>
#include <bit>

namespace tarnwick {
namespace {

constexpr quint32 kPieceMask = 0xFFFFFF;

// What the build learns of each piece: how many documents hold it, and where its list goes.
// The list's size is counted as the documents are read, since the gaps decide it.
struct Tally {
    quint32 count = 0;
    quint32 next = 0;  // the document after the last one that held the piece
    quint32 bytes = 0; // the list's size, then, while it is written, where the next gap goes
    quint32 place = 0; // the piece's place in the sorted pieces
};

// Tallies by key while the index is built: open addressing, keys stored plus one so that zero
// marks a free slot.
class Tallies {
public:
    Tallies() : m_keys(size_t(1) << m_bits, 0), m_values(size_t(1) << m_bits) {}

    Tally& operator[](quint32 key) {
        if (2 * (m_used + 1) > m_keys.size())
            grow();
        const size_t at = slot(key);
        if (m_keys[at] == 0) {
            m_keys[at] = key + 1;
            ++m_used;
        }
        return m_values[at];
    }

    template <typename Visit> void forEach(Visit visit) {
        for (size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] != 0)
                visit(m_keys[i] - 1, m_values[i]);
    }
    size_t size() const { return m_used; }

private:
    // The high bits of a multiplicative hash: the low bits of a piece are its last two bytes,
    // which many pieces share.
    size_t slot(quint32 key) const {
        const size_t mask = m_keys.size() - 1;
        size_t at = size_t((quint64(key) * 0x9E3779B97F4A7C15ULL) >> (64 - m_bits));
        while (m_keys[at] != 0 && m_keys[at] != key + 1)
            at = (at + 1) & mask;
        return at;
    }
    void grow() {
        std::vector<quint32> keys(m_keys.size() * 2, 0);
        std::vector<Tally> values(m_values.size() * 2);
        ++m_bits;
        std::swap(keys, m_keys);
        std::swap(values, m_values);
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != 0) {
                const size_t at = slot(keys[i] - 1);
                m_keys[at] = keys[i];
                m_values[at] = values[i];
            }
    }

    int m_bits = 16; // the table has 2^m_bits slots
    std::vector<quint32> m_keys;
    std::vector<Tally> m_values;
    size_t m_used = 0;
};

// A gap of a list in seven-bit groups, lowest first; every byte but the last has its high bit set.
quint32 gapBytes(quint32 gap) {
    return gap < (1u << 7)    ? 1
           : gap < (1u << 14) ? 2
           : gap < (1u << 21) ? 3
           : gap < (1u << 28) ? 4
                              : 5;
}

uchar* writeGap(uchar* to, quint32 gap) {
    for (; gap >= 0x80; gap >>= 7)
        *to++ = uchar(gap | 0x80);
    *to++ = uchar(gap);
    return to;
}

const uchar* readGap(const uchar* from, quint32& gap) {
    gap = 0;
    for (int shift = 0;; shift += 7) {
        const uchar byte = *from++;
        gap |= quint32(byte & 0x7F) << shift;
        if (byte < 0x80)
            return from;
    }
}

// The distinct three-byte pieces of one text, found with a small table sized to the text, which
// stays in the processor's nearest caches.
class PieceReader {
public:
    const std::vector<quint32>& read(QByteArrayView text) {
        m_pieces.clear();
        if (text.size() < 3)
            return m_pieces;
        const size_t tableSize = std::bit_ceil(size_t(2 * text.size()));
        if (m_slots.size() < tableSize)
            m_slots.assign(tableSize, kFree);
        const int shift = 32 - std::countr_zero(tableSize);
        const size_t mask = tableSize - 1;
        const auto* bytes = reinterpret_cast<const uchar*>(text.data());
        quint32 key = quint32(bytes[0]) << 8 | bytes[1];
        for (qsizetype i = 2; i < text.size(); ++i) {
            key = (key << 8 | bytes[i]) & kPieceMask;
            size_t at = size_t((key * 0x9E3779B1u) >> shift) & mask;
            while (m_slots[at] != kFree && m_slots[at] != key)
                at = (at + 1) & mask;
            if (m_slots[at] == kFree) {
                m_slots[at] = key;
                m_pieces.push_back(key);
                m_used.push_back(at);
            }
        }
        for (size_t at : m_used)
            m_slots[at] = kFree;
        m_used.clear();
        return m_pieces;
    }

private:
    static constexpr quint32 kFree = ~quint32(0); // never a piece: pieces have 24 bits
    std::vector<quint32> m_slots;
    std::vector<size_t> m_used;
    std::vector<quint32> m_pieces;
};

quint32 keyOf(const char* bytes) {
    return quint32(uchar(bytes[0])) << 16 | quint32(uchar(bytes[1])) << 8 | uchar(bytes[2]);
}

} // namespace

DocumentSet::DocumentSet(quint32 size, bool full)
    : m_size(size), m_words((size_t(size) + 63) / 64, full ? ~quint64(0) : 0) {
    if (full && size % 64 != 0)
        m_words.back() = (quint64(1) << (size % 64)) - 1;
}

void DocumentSet::intersect(const DocumentSet& other) {
    for (size_t i = 0; i < m_words.size(); ++i)
        m_words[i] &= other.m_words[i];
}

void DocumentSet::unite(const DocumentSet& other) {
    for (size_t i = 0; i < m_words.size(); ++i)
        m_words[i] |= other.m_words[i];
}

bool DocumentSet::isEmpty() const {
    return std::all_of(m_words.begin(), m_words.end(), [](quint64 w) { return w == 0; });
}

TrigramIndex::TrigramIndex(std::vector<std::shared_ptr<const Haystack>> haystacks)
    : m_documents(std::move(haystacks)) {
    build();
}

void TrigramIndex::build() {
    PieceReader reader;
    Tallies tallies;
    m_tails.reserve(m_documents.size());
    for (quint32 number = 0; number < size(); ++number) {
        const QByteArrayView text = m_documents[number]->all();
        for (quint32 key : reader.read(text)) {
            Tally& tally = tallies[key];
            ++tally.count;
            tally.bytes += gapBytes(number - tally.next);
            tally.next = number + 1;
        }
        const QByteArrayView end = text.last(std::min<qsizetype>(2, text.size()));
        Tail tail{{}, quint8(end.size())};
        std::copy(end.begin(), end.end(), tail.bytes);
        m_tails.push_back(tail);
    }

    m_pieces.reserve(tallies.size());
    tallies.forEach([&](quint32 key, const Tally& tally) {
        m_pieces.push_back({key, tally.count, tally.bytes > bitmapWords() * sizeof(quint64), 0});
    });
    std::sort(m_pieces.begin(), m_pieces.end(),
              [](const Piece& a, const Piece& b) { return a.key < b.key; });
    size_t words = 0, bytes = 0;
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        Piece& piece = m_pieces[i];
        Tally& tally = tallies[piece.key];
        size_t& end = piece.bitmap ? words : bytes;
        piece.offset = quint32(end);
        end += piece.bitmap ? bitmapWords() : tally.bytes;
        tally = {0, 0, piece.offset, quint32(i)};
    }
    m_bitmaps.assign(words, 0);
    m_lists.assign(bytes, 0);

    for (quint32 number = 0; number < size(); ++number)
        for (quint32 key : reader.read(m_documents[number]->all())) {
            Tally& tally = tallies[key];
            const Piece& piece = m_pieces[tally.place];
            if (piece.bitmap) {
                m_bitmaps[piece.offset + number / 64] |= quint64(1) << (number % 64);
                continue;
            }
            uchar* end = writeGap(m_lists.data() + tally.bytes, number - tally.next);
            tally.bytes = quint32(end - m_lists.data());
            tally.next = number + 1;
        }
}

const TrigramIndex::Piece* TrigramIndex::find(quint32 key) const {
    auto at = std::lower_bound(m_pieces.begin(), m_pieces.end(), key,
                               [](const Piece& piece, quint32 k) { return piece.key < k; });
    return at != m_pieces.end() && at->key == key ? &*at : nullptr;
}

void TrigramIndex::addTo(DocumentSet& set, const Piece& piece) const {
    if (piece.bitmap) {
        const quint64* words = m_bitmaps.data() + piece.offset;
        for (size_t w = 0; w < set.m_words.size(); ++w)
            set.m_words[w] |= words[w];
        return;
    }
    const uchar* from = m_lists.data() + piece.offset;
    quint32 next = 0;
    for (quint32 i = 0; i < piece.count; ++i) {
        quint32 gap;
        from = readGap(from, gap);
        set.add(next + gap);
        next += gap + 1;
    }
}

void TrigramIndex::intersectWith(DocumentSet& set, const Piece& piece) const {
    DocumentSet held(size());
    addTo(held, piece);
    set.intersect(held);
}

DocumentSet TrigramIndex::startingWith(QByteArrayView shortNeedle) const {
    const int free = 8 * int(3 - shortNeedle.size()); // bits of the key after the needle
    quint32 first = 0;
    for (char byte : shortNeedle)
        first = first << 8 | uchar(byte);
    first <<= free;
    const quint32 last = first | ((quint32(1) << free) - 1);
    DocumentSet set(size());
    auto at = std::lower_bound(m_pieces.begin(), m_pieces.end(), first,
                               [](const Piece& piece, quint32 k) { return piece.key < k; });
    for (; at != m_pieces.end() && at->key <= last; ++at)
        addTo(set, *at);
    // The pieces miss only what lies in the last two bytes of a text.
    for (quint32 number = 0; number < size(); ++number) {
        const Tail& tail = m_tails[number];
        if (QByteArrayView(tail.bytes, tail.size).contains(shortNeedle))
            set.add(number);
    }
    return set;
}

DocumentSet TrigramIndex::candidates(QByteArrayView needle) const {
    if (needle.isEmpty())
        return DocumentSet(size(), true);
    if (needle.size() < 3)
        return startingWith(needle);
    std::vector<const Piece*> pieces;
    for (qsizetype i = 0; i + 3 <= needle.size(); ++i) {
        const Piece* piece = find(keyOf(needle.data() + i));
        if (!piece)
            return DocumentSet(size()); // no text holds this piece
        pieces.push_back(piece);
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece* a, const Piece* b) {
        return a->count < b->count || (a->count == b->count && a < b);
    });
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    DocumentSet set(size());
    addTo(set, *pieces.front());
    for (size_t i = 1; i < pieces.size() && !set.isEmpty(); ++i)
        intersectWith(set, *pieces[i]);
    return set;
}

size_t TrigramIndex::memoryBytes() const {
    return m_documents.capacity() * sizeof(m_documents[0]) + m_pieces.capacity() * sizeof(Piece) +
           m_bitmaps.capacity() * sizeof(quint64) + m_lists.capacity() +
           m_tails.capacity() * sizeof(Tail);
}

} // namespace tarnwick
