#pragma once

#include "client/base/record.h"

namespace tarnwick::bench {

// A realistic account built in process: senders, recipients, subjects, bodies of 1 to 3 KB
// (some with Arabic text), ids newest first and arrival times spread over 18 months.
RecordList generateMessages(int count, quint32 seed);

} // namespace tarnwick::bench
