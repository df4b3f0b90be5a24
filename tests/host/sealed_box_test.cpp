#include "host/platform/sealed_box.h"
#include "test_main.h"

#include <QtTest>

using namespace korvath;

// The session's cipher on its own: round trips, and every kind of tampering refused.
class SealedBoxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void everySealIsFresh();
    void tamperedBlobsAreRefused_data();
    void tamperedBlobsAreRefused();
    void keysOfTheWrongSizeAreRefused();
    void wipeZeroesSharedBuffers();
};

void SealedBoxTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("persian") << QStringLiteral("نشست").toUtf8();
    QTest::newRow("8192 bytes") << QByteArray(8192, '\xa5');
}

void SealedBoxTest::roundTrip()
{
    QFETCH(QByteArray, plain);
    const QByteArray key = *SealedBox::randomBytes(SealedBox::keySize);
    const auto sealed = SealedBox::seal(key, plain);
    QVERIFY(sealed);
    QCOMPARE(sealed->size(), plain.size() + SealedBox::overhead);
    QCOMPARE(sealed->at(0), SealedBox::format);
    QCOMPARE(SealedBox::open(key, *sealed), std::optional<QByteArray>(plain));
}

void SealedBoxTest::everySealIsFresh()
{
    const QByteArray key = *SealedBox::randomBytes(SealedBox::keySize);
    const auto first = SealedBox::seal(key, "same");
    const auto second = SealedBox::seal(key, "same");
    QVERIFY(first && second);
    QVERIFY(first->mid(1, SealedBox::nonceSize) != second->mid(1, SealedBox::nonceSize));
    QVERIFY(*first != *second);
}

void SealedBoxTest::tamperedBlobsAreRefused_data()
{
    QTest::addColumn<int>("flipAt"); // -1: no flip
    QTest::addColumn<int>("keep");   // bytes kept from the start; -1: all
    QTest::addColumn<bool>("otherKey");
    const int length = 5 + SealedBox::overhead;
    QTest::newRow("format byte") << 0 << -1 << false;
    QTest::newRow("first nonce byte") << 1 << -1 << false;
    QTest::newRow("first ciphertext byte") << 1 + SealedBox::nonceSize << -1 << false;
    QTest::newRow("last tag byte") << length - 1 << -1 << false;
    QTest::newRow("one byte short") << -1 << length - 1 << false;
    QTest::newRow("tag only") << -1 << SealedBox::overhead - 1 << false;
    QTest::newRow("nothing") << -1 << 0 << false;
    QTest::newRow("other key") << -1 << -1 << true;
}

void SealedBoxTest::tamperedBlobsAreRefused()
{
    QFETCH(int, flipAt);
    QFETCH(int, keep);
    QFETCH(bool, otherKey);
    const QByteArray key = *SealedBox::randomBytes(SealedBox::keySize);
    QByteArray blob = *SealedBox::seal(key, "hello");
    if (flipAt >= 0)
        blob[flipAt] = char(blob[flipAt] ^ 0x01);
    if (keep >= 0)
        blob.truncate(keep);
    const QByteArray openingKey = otherKey ? *SealedBox::randomBytes(SealedBox::keySize) : key;
    QVERIFY(!SealedBox::open(openingKey, blob));
}

void SealedBoxTest::keysOfTheWrongSizeAreRefused()
{
    const QByteArray key = *SealedBox::randomBytes(SealedBox::keySize);
    const QByteArray blob = *SealedBox::seal(key, "hello");
    QVERIFY(!SealedBox::seal(key.left(16), "hello"));
    QVERIFY(!SealedBox::open(key.left(31), blob));
    QVERIFY(!SealedBox::open(key + 'x', blob));
}

void SealedBoxTest::wipeZeroesSharedBuffers()
{
    QByteArray secret("secret bytes");
    secret.detach();
    const QByteArray copy = secret; // shares the buffer
    wipe(secret);
    QVERIFY(secret.isEmpty());
    QCOMPARE(copy, QByteArray(12, '\0'));

    QString text = QStringLiteral("متن");
    text.detach();
    const QString textCopy = text;
    wipe(text);
    QVERIFY(text.isEmpty());
    QCOMPARE(textCopy, QString(3, QChar(0)));
}

KORVATH_TEST_GUILESS_MAIN(SealedBoxTest)
#include "sealed_box_test.moc"
