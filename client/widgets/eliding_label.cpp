/*
 * Keeps the full text and draws an elided copy that fits the current width, instead of QLabel's
 * own painting.
 */
#include "client/widgets/eliding_label.h"

#include <QPainter>

namespace tarnwick {

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_full(text) {
    setTextFormat(Qt::PlainText);
    // The Ignored horizontal policy, together with the zero minimum width, lets layouts squeeze
    // the label below its text width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidingLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, contentsRect().width());
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shown);
}

} // namespace tarnwick
