#pragma once

#include "client/base/view.h"

#include <QCoroTask>

namespace tarnwick {

class MailStore;

namespace LiveFolders {

// Opens the server-side part of a view that was just chosen: the combined Archive, Junk or
// Trash, or a server folder of a mailbox whose folder list is known. Local views need nothing.
QCoro::Task<> openServerView(MailStore& store, View view);

} // namespace LiveFolders
} // namespace tarnwick
