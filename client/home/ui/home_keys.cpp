/*
 * Defines the home screen's keyboard commands. buildShortcuts turns Control combinations into
 * QShortcut objects. singleKeys returns a table of plain keys that MailHome's event filter passes
 * to messageKey. Single keys are not shortcuts: they take effect only through messageKey, which
 * ignores them while a text field has focus.
 */
#include "client/home/ui/mail_home.h"

#include "client/actions/message_actions.h"
#include "client/home/ui/search_field.h"
#include "client/store/mail_store.h"

#include <QShortcut>

namespace tarnwick {

// Control shortcuts reach the whole home screen, text fields included, but not a dialog
// over it.
void MailHome::buildShortcuts() {
    auto shortcut = [this](QKeyCombination keys, std::function<void()> action) {
        auto* result = new QShortcut(QKeySequence(keys), this);
        // WidgetWithChildrenShortcut fires only while the focus is in this widget or one of its
        // descendants, so separate windows such as dialogs do not trigger it.
        result->setContext(Qt::WidgetWithChildrenShortcut);
        connect(result, &QShortcut::activated, this, std::move(action));
    };
    shortcut(Qt::CTRL | Qt::Key_N, [this] { compose(); });
    shortcut(Qt::CTRL | Qt::Key_R, [this] { respond(MessageAction::Reply); });
    shortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_R, [this] { respond(MessageAction::ReplyAll); });
    shortcut(Qt::CTRL | Qt::Key_J, [this] { respond(MessageAction::Forward); });
    // Focusing the field and then selecting all its text makes new typing replace the previous
    // query.
    shortcut(Qt::CTRL | Qt::Key_F, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    shortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_U, [this] { toggleRead(m_store); });
    shortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_M, [this] { respond(MessageAction::Move); });
}

KeyBindings MailHome::singleKeys() {
    // Delete and Backspace share one action.
    auto deleteMessage = [this] { respond(MessageAction::Delete); };
    return {
        {Qt::Key_Delete, deleteMessage},
        {Qt::Key_Backspace, deleteMessage},
        {Qt::Key_E, [this] { respond(MessageAction::Archive); }},
        {Qt::Key_B, [this] { respond(MessageAction::Snooze); }},
        {Qt::Key_Down, [this] { moveSelection(1); }},
        {Qt::Key_Up, [this] { moveSelection(-1); }},
    };
}

} // namespace tarnwick
