// Opening a message: select it, mark it read, fetch its HTML body once per run.
#include "client/reader/open_message.h"
#include "client/base/json_keys.h"

#include "client/actions/message_state.h"
#include "client/base/async.h"
#include "client/base/message_facts.h"
#include "client/folders/live_folders.h"
#include "client/store/mail_store.h"
#include "client/views/visible_list.h"

namespace tarnwick {

QCoro::Task<> openMessage(MailStore& store, qint64 id) {
    if (id < 0) { // a message of a server-side view: its body comes from its folder
        co_await LiveFolders::openLiveMessage(store, id);
        co_return;
    }
    choose(store, id);
    std::optional<Record> message = findMessage(store, id);
    if (!message)
        co_return;
    // Archived mail is only being looked at: opening it must not change its state.
    if (isUnread(*message) && !message->isTrue("archived"))
        detach(setMessageState(store, id, StateChange{true, std::nullopt}));
    if (message->isTrue(jsonKeys::hasHtml) && !message->contains(jsonKeys::html))
        co_await loadBody(store, id);
}

namespace {

// The "html" of a message reply: its text, "" when the reply carries none, nullopt when the
// reply is not one the body can be taken from.
std::optional<QString> htmlOf(const Reply& reply) {
    if (reply.status != 200)
        return std::nullopt;
    std::optional<Record> map = jsonMap(reply);
    if (!map)
        return std::nullopt;
    std::optional<Record> message = map->map(jsonKeys::message);
    return message ? message->text(jsonKeys::html) : QString();
}

} // namespace

QCoro::Task<> loadBody(MailStore& store, qint64 id) {
    if (!store.token || store.loadingBodies.contains(id))
        co_return;
    store.loadingBodies.insert(id);
    store.changed();
    std::optional<QString> html;
    try {
        Request request;
        request.pathValues = QStringList{QString::number(id)};
        html = htmlOf(co_await store.call(endpoints::message, std::move(request)));
    } catch (...) {
        // Silent: the next opening of the message tries again.
    }
    if (html) {
        if (std::optional<Record> message = findMessage(store, id))
            message->setText(jsonKeys::html, *html);
    }
    store.loadingBodies.remove(id);
    store.changed();
}

bool isLoadingBody(const MailStore& store, qint64 id) {
    return store.loadingBodies.contains(id);
}

} // namespace tarnwick
