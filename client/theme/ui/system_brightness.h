#pragma once

#include "client/theme/palette.h"

#include <QObject>

class QDBusVariant;

namespace tarnwick {

// The operating system's light or dark setting, and its changes while the app runs.
// Linux: the desktop portal's "color-scheme"; Windows: the apps' light-theme setting;
// elsewhere, the lightness of the platform's window colour when the app started.
class SystemBrightness : public QObject {
    Q_OBJECT
public:
    explicit SystemBrightness(QObject* parent = nullptr);

    Brightness current() const { return m_current; }

signals:
    void changed(Brightness brightness);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void update(Brightness brightness);
    Brightness read() const;

    Brightness m_fallback;
    Brightness m_current;
};

// The portal's "color-scheme" value: 1 prefers dark, 2 prefers light, 0 has no preference.
std::optional<Brightness> brightnessFromColorScheme(uint value);

} // namespace tarnwick
