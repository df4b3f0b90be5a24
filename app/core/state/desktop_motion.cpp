#include "core/state/desktop_motion.h"

#include "core/state/motion.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace korvath {

namespace {

// The portal's Read wraps the value in one variant more than its signal does.
QVariant unwrapped(QVariant value)
{
    for (int depth = 0; depth < 4 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopMotion::DesktopMotion(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

void DesktopMotion::start()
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
    call << group << key;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        if (!reply.isError())
            apply(reply.argumentAt<0>().variant());
        Q_EMIT settled();
    });
}

void DesktopMotion::onSettingChanged(const QString &changedGroup, const QString &changedKey, const QDBusVariant &value)
{
    if (changedGroup == group && changedKey == key)
        apply(value.variant());
}

void DesktopMotion::apply(const QVariant &value)
{
    const QVariant setting = unwrapped(value);
    if (setting.typeId() != QMetaType::Bool)
        return;
    Motion::instance().setReduced(!setting.toBool());
}

} // namespace korvath
