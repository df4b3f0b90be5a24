// The Windows installer's download, checks and start against the stand-in server, in a private
// cache folder of the test's own; the system part (signature check, start) is a recording double.
#include "account/app_updates.h"
#include "account/held_file.h"
#include "account/update_store.h"
#include "account/windows_update_installer.h"
#include "test_main.h"
#include "test_paths.h"

#include "await_task.h"
#include "held_workers.h"
#include "memory_preferences.h"
#include "portal_fixture.h"
#include "sample_api.h"
#include "sample_releases.h"
#include "sealed_object.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;
using devserver::InstallerFault;

namespace {

const QString installerPath = u"/app-releases/windows/x64/latest.exe"_s;

// The system part: a cache under the test's folder, a signature answer the test sets, and a
// start that only records what it was handed.
class RecordingInstallerPlatform : public InstallerPlatform
{
public:
    // Read from a plain field, so a test can point the installer at another cache, or at none,
    // after the installer was built.
    QString cacheLocation() override { return location; }
    bool signatureTrusted(const HeldFile &file, const QString &publisher) override
    {
        signaturePublishers.append(publisher);
        // The digest is taken from the held file at the moment of the call, so a test sees the
        // content that was really handed over. If it cannot be computed an empty text is recorded,
        // which matches no offer.
        signatureDigests.append(file.sha256().value_or(QString()));
        return trustSignature;
    }
    bool launch(const HeldFile &file) override
    {
        launchedDigests.append(file.sha256().value_or(QString()));
        // The first two bytes, for comparison with the "MZ" a Windows executable starts with.
        launchedHeads.append(file.head(2));
        return launchSucceeds;
    }
    void quitApplication() override { ++quits; }

    QString location;
    bool trustSignature = true;
    bool launchSucceeds = true;
    QStringList signaturePublishers;
    QStringList signatureDigests;
    QStringList launchedDigests;
    QList<QByteArray> launchedHeads;
    int quits = 0;
};

// Catches UpdateInstallerError and nothing else: another kind of exception leaves the helper and
// fails the test instead of passing as an expected text.
QString installerError(const std::function<void()> &step)
{
    try {
        step();
    } catch (const UpdateInstallerError &error) {
        return QString::fromUtf8(error.what());
    }
    return u"(no failure)"_s;
}

int fileMode(const QString &path)
{
    struct stat status {};
    // lstat looks at the path itself and does not follow a link, so a link cannot show the mode of
    // its target. A missing file gives -1, which equals no mode.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // Keeps the nine permission bits and drops the file type, so the result compares directly with
    // 0600 or 0700.
    return int(status.st_mode & 0777);
}

} // namespace

// Each test and data row works in its own temporary folder, with its own server and platform
// double. init() sets up a download that succeeds; a test then replaces the server's reply, the
// cache, the offer or the file on disk, and checks the error text along with what was left behind:
// files, requests, launches and quits.
class UpdateInstallerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void downloadsChecksAndStarts();
    void staleFilesGoBeforeTheRequest();
    void badCachesFailBeforeTheNetwork_data();
    void badCachesFailBeforeTheNetwork();
    void misbehavingDownloadsLeaveNoFile_data();
    void misbehavingDownloadsLeaveNoFile();
    void notAnExecutable();
    void installRefusesWhatWasNotVerified_data();
    void installRefusesWhatWasNotVerified();
    void busyAndCancelled();
    void deletedInstallerEndsWhatWaits_data();
    void deletedInstallerEndsWhatWaits();
    void refusesOffersThatAreNotWindowsReleases();
    void wholePipelineThroughTheUpdateService();

