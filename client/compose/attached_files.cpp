/*
 * Supports attaching files to a message being written. mimeTypeFor picks a type from the file
 * name's extension, filesSize sums the bytes already held, and attachChosen appends chosen files
 * within the count and total-size limits and returns why a file was refused.
 */
#include "client/compose/attached_files.h"

#include <QHash>

namespace tarnwick {

QString mimeTypeFor(const QString& fileName) {
    static const QHash<QString, QString> types{
        {"pdf", "application/pdf"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"heic", "image/heic"},
        {"webp", "image/webp"},
        {"txt", "text/plain"},
        {"csv", "text/csv"},
        {"html", "text/html"},
        {"zip", "application/zip"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"mp3", "audio/mpeg"},
        {"mp4", "video/mp4"},
        {"mov", "video/quicktime"},
    };
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A name with no dot, or one ending in a dot, gets an empty extension and so the default type;
    // "archive.tar.gz" is typed by "gz".
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    return types.value(extension, QStringLiteral("application/octet-stream"));
}

qint64 filesSize(const std::vector<AttachedFile>& files) {
    qint64 total = 0;
    for (const AttachedFile& file : files)
        total += file.bytes.size();
    return total;
}

QString attachChosen(std::vector<AttachedFile>& files, const std::vector<ChosenFile>& chosen) {
    QString refusal;
    for (const ChosenFile& file : chosen) {
        // The count limit ends the whole loop: once 10 files are held, later choices are not
        // tried, and this text is returned in place of any earlier size refusal.
        if (int(files.size()) >= kMaxAttachedFiles)
            return texts::tooManyFiles;
        // Recomputed on each pass, so the files added earlier in this loop count toward the limit.
        const qint64 held = filesSize(files);
        // A file that is too large is only skipped, so later and smaller files may still fit.
        // Holding 18 MB, a 5 MB file is refused and a 1 MB file after it is added.
        if (held + file.size > kMaxAttachedBytes || held + file.bytes.size() > kMaxAttachedBytes) {
            refusal = texts::filesTooLarge;
            continue;
        }
        files.push_back({file.bytes, file.name, mimeTypeFor(file.name)});
    }
    return refusal;
}

} // namespace tarnwick
