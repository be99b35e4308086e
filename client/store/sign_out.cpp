/*
 * Signs the store out: it refuses while kept drafts are unsynced, lets queued syncs finish, tells
 * the service if a token exists, and then forgets the device.
 */
#include "client/store/mail_store.h"
#include "client/store/sign_in_texts.h"

#include <stdexcept>

namespace tarnwick {

QCoro::Task<> MailStore::logout(UnsyncedDrafts unsynced) {
    if (unsynced == UnsyncedDrafts::Keep && unsyncedDraftCount() > 0)
        throw std::logic_error(texts::syncOrDiscardFirst.toStdString());
    // While this is set, scheduleSync queues nothing new; the guard below clears it when the
    // coroutine ends or throws.
    signingOut = true;
    struct ClearFlag {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clearFlag{signingOut};
    co_await m_chains.syncChain.drain();
    if (token) {
        try {
            co_await call(endpoints::logout);
        } catch (...) {
            // The device signs out even without a network.
        }
    }
    co_await forgetDevice();
}

} // namespace tarnwick
