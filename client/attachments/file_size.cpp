#include "client/attachments/file_size.h"

#include <QStringList>

#include <cmath>

namespace tarnwick {

QString fileSize(qint64 bytes) {
    constexpr qint64 kilobyte = 1024;
    constexpr qint64 megabyte = 1024 * 1024;
    if (bytes < kilobyte)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < megabyte)
        return QString::number(std::llround(double(bytes) / kilobyte)) + QStringLiteral(" KB");
    return QString::number(double(bytes) / megabyte, 'f', 1) + QStringLiteral(" MB");
}

FileKind fileKindOf(const QString& name, const QString& type) {
    if (type.startsWith(QStringLiteral("image/")))
        return FileKind::Image;
    qsizetype dot = name.lastIndexOf(u'.');
    QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    auto among = [&extension](std::initializer_list<const char*> names) {
        for (const char* known : names) {
            if (extension == QLatin1String(known))
                return true;
        }
        return false;
    };
    if (among({"png", "jpg", "jpeg", "gif", "heic", "webp"}))
        return FileKind::Image;
    if (among({"pdf"}))
        return FileKind::Pdf;
    if (among({"zip", "rar", "7z", "gz", "tar"}))
        return FileKind::Archive;
    if (among({"xls", "xlsx", "csv", "numbers"}))
        return FileKind::Table;
    return FileKind::Plain;
}

} // namespace tarnwick
