#pragma once

#include "client/base/record.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tarnwick {

class MailStore;

// What the compose window keeps as a draft: the fields as the user left them.
struct ComposedDraft {
    std::optional<QString> mailboxId;
    QString recipient, cc, bcc, subject, body, html;
    std::optional<qint64> replyToId;
};

enum class DraftUpload { Start, DeviceOnly };

// Saves the draft on the device (in the store and its encrypted cache) and, unless asked to
// stay on the device, lets the store upload it. Returns the draft now held under its id.
QCoro::Task<Record> saveComposedDraft(MailStore& store, std::optional<Record> editing,
                                      ComposedDraft fields, DraftUpload upload);

} // namespace tarnwick
