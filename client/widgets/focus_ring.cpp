/*
 * Paints the app's own focus outline.
 */
#include "client/widgets/focus_ring.h"

#include "client/theme/palette.h"
#include "client/theme/ui/theme.h"

#include <QPainter>
#include <QWidget>

namespace tarnwick {

void paintFocusRing(QPainter& painter, const QWidget& widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(themeColor(brand()), 2));
    painter.setBrush(Qt::NoBrush);
    // The 2 px pen centred 1 px inside the edge covers exactly the outermost two pixels.
    painter.drawRoundedRect(QRectF(widget.rect()).adjusted(1, 1, -1, -1), 4, 4);
    painter.restore();
}

} // namespace tarnwick
