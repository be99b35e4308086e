// Drives the bundled service's routes with any request, through its parsing, limits and
// handlers but without a socket. The first byte picks the route, the second the id in its
// path; the rest is the query string up to the first line feed, then the JSON body. Every
// request carries a signed-in user's token, so the handlers behind the sign-in check run.
//
// Left out: the long poll (it waits), translation (it starts a program per request), and the
// routes that remove the account or a mailbox (they would empty the data the others need).
#include "app/mail_service.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace tarnwick::service;

namespace {

struct Route {
    const char* method;
    const char* path; // "%" stands for the id
};

const Route kRoutes[] = {
    {"GET", "/api/native/bootstrap/"},
    {"GET", "/api/native/changes/"},
    {"GET", "/api/native/drafts/"},
    {"POST", "/api/native/drafts/"},
    {"GET", "/api/native/mailboxes/"},
    {"POST", "/api/native/mailboxes/"},
    {"PATCH", "/api/native/mailboxes/%/"},
    {"GET", "/api/native/mailboxes/discover/"},
    {"GET", "/api/native/mailboxes/%/browse/"},
    {"GET", "/api/native/mailboxes/%/browse/messages/"},
    {"GET", "/api/native/mailboxes/%/browse/message/"},
    {"GET", "/api/native/mailboxes/%/browse/attachments/"},
    {"POST", "/api/native/mailboxes/%/browse/action/"},
    {"GET", "/api/native/mailboxes/%/folders/"},
    {"GET", "/api/native/messages/"},
    {"GET", "/api/native/messages/%/"},
    {"GET", "/api/native/messages/%/attachments/"},
    {"POST", "/api/native/messages/%/action/"},
    {"POST", "/api/native/messages/%/undo/"},
    {"POST", "/api/native/messages/%/state/"},
    {"POST", "/api/native/messages/%/snooze/"},
    {"POST", "/api/native/messages/%/summary/"},
    {"GET", "/api/native/preferences/"},
    {"PATCH", "/api/native/preferences/"},
    {"GET", "/api/native/rules/"},
    {"POST", "/api/native/rules/"},
    {"PATCH", "/api/native/rules/%/"},
    {"DELETE", "/api/native/rules/%/"},
    {"POST", "/api/native/rules/%/run/"},
    {"GET", "/api/native/search/"},
    {"POST", "/api/native/search/"},
    {"POST", "/api/native/send/"},
    {"POST", "/api/native/junk/seen/"},
    {"POST", "/api/native/push/"},
    {"POST", "/api/native/oauth/google/start/"},
    {"POST", "/api/native/login/"},
    {"GET", "/download/%/%/00/x"},
    {"GET", "/signup/"},
    {"POST", "/signup/"},
};

// Keeps a query string on the request line: bytes other than unreserved ones, "=" and "&"
// are percent-encoded.
std::string encodedQuery(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::string_view("-._~=&").find(char(c)) != std::string_view::npos) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string request(const char* method, std::string path, const std::string& query,
                    const std::string& body, const std::string& token) {
    std::string text = std::string(method) + " " + path + (query.empty() ? "" : "?" + query) +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty())
        text += "Authorization: Bearer " + token + "\r\n";
    text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n" + body;
    return text;
}

MailService* service = nullptr;
std::string token;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/tarnwick-fuzz-XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    Options options;
    options.host = "127.0.0.1";
    options.databasePath = std::string(folder) + "/service.db";
    options.demoEmail = "fuzz@example.com";
    options.demoPassword = "fuzz-password-1";
    options.demoMessages = 60;
    options.waitHold = std::chrono::milliseconds(1);
    service = new MailService(options);
    const nlohmann::json login = {
        {"email", options.demoEmail}, {"password", options.demoPassword}, {"device", "fuzz"}};
    const std::string answer =
        service->answer(request("POST", "/api/native/login/", "", login.dump(), ""));
    const auto body = answer.find("\r\n\r\n");
    token = nlohmann::json::parse(answer.substr(body + 4), nullptr, false).value("token", "");
    if (token.empty())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const Route& route = kRoutes[data[0] % std::size(kRoutes)];
    std::string path = route.path;
    for (auto at = path.find('%'); at != std::string::npos; at = path.find('%'))
        path.replace(at, 1, std::to_string(data[1]));
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto split = rest.find('\n');
    const std::string query = encodedQuery(rest.substr(0, split));
    const std::string body = split == std::string::npos ? "" : rest.substr(split + 1);
    const std::string answer = service->answer(request(route.method, path, query, body, token));
    // TARNWICK_FUZZ_SHOW=1 prints each answer's status line, to check what seeds reach.
    static const bool show = std::getenv("TARNWICK_FUZZ_SHOW") != nullptr;
    if (show)
        std::fprintf(stderr, "%s %s -> %s\n", route.method, path.c_str(),
                     answer.substr(0, answer.find('\r')).c_str());
    // Every request gets an HTTP answer, and no failure is a crash of the handler.
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.rfind("HTTP/1.1 500", 0) == 0)
        std::abort();
    return 0;
}
