/*
 * Returns the production and legacy origins set in the build configuration, and the host part of
 * the production origin.
 */
#include "client/base/vault_keys.h"

#include "build_config.h"

#include <QUrl>

namespace tarnwick::origins {

QString production() {
    return QStringLiteral(TARNWICK_PRODUCTION_ORIGIN);
}

QString legacy() {
    return QStringLiteral(TARNWICK_LEGACY_ORIGIN);
}

QString productionHost() {
    return QUrl(production()).host();
}

} // namespace tarnwick::origins
