#pragma once

#include "client/base/record.h"

#include <QString>

namespace tarnwick {

// The short text that stands for a message's content in lists and conversations: its
// "preview", or its "body" when it has no preview (absent or null). A blank preview stays
// blank, and each place shows its own words for that; it does not fall through to the body.
QString previewOrBody(const Record& message);

} // namespace tarnwick
