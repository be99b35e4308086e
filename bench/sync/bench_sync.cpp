// Full sync of a large account from the bundled service over loopback, against the plain
// transfer of the same pages; the cost of a refresh that finds nothing; the CPU time of the
// long poll while idle; the heap of a first sync, and the time, CPU and heap of a periodic
// full sync that finds nothing changed.
//
// bench_sync SERVICE_BINARY [MESSAGES=50000] [IDLE_SECONDS=60] [DB_FILE] [ROUNDS=3]
// A DB_FILE that already holds the demo account is reused (generating it takes a while).
#include "bench/support/demo_service.h"
#include "bench/support/heap_peak.h"
#include "client/app/area_hooks.h"
#include "client/base/freed_memory.h"
#include "client/store/mail_store.h"
#include "client/store/sync.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <httplib.h>
#include <sys/resource.h>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {

struct Transfer {
    int requests = 0;
    qint64 bytes = 0;
};

std::string signIn(httplib::Client& http) {
    auto reply = http.Post(
        "/api/native/login/",
        QJsonDocument(
            QJsonObject{{"email", demoEmail}, {"password", demoPassword}, {"device", "bench"}})
            .toJson(QJsonDocument::Compact)
            .toStdString(),
        "application/json");
    if (!reply || reply->status != 200)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply->body))
        .object()["token"]
        .toString()
        .toStdString();
}

// The cursor read by a plain text search, so the plain transfer parses nothing.
std::string nextCursor(const std::string& body) {
    static const std::string key = "\"next_before\":";
    auto at = body.rfind(key);
    if (at == std::string::npos)
        return {};
    at += key.size();
    auto end = body.find_first_of(",}", at);
    std::string value = body.substr(at, end - at);
    return value == "null" ? std::string() : value;
}

