// Renders a message window showing one of the bundled service's demo messages, in the light
// and the dark palette, into PNG files: window-<light|dark>.png in the given folder. Needs
// TARNWICK_SERVICE_BIN (the service binary) and QT_QPA_PLATFORM=offscreen.

#include "client/actions/mailbox_api.h"
#include "client/base/message_facts.h"
#include "client/base/vault_keys.h"
#include "client/theme/ui/system_brightness.h"
#include "client/window/ui/message_window_app.h"
#include "tests/support/screenshot_demo.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Lets the window start and fetch the body.
bool waitUntilShown(MessageWindowApp& window) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (window.ready() && window.store().loadingBodies.isEmpty() && waited.elapsed() > 1500)
            return true;
    }
    return false;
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
    demo.fakes.vault->values.insert(vaultKeys::server, demo.store.server);
    demo.fakes.vault->values.insert(vaultKeys::token, *demo.store.token);
    demo.fakes.vault->values.insert(vaultKeys::email, demo.store.email);
    // An inbox message of a mailbox the service may change, so the toolbar offers the moves.
    std::optional<Record> message;
    for (const Record& candidate : demo.store.messages) {
        auto box = MailboxApi::mailboxById(demo.store, candidate.integer("mailbox_id").value_or(0));
        if (isInboxFolder(candidate) && !isSent(candidate) && box && !box->isFalse("can_modify")) {
            message = candidate;
            break;
        }
    }
    if (!message) {
        std::fprintf(stderr, "the demo account has no inbox message to show\n");
        return 1;
    }
    MessageWindowApp window(MessageWindowArguments{message->copy(), std::nullopt});
    window.window()->resize(900, 720);
    window.show();
    if (!waitUntilShown(window)) {
        std::fprintf(stderr, "the message window did not show its message\n");
        return 1;
    }
    // Each palette arrives as the operating system's change would.
    SystemBrightness* brightness = window.findChild<SystemBrightness*>();
    emit brightness->changed(Brightness::light);
    settle();
    window.window()->grab().save(output.filePath(QStringLiteral("window-light.png")));
    emit brightness->changed(Brightness::dark);
    settle();
    window.window()->grab().save(output.filePath(QStringLiteral("window-dark.png")));
    return 0;
}
