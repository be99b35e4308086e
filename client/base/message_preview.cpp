/*
 * Takes the preview unless it is absent or null, else the body.
 */
#include "client/base/message_preview.h"

namespace tarnwick {

QString previewOrBody(const Record& message) {
    const Key preview("preview");
    return message.kind(preview) != ValueKind::Null ? message.text(preview) : message.text("body");
}

} // namespace tarnwick