// Fetches one archive page after page, as the sync does, without reading the pages.
Transfer plainArchive(httplib::Client& http, const std::string& kind) {
    Transfer transfer;
    std::string cursor;
    do {
        std::string path = "/api/native/" + kind + "/";
        if (!cursor.empty())
            path += "?before=" + cursor;
        auto reply = http.Get(path);
        if (!reply || reply->status != 200)
            return transfer;
        ++transfer.requests;
        transfer.bytes += qint64(reply->body.size());
        cursor = nextCursor(reply->body);
    } while (!cursor.empty());
    return transfer;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double toMB(std::size_t bytes) {
    return double(bytes) / double(1 << 20);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tarnwick::registerAreaHooks();
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_sync SERVICE_BINARY [MESSAGES] [IDLE_SECONDS] [DB]\n");
        return 2;
    }
    const int messages = args.value(2, "50000").toInt();
    const int idleSeconds = args.value(3, "60").toInt();
    QTemporaryDir folder;
    const QString db = args.value(4, folder.filePath("bench.db"));
    const int rounds = std::max(1, args.value(5, "3").toInt());

    QProcess service;
    QElapsedTimer setup;
    setup.start();
    const QString origin = startService(service, args[1], db, messages);
    if (origin.isEmpty()) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    std::printf("service ready after %.1f s (%d demo messages)\n", setup.elapsed() / 1000.0,
                messages);
    QUrl url(origin);
    httplib::Client http(url.host().toStdString(), url.port());
    const std::string token = signIn(http);
    http.set_default_headers({{"Authorization", "Bearer " + token}});

    testing::FakePlatform fakes;
    qputenv("XDG_DATA_HOME", folder.filePath("data").toUtf8());
    std::vector<double> plainTimes, syncTimes;
    Transfer plain;
    std::size_t synced = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        Transfer messagesPages = plainArchive(http, "messages");
        Transfer draftsPages = plainArchive(http, "drafts");
        plainTimes.push_back(timer.nsecsElapsed() / 1e9);
        plain = {messagesPages.requests + draftsPages.requests,
                 messagesPages.bytes + draftsPages.bytes};

        MailStore store;
        store.server = origin;
        store.token = QString::fromStdString(token);
        store.persistCache = false;
        fakes.vault->values.clear();
        timer.restart();
        testing::await(store.sync(), 600000);
        syncTimes.push_back(timer.nsecsElapsed() / 1e9);
        synced = store.messages.size();
        if (store.offline) {
            std::fprintf(stderr, "the sync failed\n");
            return 1;
        }
    }
    const double plainSeconds = median(plainTimes), syncSeconds = median(syncTimes);
    std::printf("plain transfer: %d requests, %.1f MB, %.3f s (median of %d)\n", plain.requests,
                plain.bytes / 1e6, plainSeconds, rounds);
    std::printf("full sync:      %zu messages, %.3f s (median of %d)\n", synced, syncSeconds,
                rounds);
    std::printf("ratio sync / plain: %.2f\n", syncSeconds / plainSeconds);

    // The store that stays: it writes its cache, as the app does. Its first sync's heap peak
    // is that of a sync onto an empty device.
    MailStore store;
    store.server = origin;
    store.token = QString::fromStdString(token);
    returnFreedMemory();
    std::size_t heapBefore = heapInUse();
    resetHeapPeak();
    double cpuBefore = cpuSeconds();
    QElapsedTimer firstTimer;
    firstTimer.start();
    testing::await(store.sync(), 600000);
    std::printf("first sync: %.0f ms, CPU %.0f ms, heap peak %.0f MiB above the start, %.0f MiB "
                "held after\n",
                firstTimer.nsecsElapsed() / 1e6, (cpuSeconds() - cpuBefore) * 1000,
                toMB(heapPeak() - heapBefore), toMB(heapInUse() - heapBefore));

    // A refresh that finds nothing: bootstrap and one changes page. The requests are counted
    // by the store's own test; here their bytes are measured by replaying them.
    std::vector<double> refreshMs, refreshCpuMs;
    for (int i = 0; i < 20; ++i) {
        const double cpu = cpuSeconds();
        QElapsedTimer refreshTimer;
        refreshTimer.start();
        testing::await(store.refreshIfReady());
        refreshMs.push_back(refreshTimer.nsecsElapsed() / 1e6);
        refreshCpuMs.push_back((cpuSeconds() - cpu) * 1000);
    }
    auto bootstrap = http.Get("/api/native/bootstrap/");
    auto changes =
        http.Get("/api/native/changes/?after=" + std::to_string(largestId(store.messages)));
    std::printf("refresh, nothing new: 2 requests, %zu + %zu bytes of reply bodies, "
                "%.2f ms (%.2f-%.2f), CPU %.2f ms (%.2f-%.2f), median of 20\n",
                bootstrap ? bootstrap->body.size() : 0, changes ? changes->body.size() : 0,
                median(refreshMs), *std::min_element(refreshMs.begin(), refreshMs.end()),
                *std::max_element(refreshMs.begin(), refreshMs.end()), median(refreshCpuMs),
                *std::min_element(refreshCpuMs.begin(), refreshCpuMs.end()),
                *std::max_element(refreshCpuMs.begin(), refreshCpuMs.end()));

    // The periodic full sync a refresh turns into once the last one is old: nothing changed
    // on the service, so it must keep what it has and leave no memory behind.
    std::vector<double> periodicMs, periodicCpuMs, periodicPeakMB, periodicKeptMB;
    for (int round = 0; round < rounds; ++round) {
        store.lastFullSync.reset();
        returnFreedMemory();
        heapBefore = heapInUse();
        resetHeapPeak();
        const double cpu = cpuSeconds();
        QElapsedTimer timer;
        timer.start();
        testing::await(store.refreshIfReady(), 600000);
        periodicMs.push_back(timer.nsecsElapsed() / 1e6);
        periodicCpuMs.push_back((cpuSeconds() - cpu) * 1000);
        periodicPeakMB.push_back(toMB(heapPeak() - heapBefore));
        periodicKeptMB.push_back(double(qint64(heapInUse()) - qint64(heapBefore)) / (1 << 20));
    }
    std::printf("periodic full sync, nothing changed: %.0f ms, CPU %.0f ms, heap peak +%.0f MiB, "
                "held after %+.1f MiB, RSS %.0f MiB (medians of %d)\n",
                median(periodicMs), median(periodicCpuMs), median(periodicPeakMB),
                median(periodicKeptMB), toMB(residentBytes()), rounds);

    // The long poll while no mail arrives: the service holds each poll up to 38 s.
    cpuBefore = cpuSeconds();
    auto watching = store.watchForMail();
    QTimer::singleShot(idleSeconds * 1000, &app, [&] {
        store.token.reset();
        store.dispose();
    });
    testing::await(std::move(watching), (idleSeconds + 60) * 1000);
    const double idleCpu = cpuSeconds() - cpuBefore;
    std::printf("idle long poll: %.3f s CPU over %d s, %.3f s scaled to five minutes\n", idleCpu,
                idleSeconds, idleCpu * 300.0 / idleSeconds);

    service.terminate();
    service.waitForFinished(5000);
    return 0;
}
