// Figures of the visible list and of search over a 50,000-message account built in process.
// Each search figure is printed with its ratio to a plain memmem scan of the same normalised
// texts for the query's first word. Run a Release build: bench/search/bench_search [count].

#include "bench/search/mail_generator.h"
#include "client/search/haystack.h"
#include "client/search/normalize.h"
#include "client/store/mail_store.h"
#include "client/views/search_text.h"
#include "client/views/visible_list.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

using namespace tarnwick;

namespace {

struct Timing {
    double wallMs;
    double cpuMs; // this thread's processor time: less disturbed by other busy processes
};

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Median of several runs.
// The median of `runs` timings of `work`, each after an untimed `setup`.
Timing median(
    int runs, const std::function<void()>& work, const std::function<void()>& setup = [] {}) {
    std::vector<double> walls, cpus;
    for (int i = 0; i < runs; ++i) {
        setup();
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        work();
        cpus.push_back(threadCpuMs() - cpuStart);
        walls.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

Timing once(const std::function<void()>& work) {
    return median(1, work);
}

// The baseline: one memmem per message over the same normalised texts.
size_t plainScan(const std::vector<std::shared_ptr<const Haystack>>& haystacks,
                 const QByteArray& needle) {
    size_t found = 0;
    for (const auto& haystack : haystacks) {
        QByteArrayView all = haystack->all();
        found += memmem(all.data(), size_t(all.size()), needle.constData(),
                        size_t(needle.size())) != nullptr;
    }
    return found;
}

struct Query {
    const char* label;
    QString text;
    QString scannedWord; // the word the plain scan looks for
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("messages: %d, GLIBC_TUNABLES=%s\n", count, tunables ? tunables : "(unset)");

    MailStore store;
    const Timing generated = once([&] { store.messages = bench::generateMessages(count, 7); });
    std::printf("generate and parse the account: %.0f ms\n", generated.wallMs);
    std::printf("times: median wall clock / median processor time of this thread\n");

    size_t shown = 0;
    const Timing visible = median(21, [&] { shown = tarnwick::visible(store).size(); });
    std::printf("visible, All inboxes, no search: %.2f / %.2f ms (%zu messages)\n", visible.wallMs,
                visible.cpuMs, shown);

    search(store, QStringLiteral("invoice"));
    const Timing firstSearch = once([&] { shown = tarnwick::visible(store).size(); });
    std::vector<std::shared_ptr<const Haystack>> haystacks;
    qsizetype textBytes = 0;
    for (const Record& message : store.messages) {
        haystacks.push_back(internal::haystack(message));
        textBytes += haystacks.back()->all().size();
    }
    std::printf("first search (haystacks built): %.0f / %.0f ms, %zu found; "
                "normalised texts %.0f MB\n",
                firstSearch.wallMs, firstSearch.cpuMs, shown, double(textBytes) / 1e6);

    const Query queries[] = {
        {"one word", QStringLiteral("invoice"), QStringLiteral("invoice")},
        {"two words", QStringLiteral("budget review"), QStringLiteral("budget")},
        {"from:", QStringLiteral("from:ann"), QStringLiteral("ann")},
        {"Arabic word", QStringLiteral("اجتماع"), QStringLiteral("اجتماع")},
    };
    std::printf("%-12s %19s %7s %19s %6s %12s\n", "query", "keystroke ms", "found", "plain scan ms",
                "GB/s", "ratio");
    for (const Query& query : queries) {
        // A keystroke changes the text, so each run parses it afresh, as typing does. Clearing
        // the field first (untimed) makes each run scan every message, as a first word does.
        int run = 0;
        const Timing keystroke = median(
            15,
            [&] {
                search(store, query.text + QString(run++ % 2 ? " " : ""));
                shown = tarnwick::visible(store).size();
            },
            [&] {
                search(store, QString());
                tarnwick::visible(store);
            });
        const QByteArray needle = normalizeSearch(query.scannedWord).toUtf8();
        size_t scanned = 0;
        const Timing scan = median(15, [&] { scanned = plainScan(haystacks, needle); });
        std::printf("%-12s %8.2f / %8.2f %7zu %8.2f / %8.2f %6.1f %5.2f / %4.2f\n", query.label,
                    keystroke.wallMs, keystroke.cpuMs, shown, scan.wallMs, scan.cpuMs,
                    double(textBytes) / scan.cpuMs / 1e6, keystroke.wallMs / scan.wallMs,
                    keystroke.cpuMs / scan.cpuMs);
        (void)scanned;
    }

    // Typing a word letter by letter: each keystroke narrows the one before, so it only looks
    // again at the messages the one before found.
    const QString word = QStringLiteral("invoice");
    std::printf("typing \"%s\", each keystroke:", qPrintable(word));
    double typingTotal = 0;
    for (qsizetype letters = 1; letters <= word.size(); ++letters) {
        const Timing keystroke = median(
            9,
            [&] {
                search(store, word.left(letters));
                shown = tarnwick::visible(store).size();
            },
            [&] {
                search(store, word.left(letters - 1));
                tarnwick::visible(store);
            });
        typingTotal += keystroke.cpuMs;
        std::printf(" %.1f", keystroke.cpuMs);
    }
    std::printf(" ms (processor time; %zu found, %.1f ms in all)\n", shown, typingTotal);

    search(store, QString());
    for (int i = 0; i < 100; ++i) // woken mail forces the sort by wake time
        store.messages[size_t(i * (count / 100))].setText("snoozed_until", "2025-01-01T00:00:00Z");
    const Timing sorted = median(21, [&] { shown = tarnwick::visible(store).size(); });
    std::printf("visible, All inboxes, 100 woken messages (sorted): %.2f / %.2f ms\n",
                sorted.wallMs, sorted.cpuMs);
    return 0;
}
