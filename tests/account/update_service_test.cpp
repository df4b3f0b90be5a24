// The release record, the release notes, the update markers, the update service against the
// stand-in server, and the installation heartbeat.
#include "account/app_release_offer.h"
#include "account/app_update_page.h"
#include "account/app_updates.h"
#include "account/installation_store.h"
#include "account/installation_tracker.h"
#include "account/release_notes_list.h"
#include "account/update_store.h"
#include "core/state/app_lifecycle.h"
#include "core/state/async_preference_store.h"
#include "test_main.h"
#include "test_paths.h"

#include "await_task.h"
#include "dev_altcha.h"
#include "memory_preferences.h"
#include "portal_fixture.h"
#include "sample_api.h"
#include "sample_releases.h"
#include "sealed_object.h"
#include "settings_test_doubles.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QtTest>

using namespace korvath;
using namespace Qt::StringLiterals;
using namespace korvath::test;
using devserver::DevReply;
using devserver::RecordedRequest;

namespace {

// Runs the update and heartbeat code against a local server with canned replies, a clock the test
// moves by hand and preferences kept in memory. init() builds this world before each test and
// cleanup() takes it down. A typical test registers replies, builds an AppUpdates or
// InstallationTracker, awaits its coroutines, then asserts on public state, stored markers and the
// requests the server counted. Replies must be in place before start(), because start() begins a
// check or report itself. Tests about waiting hold a coroutine at a Gate or a gated reply, act
// meanwhile, then open it before taking the result.
const QString windowsPath = QStringLiteral("/app-releases/windows/x64/latest.exe");

// The accepted baseline that the parse tests alter one field at a time. Build 60 is one above the
// build windowsHost() reports, so the service sees it as newer. The address and the platform
// belong together: a Windows record must carry the Windows download address.
QJsonObject validRecord()
{
    return QJsonObject{{QStringLiteral("build"), 60},
                       {QStringLiteral("version"), QStringLiteral("1.0.59")},
                       {QStringLiteral("bytes"), 1572864},
                       {QStringLiteral("sha256"), QString(64, QLatin1Char('a'))},
                       {QStringLiteral("notes"), QStringLiteral("۱. مرکز مسابقه")},
                       {QStringLiteral("url"), AppConfig::current().releaseDownloadUrl},
                       {QStringLiteral("platform"), QStringLiteral("windows")}};
}

// The host answer for a supported machine; the service wants both this platform and this
// architecture. The default build 59 sits just below record(60), and exactly matches the
// "installed" marker the first-run test expects.
QVariantMap windowsHost(qint64 build = 59)
{
    return QVariantMap{{QStringLiteral("platform"), QStringLiteral("windows")},
                       {QStringLiteral("architecture"), QStringLiteral("x64")},
                       {QStringLiteral("version"), QStringLiteral("1.0.58")},
                       {QStringLiteral("build"), int(build)}};
}

// An installer that does what the test says, and can hold a download until a gate opens.
class ScriptedInstaller : public UpdateInstaller
{
public:
    // The offer is taken by value so that it lives in the coroutine frame while the download
    // waits. All progress is emitted before the wait, so a test that holds the gate has already
    // seen it.
    QCoro::Task<> download(AppReleaseOffer offer) override
    {
        // Recorded before the wait, so calls can be counted while the download is still held, and
        // failed downloads count too.
        downloads.append(offer.build);
        // Three reports test the service's filter. For build 60 of 1572864 bytes they are 7 bytes
        // of build 61, which must be ignored, then 4718592, which must be clamped to 1572864, then
        // 786432, which must be taken as it is.
        Q_EMIT progress(UpdateProgress{offer.build + 1, 7, offer.bytes});
        Q_EMIT progress(UpdateProgress{offer.build, offer.bytes * 3, offer.bytes});
        Q_EMIT progress(UpdateProgress{offer.build, offer.bytes / 2, offer.bytes});
        // The service that owns this installer may be deleted while it waits.
        QPointer<ScriptedInstaller> self(this);
        // downloadGate may be null, which is the usual case; a test sets it only to hold the
        // download open.
        co_await passOrYield(downloadGate);
        // The pointer is tested before failDownload because the flag is a member: if the installer
        // died during the wait, reading the flag would touch freed memory. A download that has
        // lost its installer simply ends without an exception.
        if (self && failDownload)
            throw UpdateInstallerError("Incomplete or changed installer");
    }
    QCoro::Task<QString> install(AppReleaseOffer offer) override
    {
        // Failed installs are listed too, so downloadThenInstall counts two entries after one
        // success and one failure.
        installs.append(offer.build);
        QPointer<ScriptedInstaller> self(this);
        // Without a gate the install goes straight on to its result. The gate pointer is read
        // before the suspension and not again after it, since the installer may be gone by then.
        if (installGate) {
            auto passing = installGate->wait();
            co_await passing;
        }
        // The same order as in download(): first whether the installer still exists, then its
        // flag.
        if (self && failInstall)
            throw UpdateInstallerError("Installer changed");
        co_return QStringLiteral("windows-installer");
    }
    // Only counts the call. It does not open downloadGate, so a cancelled download stays suspended
    // until the test opens the gate, which lets a test look at the time between cancelling and
    // ending.
    QCoro::Task<> cancel() override
    {
        ++cancels;
        co_return;
    }

    // Builds in call order, one entry per call, so both the size and the contents can be checked.
    QList<qint64> downloads;
    QList<qint64> installs;
    int cancels = 0;
    // Borrowed from the test, which keeps the Gate on its stack. The Gate must outlive the
    // coroutine that waits on it.
    Gate *downloadGate = nullptr;
    Gate *installGate = nullptr;
    // Read after the wait, so it may be changed while a download is held. It stays set until a
    // test clears it, and failedDownloadAndCancelledDownload relies on that.
    bool failDownload = false;
    bool failInstall = false;
};

// The installation store in memory; any step can fail.
class MemoryInstallationStore : public InstallationStore
{
public:
    // Returns whatever is stored, well formed or not, since judging an owner is the tracker's
    // work. With failOwner set, the exception reaches the caller when it awaits the task.
    QCoro::Task<std::optional<QString>> owner() override
    {
        if (failOwner)
            throw std::runtime_error("secure store locked");
        co_return std::optional<QString>(storedOwner);
    }
    // The failure comes before anything is stored, so savedOwners lists successful saves only. A
    // repeated save of the same owner adds another entry.
    QCoro::Task<> saveOwner(QString owner) override
    {
        if (failSave)
            throw std::runtime_error("secure store locked");
        savedOwners.append(owner);
        storedOwner = owner;
        co_return;
    }
    QCoro::Task<std::optional<QString>> acknowledged() override { co_return std::optional<QString>(ack); }
    QCoro::Task<> acknowledge(QString key) override
    {
        ack = key;
        co_return;
    }

