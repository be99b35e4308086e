// Figures of the visible list and of search over a 50,000-message account built in process.
// Each search figure is printed with the same keystroke searched by a scan alone and with its
// ratio to a plain memmem scan of the same normalised texts for the query's first word. Run a
// Release build: bench/search/bench_search [count].

#include "bench/search/mail_generator.h"
#include "client/base/message_time.h"
#include "client/search/haystack.h"
#include "client/search/normalize.h"
#include "client/search/search_match.h"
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
#include <limits>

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

// Processor time of the whole process, every thread.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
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

    // The index is built ahead, off this thread, as the list is first shown; the event loop
    // takes the worker's results.
    SearchIndexer& indexer = store.viewCaches().searchIndexer;
    const double processStart = processCpuMs();
    tarnwick::visible(store);
    while (indexer.building())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double buildCpuMs = processCpuMs() - processStart;
    const SearchIndexer::Figures built = indexer.lastBuild();
    std::vector<std::shared_ptr<const Haystack>> haystacks;
    qsizetype textBytes = 0;
    for (const Record& message : store.messages) {
        haystacks.push_back(internal::haystack(message));
        textBytes += haystacks.back()->all().size();
    }
    std::printf("index built off this thread in %lld ms, %.0f ms of processor time in all threads "
                "(search texts normalised too): %zu messages, index %.1f MiB; normalised texts "
                "%.0f MB\n",
                static_cast<long long>(built.buildMs), buildCpuMs, built.documents,
                double(built.indexBytes) / (1 << 20), double(textBytes) / 1e6);

    size_t shown = 0;
    const Timing visible = median(21, [&] { shown = tarnwick::visible(store).size(); });
    std::printf("visible, All inboxes, no search: %.2f / %.2f ms (%zu messages)\n", visible.wallMs,
                visible.cpuMs, shown);

    search(store, QStringLiteral("invoice"));
    const Timing firstSearch = once([&] { shown = tarnwick::visible(store).size(); });
    std::printf("first search: %.1f / %.1f ms, %zu found\n", firstSearch.wallMs, firstSearch.cpuMs,
                shown);

    const Query queries[] = {
        {"one word", QStringLiteral("invoice"), QStringLiteral("invoice")},
        {"two words", QStringLiteral("budget review"), QStringLiteral("budget")},
        {"from:", QStringLiteral("from:ann"), QStringLiteral("ann")},
        {"Arabic word", QStringLiteral("اجتماع"), QStringLiteral("اجتماع")},
        {"rare word", QStringLiteral("xibelum"), QStringLiteral("xibelum")},
        {"two letters", QStringLiteral("qz"), QStringLiteral("qz")},
        {"one letter", QStringLiteral("x"), QStringLiteral("x")},
    };
    std::printf("ratio: keystroke with the index / plain scan (wall / processor)\n");
    std::printf("index ms: the words looked up through the index alone (checking its candidates "
                "on two threads), the rest of a keystroke being the list itself\n");
    std::printf("%-12s %19s %9s %7s %19s %19s %6s %12s\n", "query", "keystroke ms", "index ms",
                "found", "scan keystroke ms", "plain scan ms", "GB/s", "ratio");
    for (const Query& query : queries) {
        // A keystroke changes the text, so each run parses it afresh, as typing does. Clearing
        // the field first (untimed) makes each run search every message, as a first word does.
        auto keystroke = [&](size_t& found) {
            int run = 0;
            return median(
                15,
                [&] {
                    search(store, query.text + QString(run++ % 2 ? " " : ""));
                    found = tarnwick::visible(store).size();
                },
                [&] {
                    search(store, QString());
                    tarnwick::visible(store);
                });
        };
        const Timing indexed = keystroke(shown);
        const SearchQuery parsed = SearchQuery::parse(query.text);
        const auto index = indexer.indexFor(store.messages);
        const Timing lookup = median(15, [&] { SearchMatcher(parsed, nowMs(), {}, index); });
        size_t scannedShown = 0;
        indexer.setMinimumMessages(std::numeric_limits<size_t>::max()); // the scan alone
        const Timing scanKeystroke = keystroke(scannedShown);
        indexer.setMinimumMessages(0); // the index for every list from here on
        const QByteArray needle = normalizeSearch(query.scannedWord).toUtf8();
        size_t scanned = 0;
        const Timing scan = median(15, [&] { scanned = plainScan(haystacks, needle); });
        std::printf("%-12s %8.2f / %8.2f %9.2f %7zu %8.2f / %8.2f %8.2f / %8.2f %6.1f %5.2f / "
                    "%4.2f%s\n",
                    query.label, indexed.wallMs, indexed.cpuMs, lookup.wallMs, shown,
                    scanKeystroke.wallMs, scanKeystroke.cpuMs, scan.wallMs, scan.cpuMs,
                    double(textBytes) / scan.cpuMs / 1e6, indexed.wallMs / scan.wallMs,
                    indexed.cpuMs / scan.cpuMs,
                    shown == scannedShown ? "" : "  (DIFFERS from the scan)");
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
