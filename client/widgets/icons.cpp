#include "client/widgets/icons.h"

#include <QFontDatabase>
#include <QPainter>
#include <QResource>

static void loadIconResources() {
    Q_INIT_RESOURCE(theme);
}

namespace tarnwick {

QString iconFontFamily() {
    static const QString family = [] {
        // The resources live in a static library: register them before the first use.
        loadIconResources();
        // Handed over as the bytes the program holds: added by its resource path, the font would
        // be read into memory twice, once by the font database and once by the font engine.
        const QResource font(QStringLiteral(":/theme/MaterialIcons-Regular.ttf"));
        const QByteArray bytes =
            font.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(font.data()), font.size())
                : font.uncompressedData();
        int id = QFontDatabase::addApplicationFontFromData(bytes);
        QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.constFirst();
    }();
    return family;
}

void paintIcon(QPainter& painter, const QRectF& box, Icon icon, const QColor& color) {
    QFont font(iconFontFamily());
    font.setPixelSize(qMax(1, qRound(qMin(box.width(), box.height()))));
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString(QChar(char16_t(icon))));
    painter.restore();
}

QPixmap iconPixmap(Icon icon, const QColor& color, int size, qreal devicePixelRatio) {
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintIcon(painter, QRectF(0, 0, size, size), icon, color);
    return pixmap;
}

QIcon makeIcon(Icon icon, const QColor& color, int size) {
    QIcon result;
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap = iconPixmap(icon, color, size, ratio);
        result.addPixmap(pixmap, QIcon::Normal);
        result.addPixmap(pixmap, QIcon::Active);
        result.addPixmap(pixmap, QIcon::Selected);
    }
    return result;
}

} // namespace tarnwick
