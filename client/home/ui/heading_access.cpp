/*
 * Gives sidebar rows that fold a group an accessibility interface that presents them as expandable
 * buttons. headingAccess works as a factory: it builds a HeadingAccess only for a NavItem whose
 * entry has an expanded value, and returns nullptr otherwise. HeadingAccess takes its expanded and
 * collapsed state from the item's entry on every query and carries out the press action by
 * clicking the item.
 */
#include "client/home/ui/heading_access.h"

#include "client/home/ui/nav_item.h"

#include <QAccessibleWidget>

namespace tarnwick {
namespace {

class HeadingAccess : public QAccessibleWidget {
public:
    explicit HeadingAccess(NavItem* item) : QAccessibleWidget(item, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const std::optional<bool> expanded = item()->entry().expanded;
        // When expanded is unset, the state from QAccessibleWidget is passed through unchanged.
        if (expanded) {
            state.expandable = true;
            state.expanded = *expanded;
            state.collapsed = !*expanded;
        }
        return state;
    }

    QStringList actionNames() const override {
        // Press is listed first, ahead of the widget's other actions.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        // Pressing clicks the item, which runs the same handler as a mouse click; any other action
        // goes to the base class.
        if (action == pressAction())
            item()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    NavItem* item() const { return static_cast<NavItem*>(widget()); }
};

} // namespace

QAccessibleInterface* headingAccess(const QString&, QObject* object) {
    auto* item = qobject_cast<NavItem*>(object);
    // Returning nullptr lets other factories or Qt's default describe the object.
    if (!item || !item->entry().expanded)
        return nullptr;
    return new HeadingAccess(item);
}

} // namespace tarnwick
