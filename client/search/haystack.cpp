#include "client/search/haystack.h"

#include "client/search/normalize.h"

namespace tarnwick {
namespace {

struct MessageTexts {
    Key sender{"sender"};
    Key recipients{"recipients"};
    Key cc{"cc"};
    Key subject{"subject"};
    Key body{"body"};
    Key preview{"preview"};
};

const MessageTexts& texts() {
    static const MessageTexts keys;
    return keys;
}

QByteArrayView bodyStart(QByteArrayView body) {
    return body.first(utf8PrefixOfUtf16Units(body, kSearchedBodyLength));
}

// A UTF-16 code unit takes at most three bytes of UTF-8, so a body no longer than this is cut
// by `Haystack::of` exactly as its copy would be.
constexpr qsizetype kLongestUncutBody = 3 * kSearchedBodyLength;

} // namespace

HaystackSource HaystackSource::of(const Record& message) {
    const MessageTexts& k = texts();
    return {message.utf8(k.sender), message.utf8(k.recipients), message.utf8(k.cc),
            message.utf8(k.subject),
            message.isText(k.body) ? message.utf8(k.body) : message.utf8(k.preview)};
}

HaystackSourceCopy::HaystackSourceCopy(const Record& message) {
    const HaystackSource source = HaystackSource::of(message);
    m_sender = source.sender.toByteArray();
    m_recipients = source.recipients.toByteArray();
    m_cc = source.cc.toByteArray();
    m_subject = source.subject.toByteArray();
    // Cutting costs a pass over the text, so only the rare long body is cut here.
    m_body = (source.body.size() > kLongestUncutBody ? bodyStart(source.body) : source.body)
                 .toByteArray();
}

Haystack Haystack::of(const Record& message) {
    return of(HaystackSource::of(message));
}

Haystack Haystack::of(const HaystackSource& source) {
    thread_local QByteArray work;
    work.clear();
    appendNormalized(source.sender, work);
    const qsizetype fromSize = work.size();

    QByteArray recipients = source.recipients.toByteArray();
    recipients.append(' ').append(source.cc);
    work.append('\n');
    appendNormalized(recipients, work);
    const qsizetype toSize = work.size() - fromSize - 1;

    work.append('\n');
    appendNormalized(source.subject, work);
    const qsizetype subjectSize = work.size() - fromSize - toSize - 2;

    work.append('\n');
    appendNormalized(bodyStart(source.body), work);

    Haystack haystack;
    haystack.m_text = QByteArray(work.constData(), work.size()); // exact size, no slack
    haystack.m_fromSize = quint32(fromSize);
    haystack.m_toSize = quint32(toSize);
    haystack.m_subjectSize = quint32(subjectSize);
    return haystack;
}

std::shared_ptr<const Haystack> internal::haystack(const Record& message) {
    if (auto cached = message.derived<Haystack>())
        return cached;
    auto built = std::make_shared<const Haystack>(Haystack::of(message));
    message.setDerived(built);
    return built;
}

} // namespace tarnwick
