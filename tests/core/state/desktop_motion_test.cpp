// The reduce-motion switch and the "system" theme follow the desktop's animation setting and
// colour scheme through the settings portal. The portal here is a real service on the test's
// private session bus.
#include "core/state/desktop_appearance.h"
#include "core/state/desktop_motion.h"
#include "core/state/motion.h"
#include "test_main.h"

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

    // Sent as it stands, whatever its type, so a test can also answer with something that is not a
    // switch.
    std::optional<QVariant> animations; // none: the key is unknown
    std::optional<QVariant> colorScheme;
    bool nestedAnswer = true;           // older portals wrap the value twice
    // Counts Read calls from this test's own session bus connection; calls from other connections
    // on the bus are left out.
    int reads = 0;

    // Sends the signal only. The stored answers stay as they were, so a Read after it would still
    // give the old value.
    void change(const QString &group, const QString &key, const QVariant &value)
    {
        // To this test's client alone: the other tests' clients share the bus.
        QDBusMessage signal = QDBusMessage::createTargetedSignal(QDBusConnection::sessionBus().baseService(), DesktopMotion::path,
                                                                 DesktopMotion::interface, u"SettingChanged"_s);
        // The value goes out as a D-Bus variant inside the signal. Without the QDBusVariant a bool
        // would be sent as a bare boolean, and the signature would be "ssb" instead of "ssv".
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

public Q_SLOTS:
    // QtDBus fills in the trailing QDBusMessage itself; callers see a method with two string
    // arguments. The message tells who is asking and is needed to answer with an error.
    QDBusVariant Read(const QString &group, const QString &key, const QDBusMessage &message)
    {
        // The session bus is the whole suite's: another test's client may ask too. It is told
        // what a desktop without these keys says, and not counted.
        const bool ours = message.service() == QDBusConnection::sessionBus().baseService();
        if (ours)
            ++reads;
        std::optional<QVariant> value;
        if (ours && group == DesktopMotion::group && key == DesktopMotion::key)
            value = animations;
        else if (ours && group == DesktopColorScheme::group && key == DesktopColorScheme::key)
            value = colorScheme;
        if (!value) {
            // Tells QtDBus not to send the return value as the reply. The error below is then the
            // only answer, and the empty value returned after it goes nowhere.
            message.setDelayedReply(true);
            m_bus.send(message.createErrorReply(u"org.freedesktop.portal.Error.NotFound"_s, u"no such key"_s));
            return {};
        }
        // With the flag set, false travels as a variant holding a variant holding false; without
        // it, as a single variant.
        if (nestedAnswer)
            return QDBusVariant(QVariant::fromValue(QDBusVariant(*value)));
        return QDBusVariant(*value);
    }

private:
    // A handle that shares the portal's connection, so it has to be gone before that connection
    // can close.
    QDBusConnection m_bus;
};

} // namespace

// A test that needs a portal publishes it, sets its answers, and only then creates and settles the
// client, because the first answer is read during settle().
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
    void colorSchemeAnswers_data();
    void colorSchemeAnswers();
    void colorSchemeChanges();

private:
    // Publishes the portal on a connection of its own, as the desktop would.
    SettingsPortal *publishPortal();
    // Starts the setting and waits until it reports that its first question is over, whether that
    // brought a value, an error or no portal at all.
    static void settle(DesktopSetting &setting);

    // Null until a test publishes a portal; cleanup() goes by this to know whether there is a
    // connection to take down.
    std::unique_ptr<SettingsPortal> m_portal;
    QString m_portalConnection = u"desktop-portal"_s;
};

void DesktopMotionTest::init()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "the tests run inside a session bus");
    // Both objects are shared by the whole process, so each test begins from known values: motion
    // not reduced and no colour preference.
    Motion::instance().setReduced(false);
    DesktopAppearance::instance().setDesktopPrefersDark(std::nullopt);
}

void DesktopMotionTest::cleanup()
{
    if (m_portal) {
        QDBusConnection bus(m_portalConnection);
        // The object and the name go before the portal is destroyed, so no call can reach a dead
        // object. Giving up the name also matters to withoutAPortalNothingChanges(), which begins
        // by checking that nobody owns it.
        bus.unregisterObject(DesktopMotion::path);
        bus.unregisterService(DesktopMotion::service);
        m_portal.reset();
        QDBusConnection::disconnectFromBus(m_portalConnection);
    }
    Motion::instance().setReduced(false);
}

SettingsPortal *DesktopMotionTest::publishPortal()
{
    // A named connection has its own unique bus name, apart from sessionBus(). Read() can
    // therefore tell the client by its sender, and the signals really cross the bus.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_portalConnection);
    // Kept in the member before anything is registered, so cleanup() also undoes a registration
    // that got only halfway.
    m_portal = std::make_unique<SettingsPortal>(bus);
    // The object is in place before the name is claimed, so whoever finds the service finds its
    // object too. If either step fails the caller gets null and has to check for it.
    if (!bus.registerObject(DesktopMotion::path, m_portal.get(), QDBusConnection::ExportAllSlots)
        || !bus.registerService(DesktopMotion::service))
        return nullptr;
    return m_portal.get();
}

