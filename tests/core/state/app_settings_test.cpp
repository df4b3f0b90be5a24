#include "core/state/app_settings.h"
#include "core/state/async_preference_store.h"
#include "core/state/native_theme_preference_store.h"
#include "core/state/preference_store.h"

#include "await_task.h"
#include "optional_metatypes.h"
#include "settings_test_doubles.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;

Q_DECLARE_METATYPE(korvath::ThemeMode)

namespace {

const QString themeUnreadable = QStringLiteral("تنظیمات ظاهر خوانده نشد؛ می\u200Cتوانید دوباره انتخاب کنید.");
const QString vaultUnreadable = QStringLiteral("وضعیت ورود امن خوانده نشد؛ ورود با رمز در دسترس است.");
const QString accountSyncFailed = QStringLiteral("همگام\u200Cسازی تنظیمات حساب انجام نشد؛ تنظیمات این دستگاه حفظ شد.");
const QString deviceSaveFailed = QStringLiteral("ظاهر حساب ذخیره شد؛ ذخیرهٔ محلی دستگاه انجام نشد.");
const QString themeSaveFailed = QStringLiteral("ذخیرهٔ ظاهر انجام نشد؛ دوباره تلاش کنید.");

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QJsonObject saveOf(const char *theme, bool biometric, qint64 expectedRevision)
{
    return QJsonObject{{QStringLiteral("theme"), QString::fromLatin1(theme)},
                       {QStringLiteral("biometricLoginEnabled"), biometric},
                       {QStringLiteral("expectedRevision"), expectedRevision}};
}

// Settings over stand-in stores; the device starts in the dark mode.
struct SettingsFixture
{
    SettingsFixture()
    {
        theme.stored = QStringLiteral("dark");
        await(settings.load());
        account.readAnswer = json(R"({"theme": "light", "revision": 7, "biometricLoginEnabled": true})");
        account.saveAnswer = json(R"({"revision": 8})");
    }

    // Attaches owner "owner-1" on revision 7 (light) and forgets what that did to the stores.
    void attach()
    {
        await(settings.attachAccount(QStringLiteral("owner-1"), &account));
        QCOMPARE_EQ(settings.revision(), 7);
        theme.writes.clear();
    }

    QStringList log;
    FakeSessionVault native{&log};
    FakeTokenStore tokens{&log};
    BiometricSessionVault vault{&native, &tokens};
    FakeThemeStore theme;
    FakeAccountSettings account;
    AppSettings settings{&theme, &vault};
};

} // namespace

class AppSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void themeModeNames();
    void load_data();
    void load();
    void unreadableThemeFileGivesTheNotice_data();
    void unreadableThemeFileGivesTheNotice();
    void repeatsVaultNotifications();
    void attachNewAccountUploadsDeviceTheme();
    void attachAdoptsAccountTheme();
    void attachFailures_data();
    void attachFailures();
    void signOutDuringAttachReadStaysDetachedAndSilent();
    void accountChangeDuringAttachDropsOldAnswer();
    void saveInProgressWhenAttachReadAnswers();
    void sameOwnerIsNotReadTwice();
    void setTheme_data();
    void setTheme();
    void setThemeIgnoredWhileSavingOrUnchanged();
    void signOutDuringThemeSaveKeepsTheChoiceOnTheDevice_data();
    void signOutDuringThemeSaveKeepsTheChoiceOnTheDevice();
    void saveBiometricPreference();
    void saveBiometricPreferenceWithoutAccountDoesNothing();
    void saveBiometricPreferenceFailureReachesCaller();
    void disposeReleasesListeners();
};

void AppSettingsTest::themeModeNames()
{
    for (const ThemeMode mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark})
        QCOMPARE(themeModeFromName(themeModeName(mode)), std::optional<ThemeMode>(mode));
    QCOMPARE(themeModeName(ThemeMode::System), QStringLiteral("system"));
    QCOMPARE(themeModeName(ThemeMode::Light), QStringLiteral("light"));
    QCOMPARE(themeModeName(ThemeMode::Dark), QStringLiteral("dark"));
    QCOMPARE(themeModeFromName(QStringLiteral("Dark")), std::nullopt);
    QCOMPARE(themeModeFromName(QString()), std::nullopt);
}

