// Other requests while many long polls wait: POLLS clients hold "wait/" open (each asks
// again at once when answered, as the app does) while one more client pages through
// "messages/", on one kept-alive connection and on a new connection per request. Prints the
// latency of those pages with and without the waiting polls.
//
// bench_long_polls SERVICE_BINARY [POLLS=200] [PAGES=300] [MESSAGES=3000]
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const char* const kEmail = "bench@tarnwick.test";
const char* const kPassword = "bench-password";

int startService(QProcess& process, const QString& binary, const QString& db, int messages) {
    process.start(binary,
                  {"--host", "127.0.0.1", "--port", "0", "--db", db, "--demo-email", kEmail,
                   "--demo-password", kPassword, "--demo-messages", QString::number(messages)});
    static const QRegularExpression listening(QStringLiteral("listening on http://[^:]+:(\\d+)"));
    while (process.waitForReadyRead(10 * 60 * 1000)) {
        while (process.canReadLine()) {
            const auto match = listening.match(QString::fromUtf8(process.readLine()));
            if (match.hasMatch()) {
                return match.captured(1).toInt();
            }
        }
    }
    return 0;
}

std::string signIn(int port) {
    httplib::Client http("127.0.0.1", port);
    const nlohmann::json body = {{"email", kEmail}, {"password", kPassword}, {"device", "bench"}};
    const auto reply = http.Post("/api/native/login/", body.dump(), "application/json");
    return reply && reply->status == 200 ? nlohmann::json::parse(reply->body)["token"] : "";
}

struct Figures {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    int failures = 0;
};

// Pages through "messages/" `pages` times (starting again at the top after the last page).
Figures pageMessages(int port, const std::string& token, int pages, bool keepAlive) {
    std::vector<double> ms;
    Figures figures;
    const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
    httplib::Client kept("127.0.0.1", port);
    kept.set_keep_alive(true);
    nlohmann::json before = nullptr;
    for (int i = 0; i < pages; ++i) {
        const std::string path =
            "/api/native/messages/" +
            (before.is_null() ? std::string() : "?before=" + std::to_string(before.get<long>()));
        const auto start = std::chrono::steady_clock::now();
        httplib::Result reply = keepAlive ? kept.Get(path, headers) : [&] {
            httplib::Client fresh("127.0.0.1", port);
            return fresh.Get(path, headers);
        }();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!reply || reply->status != 200) {
            ++figures.failures;
            before = nullptr;
            continue;
        }
        before = nlohmann::json::parse(reply->body)["next_before"];
    }
    std::sort(ms.begin(), ms.end());
    figures.p50 = ms[ms.size() / 2];
    figures.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    figures.max = ms.back();
    return figures;
}

void print(const char* label, const Figures& f) {
    std::printf("%-44s p50 %7.1f ms  p99 %7.1f ms  max %7.1f ms  failed %d\n", label, f.p50, f.p99,
                f.max, f.failures);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_long_polls SERVICE_BINARY [POLLS] [PAGES] [MESSAGES]\n");
        return 2;
    }
    const int polls = argc > 2 ? std::atoi(argv[2]) : 200;
    const int pages = argc > 3 ? std::atoi(argv[3]) : 300;
    const int messages = argc > 4 ? std::atoi(argv[4]) : 3000;

    QTemporaryDir folder;
    QProcess service;
    const int port = startService(service, QString::fromLocal8Bit(argv[1]),
                                  folder.filePath("bench.db"), messages);
    const std::string token = port ? signIn(port) : "";
    if (token.empty()) {
        std::fprintf(stderr, "the service did not start or the sign-in failed\n");
        return 1;
    }
    std::printf("%d demo messages, %d pages of messages/ per run, %d waiting polls\n", messages,
                pages, polls);
    print("kept-alive connection, no polls", pageMessages(port, token, pages, true));
    print("new connection per page, no polls", pageMessages(port, token, pages, false));

    std::atomic<bool> stopping{false};
    std::atomic<int> answered{0};
    std::atomic<int> turnedAway{0};
    std::vector<std::thread> pollers;
    for (int i = 0; i < polls; ++i) {
        pollers.emplace_back([&] {
            httplib::Client http("127.0.0.1", port);
            http.set_keep_alive(true);
            http.set_read_timeout(60, 0);
            const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
            // No mail lies above this id, so every poll waits its full hold.
            while (!stopping) {
                const auto reply = http.Get("/api/native/wait/?after=9007199254740991", headers);
                if (reply && reply->status == 503) {
                    ++turnedAway;
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                } else if (reply) {
                    ++answered;
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(2)); // let them all park
    print("kept-alive connection, polls waiting", pageMessages(port, token, pages, true));
    print("new connection per page, polls waiting", pageMessages(port, token, pages, false));
    // Without news a poll is answered only when its hold ends (38 s), and asked again.
    std::printf("polls answered: %d, turned away: %d\n", answered.load(), turnedAway.load());

    stopping = true;
    service.terminate(); // ends every wait at once
    service.waitForFinished(30000);
    for (auto& poller : pollers) {
        poller.join();
    }
    return 0;
}
