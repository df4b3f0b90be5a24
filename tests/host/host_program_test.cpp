#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The built program from a folder of its own, with or without a usable data/app.so.
class HostProgramTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exitsWithOneWithoutTheApplication_data();
    void exitsWithOneWithoutTheApplication();
    void entryGetsTheArgumentsWithoutTheProgram();
};

void HostProgramTest::exitsWithOneWithoutTheApplication_data()
{
    QTest::addColumn<QString>("library"); // what data/app.so is; empty: no data folder at all
    QTest::newRow("no data folder") << QString();
    QTest::newRow("not a library") << QStringLiteral("garbage");
    QTest::newRow("library without the entry") << QStringLiteral(KORVATH_NO_ENTRY_LIBRARY);
}

void HostProgramTest::exitsWithOneWithoutTheApplication()
{
    QFETCH(QString, library);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("korvath_mobile"));
    QVERIFY(QFile::copy(QStringLiteral(KORVATH_PROGRAM_FILE), program));
    if (!library.isEmpty()) {
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("data")));
        const QString target = folder.filePath(QStringLiteral("data/app.so"));
        if (library == QLatin1String("garbage")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x7f" "ELF but not really");
        } else {
            QVERIFY(QFile::copy(library, target));
        }
    }

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(environment);
    run.start(program, {});
    QVERIFY(run.waitForStarted(korvath::test::waitCapMs));
    QVERIFY(run.waitForFinished(korvath::test::waitCapMs));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
}

void HostProgramTest::entryGetsTheArgumentsWithoutTheProgram()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("korvath_mobile"));
    QVERIFY(QFile::copy(QStringLiteral(KORVATH_PROGRAM_FILE), program));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("data")));
    QVERIFY(QFile::copy(QStringLiteral(KORVATH_ECHO_ENTRY_LIBRARY), folder.filePath(QStringLiteral("data/app.so"))));

    const QString echo = folder.filePath(QStringLiteral("echo.txt"));
    const QStringList arguments{QStringLiteral("--first"), QStringLiteral("دو"), QStringLiteral("three words"), QString()};
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KORVATH_ECHO_FILE"), echo);
    run.setProcessEnvironment(environment);
    run.start(program, arguments);
    QVERIFY(run.waitForStarted(korvath::test::waitCapMs));
    QVERIFY(run.waitForFinished(korvath::test::waitCapMs));
    // The entry declined to start, which the host answers with 1.
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);

    QFile file(echo);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString handed = QString::fromUtf8(file.readAll());
    QCOMPARE(handed, QStringLiteral("messenger\n") + arguments.join(u'\n') + u'\n');
}

KORVATH_TEST_GUILESS_MAIN(HostProgramTest)
#include "host_program_test.moc"
