#pragma once

#include "client/base/record.h"

namespace tarnwick {

// Adds the fresh messages that `messages` does not hold yet (by id) to `messages`, which is
// newest first by arrival (`sortNewest`) and stays so. A few are each put in their place by a
// binary search, so a refresh that brings one message does not touch the others; many at once
// are appended and the whole list sorted again.
void mergeArrivals(RecordList& messages, const RecordList& fresh);

} // namespace tarnwick
