#include "client/service/endpoints.h"

#include <QStringList>
#include <QUrl>

namespace tarnwick {

QString Endpoint::pathWith(const QStringList& values) const {
    QString result = QString::fromLatin1(path);
    for (const QString& value : values) {
        qsizetype open = result.indexOf(u'{');
        qsizetype close = result.indexOf(u'}', open);
        if (open < 0 || close < 0)
            break;
        // Ids are decimal texts; anything else is percent-encoded so it stays one segment.
        result.replace(open, close - open + 1, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    return result;
}

} // namespace tarnwick
