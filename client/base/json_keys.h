#pragma once

#include "client/base/record.h"

// The keys of the service's JSON (mail, mailboxes, drafts, folders and replies) that the
// client reads or writes in more than one place.
namespace tarnwick::jsonKeys {

inline const Key action{"action"};
inline const Key address{"address"};
inline const Key error{"error"};
inline const Key folder{"folder"};
inline const Key folderId{"folder_id"};
inline const Key hasAttachments{"has_attachments"};
inline const Key hasHtml{"has_html"};
inline const Key html{"html"};
inline const Key id{"id"};
inline const Key isRead{"is_read"};
inline const Key live{"live"};
inline const Key local{"local"};
inline const Key mailboxId{"mailbox_id"};
inline const Key mailboxes{"mailboxes"};
inline const Key message{"message"};
inline const Key messages{"messages"};
inline const Key receivedAt{"received_at"};
inline const Key ref{"ref"};
inline const Key sender{"sender"};
inline const Key snoozedUntil{"snoozed_until"};
inline const Key subject{"subject"};
inline const Key thread{"thread"};
inline const Key token{"token"};
inline const Key updatedAt{"updated_at"};
inline const Key version{"version"};
inline const Key wokeAt{"woke_at"};

} // namespace tarnwick::jsonKeys
