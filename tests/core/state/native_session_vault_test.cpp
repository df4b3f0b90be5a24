/*
 * Checks how a session vault turns its three calls into messages on a host channel and the host's
 * replies into results or exceptions. FakeHost installs its messenger as the session messenger for
 * as long as it lives, records each call and sends the reply chosen beforehand. A test therefore
 * creates the host first, sets its reply, awaits the vault and then looks at the recorded calls.
 */
#include "core/state/native_session_vault.h"
#include "core/channel/session_channel.h"
#include "host/host_messenger.h"

#include "await_task.h"
#include "optional_metatypes.h"
#include "test_main.h"

#include <QtTest>

#include <functional>

using namespace korvath;


namespace {

enum class ReplyKind { Success, Error, NotImplemented };

// The host's end of "lumeno/session": records every call and answers as the test says.
struct FakeHost
{
    // The handler keeps a pointer to this object, so a FakeHost must stay where it was built and
    // not be copied or moved.
    FakeHost()
    {
        MethodChannel(QStringLiteral("lumeno/session"), &messenger)
            .setMethodCallHandler([this](const MethodCall &call, const MethodResult &result) {
                // Recorded before the reply is chosen, so calls that end in an error are counted
                // too.
                calls.append(call);
                switch (kind) {
                case ReplyKind::Success:
                    result.success(value);
                    break;
                case ReplyKind::Error:
                    result.error(QStringLiteral("SECURE_STORAGE_UNAVAILABLE"),
                                 QStringLiteral("Secure session storage unavailable"));
                    break;
                case ReplyKind::NotImplemented:
                    result.notImplemented();
                    break;
                }
            });
        setSessionMessenger(&messenger);
    }
    // Runs before the members are destroyed, so the session messenger never points to a messenger
    // that is gone.
    ~FakeHost() { setSessionMessenger(nullptr); }

    HostMessenger messenger;
    ReplyKind kind = ReplyKind::Success;
    // Sent only with ReplyKind::Success. Left unset it is an invalid QVariant, which the vault
    // reads as no session.
    QVariant value;
    QList<MethodCall> calls;
};

// Gives the three calls one task type by dropping what read() returns; exceptions still reach the
// caller. The name is taken by value because a coroutine keeps its own copy, while the vault is
// only pointed to and must outlive the task.
QCoro::Task<> runMethod(NativeSessionVault *vault, QString method)
{
    if (method == QLatin1String("read")) {
        auto reading = vault->read();
        co_await reading;
    } else if (method == QLatin1String("write")) {
        auto writing = vault->write(QStringLiteral("remembered"));
        co_await writing;
    } else {
        // Any name other than "read" or "write" ends up here.
        auto clearing = vault->clear();
        co_await clearing;
    }
}

} // namespace

class NativeSessionVaultTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readAnswers_data();
    void readAnswers();
    void callsCarryTheirArguments();
    void channelErrorsPassUnchanged_data();
    void channelErrorsPassUnchanged();
    void withoutHostEveryCallIsMissing();
};

// Null means no session and is not a failure, while an empty text is a value of its own. An answer
// of another type fails instead of being converted: 42 must not come back as the text "42".
void NativeSessionVaultTest::readAnswers_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<std::optional<QString>>("expected");

    const std::optional<QString> none;
    QTest::newRow("null") << QVariant() << false << none;
    QTest::newRow("empty text") << QVariant(QString()) << false << std::optional(QString());
    QTest::newRow("text") << QVariant(QStringLiteral("{\"v\":1}")) << false << std::optional(QStringLiteral("{\"v\":1}"));
    // Holds a zero-width non-joiner between the letters, which has to come back as well.
    QTest::newRow("persian text") << QVariant(QStringLiteral("نشست\u200Cها")) << false
                                  << std::optional(QStringLiteral("نشست\u200Cها"));
    QTest::newRow("number") << QVariant(42) << true << none;
    QTest::newRow("boolean") << QVariant(false) << true << none;
    QTest::newRow("bytes") << QVariant(QByteArray("text")) << true << none;
    QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("text"), QStringLiteral("x")}}) << true << none;
}

