// Deleting an account from the browser: the address, the password and a confirmation.
#include "web/pages.h"

#include "mail/accounts.h"
#include "util/text_util.h"
#include "web/page_layout.h"

namespace tarnwick::service {

namespace {

// Builds the delete form with the error above it when non-empty; the error is escaped, the fixed
// markup needs none.
std::string form(const std::string& error) {
    std::string html;
    if (!error.empty()) {
        html += "<p class=\"error\">" + htmlEscape(error) + "</p>";
    }
    html += "<p>This deletes the account and everything in it, for good. It cannot be "
            "undone.</p><form method=\"post\" action=\"/account/delete/\">"
            "<label>Email address<input type=\"email\" name=\"email\" required></label>"
            "<label>Password<input type=\"password\" name=\"password\" required></label>"
            "<label><input type=\"checkbox\" name=\"confirm\" value=\"yes\" required> "
            "Delete my account and all its mail</label>"
            "<button type=\"submit\">Delete account</button></form>";
    return html;
}

void deleteAccount(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
    const std::string email = trim(req.get_param_value("email"));
    // The password is not trimmed, so surrounding spaces stay part of it.
    const std::string password = req.get_param_value("password");
    // The confirmation is checked before the credentials, so an unticked box never reaches the
    // password lookup.
    if (req.get_param_value("confirm") != "yes") {
        sendPage(res, 400, "Delete your account", form("Tick the box to confirm."));
        return;
    }
    const std::optional<UserCredentials> user = findUserByPassword(context.db, email, password);
    // Any failed lookup gets the same 403 and message.
    if (!user) {
        sendPage(res, 403, "Delete your account", form("Wrong email or password."));
        return;
    }
    // The deletion is committed before the success page is built.
    Transaction tx(context.db);
    deleteUser(tx, user->id);
    tx.commit();
    sendPage(res, 200, "Your account was deleted",
             "<p>The account and all its mail are gone. Every device that was signed in to "
             "it is signed out.</p>");
}

} // namespace

// GET shows a blank form; the POST handler keeps a reference to context, which must outlive the
// server.
void registerAccountDeletionPage(httplib::Server& server, ServiceContext& context) {
    server.Get("/account/delete/", [](const httplib::Request&, httplib::Response& res) {
        sendPage(res, 200, "Delete your account", form(""));
    });
    server.Post("/account/delete/",
                [&context](const httplib::Request& req, httplib::Response& res) {
                    deleteAccount(context, req, res);
                });
}

} // namespace tarnwick::service
