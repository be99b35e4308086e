#pragma once

#include "client/base/record.h"
#include "client/search/search_narrowing.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace tarnwick {

// The normalised UTF-8 texts that a search looks in, for one message. The four texts share
// one buffer: `all` is the sender, the recipients, the subject and the body, each on its own
// line, so the first three are leading parts of it.
class Haystack {
public:
    static Haystack of(const Record& message);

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
    QByteArray m_text;
    qsizetype m_fromSize = 0;
    qsizetype m_toSize = 0;
    qsizetype m_subjectSize = 0;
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
