// Random sequences of saves, uploads and service answers (accepted, conflicts with another
// device, refusals, lost connections, expired sessions). After every step, every text the user
// saved last into a draft must still be held: on the device or by the service.
#include "client/store/sync.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <map>
#include <mutex>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace std::chrono_literals;

namespace {

enum class Answer { Model, OtherDevice, Refused, Dropped, Expired };

// The service's drafts with their versions; answers uploads by the version rule, or as the
// sequence's random answer says.
class ServiceModel {
public:
    explicit ServiceModel(quint32 seed) : m_random(seed) {}

    CannedReply answer(const SeenRequest& request) {
        std::lock_guard lock(m_mutex);
        QJsonObject draft =
            QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        const QString id = draft["id"].isString() ? draft["id"].toString()
                                                  : QString::number(draft["id"].toInteger());
        switch (m_forced.value_or(pick())) {
        case Answer::Refused:
            return {500, "{}"};
        case Answer::Dropped:
            return {200, "{}", "application/json", 0ms, true};
        case Answer::Expired:
            return {401, "{}"};
        case Answer::OtherDevice:
            if (m_drafts.count(id)) {
                QJsonObject& held = m_drafts[id];
                held["body"] = QStringLiteral("other device %1").arg(++m_otherEdits);
                held["version"] = held["version"].toInteger() + 1;
            }
            break;
        case Answer::Model:
            break;
        }
        auto found = m_drafts.find(id);
        const qint64 version = draft["version"].toInteger();
        if (found != m_drafts.end() && found->second["version"].toInteger() != version)
            return {409, jsonText({{"current", found->second}})};
        draft.remove("local");
        draft["version"] = version + 1;
        m_drafts[id] = draft;
        return {200, jsonText({{"draft", draft}}), "application/json", 0ms};
    }

    QStringList bodies() {
        std::lock_guard lock(m_mutex);
        QStringList all;
        for (const auto& [id, draft] : m_drafts)
            all << draft["body"].toString();
        return all;
    }

    void force(std::optional<Answer> answer) {
        std::lock_guard lock(m_mutex);
        m_forced = answer;
    }

private:
    Answer pick() {
        int roll = int(m_random.bounded(100));
        if (roll < 45)
            return Answer::Model;
        if (roll < 60)
            return Answer::OtherDevice;
        if (roll < 72)
            return Answer::Refused;
        if (roll < 84)
            return Answer::Dropped;
        if (roll < 90)
            return Answer::Expired;
        return Answer::Model;
    }

    std::mutex m_mutex;
    QRandomGenerator m_random;
    std::map<QString, QJsonObject> m_drafts;
    std::optional<Answer> m_forced;
    int m_otherEdits = 0;
};

// One fixture for all sequences: starting and stopping a server for each would cost more
// than the sequences themselves.
struct Sequence {
    StoreFixture& f;
    ServiceModel service;
    QRandomGenerator random;
    QSet<QString> liveTexts; // every saved text not yet replaced by a later save of its draft
    int saves = 0;

    Sequence(StoreFixture& fixture, quint32 seed)
        : f(fixture), service(seed), random(seed ^ 0x5eed) {
        f.store.drafts.clear();
        f.store.offline = false;
        f.store.statusMessage.clear();
        f.server.replyWith("POST", "/api/native/drafts/",
                           [this](const SeenRequest& request) { return service.answer(request); });
    }

    MailStore::DraftFields nextEdit() {
        MailStore::DraftFields fields;
        if (!f.store.drafts.empty() && random.bounded(3) != 0)
            fields.editing = f.store.drafts[random.bounded(int(f.store.drafts.size()))];
        fields.subject = QStringLiteral("subject");
        fields.body = QStringLiteral("saved %1").arg(++saves);
        return fields;
    }

    void save(MailStore::AfterSave after) {
        MailStore::DraftFields fields = nextEdit();
        if (fields.editing)
            liveTexts.remove(fields.editing->text("body"));
        liveTexts.insert(fields.body);
        testing::await(f.store.saveLocalDraft(std::move(fields), after));
    }

    // A save typed while an upload run is under way.
    void saveDuringUpload() {
        auto uploading = f.store.uploadDrafts();
        save(MailStore::AfterSave::StayLocal);
        testing::await(std::move(uploading));
    }

    void step() {
        switch (random.bounded(6)) {
        case 0:
        case 1:
            save(MailStore::AfterSave::Upload);
            break;
        case 2:
            save(MailStore::AfterSave::StayLocal);
            break;
        case 3:
            testing::await(f.store.uploadDrafts());
            break;
        case 4:
            saveDuringUpload();
            break;
        case 5: // a successful sync or a new sign-in brings the store back online
            f.store.offline = false;
            f.store.token = QStringLiteral("secret-token");
            break;
        }
    }

    // Names the saved texts that are neither on the device nor on the service.
    QStringList lostTexts() {
        QStringList held = service.bodies();
        for (const Record& draft : f.store.drafts)
            held << draft.text("body");
        QStringList lost;
        for (const QString& text : liveTexts)
            if (!held.contains(text))
                lost << text;
        return lost;
    }
};

} // namespace

class TestDraftProperty : public QObject {
    Q_OBJECT
private slots:
    void noSavedTextIsEverLost() {
        StoreFixture fixture;
        for (quint32 seed = 1; seed <= 30; ++seed) {
            Sequence sequence(fixture, seed);
            for (int step = 0; step < 12; ++step) {
                sequence.step();
                QStringList lost = sequence.lostTexts();
                QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("seed %1 step %2 lost %3")
                                                        .arg(seed)
                                                        .arg(step)
                                                        .arg(lost.join(", "))));
            }
            // Once the service answers normally again, one run uploads everything.
            sequence.service.force(Answer::Model);
            sequence.f.store.offline = false;
            sequence.f.store.token = QStringLiteral("secret-token");
            testing::await(sequence.f.store.uploadDrafts());
            for (const Record& draft : sequence.f.store.drafts)
                QVERIFY2(!draft.isTrue("local"), qPrintable(QString::number(seed)));
            QVERIFY2(sequence.lostTexts().isEmpty(), qPrintable(QString::number(seed)));
        }
    }
};

QTEST_GUILESS_MAIN(TestDraftProperty)
#include "test_draft_property.moc"
