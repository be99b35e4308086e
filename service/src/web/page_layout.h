#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

namespace tarnwick::service {

// Sends one plain HTML page. `title` is escaped here; `bodyHtml` must already be safe HTML.
void sendPage(httplib::Response& res, int status, std::string_view title,
              std::string_view bodyHtml);

} // namespace tarnwick::service
