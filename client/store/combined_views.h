#pragma once

#include "client/base/json_keys.h"
#include "client/store/mail_store.h"

namespace tarnwick {

// The server-side views that span every mailbox. One opens as `liveFolder` with its marker as
// "id"; the service knows the same markers.
enum class CombinedView { Archive, Junk, Trash, Search };

// "__ARCHIVE__", "__JUNK__", "__TRASH__" or "__SEARCH__".
inline QString markerOf(CombinedView view) {
    switch (view) {
    case CombinedView::Archive:
        return QStringLiteral("__ARCHIVE__");
    case CombinedView::Junk:
        return QStringLiteral("__JUNK__");
    case CombinedView::Trash:
        return QStringLiteral("__TRASH__");
    case CombinedView::Search:
        return QStringLiteral("__SEARCH__");
    }
    return {};
}

// Whether `liveFolder` is that combined view.
inline bool isCombinedViewOpen(const std::optional<Record>& liveFolder, CombinedView view) {
    return liveFolder && liveFolder->text(jsonKeys::id) == markerOf(view);
}
inline bool isCombinedViewOpen(const MailStore& store, CombinedView view) {
    return isCombinedViewOpen(store.liveFolder, view);
}
inline bool combinedArchiveOpen(const MailStore& store) {
    return isCombinedViewOpen(store, CombinedView::Archive);
}
inline bool combinedJunkOpen(const MailStore& store) {
    return isCombinedViewOpen(store, CombinedView::Junk);
}
inline bool combinedTrashOpen(const MailStore& store) {
    return isCombinedViewOpen(store, CombinedView::Trash);
}

} // namespace tarnwick
