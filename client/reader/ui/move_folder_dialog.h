#pragma once

#include "client/base/record.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarnwick {

// The "Move to folder" dialog: shows the folders of a mailbox once `folders` has loaded and
// returns the one the user picks, or nullopt when cancelled. When the service may no longer
// change the mailbox the dialog closes and `askReconnect` is offered the mailbox.
QCoro::Task<std::optional<Record>> pickFolder(QWidget* parent, QCoro::Task<RecordList> folders,
                                              std::function<void(Record)> askReconnect);

} // namespace tarnwick
