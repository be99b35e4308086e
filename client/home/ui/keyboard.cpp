/*
 * Decides whether a key press is a single-key command for the message list. typingInTextField
 * walks from the focused widget up through its parents looking for a text editor. messageKey
 * rejects anything but a press, keys typed while an editor has focus and keys held with a
 * modifier, then looks the key up in the bindings and runs what it finds.
 */
#include "client/home/ui/keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tarnwick {
namespace {

bool isTextEditor(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

bool typingInTextField() {
    // Walking up through the parents means a focused child inside an editor counts as typing too.
    for (const QWidget* widget = QApplication::focusWidget(); widget;
         widget = widget->parentWidget()) {
        if (isTextEditor(widget))
            return true;
    }
    return false;
}

bool messageKey(const QKeyEvent* event, const KeyBindings& bindings) {
    if (event->type() != QEvent::KeyPress)
        return false;
    if (typingInTextField())
        return false;
    // The keypad modifier is not in the mask, so keys from the number pad still match their
    // bindings.
    constexpr auto held =
        Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    if (event->modifiers() & held)
        return false;
    // With Shift excluded above, a letter key arrives as its Qt::Key code, e.g. Qt::Key_E for "e".
    auto action = bindings.constFind(event->key());
    if (action == bindings.constEnd())
        return false;
    (*action)();
    return true;
}

} // namespace tarnwick
