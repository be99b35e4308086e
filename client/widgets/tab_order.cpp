#include "client/widgets/tab_order.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace tarnwick {
namespace {

void collect(QWidget* widget, std::vector<QWidget*>& chain);

void collectLayout(QLayout* layout, std::vector<QWidget*>& chain, std::vector<QWidget*>& seen) {
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem* item = layout->itemAt(index);
        if (QWidget* widget = item->widget()) {
            seen.push_back(widget);
            collect(widget, chain);
        } else if (QLayout* inner = item->layout()) {
            collectLayout(inner, chain, seen);
        }
    }
}

// Depth first: the widget itself, then what its layout holds in layout order, then children
// placed by hand (overlays, such as the notice bar), in the order they were made.
void collect(QWidget* widget, std::vector<QWidget*>& chain) {
    if (widget->focusPolicy() & Qt::TabFocus)
        chain.push_back(widget);
    std::vector<QWidget*> seen;
    if (QLayout* layout = widget->layout())
        collectLayout(layout, chain, seen);
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || std::find(seen.begin(), seen.end(), child) != seen.end())
            continue;
        collect(child, chain);
    }
}

} // namespace

void followLayoutInTabOrder(QWidget* root) {
    std::vector<QWidget*> chain;
    collect(root, chain);
    for (std::size_t index = 1; index < chain.size(); ++index)
        QWidget::setTabOrder(chain[index - 1], chain[index]);
}

} // namespace tarnwick