private:
    // The default build matches the 60 that init() puts into the sample installer.
    AppReleaseOffer offerFor(const QByteArray &installer, qint64 build = 60);
    // Spelled out here rather than asked of the installer, so a change of its folder layout shows
    // up as a failing test.
    QString cacheFolder() const { return m_dir->path() + u"/cache/Korvath/Updates"_s; }
    int downloadRequests() const { return m_fixture->server.requestCount(installerPath); }

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with the installer, so the records stay readable from the test, even after an
    // installer was destroyed.
    std::shared_ptr<RecordingInstallerPlatform> m_platform;
    std::unique_ptr<WindowsUpdateInstaller> m_installer;
    QByteArray m_bytes;
};

void UpdateInstallerTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_platform = std::make_shared<RecordingInstallerPlatform>();
    // This folder does not exist yet; the download has to create it and the two levels below.
    m_platform->location = m_dir->path() + u"/cache"_s;
    m_installer = std::make_unique<WindowsUpdateInstaller>(m_platform);
    // 1,310,720 bytes are 1.25 MiB, well above the 200,000 after which busyAndCancelled stalls the
    // reply.
    m_bytes = devserver::sampleInstaller(60, 1310720);
    // The standing reply. A replyOnce() in a test takes precedence for one request, and later
    // requests get this one again.
    m_fixture->server.reply("GET", installerPath, devserver::installerReply(m_bytes));
}

void UpdateInstallerTest::cleanup()
{
    // The installer goes first, while the platform, folder and server it works with still exist.
    m_installer.reset();
    m_platform.reset();
    m_dir.reset();
    m_fixture.reset();
}

AppReleaseOffer UpdateInstallerTest::offerFor(const QByteArray &installer, qint64 build)
{
    // The record takes length and digest from the bytes passed in, so the offer fits exactly those
    // bytes. A test that wants a mismatch changes either the reply or the offer afterwards.
    const QJsonObject record = devserver::releaseRecord(m_fixture->server.origin().toString(), u"windows"_s, build, u"1.0.59"_s,
                                                        installer, u"۱. مرکز مسابقه"_s);
    const std::optional<AppReleaseOffer> offer = AppReleaseOffer::parse(record);
    // qFatal instead of a QVERIFY, because this function returns a value and a test without an
    // offer cannot go on.
    if (!offer)
        qFatal("the test's release record does not parse");
    return *offer;
}

void UpdateInstallerTest::downloadsChecksAndStarts()
{
    const AppReleaseOffer offer = offerFor(m_bytes);
    QList<UpdateProgress> events;
    connect(m_installer.get(), &UpdateInstaller::progress, this, [&](const UpdateProgress &event) { events.append(event); });
    await(m_installer->download(offer));
    QVERIFY(m_installer->hasVerifiedInstaller());
    QVERIFY(!m_installer->busy());

    const devserver::RecordedRequest request = m_fixture->server.requestsTo(installerPath).first();
    // The host compresses when asked: the installer came as stored, which its length and
    // digest are of.
    QCOMPARE(m_fixture->server.compressedReplyCount(), 0);
    QCOMPARE(request.header("cache-control"), QByteArray("no-cache"));
    QVERIFY(!request.hasHeader("Authorization"));

    // Whole percentages only, rising, ending with the whole file.
    QVERIFY(!events.isEmpty());
    // Whole percentages run from 0 to 100, which makes 101 at most.
    QVERIFY(events.size() <= 101);
    for (qsizetype i = 1; i < events.size(); ++i)
        QVERIFY(events.at(i).received * 100 / offer.bytes > events.at(i - 1).received * 100 / offer.bytes);
    QCOMPARE(events.last().received, offer.bytes);
    QCOMPARE(events.last().total, offer.bytes);
    QCOMPARE(events.last().build, 60);

    // The bytes are collected in latest.part; after a good download only latest.exe may remain.
    QVERIFY(!QFile::exists(cacheFolder() + u"/latest.part"_s));
    QFile installed(cacheFolder() + u"/latest.exe"_s);
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QCOMPARE(installed.readAll(), m_bytes);
    // Readable and writable by the owner alone, and the folder closed to others, so other accounts
    // cannot exchange the file between the check and the start.
    QCOMPARE(fileMode(installed.fileName()), 0600);
    QCOMPARE(fileMode(cacheFolder()), 0700);

    QCOMPARE(await(m_installer->install(offer)), u"windows-installer"_s);
    QCOMPARE(m_platform->signaturePublishers, QStringList{AppConfig::current().installerPublisher});
    // The digest was read from the file handed to launch(), so this compares what was started with
    // what was offered, not merely what was downloaded.
    QCOMPARE(m_platform->launchedDigests, QStringList{offer.sha256});
    QCOMPARE(m_platform->launchedHeads, QList<QByteArray>{"MZ"});
    QCOMPARE(m_platform->quits, 1);
    // Without this, the comparison of publishers above would also hold for an empty name on both
    // sides.
    QVERIFY(!AppConfig::current().installerPublisher.isEmpty());
}

