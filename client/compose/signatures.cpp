// Signatures: the block in a message body, and saving a mailbox's signature on the service.
#include "client/compose/signatures.h"

#include "client/base/json_keys.h"
#include "client/base/message_order.h"
#include "client/service/endpoints.h"
#include "client/service/errors.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tarnwick {
namespace {

const Key kSignature{"signature"};

} // namespace

// Whitespace-only gives "". For example, "  Ann \n" gives "-- \nAnn".
QString signatureBlock(const QString& signature) {
    const QString trimmed = signature.trimmed();
    return trimmed.isEmpty() ? QString() : QStringLiteral("-- \n") + trimmed;
}

// For example, body "> quoted" with signature "Ann" gives "\n\n-- \nAnn\n> quoted". A body already
// starting with "\n" gets no extra line.
QString withSignature(const QString& body, const QString& signature) {
    const QString block = signatureBlock(signature);
    if (block.isEmpty())
        return body;
    if (body.isEmpty())
        return QStringLiteral("\n\n") + block;
    const QString gap = body.startsWith(u'\n') ? QString() : QStringLiteral("\n");
    return QStringLiteral("\n\n") + block + gap + body;
}

// The first box whose id matches wins; a missing or non-text signature gives "".
QString Signatures::signatureFor(const MailStore& store, const QString& mailboxId) {
    for (const Record& box : store.boxes)
        if (idText(box) == mailboxId)
            return box.isText(kSignature) ? box.text(kSignature) : QString();
    return {};
}

QCoro::Task<> Signatures::saveSignature(MailStore& store, Record mailbox, QString text) {
    const QString id = idText(mailbox);
    Request request;
    request.pathValues = {id};
    request.body =
        QJsonDocument(QJsonObject{{kSignature.name(), text}}).toJson(QJsonDocument::Compact);
    Reply reply;
    try {
        // A network failure is rethrown as AccountError(unreachable); every other reason is
        // rethrown unchanged.
        reply = co_await store.call(endpoints::updateMailbox, std::move(request));
    } catch (const RequestFailed& failure) {
        // No connection is the service being unreachable; a time-out stays what it is.
        if (failure.reason() == RequestFailed::Reason::Network)
            throw AccountError(texts::unreachable);
        throw;
    }
    const Record answer = MailboxApi::json(reply);
    // Stores the signature as the service saved it, not as typed. It goes into the passed copy and
    // every store box with that id. Without a "mailbox" in the answer nothing changes, but
    // listeners are still notified.
    if (std::optional<Record> saved = answer.map("mailbox")) {
        const QString signature = saved->isText(kSignature) ? saved->text(kSignature) : QString();
        mailbox.setText(kSignature, signature);
        for (Record& box : store.boxes)
            if (idText(box) == id)
                box.setText(kSignature, signature);
    }
    store.changed();
}

} // namespace tarnwick
