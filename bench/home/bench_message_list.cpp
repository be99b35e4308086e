// The message list with 50,000 messages: the model update and first paint after a store
// notification, and the repaint after one record changed. Run with QT_QPA_PLATFORM=offscreen.

#include "client/home/ui/message_list_model.h"
#include "client/home/ui/message_list_pane.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/views/visible_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <cstdio>
#include <memory>

using namespace tarnwick;

namespace {

// Builds 50,000 message records in memory, shows a MessageListPane in an offscreen window and
// times three steps. It times computing the store's visible list, handing that list to the pane's
// model with a forced layout and a render, and the same hand-over and render after one record has
// changed. Rendering into a pixmap puts the painting into the measured time, since nothing reaches
// a screen.
constexpr int messageCount = 50000;

RecordList demoMessages() {
    RecordList list;
    list.reserve(messageCount);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < messageCount; ++i) {
        Record record;
        // Ids fall from 50000 to 1 while received_at steps back 600 s per index, so the newest
        // message carries the highest id: i = 0 is id 50000 received now, and i = 1 is id 49999
        // ten minutes earlier.
        record.setInteger("id", messageCount - i);
        record.setText("address", QStringLiteral("box%1@x.org").arg(i % 6));
        record.setText("sender", QStringLiteral("Person %1 <p%1@x.org>").arg(i % 997));
        record.setText("subject", QStringLiteral("Subject line number %1").arg(i));
        record.setText("preview", QStringLiteral("A short preview of message %1").arg(i));
        record.setText("received_at", start.addSecs(-600LL * i).toString(Qt::ISODate));
        record.setBool("is_read", i % 7 != 0);
        list.push_back(record);
    }
    return list;
}

double timeIt(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    applyTheme(Brightness::light);
    MailStore store;
    MessageListPane pane(store, {});
    pane.resize(400, 900);
    pane.show();
    QApplication::processEvents();
    QPixmap canvas(pane.size());
    store.messages = demoMessages();

    // Shared, as the pane hands the model the store's visible list.
    std::shared_ptr<const RecordList> visible;
    double visibleMs =
        timeIt([&] { visible = std::make_shared<const RecordList>(tarnwick::visible(store)); });
    // doItemsLayout makes the view lay out its rows at once rather than at a later event, so
    // resetMs includes layout as well as the model update and the paint.
    double resetMs = timeIt([&] {
        pane.model()->refresh(visible);
        pane.view()->doItemsLayout();
        pane.render(&canvas);
    });
    // Record 3 was built with is_read = true (3 % 7 != 0), so setting it false is a real change
    // for the model to notice.
    store.messages[3].setBool("is_read", false);
    // The new visible list is computed before the timer starts, so changeMs counts only the model
    // update and the repaint.
    visible = std::make_shared<const RecordList>(tarnwick::visible(store));
    double changeMs = timeIt([&] {
        pane.model()->refresh(visible);
        pane.render(&canvas);
    });
    std::printf("%d messages: visible() %.1f ms; model update + first paint %.1f ms; "
                "one-record change + repaint %.1f ms\n",
                messageCount, visibleMs, resetMs, changeMs);
    return 0;
}
