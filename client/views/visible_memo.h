#pragma once

#include "client/base/record.h"

#include <memory>

namespace tarnwick {

class MailStore;

// The store's visible list (`visible`), kept current. A local view's list takes a change of a
// few messages in place (`ShownList`); it is computed again for another view or search text,
// a snooze ending, or many changes at once. A server-side view's list is computed again after
// any change. While nothing changed, every caller gets the same list object; a change gives a
// new one.
std::shared_ptr<const RecordList> visibleNow(const MailStore& store);

} // namespace tarnwick