void AppSettingsTest::load_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<bool>("readFails");
    QTest::addColumn<bool>("vaultFails");
    QTest::addColumn<ThemeMode>("mode");
    QTest::addColumn<std::optional<QString>>("notice");

    const std::optional<QString> none;
    QTest::newRow("dark") << std::optional(QStringLiteral("dark")) << false << false << ThemeMode::Dark << none;
    QTest::newRow("light") << std::optional(QStringLiteral("light")) << false << false << ThemeMode::Light << none;
    QTest::newRow("blue") << std::optional(QStringLiteral("blue")) << false << false << ThemeMode::System << none;
    QTest::newRow("nothing stored") << none << false << false << ThemeMode::System << none;
    QTest::newRow("unreadable") << std::optional(QStringLiteral("dark")) << true << false << ThemeMode::System
                                << std::optional(themeUnreadable);
    QTest::newRow("vault fails") << std::optional(QStringLiteral("light")) << false << true << ThemeMode::Light
                                 << std::optional(vaultUnreadable);
    QTest::newRow("both fail") << none << true << true << ThemeMode::System << std::optional(vaultUnreadable);
}

void AppSettingsTest::load()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(bool, readFails);
    QFETCH(bool, vaultFails);
    QFETCH(ThemeMode, mode);
    QFETCH(std::optional<QString>, notice);

    QStringList log;
    FakeSessionVault native(&log);
    FakeTokenStore tokens(&log);
    tokens.failAvailable = vaultFails;
    BiometricSessionVault vault(&native, &tokens);
    FakeThemeStore theme;
    theme.stored = stored;
    theme.failRead = readFails;
    AppSettings settings(&theme, &vault);
    QSignalSpy changed(&settings, &AppSettings::changed);

    await(settings.load());
    QCOMPARE(settings.themeMode(), mode);
    QCOMPARE(settings.notice(), notice);
    QVERIFY(changed.count() >= 1);
    QVERIFY(!settings.vault()->unlockable());
    QVERIFY(theme.writes.isEmpty());
}

void AppSettingsTest::unreadableThemeFileGivesTheNotice_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("missing file") << QStringLiteral("missing") << false;
    QTest::newRow("readable file") << QStringLiteral("readable") << false;
    QTest::newRow("a folder in its place") << QStringLiteral("folder") << true;
    QTest::newRow("malformed file") << QStringLiteral("malformed") << true;
}

