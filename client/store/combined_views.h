#pragma once

#include "client/store/mail_store.h"

namespace tarnwick {

// Which server-side view is open, by the marker in the descriptor's "id".
inline bool isServerViewOpen(const MailStore& store, QStringView marker) {
    return store.liveFolder && store.liveFolder->text("id") == marker;
}
inline bool combinedArchiveOpen(const MailStore& store) {
    return isServerViewOpen(store, u"__ARCHIVE__");
}
inline bool combinedJunkOpen(const MailStore& store) {
    return isServerViewOpen(store, u"__JUNK__");
}
inline bool combinedTrashOpen(const MailStore& store) {
    return isServerViewOpen(store, u"__TRASH__");
}

} // namespace tarnwick
