// The accounts dialog against the bundled service: its rows for each kind of mailbox, the
// signature request, the link rows, renewing a mailbox's access end to end (through the
// service's consent page), and removal with its question.
#include "client/accounts/joining_mailboxes.h"
#include "client/accounts/ui/account_actions.h"
#include "client/accounts/ui/accounts_dialog.h"
#include "client/base/json_keys.h"
#include "client/base/vault_keys.h"
#include "client/home/ui/mail_home.h"
#include "client/home/ui/sidebar.h"
#include "client/home/ui/top_bar.h"
#include "client/store/mail_store.h"
#include "client/views/visible_list.h"
#include "tests/accounts/account_screens.h"
#include "tests/accounts/browser_consent.h"
#include "tests/actions/service_fixture.h"
#include "tests/support/await.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// One service fixture, created in initTestCase and deleted in cleanupTestCase, serves every case.
// The mailboxes joined at the start therefore persist from case to case, and QtTest runs the slots
// in declaration order. That order matters: renewal changes the Google mailbox's access, and the
// last case removes the IMAP mailbox.
ServiceFixture* shared = nullptr;
// Added with a username and password in initTestCase, not through a browser sign-in. It is the
// mailbox the problem line and removal cases use.
const QString imapAddress = QStringLiteral("pat@example.net");
// Joined with fullAccess false, so it is the only mailbox whose row offers "Allow changes" until
// allowingChangesRenewsAccessEndToEnd renews it.
const QString googleAddress = QStringLiteral("lee@gmail.com");
// Joined with fullAccess true, so its row has no "Allow changes" button.
const QString microsoftAddress = QStringLiteral("kim@outlook.com");

// Returns a copy of the first synced record whose address matches. It returns nullopt when none
// matches, which is how the removal cases see that a mailbox is gone.
std::optional<Record> mailboxOf(const QString& address) {
    for (const Record& box : shared->store->boxes) {
        if (box.text(jsonKeys::address) == address)
            return box;
    }
    return std::nullopt;
}

// Joins a provider's mailbox as the user would in the browser.
bool joinThroughBrowser(const QString& provider, const QString& address, bool fullAccess) {
    // The service answers with its consent page for the provider. agreeInBrowser then plays the
    // user on that page, and a 200 reply means the service accepted the agreement.
    QUrl page = await(MailboxApi::startOAuth(*shared->store, provider));
    return agreeInBrowser(page, address, fullAccess) == 200;
}

// Rows are found by the object name "mailboxRow" and matched on their accessible name, which holds
// the address. The function returns nullptr when no row matches.
QWidget* rowOf(QDialog* dialog, const QString& address) {
    for (auto* row : dialog->findChildren<QWidget*>(QStringLiteral("mailboxRow"))) {
        if (row->accessibleName() == address)
            return row;
    }
    return nullptr;
}

// The texts of the row's buttons, and the kind (or problem) line under its address.
QStringList buttonsOf(QWidget* row) {
    QStringList names;
    // Icon-only buttons have no text, so their tooltip stands in. The list keeps findChildren
    // order, which the expected lists in the data rows rely on.
    for (auto* button : row->findChildren<QAbstractButton*>())
        names << (button->text().isEmpty() ? button->toolTip() : button->text());
    return names;
}

QString kindOf(QWidget* row) {
    // Reads the label named "mailboxKind". That label holds either the mailbox's kind or, when the
    // mailbox has a problem, the problem text.
    return row->findChild<QLabel*>(QStringLiteral("mailboxKind"))->text();
}

} // namespace

// Each case gets a fresh home widget and a fresh AccountActions built on it, while the signed-in
// service and its mailboxes are shared by all cases. Notices the actions raise are collected in
// m_notices so the cases can check their text and length.
class TestAccountsDialog : public QObject {
    Q_OBJECT

    QList<Notice> m_notices;
    std::unique_ptr<QWidget> m_home;
    AccountActions* m_actions = nullptr;

