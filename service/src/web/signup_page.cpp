// The sign-up form: it really creates an account with a mailbox of this service.
#include "web/pages.h"

#include "auth/password_hash.h"
#include "mail/accounts.h"
#include "util/text_util.h"
#include "web/page_layout.h"

namespace tarnwick::service {

namespace {

// This length also appears in the form's minlength="10" and in both labels and messages, so the
// three must change together.
constexpr std::size_t kMinPasswordLength = 10;
constexpr std::size_t kMaxPasswordLength = 1024;
constexpr std::size_t kMaxNameLength = 100;

// Rebuilds the form and shows the error, if any, escaped. The email and name the user typed are
// filled back in, escaped, while the password fields always start empty.
std::string form(const std::string& error, const std::string& email, const std::string& name) {
    std::string html;
    if (!error.empty()) {
        html += "<p class=\"error\">" + htmlEscape(error) + "</p>";
    }
    html += "<form method=\"post\" action=\"/signup/\">"
            "<label>Your name (optional)<input type=\"text\" name=\"name\" value=\"" +
            htmlEscape(name) +
            "\"></label>"
            "<label>Email address<input type=\"email\" name=\"email\" required value=\"" +
            htmlEscape(email) +
            "\"></label>"
            "<label>Password (at least 10 characters)<input type=\"password\" "
            "name=\"password\" required minlength=\"10\"></label>"
            "<label>Password again<input type=\"password\" name=\"confirm\" required></label>"
            "<button type=\"submit\">Create account</button></form>"
            "<p class=\"note\">The address becomes this account's own mailbox on this "
            "service.</p>";
    return html;
}

// The checks run in this order and only the first failure is reported; an empty string means
// valid. For example, a 5-character password with a different confirmation yields only the length
// message.
std::string validate(const std::string& email, const std::string& password,
                     const std::string& confirm, const std::string& name) {
    if (!looksLikeAddress(email)) {
        return "Enter a full email address, such as you@example.org.";
    }
    if (password.size() < kMinPasswordLength) {
        return "Choose a password of at least 10 characters.";
    }
    if (password.size() > kMaxPasswordLength) {
        return "That password is too long.";
    }
    if (password != confirm) {
        return "The two passwords differ. Type the same password twice.";
    }
    if (name.size() > kMaxNameLength) {
        return "That name is too long.";
    }
    return {};
}

// The mailbox address is compared case-insensitively, while users.email is compared exactly;
// signup lowercases the email first, so both sides see the same form. step() is true as soon as
// either table has a row.
bool addressTaken(Transaction& tx, const std::string& email) {
    auto row = tx.query("SELECT 1 FROM mailboxes WHERE address = ? COLLATE NOCASE "
                        "UNION SELECT 1 FROM users WHERE email = ?",
                        email, email);
    return row.step();
}

void signup(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
    const std::string email = asciiLower(trim(req.get_param_value("email")));
    const std::string name = trim(req.get_param_value("name"));
    const std::string password = req.get_param_value("password");
    std::string error = validate(email, password, req.get_param_value("confirm"), name);
    if (error.empty()) {
        // This transaction exists only inside the block, so it has ended before the slow hash runs
        // below.
        Transaction tx(context.db);
        if (addressTaken(tx, email)) {
            error = "That address already has an account here. Sign in instead.";
        }
    }
    if (!error.empty()) {
        sendPage(res, 400, "Create a Tarnwick account", form(error, email, name));
        return;
    }
    // The slow hash runs without holding the database.
    const std::string hash = hashPassword(password);
    // The check is repeated inside the transaction that creates the user, because another request
    // may have taken the address while the hash was being computed.
    Transaction tx(context.db);
    if (addressTaken(tx, email)) {
        sendPage(res, 400, "Create a Tarnwick account",
                 form("That address already has an account here. Sign in instead.", email, name));
        return;
    }
    createUser(tx, email, hash, name);
    tx.commit();
    sendPage(res, 200, "Your account is ready",
             "<p>Sign in to the Tarnwick app with <strong>" + htmlEscape(email) +
                 "</strong> and the password you chose.</p>");
}

} // namespace

// The GET handler shows an empty form. The POST handler captures context by reference, so context
// must outlive the server.
void registerSignupPage(httplib::Server& server, ServiceContext& context) {
    server.Get("/signup/", [](const httplib::Request&, httplib::Response& res) {
        sendPage(res, 200, "Create a Tarnwick account", form("", "", ""));
    });
    server.Post("/signup/", [&context](const httplib::Request& req, httplib::Response& res) {
        signup(context, req, res);
    });
}

} // namespace tarnwick::service
