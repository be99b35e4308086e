/*
 * Answers the service's consent page over plain HTTP with cpp-httplib. It GETs the page, keeps the
 * name=value part of its Set-Cookie header, reads the form's action and hidden state with regular
 * expressions, and POSTs the decision with that cookie to the same host and port.
 */
#include "tests/accounts/browser_consent.h"

#include <httplib.h>

#include <regex>

namespace tarnwick::testing {

int agreeInBrowser(const QUrl& page, const QString& address, bool fullAccess) {
    httplib::Client browser(page.host().toStdString(), page.port());
    // The "?" is always added, so a URL without a query is requested as "path?".
    const std::string target = page.path(QUrl::FullyEncoded).toStdString() + "?" +
                               page.query(QUrl::FullyEncoded).toStdString();
    auto shown = browser.Get(target);
    if (!shown || shown->status != 200)
        return -1;
    const std::string setCookie = shown->get_header_value("Set-Cookie");
    // Only the text before the first ';' is kept; with no Set-Cookie header the cookie is empty
    // and is still sent.
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));
    // The form's action and its hidden state, read from the page as a browser would.
    std::smatch action;
    std::smatch state;
    const std::regex actionPattern("<form method=\"post\" action=\"([^\"]+)\"");
    const std::regex statePattern("name=\"state\" value=\"([^\"]*)\"");
    // The patterns require the exact markup order method-then-action and name-then-value, and a
    // page laid out otherwise returns -1.
    if (!std::regex_search(shown->body, action, actionPattern) ||
        !std::regex_search(shown->body, state, statePattern))
        return -1;
    httplib::Params form{
        {"state", state[1].str()}, {"address", address.toStdString()}, {"decision", "allow"}};
    if (fullAccess)
        form.emplace("full_access", "yes");
    // Returns the answer's HTTP status, or -1 when the POST got no response.
    auto answered = browser.Post(action[1].str(), httplib::Headers{{"Cookie", cookie}}, form);
    return answered ? answered->status : -1;
}

} // namespace tarnwick::testing