    // accounts() runs before the dialog is fetched, and the returned dialog is the one the cases
    // search for rows and buttons.
    QDialog* openAccounts() {
        m_actions->accounts();
        return m_actions->openAccountsDialog();
    }

private slots:
    // Sets up the service and its mailboxes once, so the dialog shows one row of each kind: the
    // service's own mailbox, IMAP, Google with limited access and Microsoft with full access.
    void initTestCase() {
        shared = new ServiceFixture;
        QVERIFY2(shared->signIn(), qPrintable(shared->service.errorOutput()));
        QJsonObject imap{{"address", imapAddress},
                         {"label", imapAddress},
                         {"username", imapAddress},
                         {"password", "pw"},
                         {"imap_host", "imap.example.net"},
                         {"imap_port", 993},
                         {"smtp_host", "smtp.example.net"},
                         {"smtp_port", 587},
                         {"smtp_ssl", false}};
        await(MailboxApi::addImapMailbox(*shared->store, imap));
        QVERIFY(joinThroughBrowser(QStringLiteral("google"), googleAddress, false));
        QVERIFY(joinThroughBrowser(QStringLiteral("microsoft"), microsoftAddress, true));
        await(shared->store->sync());
        // Four mailboxes: the service's own mailbox plus the three joined above.
        QCOMPARE(shared->store->boxes.size(), size_t(4));
    }
    void cleanupTestCase() { delete shared; }

    void init() {
        // Clears state that earlier cases may have changed. Setting accepts to true lets link
        // opening succeed unless a case turns it off.
        m_notices.clear();
        shared->platform.urls->opened.clear();
        shared->platform.urls->accepts = true;
        m_home = std::make_unique<QWidget>();
        m_home->resize(1000, 800);
        m_home->show();
        m_actions = new AccountActions(*shared->store, m_home.get(),
                                       [this](Notice notice) { m_notices << notice; });
    }
    void cleanup() { m_home.reset(); }

