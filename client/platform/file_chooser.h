#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <vector>

namespace tarnwick {

struct ChosenFile {
    QString name;
    qint64 size = 0;
    QByteArray bytes;
};

// Lets the user pick files to attach; an empty list when the user cancels.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual QCoro::Task<std::vector<ChosenFile>> chooseFiles() = 0;
};

} // namespace tarnwick
