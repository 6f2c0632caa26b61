#include "platform/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal answers 1 for "prefer dark", 2 for "prefer light" and 0 for no preference.
std::optional<bool> darkFromPortalValue(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok || scheme == 0)
        return std::nullopt;
    return scheme == 1;
}
} // namespace

// Receives the portal's SettingChanged signal for the appearance.
class PortalSettingsWatcher : public QObject {
    Q_OBJECT
public:
    explicit PortalSettingsWatcher(DesktopAppearance* appearance) : QObject(appearance), m_appearance(appearance) {}

public Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
        if (group == appearanceGroup && key == colorSchemeKey)
            m_appearance->update(darkFromPortalValue(value.variant()).value_or(false));
    }

private:
    DesktopAppearance* m_appearance;
};

DesktopAppearance& DesktopAppearance::instance() {
    static DesktopAppearance* appearance = new DesktopAppearance; // lives as long as the process
    return *appearance;
}

DesktopAppearance::DesktopAppearance() {
    // Without a portal preference, judge the platform theme's own window colour.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    m_prefersDark = window.lightness() < 128;

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        if (const auto dark = darkFromPortalValue(reply.arguments().first()))
            m_prefersDark = *dark;
    }
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                new PortalSettingsWatcher(this), SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void DesktopAppearance::update(bool prefersDark) {
    if (prefersDark == m_prefersDark)
        return;
    m_prefersDark = prefersDark;
    Q_EMIT changed(prefersDark);
}

#include "DesktopAppearance.moc"
