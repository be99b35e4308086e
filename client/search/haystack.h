#pragma once

#include "client/base/record.h"
#include "client/search/search_narrowing.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <vector>

namespace tarnwick {

// The raw texts a haystack is made of, as views into a record or into a copy of them.
struct HaystackSource {
    QByteArrayView sender;
    QByteArrayView recipients;
    QByteArrayView cc;
    QByteArrayView subject;
    QByteArrayView body; // "body", or "preview" when it has none; cut by `Haystack::of`

    static HaystackSource of(const Record& message);
};

// A copy of those texts that another thread may read while the record changes. Long bodies are
// cut to the searched start when copied, so a copy stays small.
class HaystackSourceCopy {
public:
    explicit HaystackSourceCopy(const Record& message);
    HaystackSource view() const { return {m_sender, m_recipients, m_cc, m_subject, m_body}; }

private:
    QByteArray m_sender, m_recipients, m_cc, m_subject, m_body;
};

// The normalised UTF-8 texts that a search looks in, for one message. The four texts share
// one buffer: `all` is the sender, the recipients, the subject and the body, each on its own
// line, so the first three are leading parts of it.
class Haystack {
public:
    static std::shared_ptr<const Haystack> of(const Record& message);
    static std::shared_ptr<const Haystack> of(const HaystackSource& source);
    // The haystacks of many messages, their texts in one block that lives as long as any of
    // them, so that a message's haystack costs no allocation of its own.
    static std::vector<std::shared_ptr<const Haystack>>
    ofAll(const std::vector<HaystackSource>& sources);

    QByteArrayView all() const { return m_text; }
    QByteArrayView from() const { return all().first(m_fromSize); }
    QByteArrayView to() const { return all().sliced(m_fromSize + 1, m_toSize); }
    QByteArrayView subject() const {
        return all().sliced(m_fromSize + m_toSize + 2, m_subjectSize);
    }

    // Whether a search of this run before (or at) this step found these texts lacking its words
    // (see SearchNarrowing); only the last mark is kept.
    bool failedInRun(const NarrowingStep& at) const {
        return m_failedRun == at.run && m_failedStep >= at.runStart;
    }
    void markFailed(const NarrowingStep& at) const {
        m_failedRun = at.run;
        m_failedStep = at.step;
    }

private:
    struct Sizes;
    static Sizes appendTo(const HaystackSource& source, QByteArray& text);
    void take(QByteArrayView text, const Sizes& sizes);

    QByteArrayView m_text; // in the buffer of whoever made the haystack
    // Sizes as 32 bits keep one haystack a message a little smaller; a haystack is short.
    quint32 m_fromSize = 0;
    quint32 m_toSize = 0;
    quint32 m_subjectSize = 0;
    mutable const void* m_failedRun = nullptr;
    mutable quint64 m_failedStep = 0;
};

// Only the start of a long body is searched, which bounds the cost of normalising it.
inline constexpr qsizetype kSearchedBodyLength = 4000;

// The haystack of a message, built on first use and kept with the record object: a record
// edited in place keeps it, a record replaced by a new object gets a new one.
namespace internal {
std::shared_ptr<const Haystack> haystack(const Record& message);
} // namespace internal

} // namespace tarnwick
