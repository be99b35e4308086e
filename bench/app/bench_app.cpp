// The whole app against the bundled service with a demo account: start → first rows painted
// (cold and warm), a change → rows painted, a delivered message → row painted, search
// keystrokes → rows painted, resident memory and processor time while idle, each beside its
// goal. It runs the real root window in child processes of itself, each in a private home
// beside a private copy of the demo database, and needs a session bus with an unlocked
// secret service and a private network: run it through bench/app/run_bench_app.sh.

#include "bench/app/app_session.h"
#include "bench/support/demo_service.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

using namespace tarnwick::bench;

namespace {

using Figures = std::map<QString, std::vector<double>>;

// The app signs in only to the server it was built for: the bundled service's default
// address, inside the private network the wrapper script gives the benchmark.
constexpr int appDefaultPort = 8870;

// The outcome of one child: every figure line it printed, the parent-side time to its first line,
// and whether it exited normally with code 0.
struct Run {
    Figures figures;
    double firstLineMs = -1; // the parent's clock: process start → the first figure
    bool ok = false;
};

// Starts this same executable with the given arguments and reads its output line by line until it
// has ended and no full line is left. The first word of each line names a figure and every later
// word is appended as a value. For example, "change_painted_ms 4.1 3.8" adds two values, while a
// line with only a name adds nothing. The child's standard error is forwarded.
Run runChild(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    Run run;
    while (child.state() != QProcess::NotRunning || child.canReadLine()) {
        // Each pass waits at most 1 s for output, then re-checks the process state, so the loop
        // ends once the child has exited.
        if (!child.canReadLine() && !child.waitForReadyRead(1000))
            continue;
        const QStringList words = QString::fromUtf8(child.readLine()).trimmed().split(' ');
        // The clock started before child.start, so this covers process creation and the app's
        // start up to its first printed figure.
        if (run.firstLineMs < 0)
            run.firstLineMs = double(clock.nsecsElapsed()) / 1e6;
        for (qsizetype i = 1; i < words.size(); ++i)
            run.figures[words[0]].push_back(words[i].toDouble());
    }
    // A crash or a nonzero exit marks the run failed, even when figures were read.
    run.ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

// Writing this kernel control needs root. Returns true only when the open succeeds and both bytes
// are written.
bool dropPageCache() {
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (!control.open(QIODevice::WriteOnly))
        return false;
    return control.write("3\n") == 2;
}

// Upper median of a sorted copy: for four values the third smallest, for five the third. Returns
// -1 when there are no values.
double median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double largest(const std::vector<double>& values) {
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// Prints one table line: figure name, median with lowest and highest, unit and goal. An empty
// series shows "not measured" in the value column.
void row(const char* figure, const std::vector<double>& values, const char* unit,
         const char* goal) {
    if (values.empty()) {
        std::printf("%-42s %26s   %s\n", figure, "not measured", goal);
        return;
    }
    const double low = *std::min_element(values.begin(), values.end());
    std::printf("%-42s %8.1f (%.1f–%.1f) %-4s  %s\n", figure, median(values), low, largest(values),
                unit, goal);
}

// Returns the size of the first file under home, at any depth, that matches mail-cache*.v1, or -1
// when none exists. With several matches, the first one the iterator yields is used.
qint64 cacheFileBytes(const QString& home) {
    QDirIterator files(home, {QStringLiteral("mail-cache*.v1")}, QDir::Files,
                       QDirIterator::Subdirectories);
    return files.hasNext() ? QFileInfo(files.next()).size() : -1;
}

// Copies the database together with its -wal and -shm companions when present. QFile::copy will
// not overwrite an existing file, so the target names must be free.
bool copyDatabase(const QString& from, const QString& to) {
    for (const char* suffix : {"", "-wal", "-shm"})
        if (QFile::exists(from + suffix) && !QFile::copy(from + suffix, to + suffix))
            return false;
    return true;
}

// Invoked as "exe --child MODE [ORIGIN [IDLE_SECONDS]]". "signin" and "start" select their runs,
// and any other mode, such as "measure", runs the measured session. Idle time defaults to 300 s.
int childMain(int argc, char** argv) {
    const QString mode = QString::fromUtf8(argv[2]);
    SessionOptions options{argc > 3 ? QString::fromUtf8(argv[3]) : QString(),
                           argc > 4 ? std::atoi(argv[4]) : 300};
    if (mode == QLatin1String("signin"))
        return runSignIn(argc, argv, options);
    if (mode == QLatin1String("start"))
        return runStartOnly(argc, argv);
    return runMeasured(argc, argv, options);
}

} // namespace

int main(int argc, char** argv) {
    // Children re-enter this binary, so the --child check comes before argument checks and before
    // any application object is created here.
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s SERVICE_BINARY DEMO_DATABASE [IDLE_SECONDS=300] [STARTS=5]\n"
                     "  DEMO_DATABASE: a database of the bundled service holding the demo "
                     "account %s (a copy is used)\n",
                     argv[0], demoEmail);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString idleSeconds = QString::number(argc > 3 ? std::atoi(argv[3]) : 300);
    const int starts = argc > 4 ? std::atoi(argv[4]) : 5;
    // Holds the database copy and the children's home, and is removed when main returns.
    QTemporaryDir sandbox;
    const QString db = sandbox.filePath(QStringLiteral("service.db"));
    if (!copyDatabase(QString::fromLocal8Bit(argv[2]), db)) {
        std::fprintf(stderr, "cannot copy the database\n");
        return 1;
    }
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The children get this origin for sign-in and deliveries; an empty origin means the service
    // did not start.
    const QString origin = startService(service, QString::fromLocal8Bit(argv[1]), db, 0,
                                        {QStringLiteral("--test-controls")}, appDefaultPort);
    if (origin.isEmpty()) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    // Every child sees the same private HOME and XDG directories, so the session and cache written
    // by the sign-in child are what the later children load.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = sandbox.filePath(QStringLiteral("home"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    // Unless the caller chose a platform, the children render offscreen, which still delivers
    // paint events to the probe.
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QElapsedTimer clock;
    clock.start();
    // Sign-in must succeed first, because every later child starts from its saved session and
    // cache.
    Run signIn = runChild({"--child", "signin", origin}, environment);
    if (!signIn.ok) {
        std::fprintf(stderr, "sign-in and first sync failed\n");
        return 1;
    }
    const double held = median(signIn.figures["held"]);
    const qint64 cacheBytes = cacheFileBytes(home);
    std::printf("held: %.0f messages; first sync and cache write %.1f s; cache file %.1f MiB\n",
                held, double(clock.elapsed()) / 1e3, double(cacheBytes) / 1048576.0);

    std::vector<double> cold, warm;
    bool coldPossible = true;
    // Each pass runs a cold start after dropping the page cache, then a warm start whose files the
    // cold start has just read back.
    for (int i = 0; i < starts; ++i) {
        // Once a drop fails, no later cold start is attempted, so "cold" holds only runs that
        // followed a successful drop.
        coldPossible = coldPossible && dropPageCache();
        if (coldPossible)
            cold.push_back(runChild({"--child", "start"}, environment).firstLineMs);
        warm.push_back(runChild({"--child", "start"}, environment).firstLineMs);
    }
    std::printf("running the app for the interactive figures and %s s idle...\n",
                qPrintable(idleSeconds));
    std::fflush(stdout);
    // One measured child yields every interactive, memory and idle figure, and it runs for at
    // least idleSeconds.
    Run measured = runChild({"--child", "measure", origin, idleSeconds}, environment);
    Figures& f = measured.figures;

    const double plaintextMiB = double(cacheBytes - 28) / 1048576.0;
    const QByteArray rssGoal = QByteArray("<= 2 x cache plaintext + 60 = ") +
                               QByteArray::number(2 * plaintextMiB + 60, 'f', 0) + " MiB";
    std::printf("\n%-42s %26s   %s\n", "figure", "median (range)", "goal");
    row("start -> first rows painted, cold", cold, "ms", "< 300 ms at any size");
    row("start -> first rows painted, warm", warm, "ms", "< 300 ms at any size");
    row("a change -> rows painted", f["change_painted_ms"], "ms", "< 16 ms");
    row("delivered message -> row painted", f["delivery_painted_ms"], "ms", "< 50 ms");
    row("first search keystroke -> rows painted", f["first_keystroke_ms"], "ms",
        "< 16 ms at 50k, < 25 ms at 100k");
    row("search keystroke -> rows painted", f["keystroke_painted_ms"], "ms",
        "< 16 ms at 50k, < 25 ms at 100k");
    row("search keystroke, rows unchanged (work)", f["keystroke_unpainted_ms"], "ms", "");
    row("RSS after start and sync", f["rss_after_start_mib"], "MiB", rssGoal.constData());
    row("RSS after idle", f["rss_after_idle_mib"], "MiB", rssGoal.constData());
    row(qPrintable(QStringLiteral("processor time idle over %1 s").arg(idleSeconds)),
        f["idle_cpu_s"], "s", "< 0.3 s over 300 s, flat in mailbox size");
    if (!coldPossible)
        std::printf("(cold starts need permission to drop the page cache: run as root)\n");
    // The service is stopped only after every child has run. The exit code reports a failed
    // measured child even though its table was printed.
    service.terminate();
    service.waitForFinished(5000);
    return measured.ok ? 0 : 1;
}
