#include "core/net/request_id.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

class RequestIdTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isLowerCaseVersion4InGroups()
    {
        static const QRegularExpression form(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString id = korvath::newRequestId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 2000);
    }
};

QTEST_GUILESS_MAIN(RequestIdTest)
#include "request_id_test.moc"
