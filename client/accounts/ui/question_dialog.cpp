/*
 * Builds a modal yes/no dialog from a Question and returns its answer as a coroutine.
 * questionDialog lays out the title, the escaped body and the two buttons, with yes as the
 * default. ask opens the dialog without blocking, waits until it closes, then reads the result.
 */
#include "client/accounts/ui/question_dialog.h"

#include "client/organize/ui/dialog_parts.h"
#include "client/theme/ui/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// Shared by the title and the body so both wrap at the same width.
constexpr int bodyWidth = 420;

// Plain text shown with a line height of 1.45: the label's rich text carries the spacing, so
// the body is escaped first.
QLabel* bodyLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    // Escaping comes first so the body's markup shows as text; newlines then become breaks, since
    // rich text ignores them. Example: "a<b\nc" becomes "a&lt;b<br>c".
    label->setText(QStringLiteral("<div style=\"line-height:145%\">%1</div>")
                       .arg(text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))));
    label->setWordWrap(true);
    label->setFixedWidth(bodyWidth);
    label->setFont(uiFont(14));
    label->setStyleSheet(QStringLiteral("color: %1").arg(themeColor(sub()).name()));
    return label;
}

QDialog* questionDialog(QWidget* parent, const Question& question) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("question"));
    dialog->setWindowTitle(question.title);
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto* title = new QLabel(question.title, dialog);
    title->setWordWrap(true);
    title->setFixedWidth(bodyWidth);
    title->setFont(uiFont(18, Weight::Bold));
    column->addWidget(title);
    column->addWidget(bodyLabel(question.body, dialog));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* no = new QPushButton(question.no, dialog);
    setButtonKind(no, ButtonKind::Text);
    auto* yes = new QPushButton(question.yes, dialog);
    setButtonKind(yes, ButtonKind::Filled);
    // Danger overrides the filled look with a red background through a stylesheet.
    if (question.look == YesLook::Danger)
        yes->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }")
                               .arg(themeColor(flagRed()).name()));
    // Default button, so Enter answers yes.
    yes->setDefault(true);
    // Escape or the close button also reject, which ask reads as no.
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    column->addLayout(buttons);
    return dialog;
}

} // namespace

QCoro::Task<bool> ask(QWidget* parent, Question question) {
    // QPointer turns null if the dialog is destroyed while waiting, for example with its parent;
    // ask then answers false.
    QPointer<QDialog> dialog = questionDialog(parent, question);
    // open() returns at once, unlike exec(), so the coroutine suspends instead of running a nested
    // event loop.
    dialog->open();
    co_await untilClosed(dialog);
    if (!dialog)
        co_return false;
    // Deletion waits for the event loop, so the result can still be read on the next line.
    dialog->deleteLater();
    co_return dialog->result() == QDialog::Accepted;
}

} // namespace tarnwick
