/*
 * Draws a 270° arc and turns it 30° every 40 ms, repainting on each tick. `showEvent` starts the
 * timer and `hideEvent` stops it, so a hidden spinner does no work.
 */
#include "client/widgets/busy_spinner.h"

#include <QPainter>

namespace tarnwick {

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    // Mouse events pass through to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn.setInterval(40);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        // Twelve ticks make a full turn, which takes 480 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusySpinner::setColour(QColor colour) {
    m_colour = colour;
    update();
}

QColor BusySpinner::colour() const {
    // Read on each paint, so without a colour of its own the arc follows palette changes.
    return m_colour.value_or(palette().color(QPalette::ButtonText));
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour(), 2.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Angles are in sixteenths of a degree. A negated start moves the arc clockwise as `m_angle`
    // grows. The 2 px inset keeps the 2 px pen inside the widget.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

// The timer runs only while the spinner can be seen.
void BusySpinner::showEvent(QShowEvent*) {
    m_turn.start();
}

void BusySpinner::hideEvent(QHideEvent*) {
    m_turn.stop();
}

} // namespace tarnwick
