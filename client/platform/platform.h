#pragma once

#include "client/platform/clipboard.h"
#include "client/platform/clock.h"
#include "client/platform/file_chooser.h"
#include "client/platform/notifier.h"
#include "client/platform/secure_store.h"
#include "client/platform/url_opener.h"
#include "client/platform/windows.h"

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
