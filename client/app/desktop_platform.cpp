/*
 * Provides the desktop versions of the platform's service interfaces and installs them into the
 * shared platform object, along with the keychain vault, system clock, process windows and local
 * socket channel. The notifier is chosen at compile time: Windows notifications on Windows, D-Bus
 * elsewhere. The URL opener, clipboard and file chooser are thin wrappers over Qt's desktop
 * services, clipboard and open-file dialog.
 */
#include "client/app/desktop_platform.h"

#include "client/platform/keychain_store.h"
#include "client/platform/platform.h"
#include "client/platform/process_windows.h"
#ifdef Q_OS_WIN
#include "client/platform/windows_notifier.h"
#else
#include "client/platform/dbus_notifier.h"
#endif

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

#include <stdexcept>

namespace tarnwick {
namespace {

class DesktopUrlOpener : public UrlOpener {
public:
    QCoro::Task<bool> open(QUrl url) override { co_return QDesktopServices::openUrl(url); }
};

class DesktopClipboard : public Clipboard {
public:
    void setText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
};

class DesktopFileChooser : public FileChooser {
public:
    QCoro::Task<std::vector<ChosenFile>> chooseFiles() override {
        std::vector<ChosenFile> chosen;
        // The dialog blocks until the user closes it; cancelling gives an empty list, so the task
        // yields no files.
        const QStringList paths = QFileDialog::getOpenFileNames(
            nullptr, QCoreApplication::translate("DesktopPlatform", "Attach files"));
        for (const QString& path : paths) {
            QFile file(path);
            // A file that cannot be read stops the choice: the window says so.
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("file not readable");
            // Each file is read whole into memory, and the size recorded is the number of bytes
            // read.
            QByteArray bytes = file.readAll();
            chosen.push_back({QFileInfo(path).fileName(), bytes.size(), bytes});
        }
        co_return chosen;
    }
};

} // namespace

// Each assignment replaces whatever service was installed before; main calls this right after
// creating the QApplication.
void installDesktopPlatform() {
    Platform& services = platform();
    services.vault = std::make_shared<KeychainStore>();
    services.clock = std::make_shared<SystemClock>();
    services.urls = std::make_shared<DesktopUrlOpener>();
    services.clipboard = std::make_shared<DesktopClipboard>();
    services.files = std::make_shared<DesktopFileChooser>();
    services.windows = std::make_shared<ProcessWindowHost>();
    services.channel = std::make_shared<LocalSocketChannel>();
#ifdef Q_OS_WIN
    services.notifier = std::make_shared<WindowsNotifier>();
#else
    services.notifier = std::make_shared<DBusNotifier>();
#endif
}

} // namespace tarnwick
