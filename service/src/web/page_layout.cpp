/*
 * Wraps a title and a ready-made body fragment in one fixed HTML document that has an inline
 * stylesheet and a navigation bar, then sends it with the given status. The same function also
 * sets headers that forbid framing, MIME sniffing and referrers, and that allow no outside
 * resources.
 */
#include "web/page_layout.h"

#include "util/text_util.h"

namespace tarnwick::service {

namespace {

// The styles stay inline because the Content-Security-Policy set below allows only inline styles;
// with default-src 'none', a linked stylesheet would be blocked.
constexpr const char* kStyle =
    "body{font-family:system-ui,sans-serif;max-width:40rem;margin:3rem auto;padding:0 1rem;"
    "line-height:1.5;color:#1f2328}h1{font-size:1.6rem}label{display:block;margin-top:1rem}"
    "input[type=email],input[type=password],input[type=text]{width:100%;padding:.5rem;"
    "font-size:1rem;box-sizing:border-box}button{margin-top:1.2rem;padding:.5rem 1.2rem;"
    "font-size:1rem}.error{color:#b42318}.note{color:#57606a}nav a{margin-right:1rem}";

} // namespace

void sendPage(httplib::Response& res, int status, std::string_view title,
              std::string_view bodyHtml) {
    std::string page = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>";
    // The title is escaped for both the <title> and the <h1>, but bodyHtml is appended raw.
    page += htmlEscape(title);
    page += " · Tarnwick</title><style>";
    page += kStyle;
    page += "</style></head><body><nav><a href=\"/\">Tarnwick</a><a href=\"/signup/\">Sign up</a>"
            "<a href=\"/privacy/\">Privacy</a></nav><h1>";
    page += htmlEscape(title);
    page += "</h1>";
    page += bodyHtml;
    page += "</body></html>";
    res.status = status;
    res.set_content(page, "text/html; charset=utf-8");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("X-Content-Type-Options", "nosniff");
    // The 'none' default blocks scripts, images and fonts, and form-action 'self' lets forms post
    // only to this origin, which the sign-up form's /signup/ action satisfies.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    res.set_header("Referrer-Policy", "no-referrer");
}

} // namespace tarnwick::service