// The real preferences file behind the real theme store.
void AppSettingsTest::unreadableThemeFileGivesTheNotice()
{
    QFETCH(QString, state);
    QFETCH(bool, unreadable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    if (state == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (state != QLatin1String("missing")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(state == QLatin1String("readable") ? QByteArray("[General]\nkorvath.theme.v1=light\n")
                                                      : QByteArray("[General\nkorvath.theme.v1=\xff\xfe\n\"\"\"=\n"));
    }
    SettingsPreferenceStore file(path);
    AsyncPreferenceStore preferences(&file);
    NativeThemePreferenceStore themeStore(preferences);
    QStringList log;
    FakeSessionVault native(&log);
    FakeTokenStore tokens(&log);
    BiometricSessionVault vault(&native, &tokens);
    AppSettings settings(&themeStore, &vault);
    await(settings.load());
    QCOMPARE(settings.themeMode(), state == QLatin1String("readable") ? ThemeMode::Light : ThemeMode::System);
    QCOMPARE(settings.notice(), unreadable ? std::optional(themeUnreadable) : std::nullopt);
}

void AppSettingsTest::repeatsVaultNotifications()
{
    SettingsFixture f;
    QSignalSpy changed(&f.settings, &AppSettings::changed);
    await(f.vault.clearSession());
    QCOMPARE(changed.count(), 1);
}

void AppSettingsTest::attachNewAccountUploadsDeviceTheme()
{
    SettingsFixture f;
    f.account.readAnswer = json(R"({"theme": "light", "revision": 0, "biometricLoginEnabled": true})");
    f.account.saveAnswer = json(R"({"revision": 1})");
    QSignalSpy changed(&f.settings, &AppSettings::changed);

    await(f.settings.attachAccount(QStringLiteral("owner-1"), &f.account));
    QCOMPARE(f.account.saves, QList<QJsonObject>{saveOf("dark", false, 0)});
    QCOMPARE(f.settings.themeMode(), ThemeMode::Dark);
    QCOMPARE(f.settings.revision(), 1);
    QVERIFY(!f.settings.biometricLoginEnabled());
    QCOMPARE(f.settings.accountOwner(), std::optional(QStringLiteral("owner-1")));
    QCOMPARE(f.settings.client(), &f.account);
    QVERIFY(f.theme.writes.isEmpty());
    QCOMPARE(f.settings.notice(), std::nullopt);
    QCOMPARE(changed.count(), 1);
}

void AppSettingsTest::attachAdoptsAccountTheme()
{
    SettingsFixture f;
    QSignalSpy changed(&f.settings, &AppSettings::changed);
    const int epochBefore = f.settings.accountEpoch();

    await(f.settings.attachAccount(QStringLiteral("owner-1"), &f.account));
    QCOMPARE(f.settings.themeMode(), ThemeMode::Light);
    QCOMPARE(f.settings.revision(), 7);
    QVERIFY(f.settings.biometricLoginEnabled());
    QCOMPARE(f.theme.writes, QStringList{QStringLiteral("light")});
    QVERIFY(f.account.saves.isEmpty());
    QCOMPARE(f.settings.accountEpoch(), epochBefore + 1);
    QCOMPARE(changed.count(), 1);
}

void AppSettingsTest::attachFailures_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<bool>("readFails");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("deviceFails");
    QTest::addColumn<QJsonObject>("saveAnswer");

    const QJsonObject saved = json(R"({"revision": 1})");
    QTest::newRow("read fails") << QJsonObject() << true << false << false << saved;
    QTest::newRow("unknown theme") << json(R"({"theme": "blue", "revision": 3})") << false << false << false << saved;
    QTest::newRow("theme missing") << json(R"({"revision": 3})") << false << false << false << saved;
    QTest::newRow("theme not text") << json(R"({"theme": 1, "revision": 3})") << false << false << false << saved;
    QTest::newRow("revision missing") << json(R"({"theme": "dark"})") << false << false << false << saved;
    QTest::newRow("revision as text") << json(R"({"theme": "dark", "revision": "3"})") << false << false << false
                                      << saved;
    QTest::newRow("revision with fraction") << json(R"({"theme": "dark", "revision": 2.5})") << false << false
                                            << false << saved;
    QTest::newRow("first save fails") << json(R"({"theme": "dark", "revision": 0})") << false << true << false
                                      << saved;
    QTest::newRow("first save answers no revision") << json(R"({"theme": "dark", "revision": 0})") << false
                                                    << false << false << json(R"({"revision": null})");
    QTest::newRow("device write fails") << json(R"({"theme": "light", "revision": 4})") << false << false << true
                                        << saved;
}

void AppSettingsTest::attachFailures()
{
    QFETCH(QJsonObject, answer);
    QFETCH(bool, readFails);
    QFETCH(bool, saveFails);
    QFETCH(bool, deviceFails);
    QFETCH(QJsonObject, saveAnswer);

    SettingsFixture f;
    f.account.readAnswer = answer;
    f.account.failRead = readFails;
    f.account.failSave = saveFails;
    f.account.saveAnswer = saveAnswer;
    f.theme.failWrite = deviceFails;
    QSignalSpy changed(&f.settings, &AppSettings::changed);

    await(f.settings.attachAccount(QStringLiteral("owner-1"), &f.account));
    QCOMPARE(f.settings.accountOwner(), std::nullopt);
    QCOMPARE(f.settings.client(), nullptr);
    QCOMPARE(f.settings.revision(), 0);
    QCOMPARE(f.settings.notice(), std::optional(accountSyncFailed));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.theme.stored, std::optional(QStringLiteral("dark")));

    // Left detached: the next profile load of the same owner attaches again.
    f.account.failRead = false;
    f.account.failSave = false;
    f.theme.failWrite = false;
    f.account.readAnswer = json(R"({"theme": "light", "revision": 5})");
    await(f.settings.attachAccount(QStringLiteral("owner-1"), &f.account));
    QCOMPARE(f.settings.accountOwner(), std::optional(QStringLiteral("owner-1")));
    QCOMPARE(f.settings.revision(), 5);
}

