#pragma once

#include "client/store/mail_store.h"

#include <QCoroTask>

#include <optional>

namespace tarnwick::Attachments {

// The loaded attachment list of the message (or its loading or failed state), if any.
std::optional<AttachmentListState> attachmentsOf(const MailStore& store, const Record& message);

// Worth asking the service: the message says it has attachments, or it comes from a server
// folder that does not say either way.
bool mayHaveAttachments(const Record& message);

// Fetched less than 9 whole minutes ago. The download links expire, so an older list is
// fetched again before a file opens.
bool isFresh(const MailStore& store, qint64 id);

// Fetches the message's attachment list unless a fresh one is held or a fetch runs. Inline
// parts are left out. Never throws: a failure leaves the "failed" state.
QCoro::Task<> loadAttachments(MailStore& store, Record message);

} // namespace tarnwick::Attachments