void UpdateInstallerTest::staleFilesGoBeforeTheRequest()
{
    QVERIFY(QDir().mkpath(cacheFolder()));
    for (const QString &name : {u"latest.part"_s, u"latest.exe"_s}) {
        QFile stale(cacheFolder() + u'/' + name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left by an earlier run");
    }
    // Held at the server: by then both are gone.
    m_fixture->server.replyOnce("GET", installerPath, devserver::installerReply(m_bytes).withGate(u"installer"_s));
    // Started, not awaited: the reply is held at the gate, so awaiting it here would not end.
    auto running = start(m_installer->download(offerFor(m_bytes)));
    KORVATH_TRY_COMPARE(downloadRequests(), 1);
    QVERIFY(!QFile::exists(cacheFolder() + u"/latest.exe"_s));
    // QFileInfo gives 0 for an empty file and for a missing one. Either will do: what counts is
    // that the 22 bytes written above are gone.
    QCOMPARE(QFileInfo(cacheFolder() + u"/latest.part"_s).size(), 0);
    m_fixture->server.releaseGate(u"installer"_s);
    running.result();
    QVERIFY(m_installer->hasVerifiedInstaller());
}

void UpdateInstallerTest::badCachesFailBeforeTheNetwork_data()
{
    QTest::addColumn<QString>("setup");
    // The text tells which check refused: a location that is not an absolute path, a folder on the
    // way that is a link or no folder, or one of the two file names being a link.
    QTest::addColumn<QString>("failure");
    QTest::newRow("empty location") << u"empty"_s << u"Windows app-data unavailable"_s;
    QTest::newRow("relative location") << u"relative"_s << u"Windows app-data unavailable"_s;
    QTest::newRow("linked folder") << u"folder"_s << u"Invalid cache"_s;
    QTest::newRow("linked parent") << u"parent"_s << u"Invalid cache"_s;
    QTest::newRow("linked location") << u"location"_s << u"Invalid cache"_s;
    QTest::newRow("folder is a file") << u"file"_s << u"Invalid cache"_s;
    QTest::newRow("linked latest.part") << u"part"_s << u"Invalid cache file"_s;
    QTest::newRow("linked latest.exe") << u"exe"_s << u"Invalid cache file"_s;
}

void UpdateInstallerTest::badCachesFailBeforeTheNetwork()
{
    QFETCH(QString, setup);
    QFETCH(QString, failure);
    // The links point here, inside the temporary folder, so a write that followed one would be
    // found and would touch nothing outside the test.
    const QString elsewhere = m_dir->path() + u"/elsewhere"_s;
    QVERIFY(QDir().mkpath(elsewhere));
    const QString cache = m_dir->path() + u"/cache"_s;
    if (setup == u"empty"_s) {
        m_platform->location.clear();
    } else if (setup == u"relative"_s) {
        m_platform->location = u"cache"_s;
    } else if (setup == u"folder"_s) {
        QVERIFY(QDir().mkpath(cache + u"/Korvath"_s));
        QVERIFY(QFile::link(elsewhere, cache + u"/Korvath/Updates"_s));
    } else if (setup == u"parent"_s) {
        QVERIFY(QDir().mkpath(cache));
        QVERIFY(QFile::link(elsewhere, cache + u"/Korvath"_s));
    } else if (setup == u"location"_s) {
        QVERIFY(QFile::link(elsewhere, cache));
    } else if (setup == u"file"_s) {
        QVERIFY(QDir().mkpath(cache + u"/Korvath"_s));
        QFile plain(cache + u"/Korvath/Updates"_s);
        // Opening for writing creates the empty file that takes the folder's place.
        QVERIFY(plain.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(cacheFolder()));
        const QString target = elsewhere + u"/victim"_s;
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep me");
        // Closed so that the text is on disk before the link is made and the download starts.
        victim.close();
        QVERIFY(QFile::link(target, cacheFolder() + (setup == u"part"_s ? u"/latest.part"_s : u"/latest.exe"_s)));
    }
    const AppReleaseOffer offer = offerFor(m_bytes);
    QCOMPARE(installerError([&] { await(m_installer->download(offer)); }), failure);
    // The cache is checked before a request goes out, so a bad one costs no download.
    QCOMPARE(downloadRequests(), 0);
    QVERIFY(!m_installer->busy());
    QVERIFY(!m_installer->hasVerifiedInstaller());
    // Nothing was written through a link.
    QVERIFY(QDir(elsewhere).entryList(QDir::Files | QDir::NoDotAndDotDot).size() <= 1);
    QFile victim(elsewhere + u"/victim"_s);
    // The victim exists in the last two rows only; in the others opening fails and there is
    // nothing to compare.
    if (victim.open(QIODevice::ReadOnly))
        QCOMPARE(victim.readAll(), QByteArray("keep me"));
}

void UpdateInstallerTest::misbehavingDownloadsLeaveNoFile_data()
{
    QTest::addColumn<int>("fault");
    // The first four rows are refused by the reply's status or announced length. In the other
    // three the head is acceptable and the fault shows only in the bytes: too many, too few, or
    // the right number with another digest.
    QTest::addColumn<QString>("failure");
    QTest::newRow("302") << int(InstallerFault::Redirect) << u"Unexpected installer response"_s;
    QTest::newRow("no length") << int(InstallerFault::NoLength) << u"Unexpected installer response"_s;
    QTest::newRow("length minus one") << int(InstallerFault::OneByteShort) << u"Unexpected installer response"_s;
    QTest::newRow("length plus one") << int(InstallerFault::OneByteLong) << u"Unexpected installer response"_s;
    QTest::newRow("one byte more") << int(InstallerFault::ExtraByteSent) << u"Oversized installer"_s;
    QTest::newRow("short body") << int(InstallerFault::CutShort) << u"Incomplete or changed installer"_s;
    QTest::newRow("wrong digest") << int(InstallerFault::OtherContent) << u"Incomplete or changed installer"_s;
}

void UpdateInstallerTest::misbehavingDownloadsLeaveNoFile()
{
    QFETCH(int, fault);
    QFETCH(QString, failure);
    m_fixture->server.reply("GET", installerPath, devserver::installerReply(m_bytes, InstallerFault(fault)));
    const AppReleaseOffer offer = offerFor(m_bytes);
    QCOMPARE(installerError([&] { await(m_installer->download(offer)); }), failure);
    // One request exactly: no second attempt after a fault, and no partial file kept for one.
    QCOMPARE(downloadRequests(), 1);
    QVERIFY(!QFile::exists(cacheFolder() + u"/latest.part"_s));
    QVERIFY(!QFile::exists(cacheFolder() + u"/latest.exe"_s));
    QVERIFY(!m_installer->busy());
    // A failed download must leave nothing to install, even for the same offer.
    QCOMPARE(installerError([&] { await(m_installer->install(offer)); }), u"No verified installer"_s);
    QVERIFY(m_platform->launchedDigests.isEmpty());

    // A 301 the same way.
    if (InstallerFault(fault) == InstallerFault::Redirect) {
        m_fixture->server.reply("GET", installerPath, DevReply::empty(301).withHeader("Location", "/elsewhere.exe"));
        QCOMPARE(installerError([&] { await(m_installer->download(offer)); }), failure);
        // The redirect's target was not requested, so it is refused and not followed.
        QCOMPARE(m_fixture->server.requestCount(u"/elsewhere.exe"_s), 0);
    }
}

void UpdateInstallerTest::notAnExecutable()
{
    QByteArray script = m_bytes;
    script[0] = '#';
    script[1] = '!';
    m_fixture->server.reply("GET", installerPath, devserver::installerReply(script));
    // The offer is made from the altered bytes, so length and digest are both right. What is left
    // to refuse it is the check of the first two bytes.
    QCOMPARE(installerError([&] { await(m_installer->download(offerFor(script))); }), u"Not a Windows executable"_s);
    QVERIFY(!QFile::exists(cacheFolder() + u"/latest.exe"_s));
}

void UpdateInstallerTest::installRefusesWhatWasNotVerified_data()
{
    QTest::addColumn<QString>("change");
    // "Installer changed" means that the offer matched but the file on disk or its signature did
    // not pass; "No verified installer" means that there is no finished download for this very
    // offer.
    QTest::addColumn<QString>("failure");
    QTest::newRow("file replaced after download") << u"replaced"_s << u"Installer changed"_s;
    QTest::newRow("file changed in place") << u"rewritten"_s << u"Installer changed"_s;
    QTest::newRow("file removed") << u"removed"_s << u"Installer changed"_s;
    QTest::newRow("signature check refuses") << u"unsigned"_s << u"Installer changed"_s;
    QTest::newRow("other sha") << u"other sha"_s << u"No verified installer"_s;
    QTest::newRow("other build") << u"other build"_s << u"No verified installer"_s;
    QTest::newRow("cancelled after the download") << u"cancelled"_s << u"No verified installer"_s;
}

void UpdateInstallerTest::installRefusesWhatWasNotVerified()
{
    QFETCH(QString, change);
    QFETCH(QString, failure);
    // Not const: two of the rows change the offer after the download.
    AppReleaseOffer offer = offerFor(m_bytes);
    await(m_installer->download(offer));
    const QString installed = cacheFolder() + u"/latest.exe"_s;
    if (change == u"replaced"_s) {
        // Same bytes, another file: what would be started is no longer what was checked.
        QFile copy(cacheFolder() + u"/other"_s);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(m_bytes);
        copy.close();
        // A rename over the existing name puts a different file under the same path with identical
        // content, so a digest alone could not notice it. The system call is used because
        // QFile::rename refuses to overwrite.
        QVERIFY(::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(installed).constData()) == 0);
    } else if (change == u"rewritten"_s) {
        QFile file(installed);
        // ReadWrite keeps the content, where WriteOnly would truncate. Eight bytes are overwritten
        // at offset 100, so the length and the first two bytes stay as they were and the digest
        // differs.
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(100);
        file.write("tampered");
    } else if (change == u"removed"_s) {
        QVERIFY(QFile::remove(installed));
    } else if (change == u"unsigned"_s) {
        m_platform->trustSignature = false;
    } else if (change == u"other sha"_s) {
        offer.sha256 = QString(64, u'0');
    } else if (change == u"other build"_s) {
        offer.build = 61;
    } else {
        // The download has already finished here: cancelling also takes back the verified state.
        await(m_installer->cancel());
    }
    QCOMPARE(installerError([&] { await(m_installer->install(offer)); }), failure);
    // The refusal comes before the start, also in the row where the signature check was reached.
    QVERIFY(m_platform->launchedDigests.isEmpty());
    QCOMPARE(m_platform->quits, 0);
}

