#pragma once

#include "client/main/platform/clipboard.h"
#include "client/main/platform/clock.h"
#include "client/main/platform/file_chooser.h"
#include "client/main/platform/notifier.h"
#include "client/main/platform/secure_store.h"
#include "client/main/platform/url_opener.h"
#include "client/main/platform/windows.h"

#include <memory>

namespace tarnwick {

// The platform services the client uses. The application installs the real ones at start;
// tests install recording fakes. Every service may be null until installed.
struct Platform {
    std::shared_ptr<SecureStore> vault;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<UrlOpener> urls;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<FileChooser> files;
    std::shared_ptr<WindowHost> windows;
    std::shared_ptr<WindowChannel> channel;
};

Platform& platform();
// The current time from the installed clock (the system clock when none is installed).
QDateTime now();

} // namespace tarnwick
