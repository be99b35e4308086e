#pragma once

#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace tarnwick {

class MailStore;

// The accounts' grouping menu: "No groups", "By provider", "My groups" (the current one
// checked) and "Edit my groups…". Choosing a grouping saves it as a preference.
QMenu* groupingMenu(MailStore& store, QWidget* parent, std::function<void()> editGroups);

} // namespace tarnwick
