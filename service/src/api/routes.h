/*
 * Declares one function per API area that adds that area's handlers to the given httplib server,
 * each handler working through the shared ServiceContext.
 */
#pragma once

#include "http/service_context.h"

#include <httplib.h>

namespace tarnwick::service {

// Each area of the JSON API under "/api/native/" registers its own routes.
void registerSessionRoutes(httplib::Server& server, ServiceContext& context);
void registerSyncRoutes(httplib::Server& server, ServiceContext& context);
void registerPreferenceRoutes(httplib::Server& server, ServiceContext& context);
void registerMessageRoutes(httplib::Server& server, ServiceContext& context);
void registerAttachmentRoutes(httplib::Server& server, ServiceContext& context);
void registerMailboxRoutes(httplib::Server& server, ServiceContext& context);
void registerAccountRoutes(httplib::Server& server, ServiceContext& context);
// Adds the live server-folder views, which pass through requireReachable, beside the synchronised
// message routes that registerMessageRoutes adds.
void registerBrowseRoutes(httplib::Server& server, ServiceContext& context);
void registerDraftRoutes(httplib::Server& server, ServiceContext& context);
void registerRuleRoutes(httplib::Server& server, ServiceContext& context);
void registerSearchRoutes(httplib::Server& server, ServiceContext& context);
void registerAssistantRoutes(httplib::Server& server, ServiceContext& context);

} // namespace tarnwick::service