    // A test may preset this with a malformed owner to see it replaced, or with a good one to see
    // it kept.
    std::optional<QString> storedOwner;
    QStringList savedOwners;
    // The key of the last accepted report. Tests reset it to make a report due again without
    // moving to another day.
    std::optional<QString> ack;
    bool failOwner = false;
    bool failSave = false;
};

// The upper-case hexadecimal SHA-256 of the owner, 64 characters long. The challenge and the
// heartbeat check both build their text from "installation:" and this digest, which ties a proof
// to one owner; the two must keep the same form or each proof would be refused.
QString ownerDigest(const QString &owner)
{
    return QString::fromLatin1(QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper());
}

} // namespace

// Qt Test runs the private slots as tests, calling init() and cleanup() around each one and around
// each data row. A slot ending in _data supplies the rows for the test of the same name.
class UpdateServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void offerParseRefuses_data();
    void offerParseRefuses();
    void offerParseKeepsTheRecord();
    void releaseNoteItemsSplitAndUnmark_data();
    void releaseNoteItemsSplitAndUnmark();
    void sizeInMegabytes();
    void markersFallBackToTheClassicStoreOnce();

    void firstRunMarksTheRunningBuildInstalled();
    void afterAnUpdateTheNotesAreHeldUntilTaken();
    void nullLatestClearsTheOfferAndTheBadge();
    void invalidReleaseFailsTheCheckAndKeepsTheOffer();
    void unsupportedPlatformAsksNothing();
    void unforcedChecksWaitAfterAFailure();
    void downloadThenInstall();
    void aForcedCheckDuringADownloadDoesNothing();
    void sameBuildOtherDigestClearsReady();
    void startupNoticeOncePerBuild();
    void failedDownloadAndCancelledDownload();
    void serviceDeletedWhileItWaits_data();
    void serviceDeletedWhileItWaits();

    void heartbeatOncePerUtcDay();
    void badOwnersAreReplaced_data();
    void badOwnersAreReplaced();
    void nothingIsSentForBuildZeroOrWithoutAnOwnerStore();
    void trackerDeletedWhileItReports();
    void aFailedChallengePausesReportsForHalfAnHour();
    void quickResumesMakeOneReport();
    void theDemoStandInVerifiesTheHeartbeat();
    void nativeStoreDropsAnOwnerThatOutlivedThePreferences();

private:
    std::unique_ptr<AppUpdates> makeUpdates(ScriptedInstaller **installer = nullptr);
    void serveLatest(const QJsonValue &record);
    void serveBuild(const QJsonValue &record);
    QJsonObject record(qint64 build, const QString &sha = QString(64, QLatin1Char('b')));
    void serveInstallations(bool failChallenge = false);

    std::unique_ptr<PortalFixture> m_fixture;
    // Lives as long as the test object, unlike the fixture, so init() empties its values. A test
    // that sets refuseWrite clears it again itself.
    MemoryPreferences m_preferences;
    // Holds the address of m_preferences and is declared after it, so it is destroyed first.
    std::unique_ptr<SharedPreferencesScope> m_preferenceScope;
    // Read anew at each host call, so a test can change the platform, version or build between two
    // checks.
    QVariantMap m_appInfo;
};

// The stored values are cleared before the scope makes them the shared preferences, so nothing a
// former test wrote is visible to this one.
void UpdateServiceTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_preferences.values.clear();
    m_preferenceScope = std::make_unique<SharedPreferencesScope>(&m_preferences);
    m_appInfo = windowsHost();
    // The handler captures this object, not a copy of the answer, which is what lets later edits
    // of m_appInfo take effect.
    m_fixture->hostMethods.insert(QStringLiteral("appInfo"), [this](const MethodCall &, const MethodResult &result) {
        result.success(m_appInfo);
    });
    // The lifecycle is one object for the whole process, and several tests pause it. Each test has
    // to begin in the foreground, because resumes trigger checks and reports.
    AppLifecycle::instance().setState(LifecycleState::Resumed);
}

// The reverse of init(): the preference scope goes first, then the fixture with its server and
// client.
void UpdateServiceTest::cleanup()
{
    m_preferenceScope.reset();
    m_fixture.reset();
}

// The store built here works on the shared preferences that init() set up, so markers can be read
// back from m_preferences. The raw installer pointer is taken before ownership moves into the
// service, and is valid only while that service lives.
std::unique_ptr<AppUpdates> UpdateServiceTest::makeUpdates(ScriptedInstaller **installer)
{
    auto scripted = std::make_unique<ScriptedInstaller>();
    if (installer)
        *installer = scripted.get();
    return std::make_unique<AppUpdates>(std::make_unique<PreferenceUpdateStore>(), std::move(scripted));
}

// A Windows record whose version follows from its build: record(60) carries "1.0.59" and
// record(61) carries "1.0.60". The default digest of b's can be replaced to describe another file
// under the same build.
QJsonObject UpdateServiceTest::record(qint64 build, const QString &sha)
{
    QJsonObject result = validRecord();
    result.insert(QStringLiteral("build"), build);
    result.insert(QStringLiteral("version"), QStringLiteral("1.0.%1").arg(build - 1));
    result.insert(QStringLiteral("sha256"), sha);
    return result;
}

// A later call replaces the earlier reply, which is how tests change the latest release between
// two checks. The parameter is a JSON value, not an object, so that null can be served as well.
void UpdateServiceTest::serveLatest(const QJsonValue &value)
{
    m_fixture->server.reply("GET", PortalFixture::api(QStringLiteral("AppReleases/Latest")), DevReply::json(value));
}

// The reply does not depend on the build asked for, so a test can answer a request for build 59
// with the record of build 58.
void UpdateServiceTest::serveBuild(const QJsonValue &value)
{
    m_fixture->server.reply("GET", PortalFixture::api(QStringLiteral("AppReleases/Build")), DevReply::json(value));
}