void NativeSessionVaultTest::readAnswers()
{
    QFETCH(QVariant, answer);
    QFETCH(bool, fails);
    QFETCH(std::optional<QString>, expected);

    FakeHost host;
    host.value = answer;
    NativeSessionVault vault;
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(PlatformException, test::await(vault.read()));
    } else {
        const auto text = test::await(vault.read());
        QCOMPARE(text.has_value(), expected.has_value());
        // Compared without printing: session texts never reach a log.
        QVERIFY(!text || *text == *expected);
    }
    // One call even where the read fails: a bad answer is not asked for again.
    QCOMPARE(host.calls.size(), 1);
}

void NativeSessionVaultTest::callsCarryTheirArguments()
{
    FakeHost host;
    NativeSessionVault vault;
    const QString text = QStringLiteral("{\"token\":\"abc\",\"name\":\"کاربر\"}");
    test::await(vault.write(text));
    test::await(vault.read());
    test::await(vault.clear());

    QCOMPARE(host.calls.size(), 3);
    QCOMPARE(host.calls[0].method, QStringLiteral("write"));
    // The text is the whole argument, not an entry in a map.
    QCOMPARE(host.calls[0].arguments.typeId(), QMetaType::QString);
    QVERIFY(host.calls[0].arguments.toString() == text);
    QCOMPARE(host.calls[1].method, QStringLiteral("read"));
    // An invalid QVariant means the call was sent without arguments.
    QVERIFY(!host.calls[1].arguments.isValid());
    QCOMPARE(host.calls[2].method, QStringLiteral("clear"));
    QVERIFY(!host.calls[2].arguments.isValid());
}

void NativeSessionVaultTest::channelErrorsPassUnchanged_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("notImplemented");
    // Two rows for each method, six in all; "write error", for example, expects a
    // PlatformException and "write not implemented" a MissingPluginException.
    for (const char *method : {"read", "write", "clear"}) {
        QTest::addRow("%s error", method) << QString::fromLatin1(method) << false;
        QTest::addRow("%s not implemented", method) << QString::fromLatin1(method) << true;
    }
}

void NativeSessionVaultTest::channelErrorsPassUnchanged()
{
    QFETCH(QString, method);
    QFETCH(bool, notImplemented);

    FakeHost host;
    host.kind = notImplemented ? ReplyKind::NotImplemented : ReplyKind::Error;
    NativeSessionVault vault;
    try {
        test::await(runMethod(&vault, method));
        QFAIL("the call succeeded");
    } catch (const PlatformException &error) {
        // Each handler first checks that this kind of exception belongs to the row, so an error
        // reported as a missing plugin, or the reverse, fails the test.
        QVERIFY(!notImplemented);
        QCOMPARE(error.code, QStringLiteral("SECURE_STORAGE_UNAVAILABLE"));
        QCOMPARE(error.message, QStringLiteral("Secure session storage unavailable"));
        // The host sent only a code and a message, so nothing may have been added as details.
        QVERIFY(!error.details.isValid());
    } catch (const MissingPluginException &error) {
        QVERIFY(notImplemented);
        // The exception names the method that went unanswered, here the same name the row passed
        // in.
        QCOMPARE(error.method, method);
    }
    QCOMPARE(host.calls.size(), 1);
    QCOMPARE(host.calls[0].method, method);
}

void NativeSessionVaultTest::withoutHostEveryCallIsMissing()
{
    // With no messenger set there is nobody to ask, and each call fails the same way as when a
    // host answers "not implemented".
    setSessionMessenger(nullptr);
    NativeSessionVault vault;
    QVERIFY_THROWS_EXCEPTION(MissingPluginException, test::await(vault.read()));
    QVERIFY_THROWS_EXCEPTION(MissingPluginException, test::await(vault.write(QStringLiteral("x"))));
    QVERIFY_THROWS_EXCEPTION(MissingPluginException, test::await(vault.clear()));
}

KORVATH_TEST_GUILESS_MAIN(NativeSessionVaultTest)
#include "native_session_vault_test.moc"
