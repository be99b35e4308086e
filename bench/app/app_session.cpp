/*
 * Drives the real root window inside a benchmark child process and prints its measurements as
 * "name value" lines on standard output. Each run function first constructs a PaintProbe, before
 * startApp() builds the window, then works the MailStore that the window owns through the store's
 * own actions (choose, toggleRead, search). It times each action until the message list's viewport
 * finishes a paint. All figures are milliseconds on the probe's single clock, which starts when
 * the probe is constructed. Every printed line is flushed at once, so the parent reads figures as
 * they appear.
 */
#include "bench/app/app_session.h"

#include "bench/app/paint_probe.h"
#include "bench/support/demo_service.h"
#include "client/actions/message_actions.h"
#include "client/app/area_hooks.h"
#include "client/app/desktop_platform.h"
#include "client/app/root_window.h"
#include "client/base/async.h"
#include "client/base/freed_memory.h"
#include "client/base/json_keys.h"
#include "client/store/mail_store.h"
#include "client/views/search_text.h"
#include "client/views/visible_list.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tarnwick::bench {
namespace {

void print(const char* name, double value) {
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

// Prints the name and then every value on one line. An empty vector prints the name alone, which
// the parent's reader turns into no values and so reports as not measured.
void printSeries(const char* name, std::vector<double> values) {
    std::printf("%s", name);
    for (double value : values)
        std::printf(" %.3f", value);
    std::printf("\n");
    std::fflush(stdout);
}

// VmRSS is given in kB, so the value is divided by 1024: "VmRSS:   204800 kB" gives 200.0. Returns
// -1 when the file cannot be opened or has no such line.
double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Adds user and system processor time for the whole process; tv_usec is scaled, so 1 s plus 250000
// µs reads as 1.25.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The root window as the program builds it.
std::unique_ptr<Tarnwick> startApp() {
    returnLargeBuffersWhenFreed(); // as the app's main() does first
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    installDesktopPlatform();
    registerAreaHooks();
    // The window is shown at a fixed 1400×900 so every run uses one window size. Without show(),
    // the list's viewport would receive no paint events for the probe to count.
    auto root = std::make_unique<Tarnwick>();
    root->resize(1400, 900);
    root->show();
    return root;
}

// True only once a full sync has completed and no sync is running now, so a later sync that is
// still in progress does not count as done.
bool synced(const MailStore& store) {
    return store.lastFullSync.has_value() && !store.syncing;
}

// First rows painted, in milliseconds since main() began, or -1.
double firstRows(PaintProbe& probe) {
    // Waits up to 60 s for a list paint after which the model holds at least one row. Returns that
    // paint's end on the probe's clock, not a duration measured from here.
    return probe.waitForListPaint(60000, [&] { return probe.listRows() > 0; });
}

// A change the user makes (read ↔ unread of the selected message) → its row painted.
std::vector<double> changesPainted(PaintProbe& probe, MailStore& store) {
    // Selects the third visible row, then toggles its read state 21 times. Each sample runs from
    // just before toggleRead to the end of the next list paint. Fewer than three visible rows
    // gives no samples.
    RecordList shown = visible(store);
    if (shown.size() < 3)
        return {};
    choose(store, shown[2].integer(jsonKeys::id));
    // Lets the selection's own repaints finish, so they are not taken as the first toggle's paint.
    PaintProbe::settle(1500);
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        const double start = probe.sinceStart();
        toggleRead(store);
        // Any list paint counts here. A toggle with no paint within 3 s leaves no sample, so the
        // series can hold fewer than 21 values.
        const double painted = probe.waitForListPaint(3000);
        if (painted >= 0)
            times.push_back(painted - start);
        PaintProbe::settle(250);
    }
    return times;
}

// A message delivered by the service → its row painted at the top of the list.
std::vector<double> deliveriesPainted(PaintProbe& probe, MailStore& store, const QString& origin) {
    // Posts five messages to the service's delivery endpoint. Each is timed from just before the
    // post to the first list paint after which the store's front message carries that subject. The
    // index and the current time in the subject keep each delivery distinct from earlier ones.
    QNetworkAccessManager network;
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const QString subject =
            QStringLiteral("Bench delivery %1 %2").arg(i).arg(qint64(probe.sinceStart()));
        QNetworkRequest request(QUrl(origin + QStringLiteral("/__test__/deliver")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QJsonObject body{{"to", QString::fromUtf8(demoEmail)},
                               {"sender", QStringLiteral("Bench <bench-sender@example.org>")},
                               {"subject", subject},
                               {"body", QStringLiteral("Delivered by the benchmark.")}};
        const double start = probe.sinceStart();
        QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson());
        // The reply is never read; deleteLater on finished frees it on the event loop that
        // waitForListPaint keeps running.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        const double painted = probe.waitForListPaint(20000, [&] {
            return !store.messages.empty() &&
                   store.messages.front().text(jsonKeys::subject) == subject;
        });
        if (painted >= 0)
            times.push_back(painted - start);
        PaintProbe::settle(3000);
    }
    return times;
}

