#pragma once

// Watches the real app paint its message list: an application whose event dispatch notes when
// a paint of the list's viewport has finished, so a benchmark can time "something happened →
// the rows on screen show it".

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

namespace tarnwick::bench {

class PaintProbe : public QApplication {
public:
    PaintProbe(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Milliseconds since the process's main() began.
    double sinceStart() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    // Runs the event loop until a paint of the message list ends for which `accept` holds (any
    // paint when empty), or `timeoutMs` passed; the time of that paint's end, or -1.
    double waitForListPaint(int timeoutMs, const std::function<bool()>& accept = {});
    // Runs the event loop until `done` holds or `timeoutMs` passed; whether it held.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs);
    // Runs the event loop for `ms` milliseconds.
    static void settle(int ms);
    // Rows in the message list on screen; 0 before the home screen exists.
    int listRows() const;

private:
    QElapsedTimer m_clock;
    QObject* m_viewport = nullptr;
    long m_paints = 0;
    double m_lastPaintEnd = -1;
};

} // namespace tarnwick::bench
