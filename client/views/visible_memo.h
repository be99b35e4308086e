#pragma once

#include "client/base/record.h"

#include <memory>

namespace tarnwick {

class MailStore;

// The store's visible list (`visible`), computed again only when something it is computed
// from changed: the mail lists, any record, the view, the search text, or a snooze ending.
// While nothing did, every caller gets the same list object.
std::shared_ptr<const RecordList> visibleNow(const MailStore& store);

} // namespace tarnwick