void DesktopMotionTest::settle(DesktopSetting &setting)
{
    // The spy is attached before start(), so an answer given inside start() is counted as well.
    // Waiting alone would miss that one, since wait() looks only for a further signal.
    QSignalSpy settled(&setting, &DesktopSetting::settled);
    setting.start();
    QVERIFY(settled.count() == 1 || settled.wait(test::waitCapMs));
}

void DesktopMotionTest::followsTheFirstAnswer_data()
{
    QTest::addColumn<QVariant>("animations");
    QTest::addColumn<bool>("nested");
    QTest::addColumn<bool>("reduced");

    QTest::newRow("animations off") << QVariant(false) << true << true;
    QTest::newRow("animations on") << QVariant(true) << true << false;
    QTest::newRow("off, answered unwrapped") << QVariant(false) << false << true;
    // Qt would convert the text "false" to the boolean false, which would reduce motion. Expecting
    // no reduction shows that only a real boolean counts.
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
    // The client has to use sessionBus(), because Read() compares the caller with that
    // connection's name and would answer any other with NotFound.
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
    // Attached after the first answer, so it counts only what the later signals cause.
    QSignalSpy changes(&Motion::instance(), &Motion::reducedChanged);
    portal->change(DesktopMotion::group, DesktopMotion::key, false);
    QVERIFY(changes.wait(test::waitCapMs));
    QVERIFY(Motion::reduced());
    // Other keys of the same group leave the switch alone; turning animations on again ends it.
    portal->change(DesktopMotion::group, u"cursor-size"_s, 48);
    // Signals from one connection arrive in order, so the cursor-size one has been delivered
    // before this one takes effect. A count of two at the end shows it changed nothing.
    portal->change(DesktopMotion::group, DesktopMotion::key, true);
    QVERIFY(changes.wait(test::waitCapMs));
    QVERIFY(!Motion::reduced());
    QCOMPARE(changes.count(), 2);
    // Still one read: the new values came from the signals, not from asking again.
    QCOMPARE(portal->reads, 1);
}

void DesktopMotionTest::withoutAPortalNothingChanges()
{
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(DesktopMotion::service));
    // Starts from reduced, so that falling back to a default of false would be noticed.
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
    // The first client still lives on the same connection, so a read of its own would be counted
    // here too.
    QCOMPARE(portal->reads, 1);
    QVERIFY(!Motion::reduced());
}

void DesktopMotionTest::colorSchemeAnswers_data()
{
    QTest::addColumn<QVariant>("scheme");
    QTest::addColumn<std::optional<bool>>("dark");
    QTest::newRow("prefers dark") << QVariant(uint(1)) << std::optional(true);
    QTest::newRow("prefers light") << QVariant(uint(2)) << std::optional(false);
    QTest::newRow("no preference") << QVariant(uint(0)) << std::optional<bool>();
    QTest::newRow("unknown value") << QVariant(uint(7)) << std::optional<bool>();
    // The text "1" and the boolean true would both convert to the number 1 and so to dark. These
    // two rows expect no preference, so the type of the answer matters and not only its value.
    QTest::newRow("not a number") << QVariant(u"1"_s) << std::optional<bool>();
    QTest::newRow("a switch") << QVariant(true) << std::optional<bool>();
}

void DesktopMotionTest::colorSchemeAnswers()
{
    QFETCH(QVariant, scheme);
    QFETCH(std::optional<bool>, dark);
    SettingsPortal *portal = publishPortal();
    QVERIFY(portal);
    portal->colorScheme = scheme;
    DesktopColorScheme colors(QDBusConnection::sessionBus());
    settle(colors);
    QCOMPARE(portal->reads, 1);
    QCOMPARE(DesktopAppearance::instance().desktopPrefersDark(), dark);
}

void DesktopMotionTest::colorSchemeChanges()
{
    SettingsPortal *portal = publishPortal();
    QVERIFY(portal);
    portal->colorScheme = uint(2);
    DesktopColorScheme colors(QDBusConnection::sessionBus());
    settle(colors);
    QCOMPARE(DesktopAppearance::instance().desktopPrefersDark(), std::optional(false));
    QSignalSpy changes(&DesktopAppearance::instance(), &DesktopAppearance::changed);
    portal->change(DesktopColorScheme::group, DesktopColorScheme::key, uint(1));
    QVERIFY(changes.wait(test::waitCapMs));
    QCOMPARE(DesktopAppearance::instance().desktopPrefersDark(), std::optional(true));
    // The animation key leaves the colours alone.
    portal->change(DesktopMotion::group, DesktopMotion::key, false);
    // Sent after the animation key, so that signal has been delivered by the time this one takes
    // effect. The count of two below is light to dark and dark to none.
    portal->change(DesktopColorScheme::group, DesktopColorScheme::key, uint(0));
    QVERIFY(changes.wait(test::waitCapMs));
    QCOMPARE(DesktopAppearance::instance().desktopPrefersDark(), std::nullopt);
    QCOMPARE(changes.count(), 2);
}

KORVATH_TEST_GUILESS_MAIN(DesktopMotionTest)
#include "desktop_motion_test.moc"