void UpdateServiceTest::offerParseRefuses_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    // Just below the smallest accepted size; offerParseKeepsTheRecord shows that 1024 passes.
    QTest::newRow("bytes 1,023") << u"bytes"_s << QJsonValue(1023);
    // 200 MiB is 200 × 1024 × 1024 = 209715200 bytes, so this is one byte too many.
    QTest::newRow("bytes 200 MiB + 1") << u"bytes"_s << QJsonValue(209715201);
    QTest::newRow("bytes as text") << u"bytes"_s << QJsonValue(QStringLiteral("4096"));
    QTest::newRow("build 0") << u"build"_s << QJsonValue(0);
    // One more than 2147483647, the largest signed 32-bit value, which offerParseKeepsTheRecord
    // accepts.
    QTest::newRow("build 2^31") << u"build"_s << QJsonValue(qint64(2147483648));
    QTest::newRow("build with a fraction") << u"build"_s << QJsonValue(60.5);
    // "1.0.0-" has 6 characters and the suffix 35, 41 in all. The form itself is fine, so the
    // length is what gets it refused.
    QTest::newRow("version of 41 characters") << u"version"_s << QJsonValue(QStringLiteral("1.0.0-") + QString(35, QLatin1Char('a')));
    QTest::newRow("version of two numbers") << u"version"_s << QJsonValue(QStringLiteral("1.2"));
    QTest::newRow("upper-case sha256") << u"sha256"_s << QJsonValue(QString(64, QLatin1Char('A')));
    QTest::newRow("short sha256") << u"sha256"_s << QJsonValue(QString(63, QLatin1Char('a')));
    // The text before the line feed is valid. A pattern that ends in "$" would match it all the
    // same, since "$" also matches before a final line feed; this row and the next guard against
    // that.
    QTest::newRow("sha256 and a line feed") << u"sha256"_s << QJsonValue(QString(64, QLatin1Char('a')) + QLatin1Char('\n'));
    QTest::newRow("version and a line feed") << u"version"_s << QJsonValue(QStringLiteral("1.0.59\n"));
    QTest::newRow("blank notes") << u"notes"_s << QJsonValue(QStringLiteral(" \n\t "));
    QTest::newRow("notes of 4,001 characters") << u"notes"_s << QJsonValue(QString(4001, QLatin1Char('n')));
    // Same length and same beginning as the real address, so a comparison by prefix or by length
    // would let it through.
    QTest::newRow("url one character off") << "url"
                                           << QJsonValue(AppConfig::current().releaseDownloadUrl.chopped(1) + QLatin1Char('X'));
    // A genuine address, but not the one for this record's platform, so the two fields must be
    // checked together.
    QTest::newRow("url of the other platform") << u"url"_s << QJsonValue(AppConfig::current().androidReleaseDownloadUrl);
    QTest::newRow("unknown platform") << u"platform"_s << QJsonValue(QStringLiteral("linux"));
    QTest::newRow("platform as a number") << u"platform"_s << QJsonValue(2);
}

void UpdateServiceTest::offerParseRefuses()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    // Shows that the baseline parses. Without this, a fault in validRecord() would make every
    // refusal below pass for the wrong reason.
    QVERIFY(AppReleaseOffer::parse(validRecord()));
    QJsonObject changed = validRecord();
    changed.insert(key, value);
    QVERIFY(!AppReleaseOffer::parse(changed));
    // The same field is now left out altogether, which must be refused as well. Platform is
    // excepted because it is optional; its absence is covered in offerParseKeepsTheRecord.
    changed.remove(key);
    if (key != QStringLiteral("platform"))
        QVERIFY(!AppReleaseOffer::parse(changed));
    // A valid record inside an array, and JSON as text, are not objects and must not be unwrapped.
    QVERIFY(!AppReleaseOffer::parse(QJsonValue(QJsonArray{validRecord()})));
    QVERIFY(!AppReleaseOffer::parse(QJsonValue(QStringLiteral("{}"))));
}

void UpdateServiceTest::offerParseKeepsTheRecord()
{
    QJsonObject extremes = validRecord();
    // These fields sit at the edge of what is accepted: the largest build, the smallest size, a
    // version with a suffix, and notes padded with spaces.
    extremes.insert(QStringLiteral("build"), qint64(2147483647));
    extremes.insert(QStringLiteral("bytes"), 1024);
    extremes.insert(QStringLiteral("version"), QStringLiteral("10.20.30-beta.1"));
    extremes.insert(QStringLiteral("notes"), QStringLiteral("  یک  "));
    const std::optional<AppReleaseOffer> offer = AppReleaseOffer::parse(extremes);
    QVERIFY(offer);
    QCOMPARE(offer->build, 2147483647);
    QCOMPARE(offer->bytes, 1024);
    // The notes keep their outer spaces. Blankness decides whether they are accepted, but parsing
    // does not trim them.
    QCOMPARE(offer->notes, QStringLiteral("  یک  "));
    // Writing the offer out and parsing it again must give an equal offer, so toJson() may not
    // lose or reshape a field that the comparison covers.
    QCOMPARE(AppReleaseOffer::parse(offer->toJson()), offer);

    // Without a platform a record is Android's, and so must be its address.
    QJsonObject android = validRecord();
    android.remove(QStringLiteral("platform"));
    QVERIFY(!AppReleaseOffer::parse(android));
    android.insert(QStringLiteral("url"), AppConfig::current().androidReleaseDownloadUrl);
    QCOMPARE(AppReleaseOffer::parse(android)->platform, QStringLiteral("android"));
    // An explicit null counts as a missing platform, whereas a number or an unknown name is
    // refused.
    android.insert(QStringLiteral("platform"), QJsonValue::Null);
    QCOMPARE(AppReleaseOffer::parse(android)->platform, QStringLiteral("android"));
}

void UpdateServiceTest::releaseNoteItemsSplitAndUnmark_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QStringList>("items");
    // Splits at the Arabic semicolon and at the line feed, then strips one marker from each piece:
    // a Persian number with a dot, one with a bracket, and a dash.
    QTest::newRow("three markers") << QStringLiteral("۱. a؛ ۲) b\n- c") << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // A marker needs text after it; a lone dash is kept as the item.
    QTest::newRow("a dash alone") << QStringLiteral("-") << QStringList{u"-"_s};
    // The Latin semicolon and the carriage return separate too, and empty pieces are dropped, so
    // "x;;y" gives two items and not three.
    QTest::newRow("empty lines and semicolons") << QStringLiteral("\r\n\nx;;y\n\n") << QStringList{u"x"_s, u"y"_s};
    // "12." would look like a numbered marker, but a digit follows it where a space is needed, so
    // the decimal number survives.
    QTest::newRow("number without space keeps it") << QStringLiteral("12.5 درصد سریع‌تر") << QStringList{u"12.5 درصد سریع‌تر"_s};
    // After the bullet is removed, the dash behind it belongs to the text and is not stripped in
    // turn.
    QTest::newRow("marker once only") << QStringLiteral("• - دو علامت") << QStringList{u"- دو علامت"_s};
    QTest::newRow("Arabic-Indic number") << QStringLiteral("٣) سه") << QStringList{u"سه"_s};
    // Outer spaces must go before the marker is looked for, or the bullet would not be at the
    // start.
    QTest::newRow("bullet after spaces") << QStringLiteral("   ● نکته  ") << QStringList{u"نکته"_s};
}

// Checks the plain function and the widget together, so the list on screen cannot drift from the
// splitting rule.
void UpdateServiceTest::releaseNoteItemsSplitAndUnmark()
{
    QFETCH(QString, notes);
    QFETCH(QStringList, items);
    QCOMPARE(releaseNoteItems(notes), items);
    QCOMPARE(ReleaseNotesList(notes).items(), items);
}

void UpdateServiceTest::sizeInMegabytes()
{
    QCOMPARE(AppUpdatePage::megabytes(1572864), QStringLiteral("۱.۵"));
    QCOMPARE(AppUpdatePage::megabytes(209715200), QStringLiteral("۲۰۰.۰"));
    QCOMPARE(AppUpdatePage::megabytes(1024), QStringLiteral("۰.۰"));
}

