#include "client/widgets/choice_dialog.h"

#include <QCoroSignal>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace tarnwick {

QCoro::Task<int> askChoice(QWidget* parent, Choice choice) {
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowTitle(choice.title);
    box->setText(choice.title);
    box->setInformativeText(choice.text);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < choice.answers.size(); ++i) {
        // Roles only place the buttons; the answer is read from the button clicked.
        auto role =
            i + 1 == choice.answers.size() ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        QPushButton* button = box->addButton(choice.answers[i], role);
        if (i == choice.emphasised)
            box->setDefaultButton(button);
        buttons << button;
    }
    // Escape answers the first choice, the one that changes nothing ("Cancel", "Stay here").
    // With two or more answers that only place as rejecting, the box would find no escape
    // answer of its own and ignore the key.
    if (!buttons.isEmpty())
        box->setEscapeButton(buttons.first());
    auto finished = qCoro(box.data(), &QDialog::finished);
    box->open();
    co_await std::move(finished);
    if (!box)
        co_return -1;
    int chosen = int(buttons.indexOf(box->clickedButton()));
    box->deleteLater();
    co_return chosen;
}

} // namespace tarnwick
