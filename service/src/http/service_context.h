#pragma once

#include "db/database.h"
#include "mail/attachment_links.h"
#include "mail/mail_signal.h"

#include <chrono>

namespace tarnwick::service {

class FaultInjector;

struct ServiceSettings {
    // How long "wait/" holds a request without news: just under the client's 40 seconds.
    std::chrono::milliseconds waitHold{38000};
};

// What every request handler needs; owned by the running service.
struct ServiceContext {
    Database& db;
    MailSignal& mail;
    const AttachmentLinks& links;
    const ServiceSettings& settings;
    FaultInjector& faults;
};

} // namespace tarnwick::service
