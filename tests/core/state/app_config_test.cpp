#include "core/state/app_config.h"

#include "dev_certificates.h"
#include "test_main.h"

#include <korvath/build_settings.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvath;

class AppConfigTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void developmentAuthorityFileIsTrustedWhenFirstNeeded();
};

// The stand-in's authority named by KORVATH_DEV_CA_FILE is trusted, and the file is read when
// the first TLS configuration is made (start-up does not start the TLS library for it); copies
// of the configuration share what was read.
void AppConfigTest::developmentAuthorityFileIsTrustedWhenFirstNeeded()
{
    if constexpr (!build::development)
        QSKIP("only a development build reads an authority file");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ca.pem"));
    qputenv("KORVATH_DEV_CA_FILE", path.toLocal8Bit());
    const AppConfig config = AppConfig::fromBuild();
    qunsetenv("KORVATH_DEV_CA_FILE");
    QVERIFY(config.authorityFiles);
    QCOMPARE(config.authorityFiles->paths(), QStringList{path});

    // Written only after the configuration was made.
    const QSslCertificate authority = devserver::DevCertificates::generate().authority;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(authority.toPem());
    file.close();

    const AppConfig copy = config;
    QVERIFY(copy.tlsConfiguration().caCertificates().contains(authority));
    QCOMPARE(copy.tlsConfiguration().peerVerifyMode(), QSslSocket::VerifyPeer);
    // Read once: a later change of the file changes nothing for this configuration.
    QVERIFY(QFile::remove(path));
    QVERIFY(config.tlsConfiguration().caCertificates().contains(authority));

    // Without the variable (and no build-time file) nothing extra is trusted.
    if (QByteArray(build::extraCaFile).isEmpty()) {
        const AppConfig plain = AppConfig::fromBuild();
        QVERIFY(!plain.authorityFiles);
        QVERIFY(!plain.tlsConfiguration().caCertificates().contains(authority));
    }
}

KORVATH_TEST_GUILESS_MAIN(AppConfigTest)
#include "app_config_test.moc"
