#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusVariant;

namespace korvath {

// The desktop's own "enable animations" preference, read through the settings portal of the
// session bus and followed while it changes; it drives the application's reduce-motion switch.
// Without a portal (or without the key) the switch stays as it was.
class DesktopMotion : public QObject
{
    Q_OBJECT

public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString group = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString key = QStringLiteral("enable-animations");

    explicit DesktopMotion(QDBusConnection bus, QObject *parent = nullptr);

    // Asks once and listens for changes from then on.
    void start();

Q_SIGNALS:
    // The first answer (or its failure) has been taken.
    void settled();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void apply(const QVariant &value);

    QDBusConnection m_bus;
    bool m_started = false;
};

} // namespace korvath