// A marker missing from the modern store is looked up in the classic one and copied over. From
// then on the modern value counts, so later changes to the classic store have no effect.
void UpdateServiceTest::markersFallBackToTheClassicStoreOnce()
{
    MemoryPreferences modern;
    MemoryPreferences classic;
    AsyncPreferenceStore async(&modern);
    PreferenceUpdateStore store(&async, &classic);
    classic.values.insert(QStringLiteral("vesk-update-seen"), QStringLiteral("58"));
    // Text that is no number must read as no marker, not as zero.
    classic.values.insert(QStringLiteral("vesk-update-installed"), QStringLiteral("not a number"));
    QCOMPARE(await(store.read(QStringLiteral("seen"))), std::optional<qint64>(58));
    QCOMPARE(modern.values.value(QStringLiteral("vesk-update-seen")), QStringLiteral("58"));
    // Changed after the copy was made; the next read must still give 58, which proves that it no
    // longer comes from here.
    classic.values.insert(QStringLiteral("vesk-update-seen"), QStringLiteral("12"));
    QCOMPARE(await(store.read(QStringLiteral("seen"))), std::optional<qint64>(58));
    QCOMPARE(await(store.read(QStringLiteral("installed"))), std::nullopt);
    QCOMPARE(await(store.read(QStringLiteral("announced"))), std::nullopt);
    await(store.write(QStringLiteral("announced"), 60));
    QCOMPARE(modern.values.value(QStringLiteral("vesk-update-announced")), QStringLiteral("60"));
    // A refused write must reach the caller as an exception. takeStartupNotice() depends on
    // knowing that its marker was not stored.
    modern.refuseWrite = [](const QString &, const QString &) { return true; };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(store.write(QStringLiteral("seen"), 61)));
}

// With no "installed" marker there is no earlier build to compare with, so the running build 59 is
// recorded and its notes are neither fetched nor shown.
void UpdateServiceTest::firstRunMarksTheRunningBuildInstalled()
{
    serveLatest(record(60));
    serveBuild(record(59));
    auto updates = makeUpdates();
    updates->start(m_fixture->client.get());
    // This wait relies on start() having begun the check before it returns; otherwise it would
    // pass at once and the assertions below would run too early.
    KORVATH_TRY_VERIFY(!updates->checking());
    QCOMPARE(m_preferences.values.value(QStringLiteral("vesk-update-installed")), QStringLiteral("59"));
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppReleases/Build"))), 0);
    QVERIFY(!updates->installedNotes());
    QCOMPARE(updates->offer()->build, 60);
    QVERIFY(updates->newer());
    QVERIFY(updates->badge());
    QVERIFY(!updates->error());
    const RecordedRequest latest = m_fixture->server.requestsTo(PortalFixture::api(QStringLiteral("AppReleases/Latest"))).first();
    // The platform is the whole query, and the request carries no sign-in header, so a check works
    // without an account.
    QCOMPARE(latest.query.toString(), QStringLiteral("platform=windows"));
    QVERIFY(!latest.hasHeader("Authorization"));

    // Nothing is awaited between this call and the read of the stored marker, so the badge and the
    // marker must both change during the call.
    updates->markSeen();
    QVERIFY(!updates->badge());
    QCOMPARE(m_preferences.values.value(QStringLiteral("vesk-update-seen")), QStringLiteral("60"));
}

// A marker of 58 under a running build of 59 means an update took place. The service then asks for
// the record of the running build and holds it until takeInstalledNotes() hands it out.
void UpdateServiceTest::afterAnUpdateTheNotesAreHeldUntilTaken()
{
    m_preferences.values.insert(QStringLiteral("vesk-update-installed"), QStringLiteral("58"));
    serveLatest(record(59));
    serveBuild(record(59));
    auto updates = makeUpdates();
    updates->start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(!updates->checking());
    const RecordedRequest build = m_fixture->server.requestsTo(PortalFixture::api(QStringLiteral("AppReleases/Build"))).first();
    QCOMPARE(build.query.queryItemValue(QStringLiteral("build")), QStringLiteral("59"));
    QCOMPARE(build.query.queryItemValue(QStringLiteral("platform")), QStringLiteral("windows"));
    QVERIFY(updates->installedNotes());
    QVERIFY(!updates->newer());
    QVERIFY(!updates->badge());

    // Notes already held must not be fetched again, so the count for Build stays at one even after
    // a forced check.
    await(updates->check(true));
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppReleases/Build"))), 1);
    QVERIFY(updates->installedNotes());

    // Taking the notes hands them out once and moves the marker to 59. A second take returns
    // nothing, and the next check sees marker and build equal and asks for nothing.
    const std::optional<AppReleaseOffer> notes = await(updates->takeInstalledNotes());
    QCOMPARE(notes->build, 59);
    QCOMPARE(m_preferences.values.value(QStringLiteral("vesk-update-installed")), QStringLiteral("59"));
    QVERIFY(!updates->installedNotes());
    QVERIFY(!await(updates->takeInstalledNotes()));
    await(updates->check(true));
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppReleases/Build"))), 1);

    // A record of another build is no notes at all, and no failure.
    m_preferences.values.insert(QStringLiteral("vesk-update-installed"), QStringLiteral("50"));
    // The marker was set back to 50, so notes are due again. The service asks for build 59 but
    // receives 58, which it must drop quietly.
    serveBuild(record(58));
    await(updates->check(true));
    QVERIFY(!updates->installedNotes());
    QVERIFY(!updates->error());
}

void UpdateServiceTest::nullLatestClearsTheOfferAndTheBadge()
{
    serveLatest(record(60));
    auto updates = makeUpdates();
    updates->start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(updates->badge());
    // A JSON null is a valid answer meaning that there is no release. It clears the offer, unlike
    // a malformed record, which is an error and leaves the offer alone.
    serveLatest(QJsonValue::Null);
    await(updates->check(true));
    QVERIFY(!updates->offer());
    QVERIFY(!updates->badge());
    QVERIFY(!updates->error());
}

void UpdateServiceTest::invalidReleaseFailsTheCheckAndKeepsTheOffer()
{
    serveLatest(record(60));
    auto updates = makeUpdates();
    updates->start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(updates->offer());
    // Without a platform the record counts as Android's, but its address is still the Windows one,
    // so parsing fails.
    QJsonObject noPlatform = record(61);
    noPlatform.remove(QStringLiteral("platform"));
    serveLatest(noPlatform);
    await(updates->check(true));
    QCOMPARE(updates->error().value_or(QString()), QStringLiteral("بررسی نسخه انجام نشد؛ اتصال اینترنت را بررسی و دوباره تلاش کنید."));
    QCOMPARE(updates->offer()->build, 60);

    // This record is well formed and would parse, yet it is for another platform than the host's.
    // The service must compare the two itself, report an error and keep build 60.
    QJsonObject android = record(61);
    android.insert(QStringLiteral("platform"), QStringLiteral("android"));
    android.insert(QStringLiteral("url"), AppConfig::current().androidReleaseDownloadUrl);
    serveLatest(android);
    await(updates->check(true));
    QVERIFY(updates->error());
    QCOMPARE(updates->offer()->build, 60);
}

