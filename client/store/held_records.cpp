/*
 * Indexes the records a full sync already holds so that fetched copies can be swapped for them.
 * Each record is filed by its integer id, or by its text id when it has none. keepOrTake looks a
 * fetched record up in the matching table and returns the held one only when sameAsFetched finds
 * no difference. sameObjects then compares object identity, not content.
 */
#include "client/store/held_records.h"

#include "client/base/json_keys.h"
#include "client/base/message_order.h"

namespace tarnwick {
namespace {

// A held record without a body is compared directly. One with a body counts as unchanged only
// while the fetched copy still says it has one and everything apart from the body matches.
bool sameAsFetched(const Record& held, const Record& fetched) {
    if (!held.contains(jsonKeys::html))
        return held.sameContent(fetched);
    // A fetched body is kept only while the message still says it has one.
    if (!fetched.isTrue(jsonKeys::hasHtml))
        return false;
    // A copy is taken so the held record, which may be returned, keeps its body.
    Record withoutBody = held.copy();
    withoutBody.remove(jsonKeys::html);
    return withoutBody.sameContent(fetched);
}

} // namespace

HeldRecords::HeldRecords(const RecordList& held) {
    m_byInteger.reserve(qsizetype(held.size()));
    for (const Record& record : held) {
        if (std::optional<qint64> id = record.integer(jsonKeys::id))
            m_byInteger.insert(*id, record);
        else
            m_byText.insert(idText(record), record);
    }
}

Record HeldRecords::keepOrTake(Record fetched) const {
    std::optional<qint64> id = fetched.integer(jsonKeys::id);
    const Record* held = nullptr;
    if (id) {
        auto found = m_byInteger.constFind(*id);
        held = found == m_byInteger.constEnd() ? nullptr : &*found;
    } else if (!m_byText.isEmpty()) {
        auto found = m_byText.constFind(idText(fetched));
        held = found == m_byText.constEnd() ? nullptr : &*found;
    }
    return held && sameAsFetched(*held, fetched) ? *held : fetched;
}

bool sameObjects(const RecordList& a, const RecordList& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].sameObject(b[i]))
            return false;
    return true;
}

} // namespace tarnwick
