#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariant>

class QDBusVariant;

namespace korvath {

// One setting of the desktop, read through the settings portal of the session bus and followed
// while it changes. Without a portal (or without the key) it never reports a value.
class DesktopSetting : public QObject
{
    Q_OBJECT

public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

    DesktopSetting(QDBusConnection bus, QString group, QString key, QObject *parent = nullptr);

    // Asks once and listens for changes from then on.
    void start();

Q_SIGNALS:
    // The value as the portal gave it (its wrapping taken off), first and after every change.
    void valueRead(const QVariant &value);
    // The first answer (or its failure) has been taken.
    void settled();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    QDBusConnection m_bus;
    QString m_group;
    QString m_key;
    bool m_started = false;
};

} // namespace korvath
