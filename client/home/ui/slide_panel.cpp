/*
 * Overlay that covers its parent with a translucent dim layer and shows a fixed-width panel at its
 * left edge. It watches the parent's resize events to keep covering it while open, closes on a
 * click outside the panel or on Escape, and on opening moves focus into the panel's first
 * focusable child.
 */
#include "client/home/ui/slide_panel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tarnwick {

SlidePanel::SlidePanel(int panelWidth, QWidget* parent)
    : QWidget(parent), m_panelWidth(panelWidth), m_panel(new QWidget(this)) {
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    // The parent must not be null: the filter on it is what keeps the overlay sized to the window.
    parent->installEventFilter(this);
    hide();
}

void SlidePanel::setContent(QWidget* content) {
    content->setParent(m_panel);
    m_panel->layout()->addWidget(content);
    content->show();
}

void SlidePanel::open() {
    fitParent();
    show();
    raise();
    m_panel->setFocus();
    // The widget after the panel in the focus chain can lie outside it when the panel has no
    // focusable children; isAncestorOf keeps focus from going to an unrelated widget.
    if (QWidget* first = m_panel->nextInFocusChain(); first && m_panel->isAncestorOf(first))
        first->setFocus(Qt::TabFocusReason);
}

void SlidePanel::close() {
    hide();
}

void SlidePanel::fitParent() {
    setGeometry(parentWidget()->rect());
    m_panel->setGeometry(0, 0, m_panelWidth, height());
}

void SlidePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 84));
}

void SlidePanel::mousePressEvent(QMouseEvent* event) {
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

void SlidePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SlidePanel::eventFilter(QObject* watched, QEvent* event) {
    // Resizes are followed only while visible; a hidden overlay is fitted again by open().
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        fitParent();
    return QWidget::eventFilter(watched, event);
}

} // namespace tarnwick
