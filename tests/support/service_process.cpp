#include "tests/support/service_process.h"

namespace tarnwick::testing {

ServiceProcess::ServiceProcess(const QStringList& users, const QStringList& extra) {
    QStringList arguments{"--test-controls"};
    for (const QString& user : users)
        arguments << "--user" << user;
    m_service.start(arguments + extra);
}

} // namespace tarnwick::testing
