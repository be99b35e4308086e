// Renders the add-account wizard's steps, the Google confirmation, the accounts dialog, the
// account groups dialog and the home window with grouped accounts, with the bundled service's
// demo account, into PNG files in the given folder.
// Needs TARNWICK_SERVICE_BIN (the service binary) and QT_QPA_PLATFORM=offscreen.

#include "client/accounts/account_groups.h"
#include "client/accounts/joining_mailboxes.h"
#include "client/accounts/ui/account_groups_dialog.h"
#include "client/accounts/ui/accounts_dialog.h"
#include "client/accounts/ui/add_account.h"
#include "client/base/json_keys.h"
#include "client/home/ui/mail_home.h"
#include "client/organize/preferences.h"
#include "client/theme/ui/theme.h"
#include "tests/accounts/browser_consent.h"
#include "tests/support/screenshot_demo.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// The folder is set once in main before any picture is taken, and save writes every PNG into it.
QDir output;

// Waits for the condition; a picture taken without it would show the wrong state.
template <typename Condition> void waitFor(Condition condition) {
    // qWaitFor gives up after its default timeout; a failure is only reported on stderr, and the
    // picture is still saved.
    if (!QTest::qWaitFor(condition))
        std::fprintf(stderr, "a screen did not reach the state to show\n");
}

// The widget is rendered off screen with grab() and written as "<name>.png" into the output
// folder, replacing any file of that name.
void save(QWidget& widget, const QString& name) {
    settle();
    widget.grab().save(output.filePath(name + QStringLiteral(".png")));
}

// A wizard over the home window that has gone on from the email step with `address`.
std::unique_ptr<AddAccount> wizardAfter(MailStore& store, QWidget& home, const QString& address) {
    // The wizard gets no notice callback and has the home window as its parent, and the caller
    // owns it through the returned pointer. With an empty address, the wizard is left on the email
    // step.
    auto wizard = std::make_unique<AddAccount>(store, std::function<void(Notice)>(), &home);
    wizard->open();
    if (!address.isEmpty()) {
        wizard->emailField()->setText(address);
        wizard->primaryButton()->click();
        // The email step finishes asynchronously, so the picture is taken only after busy() turns
        // false.
        waitFor([&wizard] { return !wizard->busy(); });
    }
    return wizard;
}

// Adds one IMAP mailbox and then two OAuth mailboxes, answering each consent page as a browser
// would: Google without full access and Microsoft with it. The final sync makes store.boxes hold
// all of them before the later screens are drawn.
void joinMailboxes(MailStore& store) {
    const QString imap = QStringLiteral("pat@tarnwick-example.net");
    QJsonObject body{{"address", imap},
                     {"label", imap},
                     {"username", imap},
                     {"password", "pw"},
                     {"imap_host", "imap.tarnwick-example.net"},
                     {"imap_port", 993},
                     {"smtp_host", "smtp.tarnwick-example.net"},
                     {"smtp_port", 587},
                     {"smtp_ssl", false}};
    await(MailboxApi::addImapMailbox(store, body));
    agreeInBrowser(await(MailboxApi::startOAuth(store, QStringLiteral("google"))),
                   QStringLiteral("lee@gmail.com"), false);
    agreeInBrowser(await(MailboxApi::startOAuth(store, QStringLiteral("microsoft"))),
                   QStringLiteral("kim@outlook.com"), true);
    await(store.sync());
}

// Gmail and Outlook mailboxes go to "Family" and addresses starting with "pat" go to "Work"; every
// other mailbox, such as the demo account, is left ungrouped.
void groupMailboxes(MailStore& store) {
    for (const Record& box : RecordList(store.boxes)) {
        const QString address = box.text(jsonKeys::address);
        if (address.endsWith(u"gmail.com") || address.endsWith(u"outlook.com"))
            await(Organizing::setAccountGroup(store, box, QStringLiteral("Family")));
        else if (address.startsWith(u"pat"))
            await(Organizing::setAccountGroup(store, box, QStringLiteral("Work")));
    }
}

} // namespace

// Exits with 2 when no output folder is given, with 1 when the demo service is not ready, and with
// 0 after all pictures are saved.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const std::optional<QDir> outputArgument = outputFolderArgument(argc, argv);
    if (!outputArgument)
        return 2;
    output = *outputArgument;
    DemoSession demo;
    if (!isReady(demo))
        return 1;
    MailStore& store = demo.store;
    applyTheme(Brightness::light);
    MailHome home(store);
    home.resize(1200, 820);
    home.show();
    settle();

    save(*wizardAfter(store, home, {}), QStringLiteral("wizard-email"));
    save(*wizardAfter(store, home, QStringLiteral("kim@yahoo.com")),
         QStringLiteral("wizard-password-help"));
    {
        auto wizard = wizardAfter(store, home, QStringLiteral("kim@tarnwick-example.org"));
        // The second click comes on the password step with the field still empty, so the step
        // shows its message about the missing password.
        wizard->primaryButton()->click(); // no password yet: the step says so
        waitFor([&wizard] { return !wizard->busy(); });
        save(*wizard, QStringLiteral("wizard-password-settings"));
    }
    save(*wizardAfter(store, home, QStringLiteral("kim@outlook.com")),
         QStringLiteral("wizard-browser"));
    {
        auto wizard = wizardAfter(store, home, {});
        wizard->emailField()->setText(QStringLiteral("lee@gmail.com"));
        wizard->primaryButton()->click();
        // Entering a Gmail address raises a modal question instead of going on. The extra 100 ms
        // let it draw before it is saved, and rejecting it lets the wizard stop being busy.
        waitFor([] { return QApplication::activeModalWidget() != nullptr; });
        QTest::qWait(100);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->objectName() == u"question") {
                save(*widget, QStringLiteral("wizard-google-confirm"));
                static_cast<QDialog*>(widget)->reject();
            }
        }
        waitFor([&wizard] { return !wizard->busy(); });
    }

    joinMailboxes(store);
    {
        AccountsDialog accounts(store, &home);
        accounts.open();
        save(accounts, QStringLiteral("accounts-dialog"));
    }
    groupMailboxes(store);
    // Custom grouping makes the groups dialog and the home window show the groups just set. The
    // mode is then switched to provider for the next picture of the same window.
    await(Organizing::savePreferences(store, {{"account_grouping", groupingMode::custom}}));
    {
        AccountGroupsDialog groups(store, {}, &home);
        groups.open();
        save(groups, QStringLiteral("account-groups-dialog"));
    }
    save(home, QStringLiteral("home-my-groups"));
    await(Organizing::savePreferences(store, {{"account_grouping", groupingMode::provider}}));
    save(home, QStringLiteral("home-by-provider"));
    // Screens take their colours when they are built: a fresh window shows the dark palette.
    applyTheme(Brightness::dark);
    MailHome dark(store);
    // The same size as the light window keeps the light and dark pictures comparable.
    dark.resize(1200, 820);
    dark.show();
    save(dark, QStringLiteral("home-by-provider-dark"));
    return 0;
}
