// The "Move to folder" dialog: choosing a folder, an empty list, and a refused list that
// closes the dialog and offers to reconnect.
#include "client/reader/ui/move_folder_dialog.h"
#include "client/service/errors.h"
#include "tests/support/await.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Hands back the folders after 20 ms, so the list arrives only after pickFolder has started
// waiting for it.
QCoro::Task<RecordList> foldersLater(RecordList folders) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return folders;
}

// Throws ReconnectNeeded after the same delay, which is how a refused folder list reaches
// pickFolder.
QCoro::Task<RecordList> refused(Record mailbox) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    throw ReconnectNeeded(mailbox);
}

Record folder(const char* id, const char* name) {
    Record made;
    made.setText("id", QString::fromLatin1(id));
    made.setText("name", QString::fromLatin1(name));
    return made;
}

// Returns the first visible top-level dialog, or null when none is shown.
QDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

class TestMoveDialog : public QObject {
    Q_OBJECT
private slots:
    void choosesAFolder() {
        QWidget window;
        auto picking =
            pickFolder(&window, foldersLater({folder("1", "Inbox"), folder("12", "Work")}), {});
        // Runs 200 ms later, after the list has arrived, and clicks the second row, the folder
        // with id 12; a failed check here returns from the lambda only.
        QTimer::singleShot(200, [] {
            QDialog* dialog = openDialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Move to folder"));
            auto* list = dialog->findChild<QListWidget*>();
            QVERIFY(list);
            QCOMPARE(list->count(), 2);
            emit list->itemClicked(list->item(1));
        });
        // The timer above can only act on the dialog while this await is waiting for the pick.
        std::optional<Record> chosen = await(std::move(picking), 5000);
        QVERIFY(chosen);
        QCOMPARE(chosen->text("id"), QStringLiteral("12"));
    }

    void emptyList() {
        QWidget window;
        auto picking = pickFolder(&window, foldersLater({}), {});
        QTimer::singleShot(200, [] {
            QDialog* dialog = openDialog();
            QVERIFY(dialog);
            bool shown = false;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                shown = shown || label->text() == QStringLiteral("This account has no folders.");
            QVERIFY(shown);
            // Its one button is plain text, like the other dialogs' buttons.
            QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(buttons[0]->text(), QStringLiteral("Cancel"));
            QVERIFY(buttons[0]->icon().isNull());
            dialog->reject();
        });
        // Rejecting the dialog yields no record.
        QVERIFY(!await(std::move(picking), 5000));
    }

    // A refused list yields no record, calls the reconnect callback once with the mailbox from the
    // exception, and leaves no dialog open.
    void refusedListOffersReconnect() {
        QWidget window;
        Record mailbox;
        mailbox.setText("address", QStringLiteral("ann@example.com"));
        QList<Record> offered;
        auto picking =
            pickFolder(&window, refused(mailbox), [&offered](Record box) { offered << box; });
        QVERIFY(!await(std::move(picking), 5000));
        QCOMPARE(offered.size(), 1);
        // The check is sameObject, not equal content, so the callback has to receive the very
        // mailbox the exception carried.
        QVERIFY(offered[0].sameObject(mailbox));
        QTRY_VERIFY(!openDialog());
    }
};

QTEST_MAIN(TestMoveDialog)
#include "test_move_dialog.moc"
