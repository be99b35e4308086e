/*
 * Small helpers shared by the organizing dialogs: a coroutine that waits until a dialog closes,
 * and factories for labels styled as a dialog title or as wrapping plain text.
 */
#include "client/organize/ui/dialog_parts.h"

#include "client/base/chain.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/text_style.h"

#include <QDialog>
#include <QLabel>

#include <memory>

namespace tarnwick {

QCoro::Task<> untilClosed(QDialog* dialog) {
    // The gate is shared with both lambdas, and the isOpen check keeps it from being opened twice
    // when a dialog both finishes and is destroyed.
    auto closed = std::make_shared<Gate>();
    auto openOnce = [closed] {
        if (!closed->isOpen())
            closed->open();
    };
    QObject::connect(dialog, &QDialog::finished, openOnce);
    QObject::connect(dialog, &QObject::destroyed, openOnce);
    co_await *closed;
}

QLabel* dialogTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    styleText(title, ink(), 17, TextWeight::Bold);
    return title;
}

QLabel* textLine(const QString& text, Argb colour, qreal size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text keeps addresses and names from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    styleText(label, colour, size);
    return label;
}

} // namespace tarnwick
