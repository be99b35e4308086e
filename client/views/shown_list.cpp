#include "client/views/shown_list.h"

#include "client/base/json_keys.h"
#include "client/base/message_facts.h"
#include "client/base/message_order.h"
#include "client/store/mail_store.h"
#include "client/views/search_text.h"

#include <algorithm>

namespace tarnwick {

ShownList::ShownList(const MailStore& store, qint64 nowMs)
    : m_filter(store.folder, nowMs), m_matcher(searchQuery(store), nowMs),
      m_bySnoozeTime(store.folder.kind == ViewKind::Snoozed), m_nowMs(nowMs) {}

bool ShownList::shows(const Record& message) const {
    return m_matcher.matches(message) &&
           m_filter.passes(message, message.isText(jsonKeys::snoozedUntil));
}

bool ShownList::before(const Record& a, const Record& b) const {
    if (m_bySnoozeTime) {
        const QByteArrayView wakeA = a.utf8(jsonKeys::snoozedUntil);
        const QByteArrayView wakeB = b.utf8(jsonKeys::snoozedUntil);
        if (wakeA != wakeB)
            return wakeA < wakeB;
    } else {
        const qint64 timeA = sortTimeMs(a, m_nowMs);
        const qint64 timeB = sortTimeMs(b, m_nowMs);
        if (timeA != timeB)
            return timeA > timeB;
    }
    return compareNewest(a, b, jsonKeys::receivedAt) < 0;
}

void ShownList::take(RecordList& list, const Record& message) const {
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const Record& shown) { return shown.sameObject(message); });
    if (found != list.end())
        list.erase(found);
}

void ShownList::place(RecordList& list, const Record& message) const {
    auto at = std::upper_bound(list.begin(), list.end(), message,
                               [this](const Record& a, const Record& b) { return before(a, b); });
    list.insert(at, message);
}

void ShownList::apply(RecordList& shown, const ListChange& change) const {
    for (const RecordList* leaving : {&change.removed, &change.edited})
        for (const Record& message : *leaving)
            take(shown, message);
    for (const RecordList* coming : {&change.edited, &change.added})
        for (const Record& message : *coming)
            if (shows(message))
                place(shown, message);
}

} // namespace tarnwick
