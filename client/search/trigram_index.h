#pragma once

#include "client/search/haystack.h"

#include <QByteArrayView>

#include <memory>
#include <vector>

namespace tarnwick {

// A set of document numbers of one index, one bit each.
class DocumentSet {
public:
    explicit DocumentSet(quint32 size, bool full = false);

    quint32 size() const { return m_size; }
    bool contains(quint32 document) const { return m_words[document / 64] >> (document % 64) & 1; }
    void add(quint32 document) { m_words[document / 64] |= quint64(1) << (document % 64); }
    void intersect(const DocumentSet& other);
    void unite(const DocumentSet& other);
    bool isEmpty() const;

    // Calls `visit` with each member in increasing order.
    template <typename Visit> void forEach(Visit visit) const {
        for (size_t w = 0; w < m_words.size(); ++w)
            for (quint64 bits = m_words[w]; bits; bits &= bits - 1)
                visit(quint32(w * 64 + size_t(__builtin_ctzll(bits))));
    }

private:
    friend class TrigramIndex;
    quint32 m_size;
    std::vector<quint64> m_words;
};

// For each three bytes that occur in the `all` text of some haystacks, the documents (haystacks,
// numbered in the order given) that hold them. A text that contains a needle contains each of
// its three-byte pieces, so the documents holding all of them are every document that can
// contain the needle; the caller then checks those few. The index is immutable once built and
// may be built and read on any thread.
//
// A piece held by many documents is kept as one bit per document, a rarer one as the list of its
// document numbers, whichever is smaller. A list holds the gaps between its numbers in as few
// bytes as each needs (seven bits a byte), so a piece held by one document in twenty takes about
// a byte a document rather than four.
class TrigramIndex {
public:
    explicit TrigramIndex(std::vector<std::shared_ptr<const Haystack>> haystacks);

    quint32 size() const { return quint32(m_documents.size()); }
    const Haystack& document(quint32 number) const { return *m_documents[number]; }
    const std::vector<std::shared_ptr<const Haystack>>& documents() const { return m_documents; }

    // A superset of the documents whose `all` text contains the needle, found from the pieces
    // it is made of; needles of one or two bytes from the pieces that start with them and the
    // last bytes of each text.
    DocumentSet candidates(QByteArrayView needle) const;
    // For a needle of up to three bytes the candidates are exactly the documents that hold it.
    static bool findsExactly(QByteArrayView needle) { return needle.size() <= 3; }

    // The memory the index holds beside the haystacks themselves.
    size_t memoryBytes() const;

private:
    struct Piece {
        quint32 key;        // the three bytes, first byte highest
        quint32 count : 31; // documents holding it
        quint32 bitmap : 1;
        quint32 offset; // in m_bitmaps, in words, or in m_lists, in bytes
    };

    const Piece* find(quint32 key) const;
    size_t bitmapWords() const { return (m_documents.size() + 63) / 64; }
    void addTo(DocumentSet& set, const Piece& piece) const;
    void intersectWith(DocumentSet& set, const Piece& piece) const;
    DocumentSet startingWith(QByteArrayView shortNeedle) const;
    void build();

    std::vector<std::shared_ptr<const Haystack>> m_documents;
    std::vector<Piece> m_pieces; // sorted by key
    std::vector<quint64> m_bitmaps;
    std::vector<uchar> m_lists;
    // The last two bytes of each text (fewer for a shorter one), where no piece starts.
    struct Tail {
        char bytes[2];
        quint8 size;
    };
    std::vector<Tail> m_tails;
};

} // namespace tarnwick