void UpdateInstallerTest::busyAndCancelled()
{
    const AppReleaseOffer offer = offerFor(m_bytes);
    // Sends the first 200,000 bytes and then holds the rest at the gate, which keeps the download
    // in progress for as long as the test needs.
    m_fixture->server.replyOnce("GET", installerPath, devserver::installerReply(m_bytes).withStallUntil(200000, u"half"_s));
    auto first = start(m_installer->download(offer));
    KORVATH_TRY_COMPARE(downloadRequests(), 1);
    // Waits for bytes on disk, so that the cancel below has a partial file to remove.
    KORVATH_TRY_VERIFY(QFileInfo(cacheFolder() + u"/latest.part"_s).size() > 0);
    QCOMPARE(installerError([&] { await(m_installer->download(offer)); }), u"Download busy"_s);
    QVERIFY(m_installer->busy());
    // The refused second call neither sent a request nor disturbed the first.
    QCOMPARE(downloadRequests(), 1);

    await(m_installer->cancel());
    // The first download ends with an error for whoever awaits it, instead of staying open.
    QVERIFY_THROWS_EXCEPTION(UpdateInstallerError, first.result());
    QVERIFY(!m_installer->busy());
    QVERIFY(!QFile::exists(cacheFolder() + u"/latest.part"_s));
    // Lets the held reply go after the cancel, so the server is free for the next request.
    m_fixture->server.releaseGate(u"half"_s);

    // A new download after a cancel works again.
    await(m_installer->download(offer));
    QVERIFY(m_installer->hasVerifiedInstaller());
}

