/*
 * Starts either as a separate message window, when the process argument describes one, or as the
 * main window together with a scheduled background mail check.
 */
#include "client/app/area_hooks.h"
#include "client/app/desktop_platform.h"
#include "client/app/root_window.h"
#include "client/base/async.h"
#include "client/base/freed_memory.h"
#include "client/base/window_arguments.h"
#include "client/compose/ui/open_response.h"
#include "client/notify/background_check.h"
#include "client/platform/platform.h"
#include "client/window/ui/message_window_app.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    tarnwick::returnLargeBuffersWhenFreed();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    tarnwick::installDesktopPlatform();
    tarnwick::registerAreaHooks();

    // A message-window process returns from here and never builds the root window or schedules the
    // mail check; its response callback opens the response for the given message and action.
    auto arguments =
        tarnwick::messageWindowArguments(tarnwick::platform().windows->currentArgument());
    if (arguments)
        return tarnwick::runMessageWindow(
            *arguments, {[](tarnwick::MailStore& store, QWidget* parent,
                            const tarnwick::Record& message, tarnwick::MessageAction action) {
                tarnwick::openResponse(store, parent, message, action);
            }});

    tarnwick::detach(tarnwick::scheduleBackgroundMailCheck());
    tarnwick::Tarnwick root;
    root.show();
    return QApplication::exec();
}
