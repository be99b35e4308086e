#include "app/mail_service.h"

#include "api/routes.h"
#include "app/accounts_setup.h"
#include "http/api_error.h"
#include "http/body_limits.h"
#include "http/json_io.h"
#include "http/listen_socket.h"
#include "testing/test_routes.h"
#include "util/crypto_util.h"
#include "web/page_layout.h"
#include "web/pages.h"

#include <iostream>

namespace tarnwick::service {

namespace {

// Threads for requests other than held long polls; the pool has one more for each poll the
// service holds (ServiceSettings::maxWaitingPolls). The HTTP library gives a connection one
// thread for as long as it is kept alive.
constexpr int kRequestThreads = 64;
constexpr time_t kKeepAliveSeconds = 3;

// The key that signs attachment links; made once per database and kept in it, so links
// stay valid across a restart.
std::string linkSecret(Database& db) {
    Transaction tx(db);
    auto row = tx.query("SELECT value FROM settings WHERE key = 'link_secret'");
    if (row.step()) {
        return row.blob(0);
    }
    const std::string secret = randomBytes(32);
    auto insert = tx.query("INSERT INTO settings (key, value) VALUES ('link_secret', ?)");
    insert.bindBlob(1, secret);
    insert.run();
    tx.commit();
    return secret;
}

bool isApiPath(const std::string& path) {
    return path.rfind("/api/native/", 0) == 0;
}

std::string sentenceFor(int status) {
    switch (status) {
    case 404:
        return "Not found.";
    case 413:
        return "The request is too large.";
    case 400:
        return "The request could not be read.";
    default:
        return "Something went wrong. Try again.";
    }
}

} // namespace

MailService::MailService(const Options& options) : options_(options), db_(options.databasePath) {
    settings_.waitHold = options.waitHold;
    settings_.maxWaitingPolls = options.maxWaitingPolls;
    links_ = std::make_unique<AttachmentLinks>(linkSecret(db_));
    context_ =
        std::make_unique<ServiceContext>(ServiceContext{db_, mail_, *links_, settings_, faults_});
    db_.setMailArrivedListener([this] { mail_.notifyArrival(); });
    const auto demoUser = setUpAccounts(db_, options_);
    background_ = std::make_unique<BackgroundWork>(
        db_, BackgroundWork::Settings{demoUser, options.deliverEverySeconds, options.demoSeed});
    configureServer();
}

MailService::~MailService() {
    stop();
    background_->stop();
}

void MailService::configureServer() {
    const std::size_t threads = kRequestThreads + settings_.maxWaitingPolls;
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server_.set_socket_options(setListenSocketOptions);
    server_.set_keep_alive_timeout(kKeepAliveSeconds);
    server_.set_read_timeout(15, 0);
    server_.set_write_timeout(60, 0);
    server_.set_payload_max_length(largestBodyLimit());

    // Replies the library makes itself (no route, too large) get the same JSON form
    // under the API and a plain page elsewhere. Replies our handlers made are left alone.
    server_.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& req, httplib::Response& res) {
            if (res.has_header("Content-Type")) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            if (isApiPath(req.path)) {
                sendError(res, res.status, sentenceFor(res.status));
            } else {
                const int status = res.status;
                sendPage(res, status, status == 404 ? "Page not found" : "Something went wrong",
                         "<p>" + sentenceFor(status) + "</p>");
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
    server_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const nlohmann::json::exception&) {
                sendError(res, 400, "A value in the request has the wrong type.");
            } catch (...) {
                sendError(res, 500, "The service had a problem with this request. Try again.");
            }
        });
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (refuseOversizedBody(req, res) == httplib::Server::HandlerResponse::Handled)
            return httplib::Server::HandlerResponse::Handled;
        if (!isApiPath(req.path))
            return httplib::Server::HandlerResponse::Unhandled;
        // The library would compress API replies with brotli at a quality that costs seconds
        // for each page of mail; they go out uncompressed. The request object is the server's
        // own, handed to us read-only.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        return options_.testControls ? faults_.apply(req, res)
                                     : httplib::Server::HandlerResponse::Unhandled;
    });
    // Runs after a handler and before its reply is written; the logger runs once the reply
    // is written (nothing is logged).
    server_.set_post_routing_handler(
        [this](const httplib::Request& req, httplib::Response&) { faults_.afterHandling(req); });
    server_.set_logger(
        [](const httplib::Request& req, const httplib::Response&) { closeAfterRefusal(req); });
    if (options_.testControls)
        registerTestRoutes(server_, *context_);
    registerSessionRoutes(server_, *context_);
    registerSyncRoutes(server_, *context_);
    registerPreferenceRoutes(server_, *context_);
    registerMessageRoutes(server_, *context_);
    registerAttachmentRoutes(server_, *context_);
    registerMailboxRoutes(server_, *context_);
    registerAccountRoutes(server_, *context_);
    registerBrowseRoutes(server_, *context_);
    registerDraftRoutes(server_, *context_);
    registerRuleRoutes(server_, *context_);
    registerSearchRoutes(server_, *context_);
    registerAssistantRoutes(server_, *context_);
    registerInfoPages(server_);
    registerSignupPage(server_, *context_);
    registerAccountDeletionPage(server_, *context_);
    registerConsentPage(server_, *context_);
}

int MailService::run() {
    int port = options_.port;
    if (port == 0) {
        port = server_.bind_to_any_port(options_.host);
        if (port < 0) {
            std::cerr << "tarnwick-service: cannot listen on " << options_.host << ": "
                      << bindFailureReason(options_.host, 0) << ".\n";
            return 1;
        }
    } else if (!server_.bind_to_port(options_.host, port)) {
        std::cerr << "tarnwick-service: cannot listen on " << options_.host << ":" << port << ": "
                  << bindFailureReason(options_.host, port) << ".\n";
        return 1;
    }
    settings_.publicOrigin = options_.publicOrigin.empty() ? listeningOrigin(options_.host, port)
                                                           : options_.publicOrigin;
    background_->start();
    std::cout << "listening on " << listeningOrigin(options_.host, port) << std::endl;
    if (!stopping_) {
        server_.listen_after_bind();
    }
    background_->stop();
    return 0;
}

void MailService::stop() {
    stopping_ = true;
    mail_.shutDown();
    server_.stop();
}

} // namespace tarnwick::service
