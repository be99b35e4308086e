// The languages dialog from the keyboard: a language is chosen with Space or Return on its
// row, each star says which language it is for, and the list itself is no Tab stop.
#include "client/organize/ui/language_dialog.h"
#include "tests/support/await.h"
#include "tests/support/store_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// pickLanguage shows its dialog and returns a pending task, so the test finds the dialog here as
// the first visible top-level QDialog, or nullptr.
QDialog* shownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Rows are found by accessible name, which must equal the language name.
QAbstractButton* rowOf(QDialog* dialog, const QString& language) {
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == language)
            return button;
    }
    return nullptr;
}

} // namespace

class TestLanguageDialog : public QObject {
    Q_OBJECT
private slots:
    // Return, keypad Enter and Space each run as their own case.
    void aKeyOnARowChoosesItsLanguage_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void aKeyOnARowChoosesItsLanguage() {
        QFETCH(int, key);
        StoreFixture f;
        auto picking = pickLanguage(nullptr, f.store);
        QDialog* dialog = shownDialog();
        QVERIFY(dialog);
        QAbstractButton* german = rowOf(dialog, QStringLiteral("German"));
        QVERIFY(german);
        // A row that cannot take Tab focus would be out of reach from the keyboard.
        QVERIFY(german->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(german, Qt::Key(key));
        // The pending pick finishes with the row's language once the key is handled.
        QCOMPARE(await(std::move(picking)), std::optional<QString>(QStringLiteral("German")));
    }

    void starsNameTheirLanguageAndTheListIsNoStop() {
        StoreFixture f;
        auto picking = pickLanguage(nullptr, f.store);
        QDialog* dialog = shownDialog();
        QVERIFY(dialog);
        const auto stars = dialog->findChildren<QToolButton*>();
        QVERIFY(!stars.isEmpty());
        QStringList described;
        for (QToolButton* star : stars)
            described << star->accessibleDescription();
        QVERIFY2(described.contains(QStringLiteral("German")), qPrintable(described.join(", ")));
        // No star may have an empty description; each must name its language.
        QVERIFY(!described.contains(QString()));
        // The scroll area holding the list takes no focus, so Tab goes from row to row without
        // stopping on the list.
        QCOMPARE(dialog->findChild<QScrollArea*>()->focusPolicy(), Qt::NoFocus);
        // Escape dismisses the dialog and the pick finishes with no language.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(await(std::move(picking)), std::nullopt);
    }
};

QTEST_MAIN(TestLanguageDialog)
#include "test_language_dialog.moc"
