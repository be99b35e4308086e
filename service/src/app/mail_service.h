#pragma once

#include "app/background_work.h"
#include "app/options.h"
#include "db/database.h"
#include "http/request_server.h"
#include "http/service_context.h"
#include "mail/attachment_links.h"
#include "mail/mail_signal.h"
#include "testing/fault_injector.h"

#include <httplib.h>

#include <atomic>
#include <memory>

namespace tarnwick::service {

// The running service: database, HTTP server, background work, wired together.
class MailService {
public:
    // Opens the database and sets up the accounts the options name. Throws on failure.
    explicit MailService(const Options& options);
    ~MailService();

    // Listens until stop(); prints "listening on http://HOST:PORT" once bound. Returns the
    // process exit code.
    int run();

    // Safe to call from another thread, and more than once.
    void stop();

    // Answers one raw HTTP request without listening (see RequestServer::answer).
    std::string answer(const std::string& request) { return server_.answer(request); }

private:
    void configureServer();

    Options options_;
    Database db_;
    MailSignal mail_;
    FaultInjector faults_;
    ServiceSettings settings_;
    std::unique_ptr<AttachmentLinks> links_;
    std::unique_ptr<ServiceContext> context_;
    std::unique_ptr<BackgroundWork> background_;
    RequestServer server_;
    std::atomic<bool> stopping_{false};
};

} // namespace tarnwick::service
