// Renders the server-side views of the home window with the bundled service's demo mail into
// PNG files in the given folder: the sidebar with a mailbox's folders open
// (folders-sidebar.png), a server folder ending in "Load more" (folders-load-more.png) and the
// combined Junk with an account that could not be read (folders-junk.png).
// Needs TARNWICK_SERVICE_BIN (the service binary) and QT_QPA_PLATFORM=offscreen.

#include "client/folders/combined_folders.h"
#include "client/folders/live_folders.h"
#include "client/home/ui/mail_home.h"
#include "client/home/ui/message_list_pane.h"
#include "client/home/ui/sidebar.h"
#include "client/store/mail_store.h"
#include "tests/support/await.h"
#include "tests/support/screenshot_demo.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Opens the folders of the mailboxes in turn until one has a folder with a second page.
bool openFolderWithMorePages(MailStore& store) {
    for (const Record& box : RecordList(store.boxes)) {
        const qint64 id = box.integer("id").value_or(0);
        if (!store.expandedMailboxes.contains(id))
            await(LiveFolders::toggleFolders(store, box));
        for (const Record& folder : RecordList(store.folderLists[id])) {
            await(LiveFolders::openLiveFolder(store, box, folder));
            if (!store.liveCursor.isEmpty())
                return true;
        }
    }
    return false;
}

void save(QWidget& widget, const QDir& output, const char* name) {
    settle();
    widget.grab().save(output.filePath(QString::fromLatin1(name)));
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const std::optional<QDir> outputArgument = outputFolderArgument(argc, argv);
    if (!outputArgument)
        return 2;
    const QDir& output = *outputArgument;
    // Enough demo mail that a folder has a second page.
    FakePlatform fakes;
    ServiceProcess service({}, {"--demo-email", demoEmail, "--demo-password", demoPassword,
                                "--demo-messages", "1500"});
    MailStore store;
    if (!service.isRunning() || !signInToDemo(store, service.origin())) {
        std::fprintf(stderr, "could not sign in to the demo account\n");
        return 1;
    }
    MailHome home(store);
    home.resize(1500, 900);
    home.show();

    if (!openFolderWithMorePages(store)) {
        std::fprintf(stderr, "no demo folder has a second page\n");
        return 1;
    }
    settle();
    home.listPane()->view()->scrollToBottom(); // the list ends with "Load more"
    save(home, output, "folders-load-more.png");
    save(*home.sidebar(), output, "folders-sidebar.png"); // with the mailbox's folders open

    await(LiveFolders::openJunk(store));
    save(home, output, "folders-junk.png");
    return 0;
}
