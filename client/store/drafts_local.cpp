/*
 * Builds locally saved drafts, compares draft contents and makes random ids. A save puts the new
 * draft record at the front of `drafts`, replacing any entry with the same id, then writes the
 * cache. It may start an upload, which can replace that entry again. The `local` flag marks drafts
 * that have not reached the service yet.
 */
#include "client/base/json_keys.h"
#include "client/platform/platform.h"
#include "client/store/drafts.h"
#include "client/store/mail_store.h"
#include "client/store/sync.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tarnwick {
namespace {

bool sameExact(const Record& a, const Record& b, Key key) {
    return a.value(key) == b.value(key); // absent differs from ""
}

// A missing key counts as an empty string, so a draft without "cc" matches one whose "cc" is "".
bool sameOrEmpty(const Record& a, const Record& b, Key key) {
    auto orEmpty = [&](const Record& r) {
        QJsonValue value = r.value(key);
        return value.isUndefined() ? QJsonValue(QString()) : value;
    };
    return orEmpty(a) == orEmpty(b);
}

Record newDraftRecord(const MailStore::DraftFields& fields) {
    Record draft;
    const std::optional<Record>& editing = fields.editing;
    // Keeping the id and version of the draft being edited makes this save replace it; a new draft
    // gets a fresh id and version 0.
    if (editing && editing->contains(jsonKeys::id))
        draft.set(jsonKeys::id, editing->value(jsonKeys::id));
    else
        draft.setText(jsonKeys::id, uuid());
    if (editing && editing->contains(jsonKeys::version))
        draft.set(jsonKeys::version, editing->value(jsonKeys::version));
    else
        draft.setInteger(jsonKeys::version, 0);
    bool isNumber = false;
    // The mailbox is stored only when its trimmed text parses as an integer; a null or non-numeric
    // field leaves the key out.
    qint64 mailbox = fields.mailboxId ? fields.mailboxId->trimmed().toLongLong(&isNumber) : 0;
    if (isNumber)
        draft.setInteger(jsonKeys::mailboxId, mailbox);
    draft.setText("recipient", fields.recipient.trimmed());
    draft.setText("cc", fields.cc.trimmed());
    draft.setText("bcc", fields.bcc.trimmed());
    if (fields.replyToId)
        draft.setInteger("reply_to_id", *fields.replyToId);
    draft.setText(jsonKeys::subject, fields.subject);
    draft.setText("body", fields.body);
    draft.setText(jsonKeys::html, fields.html);
    draft.setText(jsonKeys::updatedAt, now().toUTC().toString(Qt::ISODateWithMs));
    draft.setBool(jsonKeys::local, true);
    return draft;
}

} // namespace

bool sameDraftContent(const Record& a, const Record& b) {
    // These four must match exactly, including whether they are present; the next three treat a
    // missing key as empty.
    for (Key key : {Key("mailbox_id"), Key("recipient"), Key("subject"), Key("body")})
        if (!sameExact(a, b, key))
            return false;
    for (Key key : {Key("cc"), Key("bcc"), Key("html")})
        if (!sameOrEmpty(a, b, key))
            return false;
    return true;
}

QString uuid() {
    std::array<unsigned char, 16> bytes{};
    // RAND_bytes returns 1 on success; any other result throws rather than returning a weaker id.
    if (RAND_bytes(bytes.data(), int(bytes.size())) != 1)
        throw std::runtime_error("no secure random source");
    // Sets the version nibble to 4 and the variant bits to 10: byte 6 of 0xAB becomes 0x4B, and
    // byte 8 of 0xFF becomes 0xBF.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    QString hex = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).toHex());
    // The 32 hex digits are grouped 8-4-4-4-12.
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) +
           u'-' + hex.mid(20, 12);
}

QString texts::draftNotSynced(int status) {
    return QCoreApplication::translate(textsContext,
                                       "A draft is saved on this device but could not sync (%1).")
        .arg(status);
}

QCoro::Task<Record> MailStore::saveLocalDraft(DraftFields fields, AfterSave after) {
    Record draft = newDraftRecord(fields);
    const QString id = idText(draft);
    // Removing before inserting keeps one entry per id, with the newest save first.
    std::erase_if(drafts, [&](const Record& other) { return idText(other) == id; });
    drafts.insert(drafts.begin(), draft);
    co_await saveCache();
    changed();
    if (after == AfterSave::Upload && !offline)
        co_await uploadDrafts();
    // The upload may have replaced the entry with this id with the service's copy, so the held
    // record is returned; the built draft is returned only when none is held.
    for (const Record& held : drafts)
        if (idText(held) == id)
            co_return held;
    co_return draft;
}

int MailStore::unsyncedDraftCount() const {
    const Key& local = jsonKeys::local;
    return int(std::count_if(drafts.begin(), drafts.end(),
                             [](const Record& draft) { return draft.isTrue(local); }));
}

} // namespace tarnwick
