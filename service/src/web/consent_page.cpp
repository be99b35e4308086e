// The page that stands in for Google's and Microsoft's consent: this service cannot reach
// them, so the user agrees here, and a demo mailbox of that provider joins the account (or
// an existing one gets full access back). The first browser to open the page owns it
// through a cookie; only that browser can answer, once, before the state expires.
#include "web/consent_page.h"

#include "mail/mailbox_limits.h"
#include "mail/oauth_consent.h"
#include "util/text_util.h"
#include "util/time_util.h"
#include "web/page_layout.h"
#include "web/pages.h"

namespace tarnwick::service {

namespace {

// Field names shared by the markup built in form() and the handlers that read them back, so one
// constant changes both sides.
constexpr const char* kStateField = "state";
constexpr const char* kAddressField = "address";
constexpr const char* kFullAccessField = "full_access";
constexpr const char* kDecisionField = "decision";
constexpr const char* kAllow = "allow";
constexpr const char* kCookiePrefix = "tarnwick_consent_";
constexpr std::size_t kCookieNameHashChars = 16;

// Each pending consent has its own cookie, so two open pages do not disturb each other.
std::string cookieName(const PendingConsent& consent) {
    // The first 16 characters of the stored state hash name the cookie; the state itself does not
    // appear in it.
    return kCookiePrefix + consent.stateHash.substr(0, kCookieNameHashChars);
}

// Scans "a=1; b=2" pairs, trimming each, and returns the first value whose name matches exactly;
// an absent cookie or header gives an empty string.
std::string cookieValue(const httplib::Request& req, const std::string& name) {
    const std::string header = req.get_header_value("Cookie");
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find(';', at);
        if (end == std::string::npos) {
            end = header.size();
        }
        const std::string pair = trim(std::string_view(header).substr(at, end - at));
        const std::size_t equals = pair.find('=');
        if (equals != std::string::npos && pair.substr(0, equals) == name) {
            return pair.substr(equals + 1);
        }
        at = end + 1;
    }
    return {};
}

void setClaimCookie(httplib::Response& res, const PendingConsent& consent,
                    const std::string& secret) {
    // The cookie lives as long as the consent, reaches only the consent path, is hidden from
    // scripts and is not sent on requests started from other sites.
    res.set_header("Set-Cookie", cookieName(consent) + "=" + secret +
                                     "; Path=" + std::string(kConsentPagePath) +
                                     "; Max-Age=" + std::to_string(kConsentLifetimeMs / 1000) +
                                     "; HttpOnly; SameSite=Strict");
}

void sendConsentPage(httplib::Response& res, int status, std::string_view title,
                     const std::string& body) {
    sendPage(res, status, title, body);
    // no-store keeps browsers and proxies from caching a page that carries the state in its form.
    res.set_header("Cache-Control", "no-store");
}

void sendInvalid(httplib::Response& res) {
    // Every failed state lookup gets this one answer.
    sendConsentPage(res, 400, "This link does not work any more",
                    "<p>It was used already, it expired, or it was never valid. Start again "
                    "from Tarnwick.</p>");
}

void sendForeignBrowser(httplib::Response& res) {
    sendConsentPage(res, 403, "This link was opened in another browser",
                    "<p>Only the browser that opened it first can answer it. Start again from "
                    "Tarnwick on this computer.</p>");
}

// Renewals get a fixed title; new consents name the provider's mail product.
std::string title(const PendingConsent& consent) {
    return consent.renewing ? "Allow Tarnwick to manage this mailbox"
                            : "Connect " + std::string(consent.provider->mailName);
}

std::string form(const PendingConsent& consent, const std::string& state,
                 const std::string& address, const std::string& error) {
    const std::string provider = htmlEscape(consent.provider->name);
    std::string html;
    if (!error.empty()) {
        html += "<p class=\"error\">" + htmlEscape(error) + "</p>";
    }
    html += "<p><strong>This Tarnwick service runs on its own and cannot reach " + provider +
            ".</strong> Nothing is sent to " + provider + " and no " + provider +
            " password is asked for. ";
    html += consent.renewing ? "Agreeing here gives Tarnwick full access to this mailbox again.</p>"
                             : "When you agree, a demo " + htmlEscape(consent.provider->mailName) +
                                   " mailbox with sample mail joins your account under the address "
                                   "below.</p>";
    // Every value from outside is escaped; both buttons share the decision field, so the browser
    // sends only the clicked one's value.
    html += "<p>Tarnwick account: <strong>" + htmlEscape(consent.accountEmail) +
            "</strong></p><form method=\"post\" action=\"" + std::string(kConsentPagePath) +
            "\"><input type=\"hidden\" name=\"" + kStateField + "\" value=\"" + htmlEscape(state) +
            "\"><label>" + provider + " email address<input type=\"email\" " + "name=\"" +
            kAddressField + "\" required value=\"" + htmlEscape(address) + "\"" +
            (consent.renewing ? " readonly" : "") + "></label><label><input type=\"checkbox\" " +
            "name=\"" + kFullAccessField + "\" value=\"yes\" checked> Let Tarnwick archive, " +
            "delete and move mail and keep read status in step with " + provider +
            "</label><button type=\"submit\" name=\"" + kDecisionField + "\" value=\"" + kAllow +
            "\">Allow</button> <button type=\"submit\" name=\"" + kDecisionField +
            "\" value=\"deny\">Cancel</button></form>";
    return html;
}

void showConsent(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
    const std::string state = req.get_param_value(kStateField);
    Transaction tx(context.db);
    auto consent = findConsent(tx, state, nowMs());
    if (!consent) {
        sendInvalid(res);
        return;
    }
    const auto claimed = claimConsent(tx, *consent);
    // The first opener claims the consent; a later GET passes only when isClaimingBrowser accepts
    // its cookie, so a reload in the claiming browser still shows the page.
    if (!claimed && !isClaimingBrowser(*consent, cookieValue(req, cookieName(*consent)))) {
        sendForeignBrowser(res);
        return;
    }
    tx.commit();
    // The address field starts with the consent's login hint.
    sendConsentPage(res, 200, title(*consent), form(*consent, state, consent->loginHint, ""));
    if (claimed) {
        // The cookie is set only when this request made the claim, carrying the value claimConsent
        // returned.
        setClaimCookie(res, *consent, *claimed);
    }
}

std::string outcomeText(const PendingConsent& consent, const ConsentOutcome& outcome) {
    const std::string address = "<strong>" + htmlEscape(outcome.address) + "</strong>";
    // When nothing joined, the text speaks only of the access granted.
    if (!outcome.joined) {
        return "<p>Tarnwick may manage the mail of " + address +
               " as you allowed. Go back to Tarnwick.</p>";
    }
    return "<p>" + address + " now belongs to your Tarnwick account " +
           htmlEscape(consent.accountEmail) +
           ". Go back to Tarnwick: the mailbox and its mail appear there in a moment.</p>"
           "<p class=\"note\">It holds sample mail made by this service, which cannot reach " +
           htmlEscape(consent.provider->name) + ".</p>";
}

void answerConsent(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
    const std::string state = req.get_param_value(kStateField);
    const std::int64_t now = nowMs();
    Transaction tx(context.db);
    auto consent = findConsent(tx, state, now);
    if (!consent) {
        sendInvalid(res);
        return;
    }
    // Unlike the GET, the POST never claims the consent; it goes on only when isClaimingBrowser
    // accepts the cookie this browser sent.
    if (!isClaimingBrowser(*consent, cookieValue(req, cookieName(*consent)))) {
        sendForeignBrowser(res);
        return;
    }
    // Any decision other than "allow", including none, declines.
    if (req.get_param_value(kDecisionField) != kAllow) {
        declineConsent(tx, *consent);
        tx.commit();
        sendConsentPage(res, 200, "Nothing was connected",
                        "<p>Your account is as it was. You can close this page.</p>");
        return;
    }
    const std::string address = trim(req.get_param_value(kAddressField));
    // Overlong addresses are refused before consentProblem sees them.
    const std::string problem = address.size() > kMaxMailboxAddressLength
                                    ? "That address is too long."
                                    : consentProblem(tx, *consent, address);
    if (!problem.empty()) {
        // A rejected address is shown again in the form with the message, and nothing is
        // committed.
        sendConsentPage(res, 400, title(*consent), form(*consent, state, address, problem));
        return;
    }
    // An unticked checkbox sends no field at all, which reads as no full access.
    const bool fullAccess = req.get_param_value(kFullAccessField) == "yes";
    // The same now serves both the lookup and the grant.
    const ConsentOutcome outcome = grantConsent(tx, *consent, address, fullAccess, now);
    tx.commit();
    sendConsentPage(res, 200, outcome.joined ? "Mailbox connected" : "Access updated",
                    outcomeText(*consent, outcome));
}

} // namespace

std::string consentPageUrl(std::string_view state) {
    // The state is percent-encoded into the query under the name showConsent reads back.
    return std::string(kConsentPagePath) + "?" + kStateField + "=" + percentEncode(state);
}

void registerConsentPage(httplib::Server& server, ServiceContext& context) {
    // Both routes share one path; the lambdas hold context by reference, so it must outlive the
    // server.
    const std::string path(kConsentPagePath);
    server.Get(path, [&context](const httplib::Request& req, httplib::Response& res) {
        showConsent(context, req, res);
    });
    server.Post(path, [&context](const httplib::Request& req, httplib::Response& res) {
        answerConsent(context, req, res);
    });
}

} // namespace tarnwick::service
