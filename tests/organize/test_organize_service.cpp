// Rules and snoozing against the bundled service: the rule editor and the rules dialog as the
// user drives them, and the snooze command with its notices and Undo.
#include "client/actions/rule_template.h"
#include "client/base/message_facts.h"
#include "client/organize/rules.h"
#include "client/organize/snooze_message.h"
#include "client/organize/ui/rule_editor.h"
#include "client/organize/ui/rules_dialog.h"
#include "client/service/endpoints.h"
#include "client/service/service_json.h"
#include "client/views/visible_list.h"
#include "tests/actions/recording_host.h"
#include "tests/actions/service_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// One signed-in service for all cases (signing in is slow by design).
ServiceFixture* shared = nullptr;

// Appends a random 32-bit number, so each delivered message gets a subject of its own on the
// shared service.
QString uniqueSubject(const char* what) {
    return QStringLiteral("%1 %2")
        .arg(QLatin1String(what))
        .arg(QRandomGenerator::global()->generate());
}

// The ids of the account's archived messages, as the service lists them.
QList<qint64> archivedIds() {
    // Asks the archive page endpoint for folder=archive; a message row without an id is listed as
    // 0.
    Request request;
    request.query.addQueryItem(QStringLiteral("folder"), QStringLiteral("archive"));
    Record page = MailboxApi::json(await(shared->store->call(endpoints::archivePage, request)));
    QList<qint64> ids;
    for (const Record& message : rows(page, "messages"))
        ids << message.integer("id").value_or(0);
    return ids;
}

// Loads the rules and deletes them one by one, each awaited; init runs it before every case so no
// earlier rule acts on new mail.
void removeAllRules() {
    for (const Record& rule : await(Rules::loadRules(*shared->store)))
        await(Rules::deleteRule(*shared->store, rule.integer("id").value_or(0)));
}

