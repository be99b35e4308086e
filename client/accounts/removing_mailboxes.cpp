/*
 * Removes a mailbox at the service, moves the view to All inboxes when another view is shown, then
 * synchronises.
 */
#include "client/accounts/removing_mailboxes.h"

#include "client/service/service_json.h"
#include "client/store/mail_store.h"
#include "client/views/visible_list.h"

namespace tarnwick::MailboxApi {

QCoro::Task<> removeMailbox(MailStore& store, qint64 id) {
    Request request;
    request.pathValues = QStringList{QString::number(id)};
    json(co_await store.call(endpoints::removeMailbox, std::move(request)));
    // Only switches when needed, so an All inboxes view already on screen is not chosen again.
    if (store.folder != View(ViewKind::AllInboxes))
        chooseFolder(store, ViewKind::AllInboxes);
    co_await store.sync();
}

} // namespace tarnwick::MailboxApi