void UpdateInstallerTest::deletedInstallerEndsWhatWaits_data()
{
    QTest::addColumn<QString>("waiting");
    QTest::newRow("a download, for its bytes") << u"bytes"_s;
    QTest::newRow("a download, for its digest") << u"download digest"_s;
    QTest::newRow("an install, for its digest") << u"install digest"_s;
}

void UpdateInstallerTest::deletedInstallerEndsWhatWaits()
{
    QFETCH(QString, waiting);
    const AppReleaseOffer offer = offerFor(m_bytes);
    // An installer of the test's own, because it must be destroyed in the middle of its work.
    Sealed<WindowsUpdateInstaller> installer(m_platform);
    std::optional<HeldWorkers> workers;
    std::optional<Started<void>> download;
    std::optional<Started<QString>> install;
    if (waiting == u"bytes"_s) {
        m_fixture->server.replyOnce("GET", installerPath, devserver::installerReply(m_bytes).withGate(u"installer"_s));
        download.emplace(installer->download(offer));
        KORVATH_TRY_COMPARE(downloadRequests(), 1);
    } else if (waiting == u"download digest"_s) {
        // With the workers held the bytes can still arrive but the digest cannot be computed,
        // which stops the download at exactly that step.
        workers.emplace();
        download.emplace(installer->download(offer));
        // The whole file is in; its digest waits for the held worker.
        KORVATH_TRY_VERIFY(QFile::exists(cacheFolder() + u"/latest.exe"_s));
    } else {
        // This download has to finish before the workers are held, or its own digest would wait
        // too.
        await(installer->download(offer));
        workers.emplace();
        install.emplace(installer->install(offer));
    }
    // Guards the test itself: had the work already ended, destroying the installer would prove
    // nothing.
    QVERIFY(download ? !download->done() : !install->done());

    // Destroyed first and released after, so the bytes or the digest arrive when the installer no
    // longer exists. The waiting task must then end with an error and not touch it.
    installer.destroy();
    m_fixture->server.releaseGate(u"installer"_s);
    if (workers)
        workers->release();
    const QString failure = installerError([&] {
        if (download)
            download->result();
        else
            install->result();
    });
    QCOMPARE(failure, u"Installer gone"_s);
    QVERIFY(m_platform->launchedDigests.isEmpty());
}

