// Kills a process that keeps writing the sealed mail cache with SIGKILL at random moments,
// many times over, and checks after every kill that the cache opens with either the content
// of the last write that finished or of the one that was under way: never a torn file, never
// an empty list where mail was.
//
//   cache_kill_loop [rounds] [messages]        (default: 200 rounds of 3000 messages)
//
// The writer is this same program started with "--writer"; it writes generation after
// generation through the store's real cache writer and prints each finished generation.

#include "client/store/mail_store.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

using namespace tarnwick;

namespace {

const QString kCacheKeyName = QStringLiteral("cache_key");

QString subjectOf(qint64 generation, int index) {
    return QStringLiteral("Generation %1, message %2").arg(generation).arg(index);
}

// The generation every message of `messages` carries, or -1 when they disagree or there are
// not `count` of them.
qint64 generationOf(const RecordList& messages, int count) {
    if (messages.size() != size_t(count))
        return -1;
    const qint64 generation = messages.front().integer("generation").value_or(-1);
    for (int i = 0; i < count; ++i) {
        const Record& message = messages[size_t(i)];
        if (message.integer("generation") != generation ||
            message.text("subject") != subjectOf(generation, i))
            return -1;
    }
    return generation;
}

int runWriter(const QString& key, qint64 firstGeneration, int count) {
    testing::FakePlatform fakes;
    fakes.vault->values.insert(kCacheKeyName, key);
    MailStore store;
    for (qint64 generation = firstGeneration;; ++generation) {
        store.messages.clear();
        for (int i = 0; i < count; ++i) {
            Record message;
            message.setInteger("id", 1000000 + i);
            message.setInteger("generation", generation);
            message.setText("subject", subjectOf(generation, i));
            message.setText("body", QString(400, QChar(u'a' + int(generation % 26))));
            store.messages.push_back(std::move(message));
        }
        testing::await(store.saveCache(), 600000);
        std::printf("%lld\n", static_cast<long long>(generation));
        std::fflush(stdout);
    }
}

struct Outcome {
    int previous = 0; // the last finished write's content
    int next = 0;     // the content of the write that was under way
    int noFile = 0;   // killed before the first write finished
    int broken = 0;
};

int runLoop(int rounds, int count) {
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    const QString key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    testing::FakePlatform fakes;
    fakes.vault->values.insert(kCacheKeyName, key);

    Outcome outcome;
    qint64 lastFinished = 0;
    QElapsedTimer total;
    total.start();
    for (int round = 0; round < rounds; ++round) {
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--writer"), key, QString::number(lastFinished + 1),
                      QString::number(count)});
        if (!writer.waitForStarted()) {
            std::fprintf(stderr, "the writer did not start\n");
            return 1;
        }
        // Long enough for start-up and a few writes, so kills land anywhere in a write.
        const int delayMs = 40 + int(QRandomGenerator::global()->bounded(400));
        writer.waitForFinished(delayMs);
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished();
        for (const QByteArray& line : writer.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                lastFinished = std::max(lastFinished, line.toLongLong());

        MailStore reopened;
        testing::await(reopened.loadCache(), 600000);
        const bool exists = QFile::exists(reopened.cacheFile());
        const qint64 found = exists ? generationOf(reopened.messages, count) : 0;
        if (!exists && lastFinished == 0) {
            ++outcome.noFile;
        } else if (!reopened.statusMessage.isEmpty() || found < 0) {
            ++outcome.broken;
            std::fprintf(stderr, "round %d: the cache did not open whole\n", round + 1);
        } else if (found == lastFinished) {
            ++outcome.previous;
        } else if (found == lastFinished + 1) {
            ++outcome.next;
            lastFinished = found;
        } else {
            ++outcome.broken;
            std::fprintf(stderr, "round %d: generation %lld after %lld\n", round + 1,
                         static_cast<long long>(found), static_cast<long long>(lastFinished));
        }
    }
    std::printf("%d kills of a writer of %d messages in %.0f s; generations written: %lld\n",
                rounds, count, double(total.elapsed()) / 1000,
                static_cast<long long>(lastFinished));
    std::printf("opened with the last finished write: %d\n", outcome.previous);
    std::printf("opened with the write under way:     %d\n", outcome.next);
    std::printf("no file yet:                         %d\n", outcome.noFile);
    std::printf("torn or unreadable:                  %d\n", outcome.broken);
    return outcome.broken == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 5 && arguments[1] == QLatin1String("--writer"))
        return runWriter(arguments[2], arguments[3].toLongLong(), arguments[4].toInt());
    const int rounds = arguments.size() > 1 ? arguments[1].toInt() : 200;
    const int count = arguments.size() > 2 ? arguments[2].toInt() : 3000;
    return runLoop(rounds, count);
}
