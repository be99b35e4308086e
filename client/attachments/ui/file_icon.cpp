/*
 * Picks the icon shown for an attachment from the kind fileKindOf derives from its name and type.
 */
#include "client/attachments/ui/file_icon.h"

#include "client/attachments/file_size.h"
#include "client/widgets/reader_icons.h"

namespace tarnwick {

Icon fileIcon(const QString& name, const QString& type) {
    switch (fileKindOf(name, type)) {
    case FileKind::Image:
        return reader_icons::image;
    case FileKind::Pdf:
        return reader_icons::pdf;
    case FileKind::Archive:
        return Icon::Archive;
    case FileKind::Table:
        return reader_icons::table;
    case FileKind::Plain:
        // Plain leaves the switch and takes the default file icon below.
        break;
    }
    return reader_icons::file;
}

} // namespace tarnwick