// An unsupported host is not a failure: the page gets a message instead of an error, and no
// request leaves the machine. The host's description is still available through info().
void UpdateServiceTest::unsupportedPlatformAsksNothing()
{
    m_appInfo.insert(QStringLiteral("platform"), QStringLiteral("linux"));
    auto updates = makeUpdates();
    updates->start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(!updates->checking());
    QCOMPARE(updates->message().value_or(QString()), QStringLiteral("به‌روزرسانی مستقیم برای اندروید و ویندوز ۶۴ بیتی ارائه می‌شود."));
    QVERIFY(!updates->error());
    QVERIFY(!updates->offer());
    QCOMPARE(updates->info()->platform, QStringLiteral("linux"));
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppReleases/Latest"))), 0);
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppReleases/Build"))), 0);

    // Windows on another processor, and a host answer that is no description, count the same.
    m_appInfo = windowsHost();
    m_appInfo.insert(QStringLiteral("architecture"), QStringLiteral("arm64"));
    await(updates->check(true));
    QVERIFY(updates->message());
    // The build arrives as text instead of a number, so the whole description is rejected. That
    // info() is now empty tells this case apart from the wrong processor before it.
    m_appInfo.insert(QStringLiteral("build"), QStringLiteral("59"));
    await(updates->check(true));
    QVERIFY(!updates->info());
    QVERIFY(updates->message());
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppReleases/Latest"))), 0);
}

// After a failure, unforced checks are held back for five minutes. A resume from the background
// asks for such a check, and the clock is moved to just before and just after the limit.
void UpdateServiceTest::unforcedChecksWaitAfterAFailure()
{
    m_fixture->server.reply("GET", PortalFixture::api(QStringLiteral("AppReleases/Latest")), DevReply::empty(503));
    auto updates = makeUpdates();
    updates->start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(updates->error());
    const QString latest = PortalFixture::api(QStringLiteral("AppReleases/Latest"));
    QCOMPARE(m_fixture->server.requestCount(latest), 1);

    // One second short of the 300, so the resume below must not send anything.
    m_fixture->clock.advance(std::chrono::seconds(299));
    AppLifecycle::instance().setState(LifecycleState::Paused);
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    // Gives an unwanted request real time to reach the server; without it the count could be read
    // before such a request arrived.
    QTest::qWait(20);
    QCOMPARE(m_fixture->server.requestCount(latest), 1);
    QVERIFY(!updates->checking());

    serveLatest(record(60));
    // 299 + 2 = 301 seconds since the failure, so the wait is over and the next resume sends a
    // request.
    m_fixture->clock.advance(std::chrono::seconds(2));
    AppLifecycle::instance().setState(LifecycleState::Paused);
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(latest), 2);
    // The server counts a request before its answer has been handled, so the offer needs a wait of
    // its own.
    KORVATH_TRY_VERIFY(updates->offer());
    QVERIFY(!updates->error());
    // After a success the next unforced check waits an hour.
    QCOMPARE(*updates->nextCheckAt(), m_fixture->clock.now().addSecs(3600));
    await(updates->check());
    QCOMPARE(m_fixture->server.requestCount(latest), 2);
    // A forced check ignores the hour's wait that held back the unforced one just before.
    await(updates->check(true));
    QCOMPARE(m_fixture->server.requestCount(latest), 3);
}

void UpdateServiceTest::downloadThenInstall()
{
    serveLatest(record(60));
    ScriptedInstaller *installer = nullptr;
    auto updates = makeUpdates(&installer);
    updates->start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(updates->newer());

    QList<qint64> receivedSeen;
    // Notes the byte count at each change signal, so values that appear only for a moment during
    // the download can be checked afterwards.
    connect(updates.get(), &AppUpdates::changed, this, [&] { receivedSeen.append(updates->received()); });
    await(updates->download());
    QCOMPARE(installer->downloads, QList<qint64>{60});
    QVERIFY(receivedSeen.contains(1572864 / 2));
    // Another build's progress is dropped; a count beyond the size is clamped.
    QVERIFY(!receivedSeen.contains(7));
    QVERIFY(receivedSeen.contains(1572864));
    QVERIFY(!receivedSeen.contains(1572864 * 3));
    // The last progress report was half the size, yet a finished download must show the full size,
    // whatever was reported last.
    QVERIFY(updates->ready());
    QCOMPARE(updates->received(), 1572864);
    QCOMPARE(updates->message().value_or(QString()), QStringLiteral("فایل بررسی شد و برای نصب آماده است"));

    await(updates->install());
    QCOMPARE(installer->installs, QList<qint64>{60});
    QCOMPARE(updates->message().value_or(QString()), QStringLiteral("نصاب ویندوز باز شد؛ تأیید نصب را در همان پنجره انجام دهید."));

    // A failed install takes back the ready state, so the user has to download again. The next
    // call then returns without reaching the installer, and the list stays at two entries.
    installer->failInstall = true;
    await(updates->install());
    QVERIFY(!updates->ready());
    QCOMPARE(updates->error().value_or(QString()), QStringLiteral("نصب تأیید نشد؛ فایل را دوباره دریافت کنید."));
    // Nothing to install any more.
    await(updates->install());
    QCOMPARE(installer->installs.size(), 2);
}

void UpdateServiceTest::aForcedCheckDuringADownloadDoesNothing()
{
    serveLatest(record(60));
    ScriptedInstaller *installer = nullptr;
    auto updates = makeUpdates(&installer);
    updates->start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(updates->newer());
    Gate gate;
    installer->downloadGate = &gate;
    // Started without being awaited, so the test can go on while the download is held at the gate.
    auto running = start(updates->download());
    KORVATH_TRY_VERIFY(updates->downloading());
    const int before = m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppReleases/Latest")));
    await(updates->check(true));
    // A second download during the first must not reach the installer, just as the forced check
    // must not reach the server.
    await(updates->download());
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppReleases/Latest"))), before);
    QCOMPARE(installer->downloads.size(), 1);
    // The gate has to open before the result is taken, since the download cannot end while it is
    // shut.
    gate.open();
    running.result();
    QVERIFY(updates->ready());
}

// The ready state belongs to one exact file. A check that finds the same digest keeps it; the same
// build with another digest clears it, which a comparison of builds alone would miss.
void UpdateServiceTest::sameBuildOtherDigestClearsReady()
{
    serveLatest(record(60));
    auto updates = makeUpdates();
    updates->start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(updates->newer());
    await(updates->download());
    QVERIFY(updates->ready());
    await(updates->check(true));
    QVERIFY(updates->ready());
    serveLatest(record(60, QString(64, QLatin1Char('c'))));
    await(updates->check(true));
    QVERIFY(!updates->ready());
}

