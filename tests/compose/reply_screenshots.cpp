// Renders a reply in the compose window and a new message with the contact suggestions open,
// over the home window with the bundled service's demo mail, in the light and the dark
// palette: reply-<light|dark>.png and suggestions-<light|dark>.png in the given folder. Needs
// TARNWICK_SERVICE_BIN and QT_QPA_PLATFORM=offscreen.

#include "client/base/message_facts.h"
#include "client/compose/contacts.h"
#include "client/compose/ui/address_input.h"
#include "client/compose/ui/compose_window.h"
#include "client/compose/ui/open_response.h"
#include "client/home/ui/mail_home.h"
#include "client/theme/ui/theme.h"
#include "tests/support/screenshot_demo.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// The dialog is a window of its own: paint it over the dimmed home window.
void save(MailHome& home, Compose* compose, const QString& path) {
    settle();
    QPixmap shot = home.grab();
    QPainter painter(&shot);
    painter.drawPixmap(compose->geometry().topLeft() - home.geometry().topLeft(), compose->grab());
    painter.end();
    shot.save(path);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const std::optional<QDir> outputArgument = outputFolderArgument(argc, argv);
    if (!outputArgument)
        return 2;
    const QDir& output = *outputArgument;
    DemoSession demo;
    if (!isReady(demo))
        return 1;
    MailStore& store = demo.store;
    const auto received = std::find_if(store.messages.begin(), store.messages.end(),
                                       [](const Record& message) { return !isSent(message); });
    const Contact& top = Contacts::contacts(store).front();
    const QString typed = (top.name.isEmpty() ? top.address : top.name).left(2);
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        applyTheme(brightness);
        const QString tone = brightness == Brightness::dark ? "dark" : "light";
        MailHome home(store);
        home.resize(1200, 780);
        home.show();
        settle();

        Compose* reply = openResponse(store, &home, *received, MessageAction::ReplyAll);
        save(home, reply, output.filePath(QStringLiteral("reply-%1.png").arg(tone)));
        reply->deleteLater();
        settle();

        Compose* compose = openCompose(store, &home);
        settle();
        auto* to = compose->findChild<AddressInput*>(QStringLiteral("to"));
        to->setFocus();
        QTest::keyClicks(to, typed);
        save(home, compose, output.filePath(QStringLiteral("suggestions-%1.png").arg(tone)));
        compose->deleteLater();
        settle();
    }
    return 0;
}
