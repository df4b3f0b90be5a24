// The reduce-motion switch follows the desktop's animation setting through the settings portal.
// The portal here is a real service on the test's private session bus.
#include "core/state/desktop_motion.h"
#include "core/state/motion.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QtTest>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// The desktop's settings portal as far as the client asks it.
class SettingsPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit SettingsPortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    std::optional<QVariant> animations; // none: the key is unknown
    bool nestedAnswer = true;           // older portals wrap the value twice
    int reads = 0;

    void change(const QString &group, const QString &key, const QVariant &value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(DesktopMotion::path, DesktopMotion::interface, u"SettingChanged"_s);
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key, const QDBusMessage &message)
    {
        ++reads;
        if (group != DesktopMotion::group || key != DesktopMotion::key || !animations) {
            message.setDelayedReply(true);
            m_bus.send(message.createErrorReply(u"org.freedesktop.portal.Error.NotFound"_s, u"no such key"_s));
            return {};
        }
        if (nestedAnswer)
            return QDBusVariant(QVariant::fromValue(QDBusVariant(*animations)));
        return QDBusVariant(*animations);
    }

private:
    QDBusConnection m_bus;
};

} // namespace

class DesktopMotionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void followsTheFirstAnswer_data();
    void followsTheFirstAnswer();
    void followsLaterChanges();
    void withoutAPortalNothingChanges();

private:
    // Publishes the portal on a connection of its own, as the desktop would.
    SettingsPortal *publishPortal();
    void settle(DesktopMotion &motion);

    std::unique_ptr<SettingsPortal> m_portal;
    QString m_portalConnection = u"desktop-portal"_s;
};

void DesktopMotionTest::init()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "the tests run inside a session bus");
    Motion::instance().setReduced(false);
}

void DesktopMotionTest::cleanup()
{
    if (m_portal) {
        QDBusConnection bus(m_portalConnection);
        bus.unregisterObject(DesktopMotion::path);
        bus.unregisterService(DesktopMotion::service);
        m_portal.reset();
        QDBusConnection::disconnectFromBus(m_portalConnection);
    }
    Motion::instance().setReduced(false);
}

SettingsPortal *DesktopMotionTest::publishPortal()
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_portalConnection);
    m_portal = std::make_unique<SettingsPortal>(bus);
    if (!bus.registerObject(DesktopMotion::path, m_portal.get(), QDBusConnection::ExportAllSlots)
        || !bus.registerService(DesktopMotion::service))
        return nullptr;
    return m_portal.get();
}

void DesktopMotionTest::settle(DesktopMotion &motion)
{
    QSignalSpy settled(&motion, &DesktopMotion::settled);
    motion.start();
    QVERIFY(settled.count() == 1 || settled.wait(5000));
}

void DesktopMotionTest::followsTheFirstAnswer_data()
{
    QTest::addColumn<QVariant>("animations");
    QTest::addColumn<bool>("nested");
    QTest::addColumn<bool>("reduced");

    QTest::newRow("animations off") << QVariant(false) << true << true;
    QTest::newRow("animations on") << QVariant(true) << true << false;
    QTest::newRow("off, answered unwrapped") << QVariant(false) << false << true;
    QTest::newRow("not a switch") << QVariant(u"false"_s) << true << false;
}

void DesktopMotionTest::followsTheFirstAnswer()
{
    QFETCH(QVariant, animations);
    QFETCH(bool, nested);
    QFETCH(bool, reduced);
    SettingsPortal *portal = publishPortal();
    QVERIFY(portal);
    portal->animations = animations;
    portal->nestedAnswer = nested;
    DesktopMotion motion(QDBusConnection::sessionBus());
    settle(motion);
    QCOMPARE(portal->reads, 1);
    QCOMPARE(Motion::reduced(), reduced);
}

void DesktopMotionTest::followsLaterChanges()
{
    SettingsPortal *portal = publishPortal();
    QVERIFY(portal);
    portal->animations = true;
    DesktopMotion motion(QDBusConnection::sessionBus());
    settle(motion);
    QVERIFY(!Motion::reduced());
    QSignalSpy changes(&Motion::instance(), &Motion::reducedChanged);
    portal->change(DesktopMotion::group, DesktopMotion::key, false);
    QVERIFY(changes.wait(5000));
    QVERIFY(Motion::reduced());
    // Other keys of the same group leave the switch alone; turning animations on again ends it.
    portal->change(DesktopMotion::group, u"cursor-size"_s, 48);
    portal->change(DesktopMotion::group, DesktopMotion::key, true);
    QVERIFY(changes.wait(5000));
    QVERIFY(!Motion::reduced());
    QCOMPARE(changes.count(), 2);
    QCOMPARE(portal->reads, 1);
}

void DesktopMotionTest::withoutAPortalNothingChanges()
{
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(DesktopMotion::service));
    Motion::instance().setReduced(true);
    DesktopMotion motion(QDBusConnection::sessionBus());
    settle(motion);
    QVERIFY(Motion::reduced());
    Motion::instance().setReduced(false);
    // A portal without the key answers an error: nothing changes either.
    SettingsPortal *portal = publishPortal();
    QVERIFY(portal);
    DesktopMotion asked(QDBusConnection::sessionBus());
    settle(asked);
    QCOMPARE(portal->reads, 1);
    QVERIFY(!Motion::reduced());
}

QTEST_GUILESS_MAIN(DesktopMotionTest)
#include "desktop_motion_test.moc"
