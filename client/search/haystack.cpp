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

QByteArrayView bodyStart(const Record& message) {
    const MessageTexts& k = texts();
    QByteArrayView body = message.isText(k.body) ? message.utf8(k.body) : message.utf8(k.preview);
    return body.first(utf8PrefixOfUtf16Units(body, kSearchedBodyLength));
}

} // namespace

Haystack Haystack::of(const Record& message) {
    const MessageTexts& k = texts();
    thread_local QByteArray work;
    work.clear();
    appendNormalized(message.utf8(k.sender), work);
    const qsizetype fromSize = work.size();

    QByteArray recipients = message.utf8(k.recipients).toByteArray();
    recipients.append(' ').append(message.utf8(k.cc));
    work.append('\n');
    appendNormalized(recipients, work);
    const qsizetype toSize = work.size() - fromSize - 1;

    work.append('\n');
    appendNormalized(message.utf8(k.subject), work);
    const qsizetype subjectSize = work.size() - fromSize - toSize - 2;

    work.append('\n');
    appendNormalized(bodyStart(message), work);

    Haystack haystack;
    haystack.m_text = QByteArray(work.constData(), work.size()); // exact size, no slack
    haystack.m_fromSize = fromSize;
    haystack.m_toSize = toSize;
    haystack.m_subjectSize = subjectSize;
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
