// Renders the rules dialog, the reader's summary bar and its translation pane into PNG files
// in the given folder: rules.png, summary.png, summary-folded.png, translation.png.
// The rules come from the bundled service (TARNWICK_SERVICE_BIN); the summary and the
// translation come through the client's requests from a scripted server answering as the
// service does.

#include "client/organize/rules.h"
#include "client/organize/summaries.h"
#include "client/organize/ui/rules_dialog.h"
#include "client/reader/ui/reader.h"
#include "client/service/service_json.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"
#include "tests/support/screenshot_demo.h"
#include "tests/support/scriptable_server.h"
#include "tests/support/service_process.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

const QString address = QStringLiteral("ann@example.com");

// Runs twenty passes of the event queue, because events posted while one pass runs (layout,
// repaints, follow-up signals) only run on a later pass; a grab taken sooner can show a
// half-laid-out widget.
void settle() {
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// Serialises compactly into a std::string, the body type the scripted server's reply takes.
std::string json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Points the store at the given origin with its cache kept off disk, logs in with the same
// credentials the service was started with, then keeps the token and the bootstrap's mailboxes;
// false when either comes back empty.
bool signIn(MailStore& store, const QString& origin) {
    store.server = origin;
    store.persistCache = false;
    Request request;
    request.body =
        QJsonDocument(
            QJsonObject{{"email", address}, {"password", "secret-pass"}, {"device", "screenshots"}})
            .toJson(QJsonDocument::Compact);
    // The token comes from the login reply; the bootstrap call after it depends on that token
    // being set on the store.
    Record session = MailboxApi::json(await(store.call(endpoints::login, request)));
    store.token = session.text("token");
    store.boxes = rows(MailboxApi::json(await(store.call(endpoints::bootstrap))), "mailboxes");
    return !store.token->isEmpty() && !store.boxes.empty();
}

// Starts the bundled service with one account, signs in, saves three rules, opens the rules dialog
// and grabs it once its first load has finished; false if the service did not start or sign-in
// failed.
bool renderRules(const QDir& output) {
    // The "address:password" pair matches the password signIn sends, so the login succeeds.
    ServiceProcess service({address + QStringLiteral(":secret-pass")});
    MailStore store;
    if (!service.isRunning() || !signIn(store, service.origin()))
        return false;
    // The first mailbox's id, or 0 if the row has none; two of the rules below are tied to it.
    const qint64 box = store.boxes.front().integer("id").value_or(0);
    // Three kinds of rule for the picture: one bound to an account, one for any account (null
    // mailbox_id), and one switched off.
    const QList<QJsonObject> rules{
        {{"mailbox_id", box},
         {"field", "from"},
         {"contains", "news@shop.example"},
         {"action", "archive"}},
        {{"mailbox_id", QJsonValue()},
         {"field", "subject"},
         {"contains", "invoice"},
         {"action", "flag"}},
        {{"mailbox_id", box},
         {"field", "any"},
         {"contains", "unsubscribe"},
         {"action", "read"},
         {"enabled", false}},
    };
    // Each save is awaited before the next, so all three exist before the dialog loads.
    for (const QJsonObject& rule : rules)
        await(Rules::saveRule(store, rule));
    RulesDialog dialog(store, nullptr);
    dialog.show();
    // The dialog loads on its own; if rules() is already set, the load finished before the
    // connection was made and waiting for reloaded would never return.
    QEventLoop wait;
    QObject::connect(&dialog, &RulesDialog::reloaded, &wait, &QEventLoop::quit);
    if (!dialog.rules())
        wait.exec();
    settle();
    return dialog.grab().save(output.filePath(QStringLiteral("rules.png")));
}

const QString body = QStringLiteral(
    "Hello everyone,\n\nThe library will close for repairs from the first of March. The roof "
    "over the reading room leaks when it rains, and the builders need three weeks to replace "
    "it. During the works you can borrow and return books at the town hall, which opens from "
    "nine to five on weekdays. Reserved books will wait for you there.\n\nThe children's "
    "reading club moves to the school hall on Thursday afternoons. Please bring your library "
    "card, because the town hall desk cannot look members up by name. We expect to open the "
    "library again on the twenty-second of March, with a new reading room and more seats for "
    "study.\n\nThank you for your patience,\nMaria, the librarian");

// Message 7 in mailbox 1 matches the hand-made mailbox row and the /messages/7/ paths scripted
// below; it is marked read.
QJsonObject messageJson() {
    return {{"id", 7},
            {"mailbox_id", 1},
            {"address", address},
            {"folder", "inbox"},
            {"sender", "Maria Ortega <maria@library.example>"},
            {"recipients", address},
            {"subject", "The library closes for repairs in March"},
            {"received_at", "2026-12-16T08:30:00Z"},
            {"is_read", true},
            {"body", body}};
}

// Needs no service: a scripted server answers the summary and translate requests for message 7,
// and the store is filled by hand.
bool renderReader(const QDir& output) {
    ScriptableServer server;
    server.reply(
        "POST", "/api/native/messages/7/summary/",
        {200, json({{"summary", "• The library will close for repairs from the first of March.\n"
                                "• During the works you can borrow and return books at the town "
                                "hall, which opens from nine to five on weekdays.\n"
                                "• We expect to open the library again on the twenty-second of "
                                "March, with a new reading room and more seats for study."}})});
    server.reply(
        "POST", "/api/native/messages/7/translate/",
        {200, json({{"language", "Spanish"},
                    {"from", "English"},
                    {"subject", "La biblioteca cierra por reparaciones en marzo"},
                    {"text", "Hola a todos,\n\nLa biblioteca cerrará por reparaciones a partir "
                             "del uno de marzo. El techo de la sala de lectura gotea cuando "
                             "llueve, y los obreros necesitan tres semanas para cambiarlo."},
                    {"translation", "Hola a todos, …"},
                    {"html", ""},
                    {"summary", "• La biblioteca cerrará por reparaciones a partir del uno de "
                                "marzo."}})});
    // Stands in for sign-in: server origin, a token, one mailbox and message 7 selected, so the
    // reader opens on that message.
    MailStore store;
    store.server = server.origin();
    store.token = QStringLiteral("token");
    store.persistCache = false;
    store.boxes = rowsFromJson(R"([{"id":1,"address":"ann@example.com"}])");
    store.messages.push_back(Record::fromJson(messageJson()));
    store.selectedId = 7;
    Reader reader(store, nullptr);
    reader.resize(900, 760);
    reader.show();
    // Sends the scripted summary POST; awaiting and then settling lets the reader repaint with the
    // summary before the grab.
    await(Organizing::summarize(store, 7));
    settle();
    bool saved = reader.grab().save(output.filePath(QStringLiteral("summary.png")));
    // Folding is store state: setting the flag and calling changed() makes the reader redraw the
    // folded bar.
    store.summaryFolded = true;
    store.changed();
    settle();
    saved = saved && reader.grab().save(output.filePath(QStringLiteral("summary-folded.png")));
    // Unfolded again, so the translation picture shows the open summary bar.
    store.summaryFolded = false;
    await(Organizing::translate(store, 7, QStringLiteral("Spanish")));
    settle();
    return saved && reader.grab().save(output.filePath(QStringLiteral("translation.png")));
}

} // namespace

// Exits 2 when no output folder is given, 1 when a picture cannot be rendered or saved, 0 when all
// four are written.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const std::optional<QDir> outputArgument = outputFolderArgument(argc, argv);
    if (!outputArgument)
        return 2;
    const QDir& output = *outputArgument;
    // The fake platform lives for the whole run, and the light theme is applied before any widget
    // is built.
    FakePlatform fakes;
    applyTheme(Brightness::light);
    if (!renderRules(output)) {
        std::fprintf(stderr, "could not render the rules dialog\n");
        return 1;
    }
    // The reader pictures are rendered only after the rules picture succeeded.
    return renderReader(output) ? 0 : 1;
}