// Only a visible button with exactly this text counts; callers click the result directly, so a
// missing button ends the run.
QPushButton* buttonNamed(QWidget* parent, const QString& text) {
    for (auto* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

// A "later" dialog that answers at once with a fixed time.
LaterTimes fixedLater(std::optional<QDateTime> answer) {
    // The formatter answers "Today 17:00" for any time, which keeps the notice text fixed however
    // far ahead the snooze is.
    return {[answer](QString) -> QCoro::Task<std::optional<QDateTime>> { co_return answer; },
            [](const QDateTime&) { return QStringLiteral("Today 17:00"); }};
}

// Reloads the store's mail from the service before the lookup, so the result is the service's
// view; empty if the message is no longer listed.
std::optional<Record> serviceCopy(qint64 id) {
    shared->loadMail();
    return findMessage(*shared->store, id);
}

} // namespace

class TestOrganizeService : public QObject {
    Q_OBJECT
private slots:
    // Signs in once for all cases; on failure the service's error output is shown.
    void initTestCase() {
        shared = new ServiceFixture;
        QVERIFY2(shared->signIn(), qPrintable(shared->service.errorOutput()));
    }
    void cleanupTestCase() { delete shared; }
    void init() { removeAllRules(); }

    // "Make a rule" on a message, saved as it comes, archives that sender's next message.
    void aRuleMadeFromAMessageArchivesTheSendersNextMail() {
        qint64 first = shared->deliver(uniqueSubject("First"), "2025-06-03T10:00:00Z");
        shared->loadMail();
        Record message = *findMessage(*shared->store, first);

        RuleEditor editor(*shared->store, ruleTemplateFor(message), nullptr);
        editor.show();
        QCOMPARE(editor.windowTitle(), QStringLiteral("New rule"));
        QCOMPARE(editor.containsField()->text(), QStringLiteral("bob@example.com"));
        QCOMPARE(editor.actionBox()->currentText(), QStringLiteral("Archive"));
        QCOMPARE(editor.accountBox()->currentText(), ServiceFixture::address);
        editor.saveButton()->click();
        // Saving is asynchronous; the editor sets savedRule only when the service answers.
        QTRY_VERIFY(editor.savedRule().has_value());
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(editor.savedRule()->text("contains"), QStringLiteral("bob@example.com"));

        qint64 second = shared->deliver(uniqueSubject("Second"), "2025-06-03T10:05:00Z");
        QVERIFY(archivedIds().contains(second));
        QVERIFY(!archivedIds().contains(first)); // rules act on mail as it arrives
        // After the reload the second message is either not listed at all or no longer in the
        // inbox.
        QVERIFY(!serviceCopy(second) || !isInboxFolder(*serviceCopy(second)));
    }

    // A move rule with no account: the editor first asks for one, and the service's refusal
    // appears as the error while the editor stays open with Save enabled again.
    void theEditorShowsTheServicesRefusalAndStaysOpen() {
        Record rule;
        rule.setText("contains", QStringLiteral("invoice"));
        rule.setText("action", QStringLiteral("move")); // no account: the service refuses
        RuleEditor editor(*shared->store, rule, nullptr);
        editor.show();
        QCOMPARE(editor.folderState(), RuleEditor::FolderState::ChooseAccount);
        editor.saveButton()->click();
        QTRY_VERIFY(!editor.errorText().isEmpty());
        QCOMPARE(editor.errorText(), QStringLiteral("Choose an account and a folder to move to."));
        QVERIFY(editor.isVisible());
        QVERIFY(editor.saveButton()->isEnabled());
    }

    // The dialog lists, switches, applies and deletes, reloading after each.
    void theRulesDialogActsThroughTheService() {
        // An older message gives "Apply now" mail to act on, since rules act on mail as it
        // arrives.
        shared->deliver(uniqueSubject("Old"), "2025-06-03T09:00:00Z");
        // A null mailbox_id makes the rule apply to any account, as the label below reads "in any
        // account".
        QJsonObject body{{"mailbox_id", QJsonValue()},
                         {"field", "from"},
                         {"contains", "bob@example.com"},
                         {"action", "read"}};
        await(Rules::saveRule(*shared->store, body));

        RulesDialog dialog(*shared->store, nullptr);
        dialog.show();
        QTRY_VERIFY(dialog.rules().has_value());
        QCOMPARE(dialog.rules()->size(), std::size_t(1));
        QVERIFY(dialog.findChildren<QLabel*>().size() > 0);
        bool described = false;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            described =
                described ||
                label->text() == QStringLiteral("From contains “bob@example.com” in any account → "
                                                "mark as read");
        QVERIFY(described);

        // Each action ends with a reload; the count reaches 1 after apply, 2 after the switch and
        // 3 after the delete.
        QSignalSpy reloads(&dialog, &RulesDialog::reloaded);
        buttonNamed(&dialog, QStringLiteral("Apply now"))->click();
        QTRY_COMPARE(reloads.size(), 1);
        QVERIFY2(dialog.noticeText().startsWith(QStringLiteral("Applied to ")),
                 qPrintable(dialog.noticeText()));
        // The count of messages varies with the mail on the shared service; one message takes the
        // singular form.
        QVERIFY(dialog.noticeText().endsWith(QStringLiteral(" messages.")) ||
                dialog.noticeText() == QStringLiteral("Applied to 1 message."));

        dialog.findChild<QCheckBox*>()->click(); // off
        QTRY_COMPARE(reloads.size(), 2);
        // The reloaded rule shows enabled as false, and the checkbox follows it.
        QVERIFY(dialog.rules()->at(0).isFalse("enabled"));
        QVERIFY(dialog.findChild<QCheckBox*>() && !dialog.findChild<QCheckBox*>()->isChecked());

        // Only visible bins are clicked; with one rule listed that is one delete.
        for (QToolButton* bin : dialog.findChildren<QToolButton*>()) {
            if (bin->toolTip() == QStringLiteral("Delete rule") && bin->isVisible())
                bin->click();
        }
        QTRY_COMPARE(reloads.size(), 3);
        QVERIFY(dialog.rules()->empty());
        // The service holds no rules either, not just the dialog.
        QVERIFY(await(Rules::loadRules(*shared->store)).empty());
    }

    // The picker answers three hours ahead; one notice stays until dismissed and offers undo, and
    // both the store and the service hold the time.
    void snoozeThenUndo() {
        qint64 id = shared->deliver(uniqueSubject("Snooze"), "2025-06-03T11:00:00Z");
        shared->loadMail();
        auto host = std::make_shared<RecordingHost>();
        QDateTime until = QDateTime::currentDateTime().addSecs(3 * 3600);
        await(snoozeMessage(*shared->store, host, *findMessage(*shared->store, id),
                            MessageAction::Snooze, fixedLater(until)));
        QCOMPARE(host->notices.size(), 1);
        QCOMPARE(host->notices[0].text, QStringLiteral("Snoozed until Today 17:00"));
        QCOMPARE(host->notices[0].length, NoticeLength::UntilDismissed);
        QVERIFY(isSnoozed(*findMessage(*shared->store, id)));
        QVERIFY(isSnoozed(*serviceCopy(id))); // the service holds the time too

        // Undo runs asynchronously, so both copies are polled; the local snoozed_until ends as
        // null, not just cleared.
        host->notices[0].undo();
        QTRY_VERIFY(!isSnoozed(*findMessage(*shared->store, id)));
        QTRY_VERIFY(!isSnoozed(*serviceCopy(id)));
        QCOMPARE(findMessage(*shared->store, id)->kind("snoozed_until"), ValueKind::Null);
        QCOMPARE(host->notices.size(), 1); // undo says nothing more
    }

    // Snooze and then unsnooze the same message: the second notice has no undo, and the service no
    // longer holds a time.
    void unsnoozeSaysBackInYourInbox() {
        qint64 id = shared->deliver(uniqueSubject("Back"), "2025-06-03T12:00:00Z");
        shared->loadMail();
        auto host = std::make_shared<RecordingHost>();
        await(snoozeMessage(*shared->store, host, *findMessage(*shared->store, id),
                            MessageAction::Snooze,
                            fixedLater(QDateTime::currentDateTime().addDays(1))));
        await(snoozeMessage(*shared->store, host, *findMessage(*shared->store, id),
                            MessageAction::Unsnooze, fixedLater(std::nullopt)));
        QCOMPARE(host->notices.size(), 2);
        QCOMPARE(host->notices[1].text, QStringLiteral("Back in your inbox"));
        QVERIFY(!host->notices[1].undo);
        QVERIFY(!isSnoozed(*serviceCopy(id)));
    }

    // A picker that answers nothing sends nothing and shows no notice.
    void aDismissedPickerSnoozesNothing() {
        qint64 id = shared->deliver(uniqueSubject("Kept"), "2025-06-03T12:30:00Z");
        shared->loadMail();
        auto host = std::make_shared<RecordingHost>();
        await(snoozeMessage(*shared->store, host, *findMessage(*shared->store, id),
                            MessageAction::Snooze, fixedLater(std::nullopt)));
        QVERIFY(host->notices.isEmpty());
        QVERIFY(!isSnoozed(*serviceCopy(id)));
    }

    // The injected 500 on this message's snooze path carries an error text; the notice shows that
    // text and the store's copy ends up not snoozed.
    void aRefusedSnoozePutsTheTimeBack() {
        qint64 id = shared->deliver(uniqueSubject("Refused"), "2025-06-03T13:00:00Z");
        shared->loadMail();
        auto host = std::make_shared<RecordingHost>();
        shared->fault(QStringLiteral("messages/%1/snooze/").arg(id),
                      {{"status", 500}, {"body", "{\"error\":\"Snoozing is resting.\"}"}});
        await(snoozeMessage(*shared->store, host, *findMessage(*shared->store, id),
                            MessageAction::Snooze,
                            fixedLater(QDateTime::currentDateTime().addDays(1))));
        QCOMPARE(host->notices.size(), 1);
        QCOMPARE(host->notices[0].text, QStringLiteral("Snoozing is resting."));
        QVERIFY(!isSnoozed(*findMessage(*shared->store, id)));
    }
};

QTEST_MAIN(TestOrganizeService)
#include "test_organize_service.moc"
