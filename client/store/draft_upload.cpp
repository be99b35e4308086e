#include "client/base/json_keys.h"
#include "client/store/drafts.h"
#include "client/store/mail_store.h"
#include "client/store/sync.h"

namespace tarnwick {
namespace {

enum class RunEnd { Continue, Stop };

std::optional<Record> heldDraft(const RecordList& drafts, const QString& id) {
    for (const Record& draft : drafts)
        if (idText(draft) == id)
            return draft;
    return std::nullopt;
}

void replaceDraft(RecordList& drafts, const QString& id, std::initializer_list<Record> front) {
    std::erase_if(drafts, [&](const Record& other) { return idText(other) == id; });
    drafts.insert(drafts.begin(), front.begin(), front.end());
}

// A local draft in `drafts` with this id whose text differs from what went up: the user typed
// while the upload was under way.
std::optional<Record> editedMeanwhile(const RecordList& drafts, const QString& id,
                                      const Record& sent) {
    std::optional<Record> held = heldDraft(drafts, id);
    if (held && held->isTrue(jsonKeys::local) && !sameDraftContent(*held, sent))
        return held->copy();
    return std::nullopt;
}

// Accepted: the service's copy replaces the draft unless the user typed meanwhile, in which
// case the newer text stays local on top of the service's version.
void takeAccepted(RecordList& drafts, const QString& id, const Record& sent, const Record& server) {
    if (std::optional<Record> kept = editedMeanwhile(drafts, id, sent)) {
        kept->set(jsonKeys::version, server.value(jsonKeys::version));
        replaceDraft(drafts, id, {*kept});
    } else {
        replaceDraft(drafts, id, {server});
    }
}

// Refused as outdated. Neither text is ever dropped: when the service holds another text,
// the device's becomes a new draft of its own.
bool takeConflict(RecordList& drafts, const QString& id, const Record& sent,
                  const Record& current) {
    std::optional<Record> held = heldDraft(drafts, id);
    Record mine = held && held->isTrue(jsonKeys::local) ? held->copy() : sent;
    if (sameDraftContent(current, sent)) {
        if (sameDraftContent(mine, sent)) {
            replaceDraft(drafts, id, {current});
        } else {
            mine.set(jsonKeys::version, current.value(jsonKeys::version));
            replaceDraft(drafts, id, {mine});
        }
        return false;
    }
    Record deviceCopy = mine.copy();
    deviceCopy.setText(jsonKeys::id, uuid());
    deviceCopy.setInteger(jsonKeys::version, 0);
    deviceCopy.setText(jsonKeys::subject,
                       mine.text(jsonKeys::subject) + QStringLiteral(" (device copy)"));
    replaceDraft(drafts, id, {deviceCopy, current});
    return true;
}

} // namespace

QCoro::Task<> MailStore::uploadDrafts() {
    co_await m_chains.draftUploads.run([this] { return uploadDraftsOnce(); });
}

QCoro::Task<> MailStore::uploadDraftsOnce() {
    RecordList pending;
    for (const Record& draft : drafts)
        if (draft.isTrue(jsonKeys::local))
            pending.push_back(draft);
    if (pending.empty())
        co_return; // nothing changed: every refresh passes here, and must cost nothing
    for (const Record& queued : pending) {
        const QString id = idText(queued);
        std::optional<Record> held = heldDraft(drafts, id);
        if (!held || !held->isTrue(jsonKeys::local))
            continue;
        Record sent = held->copy();
        try {
            Request request;
            request.body = sent.toJsonText();
            Reply reply = co_await call(endpoints::uploadDraft, std::move(request));
            if (reply.status == 401) {
                co_await sessionExpired(texts::draftsSessionExpired);
                changed();
                co_return;
            }
            if (reply.status != 200 && reply.status != 409) {
                statusMessage = texts::draftNotSynced(reply.status);
                changed();
                co_return;
            }
            std::optional<Record> map = jsonMap(reply);
            if (!map)
                throw SyncFailed(QStringLiteral("Draft reply is not JSON"));
            if (reply.status == 200) {
                // Without the stored draft the reply proves nothing: keep the local text.
                std::optional<Record> server = map->map("draft");
                if (!server)
                    throw SyncFailed(QStringLiteral("Draft reply without the draft"));
                takeAccepted(drafts, id, sent, *server);
            } else if (std::optional<Record> current = map->map("current")) {
                if (takeConflict(drafts, id, sent, *current))
                    statusMessage = texts::draftConflict;
            } else {
                continue;
            }
            co_await saveCache();
        } catch (...) {
            offline = true;
            statusMessage = texts::draftsOffline;
            changed();
            co_return;
        }
    }
    changed();
}

} // namespace tarnwick
