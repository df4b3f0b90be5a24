// Every test program runs in a home of its own (test_main.cpp): started again in the same home,
// by hand with only HOME set or as the suite sets the desktop's folders, one after the other or
// two at once, a run finds nothing another recorded and leaves nothing in the home it was given.
#include "core/state/preference_store.h"

#include "test_main.h"
#include "wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// Names the home the run was started in, for the run to tell its own from it.
constexpr char startedInVariable[] = "KORVATH_TEST_STARTED_IN_HOME";

const QString keptKey = u"korvath.own-home-test.kept"_s;

// Every file under a folder, for a message.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files.append(walk.next());
    return files;
}

// Where the client and Qt keep what lasts between runs.
const QList<QStandardPaths::StandardLocation> &keptLocations()
{
    static const QList<QStandardPaths::StandardLocation> locations{
        QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation, QStandardPaths::GenericCacheLocation,
        QStandardPaths::AppDataLocation, QStandardPaths::DocumentsLocation};
    return locations;
}

} // namespace

class OwnHomeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsKeepNothingOfEachOther_data();
    void runsKeepNothingOfEachOther();
    // One run's part: what it finds at its start, and what it records.
    void aRunStartsWithNothing();
};

void OwnHomeTest::runsKeepNothingOfEachOther_data()
{
    QTest::addColumn<bool>("desktopFolders");
    QTest::addColumn<bool>("together");
    QTest::newRow("by hand, one after the other") << false << false;
    QTest::newRow("by hand, two at once") << false << true;
    QTest::newRow("the desktop's folders set, one after the other") << true << false;
    QTest::newRow("the desktop's folders set, two at once") << true << true;
}

void OwnHomeTest::runsKeepNothingOfEachOther()
{
    QFETCH(bool, desktopFolders);
    QFETCH(bool, together);
    QTemporaryDir outer;
    QTemporaryDir scratch;
    QVERIFY(outer.isValid() && scratch.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, outer.filePath(u"home"_s));
    for (const QString &variable : {u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s, u"XDG_CACHE_HOME"_s, u"XDG_STATE_HOME"_s}) {
        if (desktopFolders)
            environment.insert(variable, outer.filePath(variable.toLower()));
        else
            environment.remove(variable);
    }
    QVERIFY(QDir().mkpath(outer.filePath(u"home"_s)));
    // What a run leaves of its own home would stay here.
    environment.insert(u"TMPDIR"_s, scratch.path());
    environment.insert(QString::fromLatin1(startedInVariable), outer.path());

    std::vector<std::unique_ptr<QProcess>> runs;
    const auto start = [&] {
        auto run = std::make_unique<QProcess>();
        run->setProcessEnvironment(environment);
        run->setProcessChannelMode(QProcess::ForwardedChannels);
        run->start(QCoreApplication::applicationFilePath(),
                   korvath::test::testClassArguments() << u"aRunStartsWithNothing"_s);
        runs.push_back(std::move(run));
    };
    const auto finish = [](QProcess &run) {
        return run.waitForFinished(korvath::test::waitCapMs) && run.exitStatus() == QProcess::NormalExit
            && run.exitCode() == 0;
    };
    start();
    if (together)
        start();
    const bool first = finish(*runs.front());
    if (!together)
        start();
    const bool second = finish(*runs.back());
    QVERIFY2(first, "the first run failed");
    QVERIFY2(second, "the second run failed");

    QVERIFY2(filesUnder(outer.path()).isEmpty(), qPrintable(u"left in the home: "_s + filesUnder(outer.path()).join(u", "_s)));
    const QStringList left = QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(u"left behind: "_s + left.join(u", "_s)));
}

void OwnHomeTest::aRunStartsWithNothing()
{
    SettingsPreferenceStore preferences;
    QVERIFY(!preferences.getString(keptKey));
    QSettings settings(u"Korvath"_s, u"own-home-test"_s);
    QVERIFY(!settings.contains(keptKey));
    for (const QStandardPaths::StandardLocation location : keptLocations())
        QVERIFY(!QFile::exists(QStandardPaths::writableLocation(location) + u"/kept"_s));

    QVERIFY(preferences.setString(keptKey, u"recorded"_s));
    settings.setValue(keptKey, true);
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
    for (const QStandardPaths::StandardLocation location : keptLocations()) {
        const QString folder = QStandardPaths::writableLocation(location);
        QVERIFY(QDir().mkpath(folder));
        QFile kept(folder + u"/kept"_s);
        QVERIFY(kept.open(QIODevice::WriteOnly));
    }

    // All of it in the run's own home, none in the one it was started in.
    const QString startedIn = qEnvironmentVariable(startedInVariable);
    if (startedIn.isEmpty())
        return;
    QVERIFY2(!QDir::homePath().startsWith(startedIn), qPrintable(QDir::homePath()));
    QVERIFY2(!QFileInfo(preferences.path()).absoluteFilePath().startsWith(startedIn), qPrintable(preferences.path()));
    for (const QStandardPaths::StandardLocation location : keptLocations()) {
        const QString place = QStandardPaths::writableLocation(location);
        QVERIFY2(!place.startsWith(startedIn), qPrintable(place));
    }
}

KORVATH_TEST_GUILESS_MAIN(OwnHomeTest)
#include "own_home_test.moc"
