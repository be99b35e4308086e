// The sentences the areas below the screens hand to them (notices, date headings, rule
// descriptions, alerts, errors) come from the installed translation, whole: a text built
// from English pieces would stay partly English in a translated app.
#include "client/actions/message_actions.h"
#include "client/actions/message_state.h"
#include "client/format/date_labels.h"
#include "client/notify/notifications.h"
#include "client/organize/rules.h"
#include "client/service/errors.h"
#include "tests/actions/recording_host.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QTranslator>
#include <QtTest>

#include <functional>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Marks every text it is asked for, whatever its context, so an untranslated one shows.
class MarkingTranslator : public QTranslator {
public:
    QString translate(const char*, const char* source, const char*, int) const override {
        return QStringLiteral("[%1]").arg(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};

// The notice a move of message 1 shows.
QString noticeOf(MessageAction action, MoveTarget target = {}) {
    StoreFixture f;
    f.store.messages = inboxOf({1});
    f.server.reply("POST", "/api/native/messages/1/action/", {200, R"({"undo":false})"});
    auto host = std::make_shared<RecordingHost>();
    await(act(f.store, host, f.store.messages[0], action, std::move(target)));
    return host->notices.isEmpty() ? QString() : host->notices[0].text;
}

QString failedStateChange() {
    StoreFixture f;
    f.store.messages = inboxOf({1});
    f.server.reply("POST", "/api/native/messages/1/state/", {500, R"({"ok":false})"});
    await(setMessageState(f.store, 1, {true, {}}));
    return f.store.statusMessage;
}

QString ruleText(const char* json) {
    StoreFixture f;
    return describeRule(f.store, recordOf(json));
}

// A date label seen on Monday 9 June 2025 at noon.
QString seenOnMonday(const std::function<QString()>& label) {
    FakePlatform fakes;
    fakes.clock->current = QDateTime::fromString("2025-06-09T12:00:00", Qt::ISODate);
    return label();
}

// The title of the one alert for `count` unread inbox messages without a sender.
QString alertTitle(int count) {
    RecordList unread;
    for (int id = 1; id <= count; ++id)
        unread.push_back(recordOf(R"({"folder":"inbox","is_read":false,"subject":"Hi"})"));
    QList<Alert> alerts = newMailAlerts(unread);
    return alerts.isEmpty() ? QString() : alerts.constFirst().title;
}

} // namespace

class TestTextsTranslated : public QObject {
    Q_OBJECT
    MarkingTranslator m_translator;

private slots:
    void initTestCase() { QCoreApplication::installTranslator(&m_translator); }

    void textsComeFromTheTranslation() {
        // What each produced, and what a marked translation makes of it.
        const QList<QPair<QString, QString>> cases{
            {noticeOf(MessageAction::Archive), "[Archived]"},
            {noticeOf(MessageAction::Delete), "[Moved to Trash]"},
            {noticeOf(MessageAction::Move, {"12", "Projects"}), "[Moved to Projects]"},
            {noticeOf(MessageAction::Move), "[Moved to [folder]]"},
            {failedStateChange(), "[Could not update the message. Check your connection.]"},
            {seenOnMonday([] { return dayGroup("2025-06-04T09:00:00"); }), "[Last week]"},
            {seenOnMonday([] { return listTime("2025-06-07T10:00:00"); }), "[[Sat] 10:00]"},
            {seenOnMonday([] { return listTime("2025-06-08T10:00:00"); }), "[Yesterday]"},
            {seenOnMonday([] { return fullTime("2025-06-08T23:59:00"); }), "[Yesterday at 23:59]"},
            {seenOnMonday([] { return fullTime("2024-06-03T14:05:00"); }),
             "[[Mon] 3 [Jun] 2024 at 14:05]"},
            {ruleText(R"({"field":"from","contains":"ann","action":"move",)"
                      R"("folder_name":"Projects"})"),
             "[[From] contains “ann” in [any account] → [move to Projects]]"},
            {alertTitle(1), "[New mail]"},
            {alertTitle(5), "[5 new messages]"},
            {ReconnectNeeded(Record()).toString(),
             "[Allow Tarnwick to manage mail in [this account] to do this.]"},
        };
        for (const auto& [text, expected] : cases)
            QCOMPARE(text, expected);
    }
};

QTEST_MAIN(TestTextsTranslated)
#include "test_texts_translated.moc"
