#pragma once

#include "client/widgets/icons.h"

#include <QString>

namespace tarnwick {

// The icon of a file: image, PDF, archive, table or plain file.
Icon fileIcon(const QString& name, const QString& type);

} // namespace tarnwick
