#pragma once

#include <QHash>

#include <functional>

class QKeyEvent;

namespace tarnwick {

// Single keys of the home screen (Qt::Key → what it does).
using KeyBindings = QHash<int, std::function<void()>>;

// Runs the action bound to a pressed key; true when the key was handled. Releases, keys typed
// into a text field and keys held with Meta, Control, Alt or Shift are left alone.
bool messageKey(const QKeyEvent* event, const KeyBindings& bindings);

// The widget with the keyboard focus is a text editor or lies inside one.
bool typingInTextField();

} // namespace tarnwick