// The notice is given once for each build, and the "announced" marker must be stored before it is
// given. Build 61 is announced anew because the marker still says 60.
void UpdateServiceTest::startupNoticeOncePerBuild()
{
    serveLatest(record(60));
    auto updates = makeUpdates();
    updates->start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(updates->badge());
    QVERIFY(await(updates->takeStartupNotice()));
    QCOMPARE(m_preferences.values.value(QStringLiteral("vesk-update-announced")), QStringLiteral("60"));
    QVERIFY(!await(updates->takeStartupNotice()));
    serveLatest(record(61));
    await(updates->check(true));
    QVERIFY(await(updates->takeStartupNotice()));
    // A marker that cannot be written announces nothing.
    serveLatest(record(62));
    await(updates->check(true));
    // Refuses only the "announced" key, so the other markers can still be written and the failure
    // lies in that one step.
    m_preferences.refuseWrite = [](const QString &key, const QString &) { return key == QStringLiteral("vesk-update-announced"); };
    QVERIFY(!await(updates->takeStartupNotice()));
    // Seen offers are not announced either.
    m_preferences.refuseWrite = nullptr;
    // Build 62 was never announced, because its marker was refused, and writing works again by
    // now. So it can only be the "seen" marker that stops the notice here.
    updates->markSeen();
    QVERIFY(!await(updates->takeStartupNotice()));
}

void UpdateServiceTest::failedDownloadAndCancelledDownload()
{
    serveLatest(record(60));
    ScriptedInstaller *installer = nullptr;
    auto updates = makeUpdates(&installer);
    updates->start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(updates->newer());
    installer->failDownload = true;
    await(updates->download());
    QVERIFY(!updates->ready());
    // Compares only the opening sentence, leaving the rest of the message free.
    QVERIFY(updates->error().value_or(QString()).startsWith(QStringLiteral("دانلود یا بررسی فایل کامل نشد.")));

    Gate gate;
    installer->downloadGate = &gate;
    // failDownload is still set, so this download will end with an exception once the gate opens.
    // Because it was cancelled first, the user must see the cancel message and no error.
    auto running = start(updates->download());
    KORVATH_TRY_VERIFY(updates->downloading());
    // Starting a new download clears the error of the one before.
    QVERIFY(!updates->error());
    await(updates->cancel());
    QCOMPARE(installer->cancels, 1);
    gate.open();
    running.result();
    QVERIFY(!updates->downloading());
    QVERIFY(!updates->error());
    QCOMPARE(updates->message().value_or(QString()), QStringLiteral("دانلود لغو شد"));
    // Progress after the download is not taken.
    const qint64 before = updates->received();
    // The build matches the offer, so the filter for other builds does not apply; the report must
    // be dropped because no download is running.
    Q_EMIT installer->progress(UpdateProgress{60, 100, 1572864});
    QCOMPARE(updates->received(), before);
}

void UpdateServiceTest::serviceDeletedWhileItWaits_data()
{
    QTest::addColumn<QString>("waiting");
    QTest::newRow("a check waiting for the server") << u"check"_s;
    QTest::newRow("a download waiting for its installer") << u"download"_s;
    QTest::newRow("an install waiting for its installer") << u"install"_s;
}

// Deletes the service while one of its coroutines is suspended, once for each kind of wait, and
// then lets the wait end. The coroutine must finish without touching the service or its installer.
void UpdateServiceTest::serviceDeletedWhileItWaits()
{
    QFETCH(QString, waiting);
    serveLatest(record(60));
    auto scripted = std::make_unique<ScriptedInstaller>();
    ScriptedInstaller *installer = scripted.get();
    Sealed<AppUpdates> updates(std::make_unique<PreferenceUpdateStore>(), std::move(scripted));
    updates->start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(updates->newer());

    const QString latest = PortalFixture::api(QStringLiteral("AppReleases/Latest"));
    Gate gate;
    std::optional<Started<void>> running;
    if (waiting == u"check"_s) {
        // Applies to one request and is held at the server. It offers build 61, which the deleted
        // service must not try to store.
        m_fixture->server.replyOnce("GET", latest, DevReply::json(record(61)).withGate(u"latest"_s));
        running.emplace(updates->check(true));
        // The first request came from start(); the second is the held one. Waiting for it makes
        // sure that the deletion happens during the wait and not before it.
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(latest), 2);
    } else if (waiting == u"download"_s) {
        installer->downloadGate = &gate;
        running.emplace(updates->download());
        KORVATH_TRY_COMPARE(gate.waiting(), 1);
    } else {
        // An install needs a checked file, so a complete download without a gate comes first. The
        // gate is set only afterwards.
        await(updates->download());
        QVERIFY(updates->ready());
        installer->installGate = &gate;
        running.emplace(updates->install());
        KORVATH_TRY_COMPARE(gate.waiting(), 1);
    }
    // If the coroutine had already ended, the deletion below would prove nothing.
    QVERIFY(!running->done());

    // Its installer goes with it; the wait ends and touches neither.
    updates.destroy();
    gate.open();
    m_fixture->server.releaseGate(u"latest"_s);
    // Must return normally: the coroutine ends without an exception although its owner is gone.
    running->result();
    QCOMPARE(m_fixture->server.requestCount(latest), waiting == u"check"_s ? 2 : 1);
}

// Calling it again replaces both routes, so a test can begin with failing challenges and switch to
// working ones.
void UpdateServiceTest::serveInstallations(bool failChallenge)
{
    // Challenges that stay valid for the fake clock's days and the server's real time alike.
    auto &server = m_fixture->server;
    server.route("POST", PortalFixture::api(QStringLiteral("AppInstallations/Challenge")), [failChallenge](const RecordedRequest &request) {
        if (failChallenge)
            return DevReply::empty(503);
        const QString owner = request.jsonBody().value(QStringLiteral("owner")).toString();
        // Four days cover the furthest the fake clock goes: heartbeatOncePerUtcDay sets it to
        // 23:59 tomorrow and adds two minutes, which is still less than three days ahead.
        const QJsonObject challenge = devserver::DevAltcha::challenge(QStringLiteral("installation:") + ownerDigest(owner), 1,
                                                                      QDateTime::currentDateTimeUtc().addDays(4));
        // The challenge travels as a JSON string that itself holds compact JSON. Sending an object
        // instead is the malformed case tested in aFailedChallengePausesReportsForHalfAnHour.
        return DevReply::json(QString::fromUtf8(QJsonDocument(challenge).toJson(QJsonDocument::Compact)));
    });
    server.route("POST", PortalFixture::api(QStringLiteral("AppInstallations/Heartbeat")), [](const RecordedRequest &request) {
        const QString owner = request.jsonBody().value(QStringLiteral("owner")).toString();
        // The digest is computed from the owner in this request, so the route accepts the
        // heartbeat only with a proof made for that same owner.
        if (!devserver::DevAltcha::verify(request.jsonBody().value(QStringLiteral("altchaToken")).toString(),
                                          QStringLiteral("installation:") + ownerDigest(owner)))
            return DevReply::failure(QStringLiteral("proof refused"));
        return DevReply::json(QJsonValue(true));
    });
}

