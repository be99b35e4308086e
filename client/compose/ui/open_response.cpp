/*
 * Builds the reply, reply-all or forward preset from the message and the action's name, then opens
 * compose with no draft.
 */
#include "client/compose/ui/open_response.h"

#include "client/compose/reply_preset.h"
#include "client/compose/ui/compose_window.h"

namespace tarnwick {

Compose* openResponse(MailStore& store, QWidget* parent, const Record& message,
                      MessageAction action) {
    return openCompose(store, parent, std::nullopt, responsePreset(store, message, nameOf(action)));
}

} // namespace tarnwick