void AppSettingsTest::signOutDuringAttachReadStaysDetachedAndSilent()
{
    SettingsFixture f;
    Gate readGate;
    f.account.readGate = &readGate;
    QSignalSpy changed(&f.settings, &AppSettings::changed);

    auto attach = f.settings.attachAccount(QStringLiteral("owner-1"), &f.account);
    QCOMPARE(f.settings.accountOwner(), std::optional(QStringLiteral("owner-1")));
    f.settings.detachAccount();
    readGate.open();
    await(std::move(attach));

    QCOMPARE(f.settings.accountOwner(), std::nullopt);
    QCOMPARE(f.settings.client(), nullptr);
    QCOMPARE(f.settings.themeMode(), ThemeMode::Dark);
    QCOMPARE(f.settings.revision(), 0);
    QVERIFY(!f.settings.biometricLoginEnabled());
    QCOMPARE(f.settings.notice(), std::nullopt);
    QVERIFY(f.theme.writes.isEmpty());
    QCOMPARE(changed.count(), 0);
}

void AppSettingsTest::accountChangeDuringAttachDropsOldAnswer()
{
    SettingsFixture f;
    Gate firstRead;
    FakeAccountSettings first;
    first.readGate = &firstRead;
    first.readAnswer = json(R"({"theme": "system", "revision": 3, "biometricLoginEnabled": true})");

    auto attachFirst = f.settings.attachAccount(QStringLiteral("owner-1"), &first);
    await(f.settings.attachAccount(QStringLiteral("owner-2"), &f.account));
    firstRead.open();
    await(std::move(attachFirst));

    QCOMPARE(f.settings.accountOwner(), std::optional(QStringLiteral("owner-2")));
    QCOMPARE(f.settings.client(), &f.account);
    QCOMPARE(f.settings.themeMode(), ThemeMode::Light);
    QCOMPARE(f.settings.revision(), 7);
    QCOMPARE(f.theme.writes, QStringList{QStringLiteral("light")});
}

void AppSettingsTest::saveInProgressWhenAttachReadAnswers()
{
    SettingsFixture f;
    Gate readGate;
    Gate saveGate;
    f.account.readGate = &readGate;
    f.account.saveGate = &saveGate;

    auto attach = f.settings.attachAccount(QStringLiteral("owner-1"), &f.account);
    auto setTheme = f.settings.setTheme(ThemeMode::System);
    QVERIFY(f.settings.saving());
    QSignalSpy changed(&f.settings, &AppSettings::changed);
    readGate.open();
    await(std::move(attach));

    QCOMPARE(f.settings.accountOwner(), std::nullopt);
    QCOMPARE(f.settings.themeMode(), ThemeMode::System);
    QCOMPARE(f.settings.notice(), std::nullopt);
    QCOMPARE(changed.count(), 0);

    saveGate.open();
    await(std::move(setTheme));
    QVERIFY(!f.settings.saving());
    QCOMPARE(f.settings.themeMode(), ThemeMode::System);
    QCOMPARE(f.theme.writes, QStringList{QStringLiteral("system")});
}