void UpdateServiceTest::heartbeatOncePerUtcDay()
{
    serveInstallations();
    // A minute before midnight UTC, a day ahead of the real time.
    const QDate tomorrow = QDateTime::currentDateTimeUtc().date().addDays(1);
    m_fixture->clock.setNow(QDateTime(tomorrow, QTime(23, 59), Qt::UTC));
    // The tracker takes ownership in the next statement; this pointer is kept for looking inside
    // and is valid while the tracker lives.
    auto *store = new MemoryInstallationStore;
    InstallationTracker tracker{std::unique_ptr<InstallationStore>(store)};
    await(tracker.report(m_fixture->client.get()));

    const QString heartbeat = PortalFixture::api(QStringLiteral("AppInstallations/Heartbeat"));
    QCOMPARE(m_fixture->server.requestCount(heartbeat), 1);
    const RecordedRequest sent = m_fixture->server.requestsTo(heartbeat).first();
    QVERIFY(!sent.hasHeader("Authorization"));
    // Fixes the order of the fields and the build as a bare number. The comparison stops at the
    // token because its value differs from run to run.
    const QByteArray expectedStart = "{\"owner\":\"" + store->storedOwner->toLatin1()
        + "\",\"platform\":\"windows\",\"distribution\":\"direct\",\"version\":\"1.0.58\",\"build\":59,\"altchaToken\":\"";
    QVERIFY(sent.body.startsWith(expectedStart));
    QVERIFY(InstallationTracker::isOwnerId(*store->storedOwner));
    const QString challengeOwner = m_fixture->server.requestsTo(PortalFixture::api(QStringLiteral("AppInstallations/Challenge")))
                                       .first()
                                       .jsonBody()
                                       .value(QStringLiteral("owner"))
                                       .toString();
    QCOMPARE(challengeOwner, *store->storedOwner);
    // The key joins the UTC date, platform, distribution, version and build. A change in any of
    // them makes a new key, and with it a new report.
    QCOMPARE(store->ack, tomorrow.toString(Qt::ISODate) + QStringLiteral(":windows:direct:1.0.58:59"));
    QVERIFY(!tracker.retryAfter());

    // The same day and version: nothing more.
    await(tracker.report(m_fixture->client.get()));
    QCOMPARE(m_fixture->server.requestCount(heartbeat), 1);
    // Two minutes later it is another day.
    m_fixture->clock.advance(std::chrono::minutes(2));
    await(tracker.report(m_fixture->client.get()));
    QCOMPARE(m_fixture->server.requestCount(heartbeat), 2);
    // A new version reports again the same day.
    m_appInfo.insert(QStringLiteral("version"), QStringLiteral("1.0.59"));
    m_appInfo.insert(QStringLiteral("build"), 60);
    await(tracker.report(m_fixture->client.get()));
    QCOMPARE(m_fixture->server.requestCount(heartbeat), 3);
    // The owner stayed the same throughout.
    QCOMPARE(QSet<QString>(store->savedOwners.cbegin(), store->savedOwners.cend()).size(), 1);
}

void UpdateServiceTest::badOwnersAreReplaced_data()
{
    QTest::addColumn<QString>("stored");
    // One character short. The next three rows have 43 characters, so the length is right and the
    // last character alone makes them invalid.
    QTest::newRow("42 characters") << QString(42, QLatin1Char('A'));
    // Plus, slash and the padding sign belong to ordinary Base64; the URL-safe form without
    // padding uses none of them.
    QTest::newRow("with a plus sign") << QString(QString(42, QLatin1Char('A')) + QLatin1Char('+'));
    QTest::newRow("with a slash") << QString(QString(42, QLatin1Char('A')) + QLatin1Char('/'));
    QTest::newRow("padded") << QString(QString(42, QLatin1Char('A')) + QLatin1Char('='));
    // 43 good characters and a line feed, which a loosely anchored pattern would accept.
    QTest::newRow("and a line feed") << QString(QString(43, QLatin1Char('A')) + QLatin1Char('\n'));
}

// A malformed stored owner is replaced and the report still goes out in the same call. A
// well-formed one must be sent unchanged and not saved again.
void UpdateServiceTest::badOwnersAreReplaced()
{
    QFETCH(QString, stored);
    serveInstallations();
    auto *store = new MemoryInstallationStore;
    store->storedOwner = stored;
    InstallationTracker tracker{std::unique_ptr<InstallationStore>(store)};
    await(tracker.report(m_fixture->client.get()));
    QVERIFY(*store->storedOwner != stored);
    QVERIFY(InstallationTracker::isOwnerId(*store->storedOwner));
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppInstallations/Heartbeat"))), 1);

    // A good one is kept.
    const QString good = InstallationTracker::newOwnerId();
    QVERIFY(InstallationTracker::isOwnerId(good));
    QVERIFY(good != InstallationTracker::newOwnerId());
    store->storedOwner = good;
    store->savedOwners.clear();
    // The report above was acknowledged for today, so without this reset the next one would end
    // before sending anything.
    store->ack.reset();
    await(tracker.report(m_fixture->client.get()));
    QVERIFY(store->savedOwners.isEmpty());
    QCOMPARE(m_fixture->server.requestsTo(PortalFixture::api(QStringLiteral("AppInstallations/Heartbeat"))).last().jsonBody()
                 .value(QStringLiteral("owner")).toString(),
             good);
}

// Three reasons to stop before the network: build 0, an owner that cannot be saved, and an owner
// that cannot be read. The count of zero at the end covers all three calls.
void UpdateServiceTest::nothingIsSentForBuildZeroOrWithoutAnOwnerStore()
{
    serveInstallations();
    auto *store = new MemoryInstallationStore;
    InstallationTracker tracker{std::unique_ptr<InstallationStore>(store)};
    m_appInfo.insert(QStringLiteral("build"), 0);
    await(tracker.report(m_fixture->client.get()));
    // Without a secure store to keep it, no owner and no report.
    m_appInfo = windowsHost();
    // No owner is stored yet, so the tracker has to create one and fails to save it. Sending it
    // anyway would count this installation under a new owner each time.
    store->failSave = true;
    await(tracker.report(m_fixture->client.get()));
    store->failSave = false;
    store->failOwner = true;
    await(tracker.report(m_fixture->client.get()));
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppInstallations/Challenge"))), 0);
    // These failures are local, so they must not start the pause that follows a failed challenge.
    QVERIFY(!tracker.retryAfter());
    QVERIFY(!store->ack);
}

