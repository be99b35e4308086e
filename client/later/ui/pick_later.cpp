/*
 * Runs a two-step modal choice of a later time. chooseFixed shows one button per preset plus a
 * by-hand entry and reports the click through a shared Chosen; pickLater opens the
 * calendar-and-time dialog only when the by-hand entry was chosen. Both dialogs are opened without
 * blocking and awaited through their finished signal, and QPointer guards cover a dialog or
 * context destroyed while waiting. Both steps use one captured now, while the final future check
 * reads the clock again.
 */
#include "client/later/ui/pick_later.h"

#include <QCoreApplication>

#include "client/later/later_times.h"
#include "client/platform/platform.h"
#include "client/theme/ui/theme.h"

#include <QCalendarWidget>
#include <QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

constexpr int kPickedDaysAhead = 365;
constexpr int kOptionHeight = 40;

// One option: its name at the left, the time it stands for at the right.
QPushButton* optionButton(const QString& label, const QString& time, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("laterOption"));
    button->setAccessibleName(label);
    button->setFlat(true);
    button->setMinimumHeight(kOptionHeight);
    button->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(16, 0, 16, 0);
    auto* name = new QLabel(label, button);
    name->setFont(uiFont(14));
    row->addWidget(name, 1);
    if (!time.isEmpty()) {
        auto* when = new QLabel(time, button);
        when->setFont(uiFont(13));
        QPalette colours = when->palette();
        colours.setColor(QPalette::WindowText, themeColor(sub()));
        when->setPalette(colours);
        row->addWidget(when);
    }
    // The labels let clicks pass through, so the whole button area responds.
    for (QLabel* text : button->findChildren<QLabel*>())
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

// A set when means a preset was chosen, pickByHand means the by-hand entry, and neither means the
// dialog was dismissed.
struct Chosen {
    std::optional<QDateTime> when;
    bool pickByHand = false;
};

QCoro::Task<Chosen> chooseFixed(QWidget* context, const QString& title, const QDateTime& now) {
    QPointer<QDialog> dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("pickLater"));
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setMinimumWidth(320);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 16, 0, 8);
    column->setSpacing(0);
    auto* heading = new QLabel(title, dialog);
    heading->setFont(uiFont(17, Weight::Medium));
    heading->setContentsMargins(16, 0, 16, 8);
    column->addWidget(heading);
    // Shared, so the click lambdas and the coroutine all see the same result after the dialog
    // closes.
    auto chosen = std::make_shared<Chosen>();
    for (const LaterChoice& choice : laterChoices(now)) {
        QPushButton* option = optionButton(choice.label, laterLabel(choice.when, now), dialog);
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, chosen, choice] {
            chosen->when = choice.when;
            dialog->accept();
        });
        column->addWidget(option);
    }
    column->addWidget(makeDivider(Qt::Horizontal, dialog));
    QPushButton* byHand =
        optionButton(QCoreApplication::translate("PickLater", "Pick date and time…"), {}, dialog);
    QObject::connect(byHand, &QPushButton::clicked, dialog, [dialog, chosen] {
        chosen->pickByHand = true;
        dialog->accept();
    });
    column->addWidget(byHand);

    // The awaiter is made before open() so the finished signal cannot be missed.
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    dialog->open();
    co_await std::move(finished);
    // The dialog is gone when its context was destroyed; otherwise deletion is deferred, because
    // the coroutine can resume while the dialog is still delivering finished.
    if (dialog)
        dialog->deleteLater();
    co_return *chosen;
}

// The date and time pickers: dates from today to a year ahead, 08:00 to start with.
QCoro::Task<std::optional<QDateTime>> pickByHand(QWidget* context, const QString& title,
                                                 const QDateTime& now) {
    QPointer<QDialog> dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("pickDateTime"));
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setMinimumDate(now.date());
    // Example: a now of 10 March limits the calendar to dates from 10 March up to one year later
    // and preselects 11 March.
    calendar->setMaximumDate(now.addDays(kPickedDaysAhead).date());
    calendar->setSelectedDate(now.addDays(1).date());
    calendar->setGridVisible(false);
    column->addWidget(calendar);
    auto* time = new QTimeEdit(QTime(8, 0), dialog);
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    column->addWidget(time);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);

    auto finished = qCoro(dialog.data(), &QDialog::finished);
    dialog->open();
    const int result = co_await std::move(finished);
    if (!dialog)
        co_return std::nullopt;
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    // Seconds are dropped, and the time is taken in the system zone.
    QDateTime picked(calendar->selectedDate(), QTime(time->time().hour(), time->time().minute()),
                     QTimeZone::systemTimeZone());
    // A fresh clock reading is used because the dialog may have stayed open a long time. Example:
    // choosing today 08:00 at 10:00 yields nothing, just like Cancel.
    if (picked <= tarnwick::now())
        co_return std::nullopt;
    co_return picked;
}

} // namespace

QCoro::Task<std::optional<QDateTime>> pickLater(QWidget* context, QString title) {
    const QDateTime now = tarnwick::now();
    // Tracks whether the context survives the first dialog before it is used as the parent of the
    // second.
    QPointer<QWidget> owner = context;
    Chosen chosen = co_await chooseFixed(context, title, now);
    // Returns the chosen preset, or nothing when the first dialog was dismissed without choosing
    // the by-hand entry.
    if (chosen.when || !chosen.pickByHand)
        co_return chosen.when;
    if (!owner)
        co_return std::nullopt;
    std::optional<QDateTime> picked = co_await pickByHand(owner, title, now);
    co_return picked;
}

} // namespace tarnwick