// A word of the mail held, for the search keystrokes.
QString searchWord(const MailStore& store, int skip) {
    // Walks messages in store order and returns the first six letters, lowercased, of the
    // (skip+1)-th subject word of at least six characters that starts with a letter. With skip 7,
    // that is the eighth such word. Falls back to "report" when too few exist.
    for (const Record& message : store.messages) {
        for (const QString& word : message.text(jsonKeys::subject).split(QLatin1Char(' '))) {
            if (word.size() >= 6 && word.front().isLetter() && skip-- == 0)
                return word.left(6).toLower();
        }
    }
    return QStringLiteral("report");
}

struct Keystrokes {
    std::vector<double> painted;   // keystroke → rows painted
    std::vector<double> unpainted; // keystrokes that left the rows as they were: their work only
};

// The search text changed one letter at a time, as the debounce hands it to the store.
void typeWord(PaintProbe& probe, MailStore& store, const QString& word, Keystrokes& out) {
    // For "report", search receives "r", "re", … up to "report": six keystrokes, each timed from
    // just before search(). When no paint follows within 1 s, only the synchronous time up to
    // "worked" is kept.
    for (qsizetype length = 1; length <= word.size(); ++length) {
        const double start = probe.sinceStart();
        search(store, word.left(length));
        const double worked = probe.sinceStart();
        const double painted = probe.waitForListPaint(1000);
        if (painted >= 0)
            out.painted.push_back(painted - start);
        else
            out.unpainted.push_back(worked - start);
    }
    // Clearing the search and waiting for its repaint restores the full list, so the next word
    // starts from the same state.
    search(store, QString());
    probe.waitForListPaint(3000);
    PaintProbe::settle(500);
}

} // namespace

int runSignIn(int argc, char** argv, const SessionOptions& options) {
    PaintProbe probe(argc, argv);
    auto root = startApp();
    MailStore& store = root->store();
    // login runs detached and only progresses while waitUntil pumps the event loop, for up to 30
    // minutes.
    detach(
        store.login(QString::fromUtf8(demoEmail), QString::fromUtf8(demoPassword), options.origin));
    if (!PaintProbe::waitUntil([&] { return synced(store); }, 30 * 60 * 1000))
        return 1;
    bool written = false;
    // The detached coroutine sets the flag once saveCache completes; the wait below polls that
    // flag while running the event loop.
    detach([](MailStore& s, bool& done) -> QCoro::Task<> {
        co_await s.saveCache();
        done = true;
    }(store, written));
    if (!PaintProbe::waitUntil([&] { return written; }, 5 * 60 * 1000))
        return 1;
    print("held", double(store.messages.size()));
    return 0;
}

int runStartOnly(int argc, char** argv) {
    // The process exits after one figure; the parent also times how long that first line took to
    // arrive.
    PaintProbe probe(argc, argv);
    auto root = startApp();
    print("first_rows_ms", firstRows(probe));
    return 0;
}

int runMeasured(int argc, char** argv, const SessionOptions& options) {
    PaintProbe probe(argc, argv);
    auto root = startApp();
    MailStore& store = root->store();
    print("first_rows_ms", firstRows(probe));
    if (!PaintProbe::waitUntil([&] { return synced(store); }, 30 * 60 * 1000))
        return 1;
    print("sync_done_ms", probe.sinceStart());
    print("held", double(store.messages.size()));
    // Three seconds without driving the app let post-sync work finish before the first memory
    // reading.
    PaintProbe::settle(3000);
    print("rss_after_start_mib", residentMiB());
    printSeries("change_painted_ms", changesPainted(probe, store));
    printSeries("delivery_painted_ms", deliveriesPainted(probe, store, options.origin));
    Keystrokes first;
    typeWord(probe, store, searchWord(store, 0), first);
    // Only the first keystroke of the first word is reported on its own, and -1 is printed if that
    // keystroke produced no paint.
    printSeries("first_keystroke_ms", {first.painted.empty() ? -1 : first.painted.front()});
    Keystrokes rest;
    // Skips of 7, 14 and 21 pick three later qualifying words.
    for (int word = 1; word <= 3; ++word)
        typeWord(probe, store, searchWord(store, word * 7), rest);
    // The first word's remaining painted samples join the others, skipping the one already
    // reported as the first keystroke.
    rest.painted.insert(rest.painted.end(), first.painted.begin() + (first.painted.empty() ? 0 : 1),
                        first.painted.end());
    printSeries("keystroke_painted_ms", rest.painted);
    printSeries("keystroke_unpainted_ms", rest.unpainted);
    // Clearing the selection and settling before the idle window keeps that work out of the
    // processor figure.
    choose(store, std::nullopt);
    PaintProbe::settle(2000);
    const double before = processorSeconds();
    PaintProbe::settle(options.idleSeconds * 1000);
    print("idle_cpu_s", processorSeconds() - before);
    print("rss_after_idle_mib", residentMiB());
    return 0;
}

} // namespace tarnwick::bench
