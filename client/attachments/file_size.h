#pragma once

#include <QString>

namespace tarnwick {

// A file size for people: "1023 B", "2 KB", "1.0 MB".
QString fileSize(qint64 bytes);

// The kind of file, as its icon shows it: by MIME type for images, else by extension.
enum class FileKind { Image, Pdf, Archive, Table, Plain };
FileKind fileKindOf(const QString& name, const QString& type);

} // namespace tarnwick
