/*
 * Runs the "Move to folder" picker as a coroutine. pickFolder opens the dialog without blocking,
 * showing an indeterminate bar while it awaits the folder load through outcomeOf, which turns any
 * exception into failure text and, for ReconnectNeeded, the mailbox. It then switches the stacked
 * page to that failure, a no-folders text or the folder list. A folder choice writes the shared
 * result and accepts the dialog; a Gate opened on finish or destruction lets the coroutine resume
 * and return that result, which stays nullopt on cancel.
 */
#include "client/reader/ui/move_folder_dialog.h"

#include "client/base/chain.h"
#include "client/service/errors.h"
#include "client/theme/ui/theme.h"
#include "client/widgets/icons.h"
#include "client/widgets/text_style.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

QString noFolders() {
    return QCoreApplication::translate("MoveFolderDialog", "This account has no folders.");
}

QLabel* centredText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    styleText(label, sub(), 13);
    return label;
}

QWidget* busy(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    auto* bar = new QProgressBar(holder);
    // A range of 0 to 0 makes the bar an indeterminate busy indicator.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(120);
    column->addWidget(bar, 0, Qt::AlignCenter);
    return holder;
}

// The rows of the folders; a click, or Enter on the current row, chooses one and closes the
// dialog.
QListWidget* folderRows(const RecordList& folders, QDialog* dialog, std::optional<Record>& pick) {
    auto* list = new QListWidget(dialog);
    list->setFrameShape(QFrame::NoFrame);
    list->setAccessibleName(QCoreApplication::translate("MoveFolderDialog", "Folders"));
    // A ring while the list has the keyboard; the transparent border keeps its size.
    list->setStyleSheet(QStringLiteral("QListWidget { border: 2px solid transparent; }"
                                       "QListWidget:focus { border-color: %1; }")
                            .arg(themeColor(brand()).name()));
    QIcon icon = makeIcon(Icon::Folder, themeColor(sub()));
    for (const Record& folder : folders)
        list->addItem(new QListWidgetItem(icon, folder.text("name")));
    // Rows were added in the order of `folders`, so the row index picks the matching record.
    // `pick` refers to the result that pickFolder keeps in a shared pointer.
    auto choose = [list, folders, dialog, &pick](QListWidgetItem* item) {
        pick = folders[size_t(list->row(item))];
        dialog->accept();
    };
    QObject::connect(list, &QListWidget::itemClicked, dialog, choose);
    QObject::connect(list, &QListWidget::itemActivated, dialog, choose);
    return list;
}

struct Outcome {
    RecordList folders;
    QString failure;
    std::optional<Record> reconnect;
};

// Never lets an exception out: each failure becomes failure text, and only a ReconnectNeeded also
// fills `reconnect`.
QCoro::Task<Outcome> outcomeOf(QCoro::Task<RecordList> folders) {
    Outcome outcome;
    try {
        outcome.folders = co_await std::move(folders);
    } catch (const ReconnectNeeded& needed) {
        outcome.failure = needed.toString();
        outcome.reconnect = needed.mailbox();
    } catch (const AccountError& error) {
        outcome.failure = error.message();
    } catch (...) {
        outcome.failure =
            QCoreApplication::translate("MoveFolderDialog", "Could not reach Tarnwick. Try again.");
    }
    co_return outcome;
}

} // namespace

QCoro::Task<std::optional<Record>> pickFolder(QWidget* parent, QCoro::Task<RecordList> folders,
                                              std::function<void(Record)> askReconnect) {
    // WA_DeleteOnClose deletes the dialog when it closes, and the QPointer then reads null, so the
    // code after the await can tell that the user closed it during the load.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QCoreApplication::translate("MoveFolderDialog", "Move to folder"));
    auto* column = new QVBoxLayout(dialog);
    auto* title =
        new QLabel(QCoreApplication::translate("MoveFolderDialog", "Move to folder"), dialog);
    styleText(title, ink(), 18, TextWeight::Bold);
    column->addWidget(title);
    auto* content = new QStackedWidget(dialog);
    // A fixed size keeps the dialog steady when the busy page is swapped for the result page.
    content->setFixedSize(380, 360);
    content->addWidget(busy(content));
    column->addWidget(content);
    // A plain text button, like every other dialog's (a standard Cancel carries the style's icon).
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QCoreApplication::translate("MoveFolderDialog", "Cancel"),
                       QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    // Stays nullopt unless a folder is chosen, so Cancel or closing the window returns nullopt.
    auto chosen = std::make_shared<std::optional<Record>>();
    // Opens when the dialog finishes or goes away with its window.
    auto closed = std::make_shared<Gate>();
    // Closing a dialog that deletes itself emits both finished and destroyed, so the gate is
    // opened only on the first of them.
    auto openOnce = [closed] {
        if (!closed->isOpen())
            closed->open();
    };
    QObject::connect(dialog, &QDialog::finished, openOnce);
    QObject::connect(dialog, &QObject::destroyed, openOnce);
    dialog->open();

    Outcome outcome = co_await outcomeOf(std::move(folders));
    // The dialog is gone, so none of its widgets may be touched.
    if (!dialog)
        co_return std::nullopt;
    if (!outcome.failure.isEmpty())
        content->addWidget(centredText(outcome.failure, content));
    else if (outcome.folders.empty())
        content->addWidget(centredText(noFolders(), content));
    else
        content->addWidget(folderRows(outcome.folders, dialog, *chosen));
    // Page 0 is the busy bar; page 1 is the one just added.
    content->setCurrentIndex(1);
    // On a reconnect failure the dialog closes at once and the caller is offered the mailbox; the
    // gate is not awaited.
    if (outcome.reconnect) {
        dialog->close();
        if (askReconnect)
            askReconnect(*outcome.reconnect);
        co_return std::nullopt;
    }
    // Resumes only when the dialog finishes or is destroyed, so the result is read after any
    // choice has been stored.
    co_await *closed;
    co_return *chosen;
}

} // namespace tarnwick
