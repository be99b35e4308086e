// Renders the compose window over the home window with the bundled service's demo mail, at a
// wide and a narrow width, in the light and the dark palette, into PNG files:
// compose-<width>-<light|dark>.png in the given folder. Needs TARNWICK_SERVICE_BIN and
// QT_QPA_PLATFORM=offscreen.

#include "client/compose/ui/compose_window.h"
#include "client/home/ui/mail_home.h"
#include "client/service/endpoints.h"
#include "client/service/reply.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"
#include "tests/support/screenshot_demo.h"
#include "tests/support/service_process.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// A message with a bold word, a list and a link, as a user would leave it.
void fill(Compose* compose) {
    compose->findChild<QLineEdit*>(QStringLiteral("to"))->setText(demoEmail);
    compose->findChild<QLineEdit*>(QStringLiteral("subject"))->setText("Plans for Friday");
    QTextEdit* body = compose->findChild<QTextEdit*>(QStringLiteral("body"));
    body->setHtml(
        QStringLiteral("<p>Hello Grace,</p><p>Here is the plan for <b>Friday</b>:</p>"
                       "<ul><li>coffee at 9</li><li>review at 10</li></ul>"
                       "<p>Details on <a href=\"https://example.com\">the project page</a>.</p>"));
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
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        applyTheme(brightness);
        for (int width : {1200, 600}) {
            MailHome home(store);
            home.resize(width, 780);
            home.show();
            settle();
            Compose* compose = openCompose(store, &home);
            fill(compose);
            settle();
            // The dialog is a window of its own: paint it over the dimmed home window.
            QPixmap shot = home.grab();
            QPainter painter(&shot);
            painter.drawPixmap(compose->geometry().topLeft() - home.geometry().topLeft(),
                               compose->grab());
            painter.end();
            const QString name = QStringLiteral("compose-%1-%2.png")
                                     .arg(width)
                                     .arg(brightness == Brightness::dark ? "dark" : "light");
            shot.save(output.filePath(name));
            compose->deleteLater();
            settle();
        }
    }
    return 0;
}
