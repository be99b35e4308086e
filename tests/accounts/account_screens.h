#pragma once

// What the account screens' tests share: finding the dialogs and buttons a user would see.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTextDocument>
#include <QtTest>

namespace tarnwick::testing {

// The visible button whose text (or, for icon buttons, accessible name) is `text`.
inline QAbstractButton* buttonNamed(QWidget* parent, const QString& text) {
    if (!parent)
        return nullptr;
    for (auto* button : parent->findChildren<QAbstractButton*>()) {
        if ((button->text() == text || button->accessibleName() == text) && button->isVisible())
            return button;
    }
    return nullptr;
}

// The open dialog of that object name on top, or nullptr.
inline QDialog* openDialog(const QString& objectName) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->objectName() == objectName)
            return dialog;
    }
    return nullptr;
}

// Whether some visible label of the widget shows exactly this text (rich text compared as
// its plain text).
inline bool showsText(QWidget* parent, const QString& text) {
    if (!parent)
        return false;
    for (auto* label : parent->findChildren<QLabel*>()) {
        if (!label->isVisible())
            continue;
        QString shown = label->text();
        if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(shown)) {
            QTextDocument document;
            document.setHtml(shown);
            shown = document.toPlainText();
        }
        if (shown == text)
            return true;
    }
    return false;
}

// Waits for the question dialog and answers it with the button of that text.
inline bool answerQuestion(const QString& answer) {
    if (!QTest::qWaitFor([] { return openDialog(QStringLiteral("question")) != nullptr; }))
        return false;
    QAbstractButton* button = buttonNamed(openDialog(QStringLiteral("question")), answer);
    if (!button)
        return false;
    button->click();
    return true;
}

} // namespace tarnwick::testing
