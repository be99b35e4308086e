#pragma once

#include <QtGlobal> // QT_TRANSLATE_NOOP marks the texts for translation

#include "client/platform/file_chooser.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tarnwick {

// A file attached to a message being written: its bytes, name and MIME type.
struct AttachedFile {
    QByteArray bytes;
    QString name;
    QString type;
};

inline constexpr int kMaxAttachedFiles = 10;
inline constexpr qint64 kMaxAttachedBytes = 20 * 1024 * 1024;

namespace texts {
inline const QString tooManyFiles =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "You can attach up to 10 files."));
inline const QString filesTooLarge =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Attachments can be up to 20 MB in total."));
inline const QString couldNotAttach =
    QString::fromUtf8(QT_TRANSLATE_NOOP("texts", "Could not attach that file."));
} // namespace texts

// The MIME type of a file by the lower-cased text after the last "." of its name;
// "application/octet-stream" for any other.
QString mimeTypeFor(const QString& fileName);

// The sum of the attached files' byte counts.
qint64 filesSize(const std::vector<AttachedFile>& files);

// Adds the chosen files in order while they fit: at most 10 files and 20 MB together, tested
// with the size the chooser reported and again with the bytes read. Returns the text for
// the last refusal, "" when every file was added.
QString attachChosen(std::vector<AttachedFile>& files, const std::vector<ChosenFile>& chosen);

} // namespace tarnwick