    // The IMAP mailbox is not among these rows because its kind line shows its problem instead,
    // which aMailboxWithAProblemShowsItInsteadOfItsKind checks. Of the rows here, only the
    // service's own mailbox lacks a remove button.
    void eachMailboxShowsItsKindAndItsButtons_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("the service's own")
            << ServiceFixture::address << "Tarnwick mailbox" << QStringList{"Signature"};
        QTest::newRow("Google with read and send access only")
            << googleAddress << "Gmail"
            << QStringList{"Signature", "Allow changes", "Remove from Tarnwick"};
        QTest::newRow("Microsoft") << microsoftAddress << "Outlook · Microsoft account"
                                   << QStringList{"Signature", "Remove from Tarnwick"};
    }
    void eachMailboxShowsItsKindAndItsButtons() {
        QFETCH(QString, address);
        QFETCH(QString, kind);
        QFETCH(QStringList, buttons);
        QDialog* dialog = openAccounts();
        QWidget* row = rowOf(dialog, address);
        QVERIFY(row);
        QCOMPARE(kindOf(row), kind);
        QCOMPARE(buttonsOf(row), buttons);
    }

    void aMailboxWithAProblemShowsItInsteadOfItsKind() {
        // The expected text comes from the synced record's last_error field. The case requires
        // that field to be non-empty, so it depends on the IMAP mailbox failing to sync with the
        // service.
        const QString problem = mailboxOf(imapAddress)->text("last_error");
        QVERIFY(!problem.isEmpty());
        QCOMPARE(kindOf(rowOf(openAccounts(), imapAddress)), problem);
    }

    void signatureAsksTheHomeWindowForTheMailbox() {
        QList<Record> asked;
        // The signal carries the whole mailbox record, so the check below can read its address.
        connect(m_actions, &AccountActions::signatureRequested,
                [&asked](Record mailbox) { asked << mailbox; });
        QDialog* dialog = openAccounts();
        buttonNamed(rowOf(dialog, microsoftAddress), QStringLiteral("Signature"))->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text("address"), microsoftAddress);
        QVERIFY(dialog->isVisible()); // the signature dialog opens over it
    }

    void theLinksOpenInTheBrowser() {
        QDialog* dialog = openAccounts();
        buttonNamed(dialog, QStringLiteral("Manage or delete your Tarnwick account"))->click();
        buttonNamed(dialog, QStringLiteral("Privacy policy"))->click();
        // QTRY because the links may open asynchronously. Opened URLs are recorded in click order.
        QTRY_COMPARE(shared->platform.urls->opened.size(), 2);
        QCOMPARE(shared->platform.urls->opened[0],
                 QUrl(shared->service.origin() + "/account/delete/"));
        // The privacy page comes from the production origin, not from the service under test,
        // unlike the account deletion page above.
        QCOMPARE(shared->platform.urls->opened[1], QUrl(origins::production() + "/privacy/"));
        QVERIFY(m_notices.isEmpty());

        // With accepts set to false the platform refuses to open the URL. The dialog then reports
        // a failure notice instead of failing silently.
        shared->platform.urls->accepts = false;
        buttonNamed(dialog, QStringLiteral("Account deletion information"))->click();
        QTRY_COMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices[0].text, QStringLiteral("Could not open the page."));
        QCOMPARE(m_notices[0].length, NoticeLength::Failure);
    }

    void addingAnAccountReplacesTheDialogWithTheWizard() {
        // QPointer, because the dialog may be deleted rather than hidden when the wizard replaces
        // it. The check below accepts either outcome.
        QPointer<QDialog> dialog = openAccounts();
        buttonNamed(dialog, QStringLiteral("Add an email account"))->click();
        QTRY_VERIFY(openDialog(QStringLiteral("addAccount")));
        QVERIFY(!dialog || !dialog->isVisible());
        // Rejects the wizard so no "addAccount" dialog is left open for later cases that look one
        // up by name.
        openDialog(QStringLiteral("addAccount"))->reject();
    }

    // The home window's entries: "Accounts" in the account menu, and the sidebar's button
    // that adds an account over a dimmed window.
    void theHomeWindowOpensTheAccountScreens() {
        MailHome home(*shared->store);
        home.resize(1200, 800);
        home.show();
        QMenu* menu = home.topBar()->accountButton()->menu();
        // The signal is emitted by hand because the menu is never actually shown, so whatever runs
        // when the menu is about to show runs before its actions are searched for "Accounts".
        emit menu->aboutToShow();
        QAction* accounts = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Accounts"))
                accounts = action;
        }
        QVERIFY(accounts);
        accounts->trigger();
        QTRY_VERIFY(openDialog(QStringLiteral("accountsDialog")));
        QPointer<QDialog> dialog = openDialog(QStringLiteral("accountsDialog"));
        dialog->reject();
        // The QPointer becomes null only when the dialog is deleted, so this checks that closing
        // the dialog also destroys it.
        QTRY_VERIFY(!dialog); // it goes away when closed

        QToolButton* add = nullptr;
        for (auto* button : home.sidebar()->findChildren<QToolButton*>()) {
            if (button->toolTip() == QStringLiteral("Connect another account"))
                add = button;
        }
        // Counted before the click so the wizard's arrival can be measured as exactly two new
        // children of the home window, then as both leaving again.
        const int childrenBefore = int(home.children().size());
        add->click();
        QTRY_VERIFY(openDialog(QStringLiteral("addAccount")));
        QCOMPARE(int(home.children().size()), childrenBefore + 2); // the backdrop and the wizard
        openDialog(QStringLiteral("addAccount"))->reject();
        QTRY_COMPARE(int(home.children().size()), childrenBefore); // both gone
    }

    // "Allow changes" asks, opens the provider's sign-in with the mailbox's address, and
    // once the user agrees in the browser the next sync brings full access.
    void allowingChangesRenewsAccessEndToEnd() {
        // Depends on initTestCase having joined Google with read and send access only. The case
        // ends with that access renewed, which leaves the "Allow changes" button absent in later
        // openings.
        QPointer<QDialog> dialog = openAccounts();
        buttonNamed(rowOf(dialog, googleAddress), QStringLiteral("Allow changes"))->click();
        QVERIFY(!dialog || !dialog->isVisible());
        QTRY_VERIFY(openDialog(QStringLiteral("question")));
        QDialog* question = openDialog(QStringLiteral("question"));
        QCOMPARE(question->windowTitle(), QStringLiteral("Allow Tarnwick to manage this mailbox"));
        QVERIFY(showsText(question,
                          googleAddress +
                              " was connected with read and send access only. To archive, "
                              "delete, move and keep read status in step with Google, sign in "
                              "once more and allow Tarnwick to manage your mail."));
        QVERIFY(answerQuestion(QStringLiteral("Continue to Google")));
        QTRY_COMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices[0].text, QStringLiteral("Finish in your browser, then come back here."));
        // The Failure length is used here for its duration (four seconds), not because anything
        // failed.
        QCOMPARE(m_notices[0].length, NoticeLength::Failure); // four seconds
        QCOMPARE(shared->platform.urls->opened.size(), 1);

        // The page renews the hinted mailbox instead of joining a new one.
        QCOMPARE(agreeInBrowser(shared->platform.urls->opened[0], googleAddress, true), 200);
        await(shared->store->sync());
        QCOMPARE(shared->store->boxes.size(), size_t(4));
        // can_modify is no longer false after the sync brings the renewed access.
        QVERIFY(!mailboxOf(googleAddress)->isFalse("can_modify"));
        QVERIFY(!buttonNamed(rowOf(openAccounts(), googleAddress), "Allow changes"));
    }

    void notNowChangesNothing() {
        // askReconnect returns something to await. The question is answered while that is pending,
        // and awaiting afterwards lets the request finish before the checks run.
        auto asking = m_actions->askReconnect(*mailboxOf(microsoftAddress));
        QVERIFY(answerQuestion(QStringLiteral("Not now")));
        await(std::move(asking));
        QVERIFY(m_notices.isEmpty());
        QVERIFY(shared->platform.urls->opened.isEmpty());
    }

    // Only Microsoft and Google renew access by signing in; others are told what to do and
    // nothing is sent.
    void otherMailboxesAreToldToJoinAgain_data() {
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<QString>("who");
        QTest::newRow("IMAP") << "{\"address\":\"pat@example.net\",\"provider\":\"imap\"}"
                              << "pat@example.net";
        QTest::newRow("no known mailbox") << "{}"
                                          << "this account";
    }
    void otherMailboxesAreToldToJoinAgain() {
        QFETCH(QString, mailbox);
        QFETCH(QString, who);
        // The JSON of each row is parsed into a record and dereferenced, so each row's text must
        // parse.
        auto asking = m_actions->askReconnect(*Record::parse(mailbox.toUtf8()));
        QTRY_VERIFY(openDialog(QStringLiteral("question")));
        QDialog* question = openDialog(QStringLiteral("question"));
        QVERIFY(showsText(question,
                          who + " was connected with read and send access only. To archive, "
                                "delete, move and keep read status in step with Microsoft, sign "
                                "in once more and allow Tarnwick to manage your mail."));
        QVERIFY(answerQuestion(QStringLiteral("Continue to Microsoft")));
        await(std::move(asking));
        // Answering "Continue" gives only the notice asking the user to remove and add the account
        // again, and the check below confirms no browser page opens.
        QCOMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices[0].text,
                 QStringLiteral("Remove and add this account again to refresh its access."));
        QVERIFY(shared->platform.urls->opened.isEmpty());
    }

    void aRefusedRemovalKeepsTheMailbox() {
        // The service's own mailbox is the target here. Even after the user confirms, removal ends
        // with a failure notice and the mailbox is still present.
        auto removing = m_actions->removeAccount(*mailboxOf(ServiceFixture::address));
        QVERIFY(answerQuestion(QStringLiteral("Remove")));
        await(std::move(removing));
        QCOMPARE(m_notices.size(), 1);
        QVERIFY(!m_notices[0].text.isEmpty());
        QCOMPARE(m_notices[0].length, NoticeLength::Failure);
        QVERIFY(mailboxOf(ServiceFixture::address).has_value());
    }

    // Removal asks first; confirmed, it closes the dialog, returns to "All inboxes" and
    // synchronises the mailbox away.
    void removingAMailboxEndToEnd() {
        // The IMAP mailbox's inbox is chosen first so the final check can see the folder move back
        // to "All inboxes".
        chooseFolder(*shared->store, View::mailboxInbox(imapAddress));
        QPointer<QDialog> dialog = openAccounts();
        buttonNamed(rowOf(dialog, imapAddress), QStringLiteral("Remove from Tarnwick"))->click();
        QTRY_VERIFY(openDialog(QStringLiteral("question")));
        QCOMPARE(openDialog(QStringLiteral("question"))->windowTitle(),
                 "Remove " + imapAddress + "?");
        QVERIFY(answerQuestion(QStringLiteral("Cancel")));
        // The short wait gives a cancelled removal time to act on the dialog or the store. The two
        // checks after it therefore mean nothing happened, not merely that nothing has happened
        // yet.
        QTest::qWait(50);
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(mailboxOf(imapAddress).has_value());

        buttonNamed(rowOf(dialog, imapAddress), QStringLiteral("Remove from Tarnwick"))->click();
        QVERIFY(answerQuestion(QStringLiteral("Remove")));
        // Confirming closes or deletes the dialog, and QPointer covers both outcomes.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QTRY_COMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices[0].text, imapAddress + " was removed");
        QVERIFY(!mailboxOf(imapAddress).has_value());
        QCOMPARE(shared->store->folder, View(ViewKind::AllInboxes));
    }
};

QTEST_MAIN(TestAccountsDialog)
#include "test_accounts_dialog.moc"
