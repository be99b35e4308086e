#pragma once

#include "http/service_context.h"

#include <httplib.h>

namespace tarnwick::service {

// The controls that tests of the client drive the service with, under "/__test__/":
// deliver a message now, set faults on API paths, and clear them. Registered only when the
// service runs with --test-controls, and they answer only requests from this computer.
void registerTestRoutes(httplib::Server& server, ServiceContext& context);

} // namespace tarnwick::service
