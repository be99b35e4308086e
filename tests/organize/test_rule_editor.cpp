// The rule editor's folder line and the body it saves, against a scripted service.
#include "client/organize/ui/rule_editor.h"
#include "tests/support/store_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace std::chrono_literals;

namespace {

// Mailbox 1's folders are answered normally in the first case, mailbox 2's with a 500.
const std::string foldersOf1 = "/api/native/mailboxes/1/folders/";
const std::string foldersOf2 = "/api/native/mailboxes/2/folders/";
const char* folders = R"({"folders":[{"id":"10","name":"Receipts"},{"id":"11","name":"Travel"}]})";

struct Fixture : StoreFixture {
    // Two mailboxes, so the account box offers two accounts.
    Fixture() { store.boxes = rowsFromJson(QJsonDocument(mailboxesJson(2)).toJson()); }
};

// setCurrentIndex does not emit activated, which the editor treats as the user's choice, so the
// signal is emitted by hand.
void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

class TestRuleEditor : public QObject {
    Q_OBJECT
private slots:
    void moveAsksForAnAccountThenLoadsItsFolders() {
        Fixture f;
        f.server.reply("GET", foldersOf1, {200, folders});
        f.server.reply("GET", foldersOf2, {500, R"({"error":"No."})"});
        RuleEditor editor(f.store, std::nullopt, nullptr);
        QCOMPARE(editor.windowTitle(), QStringLiteral("New rule"));
        QCOMPARE(editor.folderState(), RuleEditor::FolderState::Hidden);
        // Choosing Move asks for an account first; no folder request is sent until one is chosen.
        choose(editor.actionBox(), editor.actionBox()->findData("move"));
        QCOMPARE(editor.folderState(), RuleEditor::FolderState::ChooseAccount);
        QVERIFY(f.server.requests().empty());

        // Choosing the first mailbox starts the folder request; the state is Loading until the
        // reply comes.
        choose(editor.accountBox(), 1);
        QCOMPARE(editor.folderState(), RuleEditor::FolderState::Loading);
        QTRY_COMPARE(editor.folderState(), RuleEditor::FolderState::Loaded);
        QCOMPARE(editor.folderBox()->count(), 2);
        // Loaded folders leave none chosen, so the rule never gets a folder by default.
        QCOMPARE(editor.folderBox()->currentIndex(), -1);
        choose(editor.folderBox(), 0);
        QCOMPARE(editor.requestBody().value("folder").toString(), QStringLiteral("10"));

        choose(editor.accountBox(), 2); // another account: its own folders, none chosen
        QCOMPARE(editor.requestBody().value("folder").toString(), QString());
        // Mailbox 2's 500 leaves the folder line Failed.
        QTRY_COMPARE(editor.folderState(), RuleEditor::FolderState::Failed);
    }

    void anOldMoveRuleKeepsItsFolderBeforeTheFoldersLoad() {
        Fixture f;
        // The folder reply is slowed by two seconds, so the body is read while the folders are
        // still loading.
        f.server.reply("GET", foldersOf1, {200, folders, "application/json", 2000ms});
        Record rule = *Record::parse(R"({"id":5,"mailbox_id":1,"field":"subject",
            "contains":"trip","action":"move","folder":"11","folder_name":"Travel",
            "enabled":true})");
        RuleEditor editor(f.store, rule, nullptr);
        QCOMPARE(editor.windowTitle(), QStringLiteral("Edit rule"));
        QCOMPARE(editor.folderState(), RuleEditor::FolderState::Loading);
        const QJsonObject body = editor.requestBody();
        // The saved rule's folder and its name are kept as they were, though the list has not
        // loaded.
        QCOMPARE(body.value("folder").toString(), QStringLiteral("11"));
        QCOMPARE(body.value("folder_name").toString(), QStringLiteral("Travel"));
        QCOMPARE(body.value("mailbox_id").toInteger(), 1);
        QCOMPARE(body.value("field").toString(), QStringLiteral("subject"));
    }

    // Switching a move rule to Flag sends empty folder fields, and "contains" goes out with its
    // spaces trimmed.
    void otherActionsSaveNoFolder() {
        Fixture f;
        f.server.reply("GET", foldersOf1, {200, folders});
        f.server.reply("POST", "/api/native/rules/", {200, R"({"rule":{"id":9}})"});
        Record rule = *Record::parse(R"({"mailbox_id":1,"field":"from","contains":" bob@x ",
            "action":"move","folder":"11","folder_name":"Travel"})");
        RuleEditor editor(f.store, rule, nullptr);
        choose(editor.actionBox(), editor.actionBox()->findData("flag"));
        editor.saveButton()->click();
        QTRY_VERIFY(editor.savedRule().has_value());
        const auto sent = f.server.requestsTo("/api/native/rules/");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(sent[0].body)).object(),
                 (QJsonObject{{"mailbox_id", 1},
                              {"field", "from"},
                              {"contains", "bob@x"},
                              {"action", "flag"},
                              {"folder", ""},
                              {"folder_name", ""}}));
    }

    void aFailedSaveKeepsTheEditorOpen() {
        Fixture f;
        // The true last field makes the save request fail.
        f.server.reply("POST", "/api/native/rules/", {200, "", "", 0ms, true});
        RuleEditor editor(f.store, std::nullopt, nullptr);
        editor.show();
        editor.saveButton()->click();
        // While the save is pending the button reads "Saving…" and is disabled; after the failure
        // it reads Save again and the editor stays open.
        QCOMPARE(editor.saveButton()->text(), QStringLiteral("Saving…"));
        QVERIFY(!editor.saveButton()->isEnabled());
        QTRY_COMPARE(editor.errorText(), QStringLiteral("Could not save. Try again."));
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.saveButton()->text(), QStringLiteral("Save"));
    }
};

QTEST_MAIN(TestRuleEditor)
#include "test_rule_editor.moc"
