/*
 * Subclasses the application so every event passes through notify(). There, a paint delivered to
 * the message list's viewport increments a counter and records when it ended. waitForListPaint
 * compares that counter with the value it last saw while pumping events, so only paints after the
 * call count. It then returns the recorded end time. The clock starts in the constructor, so every
 * time shares one origin.
 */
#include "bench/app/paint_probe.h"

#include "client/home/ui/message_list_pane.h"

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace tarnwick::bench {

PaintProbe::PaintProbe(int& argc, char** argv) : QApplication(argc, argv) {
    m_clock.start();
}

bool PaintProbe::notify(QObject* receiver, QEvent* event) {
    const bool paint = event->type() == QEvent::Paint;
    // The paint is dispatched before anything is recorded, so m_lastPaintEnd marks its end, not
    // its start.
    const bool handled = QApplication::notify(receiver, event);
    if (!paint)
        return handled;
    auto* view = qobject_cast<MessageListView*>(receiver->parent());
    if (view && view->viewport() == receiver) {
        m_viewport = receiver;
        ++m_paints;
        m_lastPaintEnd = sinceStart();
    }
    return handled;
}

double PaintProbe::waitForListPaint(int timeoutMs, const std::function<bool()>& accept) {
    QDeadlineTimer deadline(timeoutMs);
    long seen = m_paints;
    while (!deadline.hasExpired()) {
        processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (m_paints == seen)
            continue;
        seen = m_paints;
        if (!accept || accept())
            return m_lastPaintEnd;
    }
    return -1;
}

bool PaintProbe::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void PaintProbe::settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int PaintProbe::listRows() const {
    for (QWidget* top : topLevelWidgets())
        if (auto* view = top->findChild<MessageListView*>(); view && view->model())
            return view->model()->rowCount();
    return 0;
}

} // namespace tarnwick::bench
