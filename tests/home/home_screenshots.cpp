// Renders the home window with the bundled service's demo mail at three widths, in the light
// and the dark palette, into PNG files: home-<width>-<light|dark>.png in the given folder.
// Needs TARNWICK_SERVICE_BIN (the service binary) and QT_QPA_PLATFORM=offscreen.

#include "client/home/ui/mail_home.h"
#include "client/service/endpoints.h"
#include "client/service/reply.h"
#include "client/store/mail_store.h"
#include "client/theme/ui/theme.h"
#include "client/views/visible_list.h"
#include "tests/support/await.h"
#include "tests/support/fakes.h"
#include "tests/support/screenshot_demo.h"
#include "tests/support/service_process.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::testing;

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
    const RecordList visible = tarnwick::visible(store);
    if (visible.size() > 2)
        choose(store, visible[2].integer("id"));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        applyTheme(brightness);
        for (int width : {700, 1000, 1500}) {
            MailHome home(store);
            home.resize(width, 820);
            home.show();
            settle();
            const QString name = QStringLiteral("home-%1-%2.png")
                                     .arg(width)
                                     .arg(brightness == Brightness::dark ? "dark" : "light");
            home.grab().save(output.filePath(name));
        }
    }
    return 0;
}
