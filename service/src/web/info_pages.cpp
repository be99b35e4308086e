// Plain pages that say what this service is and what it does with people's data.
#include "web/pages.h"

#include "web/page_layout.h"

namespace tarnwick::service {

namespace {

// The body is passed to sendPage as ready-made HTML, which sendPage inserts without escaping, so
// any text added here must already be valid, escaped HTML; only the title is escaped.
void home(const httplib::Request&, httplib::Response& res) {
    sendPage(res, 200, "Tarnwick mail service",
             "<p>This is a Tarnwick mail service: a small mail server that the Tarnwick "
             "desktop app signs in to. It keeps each account's mailboxes, messages, drafts, "
             "rules and preferences in one database on this computer.</p>"
             "<p>It delivers mail between its own mailboxes. It has no connection to other "
             "mail servers: mail addressed elsewhere is filed under Sent but does not leave "
             "this service.</p>"
             "<p><a href=\"/signup/\">Create an account</a> · "
             "<a href=\"/privacy/\">Privacy</a> · "
             "<a href=\"/account/deletion-info/\">Deleting an account</a></p>");
}

// The flag text shown here is static page text; nothing in this handler reads or changes an
// account, and the request is ignored.
void passwordReset(const httplib::Request&, httplib::Response& res) {
    sendPage(res, 200, "Forgot your password?",
             "<p>This service cannot send email to the outside world, so it cannot mail you "
             "a reset link.</p>"
             "<p>Ask the person who runs this service to set a new password for you. Whoever "
             "starts it can give an account a new password with "
             "<code>--user ADDRESS:PASSWORD</code>, which also signs out every device of that "
             "account.</p>");
}

// The statements on this page are fixed text and are not generated from what the service actually
// stores, so they need editing by hand when storage changes.
void privacy(const httplib::Request&, httplib::Response& res) {
    sendPage(res, 200, "Privacy",
             "<p>What this service stores, all in one database file on the computer it runs "
             "on:</p><ul>"
             "<li>your account's address and a salted, slow hash of your password (never the "
             "password itself);</li>"
             "<li>for each signed-in device, a hash of its session token and the device name "
             "the app sends;</li>"
             "<li>your mailboxes, messages, attachments, drafts, rules and preferences.</li>"
             "</ul><p>It keeps no log of requests, shows no advertising, and shares nothing "
             "with anyone. Attachment links stop working ten minutes after they are "
             "made.</p><p><a href=\"/account/deletion-info/\">How to delete your "
             "account</a></p>");
}

// The deletion link points at /account/delete/, which is served outside this file, so this page
// works only while that route stays registered.
void deletionInfo(const httplib::Request&, httplib::Response& res) {
    sendPage(res, 200, "Deleting your account",
             "<p>You can delete your account yourself on the "
             "<a href=\"/account/delete/\">account deletion page</a> with your address and "
             "password.</p><p>Deleting removes at once, for good: the account, its sessions "
             "(every device is signed out), all its mailboxes, messages, attachments, drafts, "
             "scheduled messages, rules and preferences. Mail you already sent to other "
             "accounts of this service stays with them.</p>");
}

} // namespace

// Each route is a GET on an exact path, trailing slash included; these paths also appear in links
// on these pages and in the navigation bar that sendPage adds, so renaming one means changing
// those links too.
void registerInfoPages(httplib::Server& server) {
    server.Get("/", home);
    server.Get("/password-reset/", passwordReset);
    server.Get("/privacy/", privacy);
    server.Get("/account/deletion-info/", deletionInfo);
}

} // namespace tarnwick::service
