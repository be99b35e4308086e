#pragma once

#include "http/service_context.h"

#include <httplib.h>

namespace tarnwick::service {

// The web pages the client opens in the browser.
void registerInfoPages(httplib::Server& server);
void registerSignupPage(httplib::Server& server, ServiceContext& context);
void registerAccountDeletionPage(httplib::Server& server, ServiceContext& context);
void registerConsentPage(httplib::Server& server, ServiceContext& context);

} // namespace tarnwick::service