void UpdateServiceTest::trackerDeletedWhileItReports()
{
    serveInstallations();
    auto store = std::make_unique<MemoryInstallationStore>();
    const QString owner = InstallationTracker::newOwnerId();
    // Set beforehand so that its digest is known and a matching proof can be prepared. The report
    // could therefore go on to the heartbeat, and only the deletion stops it.
    store->storedOwner = owner;
    // A challenge the report could answer, held at the server.
    const QJsonObject proof = devserver::DevAltcha::challenge(QStringLiteral("installation:") + ownerDigest(owner), 1,
                                                              QDateTime::currentDateTimeUtc().addDays(4));
    const QString challenge = PortalFixture::api(QStringLiteral("AppInstallations/Challenge"));
    m_fixture->server.replyOnce("POST", challenge,
                                DevReply::json(QString::fromUtf8(QJsonDocument(proof).toJson(QJsonDocument::Compact)))
                                    .withGate(u"challenge"_s));
    Sealed<InstallationTracker> tracker(std::move(store));
    Started<void> running = start(tracker->report(m_fixture->client.get()));
    // The request has arrived and its answer is held, so the report is certainly waiting when the
    // tracker is destroyed.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(challenge), 1);
    QVERIFY(!running.done());

    tracker.destroy();
    m_fixture->server.releaseGate(u"challenge"_s);
    running.result();
    // The report ends with its tracker: no heartbeat is sent for it.
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppInstallations/Heartbeat"))), 0);
}

// A refused challenge sets retryAfter() to 1800 seconds ahead. The clock is tried at 29 minutes,
// when nothing is sent, and at 31, when the report goes through and the pause is cleared.
void UpdateServiceTest::aFailedChallengePausesReportsForHalfAnHour()
{
    serveInstallations(true);
    auto *store = new MemoryInstallationStore;
    InstallationTracker tracker{std::unique_ptr<InstallationStore>(store)};
    const QString challenge = PortalFixture::api(QStringLiteral("AppInstallations/Challenge"));
    await(tracker.report(m_fixture->client.get()));
    QCOMPARE(m_fixture->server.requestCount(challenge), 1);
    QCOMPARE(*tracker.retryAfter(), m_fixture->clock.now().addSecs(1800));
    m_fixture->clock.advance(std::chrono::minutes(29));
    await(tracker.report(m_fixture->client.get()));
    QCOMPARE(m_fixture->server.requestCount(challenge), 1);

    serveInstallations();
    m_fixture->clock.advance(std::chrono::minutes(2));
    await(tracker.report(m_fixture->client.get()));
    QCOMPARE(m_fixture->server.requestCount(challenge), 2);
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppInstallations/Heartbeat"))), 1);
    QVERIFY(!tracker.retryAfter());

    // A challenge that is no text ends the report too, and pauses it.
    store->ack.reset();
    // Answers one request with an object where text is expected.
    m_fixture->server.replyOnce("POST", challenge, DevReply::json(QJsonObject{{QStringLiteral("challenge"), 1}}));
    await(tracker.report(m_fixture->client.get()));
    QVERIFY(tracker.retryAfter());
    QVERIFY(!store->ack);
}

void UpdateServiceTest::quickResumesMakeOneReport()
{
    serveInstallations();
    auto *store = new MemoryInstallationStore;
    InstallationTracker tracker{std::unique_ptr<InstallationStore>(store)};
    tracker.start(m_fixture->client.get());
    // The report must already be under way when start() returns, so that the resumes below fall
    // into it.
    QVERIFY(tracker.busy());
    AppLifecycle::instance().setState(LifecycleState::Paused);
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    AppLifecycle::instance().setState(LifecycleState::Paused);
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    KORVATH_TRY_VERIFY(!tracker.busy());
    // Leaves real time for a second report to show up, in case a resume had queued one.
    QTest::qWait(20);
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppInstallations/Challenge"))), 1);
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppInstallations/Heartbeat"))), 1);

    // The six-hour tick reports only in the foreground; here a new day is due by then.
    store->ack.reset();
    AppLifecycle::instance().setState(LifecycleState::Paused);
    // Six hours pass in the background: the tick comes due, but the count of challenges must not
    // change.
    m_fixture->clock.advance(std::chrono::hours(6));
    QTest::qWait(20);
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppInstallations/Challenge"))), 1);
    // The report that was held back in the background is made on returning to the foreground.
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppInstallations/Heartbeat"))), 2);
    // The server counts the heartbeat before the tracker has stored its acknowledgement. Resetting
    // the key before the tracker is idle could let that late write undo the reset and leave
    // nothing due at the next tick.
    KORVATH_TRY_VERIFY(!tracker.busy());
    store->ack.reset();
    m_fixture->clock.advance(std::chrono::hours(6));
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(PortalFixture::api(QStringLiteral("AppInstallations/Heartbeat"))), 3);
}

// Uses the sample API's own routes in place of serveInstallations(), so the tracker and the update
// service are checked against the server used for demonstrations.
void UpdateServiceTest::theDemoStandInVerifiesTheHeartbeat()
{
    devserver::SampleApi &samples = m_fixture->samples.emplace(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(samples.load(&error), qPrintable(error));
    samples.install(m_fixture->server);
    auto *store = new MemoryInstallationStore;
    InstallationTracker tracker{std::unique_ptr<InstallationStore>(store)};
    await(tracker.report(m_fixture->client.get()));
    // The acknowledgement is stored after an accepted heartbeat, so its presence shows that the
    // proof was verified.
    QVERIFY(store->ack);
    QVERIFY(!tracker.retryAfter());

    // The stand-in's releases describe their own downloads.
    auto updates = makeUpdates();
    updates->start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(!updates->checking());
    QVERIFY(!updates->error());
    QCOMPARE(updates->offer()->build, 60);
}

void UpdateServiceTest::nativeStoreDropsAnOwnerThatOutlivedThePreferences()
{
    // The process id keeps runs at the same time apart, and the test prefix keeps the entry away
    // from any real one.
    const QString service = QStringLiteral("korvath.test.installation.") + QString::number(QCoreApplication::applicationPid());
    MemoryPreferences preferences;
    NativeInstallationStore store(&preferences, service);
    const QString left = InstallationTracker::newOwnerId();
    // Saving alone does not set the presence marker, so this stands for an owner left over from
    // before the preferences were emptied.
    await(store.saveOwner(left));
    // No presence marker: the entry from before is dropped unread, once.
    QCOMPARE(await(store.owner()), std::nullopt);
    QCOMPARE(preferences.values.value(QStringLiteral("vesk-installation-v1-present")), QStringLiteral("true"));
    // The marker now exists, so the same owner, saved again, is returned.
    await(store.saveOwner(left));
    QCOMPARE(await(store.owner()), std::optional<QString>(left));
    QCOMPARE(await(store.acknowledged()), std::nullopt);
    await(store.acknowledge(QStringLiteral("day:key")));
    QCOMPARE(preferences.values.value(QStringLiteral("vesk-installation-v1-ack")), QStringLiteral("day:key"));
    // The owner lives only in the secure store.
    for (const QString &value : std::as_const(preferences.values))
        QVERIFY(!value.contains(left));
    // Removing the marker repeats the opening situation: an owner in the secure store without its
    // preferences, which must be dropped again.
    preferences.values.remove(QStringLiteral("vesk-installation-v1-present"));
    QCOMPARE(await(store.owner()), std::nullopt);
}

KORVATH_TEST_MAIN(UpdateServiceTest)
#include "update_service_test.moc"
