#pragma once

#include "db/database.h"
#include "mail/attachment_links.h"
#include "mail/mail_signal.h"

#include <chrono>
#include <string>

namespace tarnwick::service {

class FaultInjector;

struct ServiceSettings {
    // How long "wait/" holds a request without news: just under the client's 40 seconds.
    std::chrono::milliseconds waitHold{38000};
    // At most this many "wait/" requests are held at once. Each holds a request thread for
    // its whole wait, so the server's pool has this many threads on top of those for other
    // requests; a poll beyond the limit is told to come back later. Set by the options.
    int maxWaitingPolls = 0;
    // Scheme, host and port of the links handed to clients (attachment downloads); never
    // taken from a request, whose Host header anyone can set.
    std::string publicOrigin;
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