void AppSettingsTest::sameOwnerIsNotReadTwice()
{
    SettingsFixture f;
    f.attach();
    const int epoch = f.settings.accountEpoch();
    await(f.settings.attachAccount(QStringLiteral("owner-1"), &f.account));
    QCOMPARE(f.account.reads, 1);
    QCOMPARE(f.settings.accountEpoch(), epoch);
    await(f.settings.attachAccount(QStringLiteral("owner-2"), &f.account));
    QCOMPARE(f.account.reads, 2);
}

void AppSettingsTest::setTheme_data()
{
    QTest::addColumn<bool>("attached");
    QTest::addColumn<bool>("accountFails");
    QTest::addColumn<bool>("deviceFails");
    QTest::addColumn<ThemeMode>("mode");
    QTest::addColumn<std::optional<QString>>("notice");
    QTest::addColumn<QStringList>("deviceWrites");
    QTest::addColumn<qint64>("revision");

    const std::optional<QString> none;
    const QStringList wroteDark{QStringLiteral("dark")};
    // Attached rows start from the account's light mode at revision 7; detached ones from dark.
    QTest::newRow("device only") << false << false << false << ThemeMode::System << none
                                 << QStringList{QStringLiteral("system")} << qint64(0);
    QTest::newRow("device only, write fails") << false << false << true << ThemeMode::Dark
                                              << std::optional(themeSaveFailed)
                                              << QStringList{QStringLiteral("system")} << qint64(0);
    QTest::newRow("account and device") << true << false << false << ThemeMode::Dark << none << wroteDark
                                        << qint64(8);
    QTest::newRow("account save fails") << true << true << false << ThemeMode::Light
                                        << std::optional(themeSaveFailed) << QStringList() << qint64(7);
    QTest::newRow("device fails after account save") << true << false << true << ThemeMode::Dark
                                                     << std::optional(deviceSaveFailed) << wroteDark << qint64(8);
}

void AppSettingsTest::setTheme()
{
    QFETCH(bool, attached);
    QFETCH(bool, accountFails);
    QFETCH(bool, deviceFails);
    QFETCH(ThemeMode, mode);
    QFETCH(std::optional<QString>, notice);
    QFETCH(QStringList, deviceWrites);
    QFETCH(qint64, revision);

    SettingsFixture f;
    if (attached)
        f.attach();
    const ThemeMode target = attached ? ThemeMode::Dark : ThemeMode::System;
    f.account.failSave = accountFails;
    f.theme.failWrite = deviceFails;
    QSignalSpy changed(&f.settings, &AppSettings::changed);

    auto change = f.settings.setTheme(target);
    // At once: the new mode shows and the choices are disabled.
    QCOMPARE(f.settings.themeMode(), target);
    QVERIFY(f.settings.saving());
    QCOMPARE(changed.count(), 1);
    await(std::move(change));

    QCOMPARE(f.settings.themeMode(), mode);
    QCOMPARE(f.settings.notice(), notice);
    QVERIFY(!f.settings.saving());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(f.theme.writes, deviceWrites);
    QCOMPARE(f.settings.revision(), revision);
    if (attached)
        QCOMPARE(f.account.saves, QList<QJsonObject>{saveOf("dark", true, 7)});
    else
        QVERIFY(f.account.saves.isEmpty());
}

void AppSettingsTest::setThemeIgnoredWhileSavingOrUnchanged()
{
    SettingsFixture f;
    QSignalSpy changed(&f.settings, &AppSettings::changed);
    await(f.settings.setTheme(ThemeMode::Dark));
    QCOMPARE(changed.count(), 0);
    QVERIFY(f.theme.writes.isEmpty());

    Gate writeGate;
    f.theme.writeGate = &writeGate;
    auto first = f.settings.setTheme(ThemeMode::Light);
    await(f.settings.setTheme(ThemeMode::System));
    QCOMPARE(f.settings.themeMode(), ThemeMode::Light);
    writeGate.open();
    await(std::move(first));
    QCOMPARE(f.theme.writes, QStringList{QStringLiteral("light")});
    QCOMPARE(f.settings.themeMode(), ThemeMode::Light);
    QCOMPARE(changed.count(), 2);
}

