// The whole home screen (top bar, sidebar, list, reader) over a store of 50,000 and 100,000
// messages: how long from a store notification to the rows painted, for a record that changed,
// a message that arrived and a search keystroke. Run with QT_QPA_PLATFORM=offscreen.
//
//   bench_home_redraw [rounds]

#include "client/home/ui/mail_home.h"
#include "client/home/ui/message_list_model.h"
#include "client/home/ui/message_list_pane.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/views/search_text.h"
#include "client/views/visible_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tarnwick;

namespace {

constexpr int mailboxCount = 6;

Record demoMessage(qint64 id, int i, const QDateTime& received) {
    Record record;
    record.setInteger("id", id);
    record.setInteger("mailbox_id", i % mailboxCount + 1);
    record.setText("address", QStringLiteral("box%1@x.org").arg(i % mailboxCount + 1));
    record.setText("folder", QStringLiteral("inbox"));
    record.setText("sender", QStringLiteral("Person %1 <p%1@x.org>").arg(i % 997));
    record.setText("recipient", QStringLiteral("box%1@x.org").arg(i % mailboxCount + 1));
    record.setText("subject",
                   QStringLiteral("Subject line number %1 about topic %2").arg(i).arg(i % 113));
    record.setText("preview", QStringLiteral("A short preview of message %1").arg(i));
    record.setText("received_at", received.toString(Qt::ISODate));
    record.setBool("is_read", i % 7 != 0);
    record.setBool("flagged", i % 31 == 0);
    record.setBool("has_attachments", i % 11 == 0);
    return record;
}

void fill(MailStore& store, int count) {
    for (int box = 1; box <= mailboxCount; ++box) {
        Record mailbox;
        mailbox.setInteger("id", box);
        mailbox.setText("address", QStringLiteral("box%1@x.org").arg(box));
        store.boxes.push_back(mailbox);
    }
    store.messages.reserve(size_t(count) + 64);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // Parsed from JSON text, as the cache and the service's replies make them.
    for (int i = 0; i < count; ++i)
        store.messages.push_back(
            *Record::parse(demoMessage(count - i, i, start.addSecs(-60LL * i)).toJsonText()));
}

// The memory the process holds now, in bytes.
double residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 : 0;
}

double timeIt(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// A notification, then everything the event loop does for it: queued work and the paint.
void settle() {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

struct Figure {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    void print(const char* name, const char* goal) {
        std::sort(ms.begin(), ms.end());
        std::printf("  %-34s median %7.1f ms  max %7.1f ms  (%zu runs; goal %s)\n", name,
                    ms[ms.size() / 2], ms.back(), ms.size(), goal);
    }
};

void run(int count, int rounds) {
    MailStore store;
    store.persistCache = false;
    malloc_trim(0); // what the run before freed goes back first
    const double before = residentBytes();
    fill(store, count);
    std::printf("%d messages: %.0f bytes resident per message record\n", count,
                (residentBytes() - before) / count);

    std::unique_ptr<MailHome> home;
    const double firstMs = timeIt([&] {
        home = std::make_unique<MailHome>(store);
        home->resize(1400, 900);
        home->show();
        settle();
    });
    std::printf("  %-34s %7.1f ms\n", "screen built and first painted", firstMs);
    // A message is open in the reader, as it mostly is.
    choose(store, store.messages[25].integer("id"));
    settle();

    Figure change;
    for (int round = 0; round < rounds; ++round) {
        Record& message = store.messages[size_t(round % 20)];
        change.add(timeIt([&] {
            message.setBool("is_read", !message.isTrue("is_read"));
            store.changed();
            settle();
        }));
    }
    change.print("store change -> rows painted", "< 16 ms");

    Figure arrival;
    qint64 nextId = count + 1;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int round = 0; round < rounds; ++round) {
        Record fresh = demoMessage(nextId, int(nextId), start.addSecs(round + 1));
        ++nextId;
        arrival.add(timeIt([&] {
            store.messages.insert(store.messages.begin(), fresh);
            store.changed();
            settle();
        }));
    }
    arrival.print("arrival -> row painted", "< 50 ms");

    // Typing a word and taking it back, letter by letter, as the debounce hands them over.
    const QStringList typed{"t", "to", "top", "topi", "topic", "topic ", "topic 4", "topic 42"};
    Figure keystroke;
    for (int round = 0; round < std::max(1, rounds / 8); ++round) {
        QStringList texts = typed;
        for (qsizetype i = typed.size() - 2; i >= 0; --i)
            texts << typed[i];
        texts << QString();
        for (const QString& text : texts)
            keystroke.add(timeIt([&] {
                search(store, text);
                settle();
            }));
    }
    keystroke.print("search keystroke -> rows painted",
                    count > 50000 ? "< 25 ms at 100k" : "< 16 ms at 50k");
    std::printf("  list rows now: %d\n", home->listPane()->model()->rowCount());
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    applyTheme(Brightness::light);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
    for (int count : {50000, 100000})
        run(count, rounds);
    return 0;
}
