#include "core/net/request_id.h"
#include "test_main.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using Bytes = std::array<std::uint8_t, 16>;
Q_DECLARE_METATYPE(Bytes)

class RequestIdTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isLowerCaseVersion4InGroups()
    {
        static const QRegularExpression form(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z"));
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString id = korvath::newRequestId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 2000);
    }

    void bytesBecomeTheId_data()
    {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<QString>("id");
        Bytes counting{};
        for (std::size_t i = 0; i < counting.size(); ++i)
            counting[i] = std::uint8_t(i);
        QTest::newRow("00..0f") << counting << QStringLiteral("00010203-0405-4607-8809-0a0b0c0d0e0f");
        Bytes ones{};
        ones.fill(0xFF);
        QTest::newRow("all ff") << ones << QStringLiteral("ffffffff-ffff-4fff-bfff-ffffffffffff");
        Bytes zeros{};
        QTest::newRow("all 00") << zeros << QStringLiteral("00000000-0000-4000-8000-000000000000");
    }

    void bytesBecomeTheId()
    {
        QFETCH(Bytes, bytes);
        QFETCH(QString, id);
        QCOMPARE(korvath::requestIdFromBytes(bytes), id);
    }
};

KORVATH_TEST_GUILESS_MAIN(RequestIdTest)
#include "request_id_test.moc"
