/*
 * Confirms a move to the production profile, runs it, and turns a failed switch into a notice on
 * the screen that asked. Both the switch and the notice depend on that screen still existing after
 * each await. noticeText removes the generic prefix so that the notice reads as a plain sentence.
 */
#include "client/session/ui/switch_profile_dialog.h"

#include "client/base/vault_keys.h"
#include "client/store/mail_store.h"
#include "client/widgets/choice_dialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace tarnwick {

QString noticeText(const std::exception& failure) {
    QString text = QString::fromUtf8(failure.what());
    if (text.startsWith(QStringLiteral("Bad state: ")))
        text.remove(0, 11);
    return text;
}

QCoro::Task<> confirmSwitchToProduction(QWidget* screen, MailStore& store, FailureNotice notify) {
    const QString host = origins::productionHost();
    Choice choice{
        QCoreApplication::translate("SwitchProfileDialog", "Switch to ") + host + u'?',
        QCoreApplication::translate("SwitchProfileDialog",
                                    "This device currently uses %1. Tarnwick will open a "
                                    "separate %2 profile. Your saved mail and offline drafts on "
                                    "the old server stay on this device. You can return to them "
                                    "from the account menu.")
            .arg(store.server, host),
        {QCoreApplication::translate("SwitchProfileDialog", "Stay here"),
         QCoreApplication::translate("SwitchProfileDialog", "Switch server")},
        1};
    // The QPointer becomes null if the widget is deleted while the dialog or the switch is
    // awaited, so screen is never used after that.
    QPointer<QWidget> shown = screen;
    const bool yes = co_await askChoice(screen, choice) == 1;
    if (!yes || !shown)
        co_return;
    try {
        // Only std::exception failures become a notice; anything else reaches the caller.
        co_await store.switchToProduction();
    } catch (const std::exception& failure) {
        // The switch can outlast the screen, so it is checked again before notify is called.
        if (shown)
            notify(noticeText(failure));
    }
}

} // namespace tarnwick
