/*
 * Works out whether the system prefers light or dark and reports changes. read() tries the Windows
 * setting, then the desktop portal over the session bus, then a fallback taken from the
 * application palette's window colour at construction. The constructor subscribes to the portal's
 * SettingChanged signal and, on Windows, filters the application's events for theme changes. Both
 * paths go through update, which emits changed only when the brightness differs from the current
 * one.
 */
#include "client/theme/ui/system_brightness.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>

namespace tarnwick {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
// Start-up must not hang on a desktop whose portal does not answer.
constexpr int portalTimeoutMs = 300;

Brightness fromLightness(const QPalette& palette) {
    // Lightness runs from 0 to 255; a window colour of lightness 40 reads as dark, and one of 200
    // as light.
    return palette.color(QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
}

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value) {
    // Loops so that a value wrapped twice comes out as the inner value.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<Brightness> readPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, "Read");
    call << appearanceGroup << colorSchemeKey;
    // Blocks the caller for at most the timeout; no reply, an error reply or a reply with no
    // arguments all mean no answer.
    QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    uint value = unwrap(reply.arguments().constFirst()).toUInt(&ok);
    // A non-number, 0, or any other unknown value gives no answer, so read() falls through to the
    // fallback.
    return ok ? brightnessFromColorScheme(value) : std::nullopt;
}

std::optional<Brightness> readWindowsSetting() {
#ifdef Q_OS_WIN
    QSettings personalize(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                                         "CurrentVersion\\Themes\\Personalize"),
                          QSettings::NativeFormat);
    QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    // 0 means apps use the dark theme and any other value means light; a missing value gives no
    // answer.
    if (light.isValid())
        return light.toInt() == 0 ? Brightness::dark : Brightness::light;
#endif
    return std::nullopt;
}

} // namespace

std::optional<Brightness> brightnessFromColorScheme(uint value) {
    if (value == 1)
        return Brightness::dark;
    if (value == 2)
        return Brightness::light;
    return std::nullopt;
}

SystemBrightness::SystemBrightness(QObject* parent)
    : QObject(parent), m_fallback(fromLightness(QGuiApplication::palette())) {
    m_current = read();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"),
                    this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
#ifdef Q_OS_WIN
    // Windows announces a changed app theme as a theme change of every window.
    qApp->installEventFilter(this);
#endif
}

Brightness SystemBrightness::read() const {
    if (auto windows = readWindowsSetting())
        return *windows;
    if (auto portal = readPortal())
        return *portal;
    return m_fallback;
}

bool SystemBrightness::eventFilter(QObject* watched, QEvent* event) {
    // Rereads every source rather than trusting the event; the event still goes on to the base
    // filter.
    if (event->type() == QEvent::ThemeChange)
        update(read());
    return QObject::eventFilter(watched, event);
}

void SystemBrightness::portalSettingChanged(const QString& group, const QString& key,
                                            const QDBusVariant& value) {
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    bool ok = false;
    uint scheme = unwrap(value.variant()).toUInt(&ok);
    auto brightness = ok ? brightnessFromColorScheme(scheme) : std::nullopt;
    // Unlike read(), an unknown value goes straight to the fallback without asking the Windows
    // setting.
    update(brightness.value_or(m_fallback));
}

void SystemBrightness::update(Brightness brightness) {
    if (brightness == m_current)
        return;
    m_current = brightness;
    emit changed(brightness);
}

} // namespace tarnwick
