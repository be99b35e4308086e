#pragma once

class QPainter;
class QWidget;

namespace tarnwick {

// The keyboard focus ring drawn by the app's own painted controls: a rounded outline in the
// brand colour just inside the widget's edge.
void paintFocusRing(QPainter& painter, const QWidget& widget);

} // namespace tarnwick
