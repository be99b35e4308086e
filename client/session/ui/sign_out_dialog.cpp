/*
 * Asks before signing out when drafts exist only on this device, then acts on the answer: a sync
 * that must leave no unsynced draft behind, a logout that discards them, or nothing at all. With
 * no such drafts it signs out at once.
 */
#include "client/session/ui/sign_out_dialog.h"

#include "client/store/mail_store.h"
#include "client/widgets/choice_dialog.h"

namespace tarnwick {
namespace {

// The values follow the order of the three buttons listed in the choice below, since the answer
// from askChoice is compared against them.
enum Answer { Cancel = 0, SyncFirst = 1, Discard = 2 };

} // namespace

QCoro::Task<> confirmSignOut(MailStore& store, QWidget* parent) {
    const int unsynced = store.unsyncedDraftCount();
    if (unsynced > 0) {
        Choice choice{QCoreApplication::translate("SignOutDialog", "Unsynced drafts"),
                      QCoreApplication::translate("SignOutDialog",
                                                  "%1 draft(s) are only on this device. Signing "
                                                  "out will erase them from this device.")
                          .arg(unsynced),
                      {QCoreApplication::translate("SignOutDialog", "Cancel"),
                       QCoreApplication::translate("SignOutDialog", "Sync first"),
                       QCoreApplication::translate("SignOutDialog", "Discard and sign out")}};
        switch (co_await askChoice(parent, choice)) {
        case SyncFirst:
            co_await store.sync();
            // The count is taken again because the sync may upload only some drafts; when none are
            // left, break falls through to the plain logout below.
            if (store.unsyncedDraftCount() > 0)
                co_return; // still not uploaded: the user stays signed in
            break;
        case Discard:
            co_await store.logout(MailStore::UnsyncedDrafts::Discard);
            co_return;
        // Cancel, and any answer that is not one of the two actions, leaves the session as it is.
        default:
            co_return;
        }
    }
    co_await store.logout();
}

} // namespace tarnwick
