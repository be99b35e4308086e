// The contact list of a large account: building it from the synced mail of the bundled
// service's demo, and one keystroke in the address field (the suggestions and the list shown
// under the field). Run with QT_QPA_PLATFORM=offscreen.
//
// bench_contacts SERVICE_BINARY [MESSAGES=50000] [DB_FILE] [ROUNDS=5]
// A DB_FILE that already holds the demo account is reused (generating it takes a while).
#include "bench/support/demo_service.h"
#include "client/app/area_hooks.h"
#include "client/compose/contacts.h"
#include "client/compose/ui/address_input.h"
#include "client/service/endpoints.h"
#include "client/service/reply.h"
#include "client/store/mail_store.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {

bool signIn(MailStore& store, const QString& origin) {
    store.server = origin;
    store.persistCache = false;
    Request request;
    request.body =
        QJsonDocument(
            QJsonObject{{"email", demoEmail}, {"password", demoPassword}, {"device", "bench"}})
            .toJson(QJsonDocument::Compact);
    std::optional<Record> answer = jsonMap(testing::await(store.call(endpoints::login, request)));
    if (!answer || answer->text("token").isEmpty())
        return false;
    store.token = answer->text("token");
    store.email = demoEmail;
    testing::await(store.sync(), 1800000);
    return !store.messages.empty();
}

// Types the text as key presses carrying their characters (names need not be ASCII).
void type(QWidget* field, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Builds the list anew (a new message list, as a sync leaves) `rounds` times.
std::vector<double> buildTimes(MailStore& store, int rounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        store.messages = RecordList(store.messages); // a new list object: the index is stale
        QElapsedTimer timer;
        timer.start();
        Contacts::contacts(store);
        times.push_back(msSince(timer));
    }
    return times;
}

// Prefixes a user would type: the first letters of the best contacts' names and addresses.
QStringList typedPrefixes(MailStore& store) {
    QStringList prefixes;
    const std::vector<Contact>& contacts = Contacts::contacts(store);
    for (size_t i = 0; i < contacts.size() && prefixes.size() < 40; i += 1 + contacts.size() / 20) {
        const QString word = contacts[i].name.isEmpty() ? contacts[i].address : contacts[i].name;
        for (int length = 2; length <= std::min<qsizetype>(5, word.size()); ++length)
            prefixes << word.left(length);
    }
    prefixes << QStringLiteral("zq") << QStringLiteral("xyzzy"); // no match: the whole walk
    return prefixes;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    registerAreaHooks();
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: bench_contacts SERVICE_BINARY [MESSAGES] [DB_FILE] [ROUNDS]\n");
        return 2;
    }
    const int messages = argc > 2 ? std::atoi(argv[2]) : 50000;
    QTemporaryDir folder;
    const QString db = argc > 3 ? QString::fromLocal8Bit(argv[3]) : folder.filePath("bench.db");
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;

    QProcess service;
    const QString origin = startService(service, QString::fromLocal8Bit(argv[1]), db, messages);
    if (origin.isEmpty()) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    testing::FakePlatform fakes;
    MailStore store;
    if (!signIn(store, origin)) {
        std::fprintf(stderr, "could not sign in and synchronise\n");
        return 1;
    }

    const std::vector<double> builds = buildTimes(store, rounds);
    const size_t contactCount = Contacts::contacts(store).size();
    QElapsedTimer cached;
    cached.start();
    Contacts::contacts(store);
    const double cachedMs = msSince(cached);

    // The same build in slices between events, as the address field asks for it: the
    // longest time the window waits, and how long until the list is ready.
    store.messages = RecordList(store.messages);
    bool ready = false;
    double longestSlice = 0;
    QElapsedTimer sliced;
    sliced.start();
    Contacts::prepareContacts(store, [&ready] { ready = true; });
    while (!ready) {
        QElapsedTimer turn;
        turn.start();
        QApplication::processEvents();
        longestSlice = std::max(longestSlice, msSince(turn));
    }
    const double slicedTotal = msSince(sliced);

    std::vector<double> suggestTimes;
    for (const QString& prefix : typedPrefixes(store)) {
        QElapsedTimer timer;
        timer.start();
        Contacts::suggestContacts(store, prefix);
        suggestTimes.push_back(msSince(timer));
    }

    // One keystroke in the field: the edit, the suggestions and the list laid out and painted.
    QWidget window;
    auto* field = new AddressInput(store, &window);
    (new QVBoxLayout(&window))->addWidget(field);
    window.resize(600, 500);
    window.show();
    field->setFocus();
    QApplication::processEvents();
    std::vector<double> keyTimes;
    for (const QString& prefix : typedPrefixes(store)) {
        field->clear();
        type(field, prefix.left(prefix.size() - 1));
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        type(field, prefix.right(1));
        window.repaint();
        QApplication::processEvents();
        keyTimes.push_back(msSince(timer));
    }

    std::printf("%zu messages, %zu contacts\n", store.messages.size(), contactCount);
    std::printf("building the contact list: median %.1f ms, slowest %.1f ms (%d rounds); "
                "cached: %.3f ms\n",
                median(builds), *std::max_element(builds.begin(), builds.end()), rounds, cachedMs);
    std::printf("built between events: longest wait of the window %.1f ms, ready after %.1f ms\n",
                longestSlice, slicedTotal);
    std::printf("suggestions for a prefix: median %.3f ms, slowest %.3f ms (%zu prefixes)\n",
                median(suggestTimes), *std::max_element(suggestTimes.begin(), suggestTimes.end()),
                suggestTimes.size());
    std::printf("one keystroke with the list shown: median %.2f ms, slowest %.2f ms\n",
                median(keyTimes), *std::max_element(keyTimes.begin(), keyTimes.end()));
    service.terminate();
    service.waitForFinished(10000);
    return 0;
}
