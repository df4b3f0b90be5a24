#include "core/state/desktop_setting.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace korvath {

namespace {

// The portal's Read wraps the value in one variant more than its signal does.
QVariant unwrappedSetting(QVariant value)
{
    for (int depth = 0; depth < 4 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopSetting::DesktopSetting(QDBusConnection bus, QString group, QString key, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_group(std::move(group)), m_key(std::move(key))
{
}

void DesktopSetting::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_bus.isConnected()) {
        Q_EMIT settled();
        return;
    }
    m_bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    call << m_group << m_key;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        if (!reply.isError())
            Q_EMIT valueRead(unwrappedSetting(reply.argumentAt<0>().variant()));
        Q_EMIT settled();
    });
}

void DesktopSetting::onSettingChanged(const QString &changedGroup, const QString &changedKey, const QDBusVariant &value)
{
    if (changedGroup == m_group && changedKey == m_key)
        Q_EMIT valueRead(unwrappedSetting(value.variant()));
}

} // namespace korvath