void AppSettingsTest::signOutDuringThemeSaveKeepsTheChoiceOnTheDevice_data()
{
    QTest::addColumn<bool>("accountSaveFails");
    QTest::newRow("the account's save answers") << false;
    // Signed out meanwhile, the signed-in save is refused.
    QTest::newRow("the account's save fails") << true;
}

void AppSettingsTest::signOutDuringThemeSaveKeepsTheChoiceOnTheDevice()
{
    QFETCH(bool, accountSaveFails);
    SettingsFixture f;
    f.attach();
    Gate saveGate;
    f.account.saveGate = &saveGate;
    f.account.failSave = accountSaveFails;

    auto change = f.settings.setTheme(ThemeMode::Dark);
    f.settings.detachAccount();
    saveGate.open();
    await(std::move(change));

    // The user's choice stays on the device for the next start; the account is left alone.
    QCOMPARE(f.theme.writes, QStringList{QStringLiteral("dark")});
    QCOMPARE(f.theme.stored, std::optional(QStringLiteral("dark")));
    QVERIFY(!f.settings.saving());
    QCOMPARE(f.settings.notice(), std::nullopt);
    QCOMPARE(f.settings.themeMode(), ThemeMode::Dark);
    QCOMPARE(f.settings.revision(), 0);
}

void AppSettingsTest::saveBiometricPreference()
{
    SettingsFixture f;
    f.attach();
    f.account.saveAnswer = json(R"({"revision": 12})");
    QSignalSpy changed(&f.settings, &AppSettings::changed);

    await(f.settings.saveBiometricPreference(false));
    QCOMPARE(f.account.saves, QList<QJsonObject>{saveOf("light", false, 7)});
    QVERIFY(!f.settings.biometricLoginEnabled());
    QCOMPARE(f.settings.revision(), 12);
    QCOMPARE(changed.count(), 1);

    // A sign-out while saving keeps the old account's answer out.
    Gate saveGate;
    f.account.saveGate = &saveGate;
    auto saving = f.settings.saveBiometricPreference(true);
    f.settings.detachAccount();
    saveGate.open();
    await(std::move(saving));
    QVERIFY(!f.settings.biometricLoginEnabled());
    QCOMPARE(f.settings.revision(), 0);
    QCOMPARE(changed.count(), 1);
}

void AppSettingsTest::saveBiometricPreferenceWithoutAccountDoesNothing()
{
    SettingsFixture f;
    QSignalSpy changed(&f.settings, &AppSettings::changed);
    await(f.settings.saveBiometricPreference(true));
    QVERIFY(f.account.saves.isEmpty());
    QVERIFY(!f.settings.biometricLoginEnabled());
    QCOMPARE(changed.count(), 0);
}

void AppSettingsTest::saveBiometricPreferenceFailureReachesCaller()
{
    SettingsFixture f;
    f.attach();
    f.account.failSave = true;
    QSignalSpy changed(&f.settings, &AppSettings::changed);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(f.settings.saveBiometricPreference(false)));
    QVERIFY(f.settings.biometricLoginEnabled());
    QCOMPARE(f.settings.revision(), 7);
    QCOMPARE(changed.count(), 0);
}

void AppSettingsTest::disposeReleasesListeners()
{
    SettingsFixture f;
    QSignalSpy before(&f.settings, &AppSettings::changed);
    f.settings.dispose();
    QSignalSpy after(&f.settings, &AppSettings::changed);

    await(f.vault.clearSession());
    QCOMPARE(after.count(), 0);
    await(f.settings.setTheme(ThemeMode::Light));
    QCOMPARE(after.count(), 0);
    QCOMPARE(before.count(), 0);
    QCOMPARE(f.settings.themeMode(), ThemeMode::Light);
}

KORVATH_TEST_GUILESS_MAIN(AppSettingsTest)
#include "app_settings_test.moc"
