/*
 * Sends a composed message in two service calls. The first stores it as a draft under a stable id;
 * the second asks the service to send that draft at the version the first call returned. A reply
 * with a non-200 status returns the service's "error" text or a fixed sentence. An unreadable
 * reply or a failed request becomes the "connection lost" sentence, because the message may
 * already have left. On success the local draft with that id is dropped, a scheduled draft from
 * the service is put first, and the cache is saved before a full sync.
 */
#include "client/compose/sending.h"

#include "client/base/message_order.h"
#include "client/service/errors.h"
#include "client/store/drafts.h"
#include "client/store/mail_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarnwick {
namespace {

// The service answered something that is not a readable reply: whether the message left
// cannot be known.
struct UnreadableReply {};

// The version comes from the last saved draft, or 0 when there is none. reply_to_id is written as
// null rather than left out when the message answers nothing.
Record storedDraftBody(const OutgoingMail& mail, const QString& id) {
    Record body;
    body.setText("id", id);
    const std::optional<qint64> version =
        mail.draft ? mail.draft->integer("version") : std::nullopt;
    body.setInteger("version", version.value_or(0));
    body.setInteger("mailbox_id", mail.mailboxId.toLongLong());
    body.setText("recipient", mail.recipient);
    body.setText("cc", mail.cc);
    body.setText("bcc", mail.bcc);
    if (mail.replyToId)
        body.setInteger("reply_to_id", *mail.replyToId);
    else
        body.setNull("reply_to_id");
    body.setText("subject", mail.subject);
    body.setText("body", mail.body);
    body.setText("html", mail.html);
    return body;
}

// Throwing here, rather than returning, lets send's catch turn any unparsable reply into the
// connection-lost sentence, whatever its status.
Record readReply(const Reply& reply) {
    std::optional<Record> map = jsonMap(reply);
    if (!map)
        throw UnreadableReply{};
    return *map;
}

QString errorOr(const Record& reply, const QString& fallback) {
    return reply.isText("error") ? reply.text("error") : fallback;
}

} // namespace

// send_at goes out as UTC ISO text, so 14:30 local at UTC+2 becomes "…T12:30:00Z". Files go in as
// a compact JSON array with base64 data under "attachments". The key is left out when there are no
// files.
QByteArray sendRequestBody(const QString& id, qint64 version,
                           const std::optional<QDateTime>& sendAt,
                           const std::vector<AttachedFile>& files) {
    Record body;
    body.setText("id", id);
    body.setInteger("version", version);
    if (sendAt)
        body.setText("send_at", sendAt->toUTC().toString(Qt::ISODate));
    if (!files.empty()) {
        QJsonArray list;
        for (const AttachedFile& file : files)
            list.append(QJsonObject{{"name", file.name},
                                    {"type", file.type},
                                    {"data", QString::fromLatin1(file.bytes.toBase64())}});
        body.setNested("attachments", QJsonDocument(list).toJson(QJsonDocument::Compact));
    }
    return body.toJsonText();
}

QCoro::Task<std::optional<QString>> send(MailStore& store, OutgoingMail mail) {
    // Reusing the saved draft's id makes the store call overwrite that draft instead of creating a
    // second one.
    QString id = mail.draft ? idText(*mail.draft) : QString();
    if (id.isEmpty())
        id = uuid();
    try {
        Request storeDraft;
        storeDraft.body = storedDraftBody(mail, id).toJsonText();
        Reply stored = co_await store.call(endpoints::storeDraftBeforeSending, storeDraft);
        // Parsing comes before the status check, so a non-JSON error page still counts as
        // "connection lost" and not "could not save".
        Record storedReply = readReply(stored);
        if (stored.status != 200)
            co_return errorOr(storedReply, texts::couldNotSaveDraftForSending);
        std::optional<Record> storedDraft = storedReply.map("draft");
        // Without a stored version the send call cannot name what to send.
        if (!storedDraft || !storedDraft->integer("version"))
            co_return texts::connectionLostWhileSending;

        Request sendIt;
        sendIt.body =
            sendRequestBody(id, *storedDraft->integer("version"), mail.sendAt, mail.files);
        const Endpoint& endpoint =
            mail.files.empty() ? endpoints::sendText : endpoints::sendWithAttachments;
        Reply sent = co_await store.call(endpoint, sendIt);
        Record sentReply = readReply(sent);
        if (sent.status != 200)
            co_return errorOr(sentReply, texts::couldNotSend);

        // The local draft is removed first, so a scheduled draft with the same id is not listed
        // twice.
        std::erase_if(store.drafts, [&](const Record& draft) { return idText(draft) == id; });
        std::optional<Record> scheduled = sentReply.map("draft");
        if (sentReply.isTrue("scheduled") && scheduled) {
            scheduled->setBool("local", false);
            store.drafts.insert(store.drafts.begin(), *scheduled);
        }
        store.changed();
        // The device must not keep, and later upload again, a draft that has gone out.
        co_await store.saveCache();
    } catch (const UnreadableReply&) {
        co_return texts::connectionLostWhileSending;
    } catch (const RequestFailed&) {
        co_return texts::connectionLostWhileSending;
    }
    // Reached only on success; every failure returns earlier, leaving the drafts untouched.
    co_await store.sync();
    co_return std::nullopt;
}

} // namespace tarnwick