void UpdateInstallerTest::refusesOffersThatAreNotWindowsReleases()
{
    AppReleaseOffer android = offerFor(m_bytes);
    android.platform = u"android"_s;
    // Platform and address are changed together, so this is a consistent offer for another
    // platform and not a garbled one.
    android.url = AppConfig::current().androidReleaseDownloadUrl;
    QCOMPARE(installerError([&] { await(m_installer->download(android)); }), u"Invalid Windows release"_s);
    AppReleaseOffer elsewhere = offerFor(m_bytes);
    // The platform is still windows; only the address differs from the configured one. Both
    // download() and install() check it.
    elsewhere.url = u"https://127.0.0.1:1/latest.exe"_s;
    QCOMPARE(installerError([&] { await(m_installer->download(elsewhere)); }), u"Invalid Windows release"_s);
    QCOMPARE(installerError([&] { await(m_installer->install(elsewhere)); }), u"Invalid Windows release"_s);
    QCOMPARE(downloadRequests(), 0);
}

void UpdateInstallerTest::wholePipelineThroughTheUpdateService()
{
    devserver::SampleApi &samples = m_fixture->samples.emplace(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(samples.load(&error), qPrintable(error));
    // Removes the reply from init(), so the sample routes alone answer.
    m_fixture->server.clearRoutes();
    samples.install(m_fixture->server);
    m_fixture->hostMethods.insert(u"appInfo"_s, [](const MethodCall &, const MethodResult &result) {
        // Build 59 is installed, one below the sample release, which makes the offer newer.
        result.success(QVariantMap{{u"platform"_s, u"windows"_s}, {u"architecture"_s, u"x64"_s},
                                   {u"version"_s, u"1.0.58"_s}, {u"build"_s, 59}});
    });
    MemoryPreferences preferences;
    SharedPreferencesScope scope(&preferences);
    // Moved into the service below, but built on the shared platform double, so the launch and the
    // quit are still recorded where the test can read them.
    auto installer = std::make_unique<WindowsUpdateInstaller>(m_platform);
    AppUpdates updates(std::make_unique<PreferenceUpdateStore>(), std::move(installer));
    QList<qint64> received;
    // Changes outside a download are left out, so the list holds download progress alone.
    connect(&updates, &AppUpdates::changed, this, [&] {
        if (updates.downloading())
            received.append(updates.received());
    });
    updates.start(m_fixture->client.get());
    KORVATH_TRY_VERIFY(!updates.checking());
    QVERIFY(updates.newer());
    // The stand-in's own installer, held halfway until the progress has shown a part of it.
    const QByteArray sample = devserver::sampleInstaller(60, updates.offer()->bytes);
    // Proves that the rebuilt bytes are those the offer describes, before they replace the
    // server's own reply; otherwise a later digest error would be hard to place.
    QCOMPARE(devserver::sha256Hex(sample), updates.offer()->sha256);
    m_fixture->server.replyOnce("GET", installerPath,
                                devserver::installerReply(sample).withStallUntil(sample.size() / 2, u"half"_s));
    Started<void> downloading = start(updates.download());
    // A value strictly between 0 and the full length shows that progress is passed on during the
    // download and not just at its end.
    KORVATH_TRY_VERIFY(std::any_of(received.cbegin(), received.cend(),
                            [&](qint64 value) { return value > 0 && value < updates.offer()->bytes; }));
    m_fixture->server.releaseGate(u"half"_s);
    downloading.result();
    QVERIFY2(!updates.error(), qPrintable(updates.error().value_or(QString())));
    QVERIFY(updates.ready());
    // The service reports 0 when the download begins, before bytes are counted.
    QCOMPARE(received.first(), 0);
    QCOMPARE(received.last(), updates.offer()->bytes);
    await(updates.install());
    QCOMPARE(m_platform->launchedDigests, QStringList{updates.offer()->sha256});
    QCOMPARE(m_platform->quits, 1);
    QCOMPARE(updates.message().value_or(QString()), u"نصاب ویندوز باز شد؛ تأیید نصب را در همان پنجره انجام دهید."_s);
}

KORVATH_TEST_MAIN(UpdateInstallerTest)
#include "update_installer_test.moc"
