/*
 * Checks how a raw value is prepared for showing within Persian text. Codes with Latin letters
 * keep their digits, other values get Persian ones, and either result is wrapped in direction
 * marks. A second table settles which key names count as identifiers.
 */
#include "core/text/display_text.h"
#include "test_main.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

// The Unicode left-to-right isolate and its closing mark. Between them a value keeps its order
// inside right-to-left text.
const QChar isolateStart(0x2066);
const QChar isolateEnd(0x2069);

} // namespace

class DisplayTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void digitsAndIsolates_data();
    void digitsAndIsolates();
    void identifierKeys_data();
    void identifierKeys();
};

void DisplayTextTest::digitsAndIsolates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("code");
    QTest::addColumn<QString>("digits");

    QTest::newRow("version") << u"1.0.58"_s << false << u"۱.۰.۵۸"_s;
    QTest::newRow("version and build") << u"1.0.58 / 59"_s << false << u"۱.۰.۵۸ / ۵۹"_s;
    QTest::newRow("number") << u"12345"_s << false << u"۱۲۳۴۵"_s;
    QTest::newRow("Persian words and digits") << u"جلسهٔ 12"_s << false << u"جلسهٔ ۱۲"_s;
    QTest::newRow("report version") << u"v12"_s << true << u"v12"_s;
    QTest::newRow("record id") << u"reports-3"_s << true << u"reports-3"_s;
    QTest::newRow("account number") << u"IR120120000000001234567890"_s << true << u"IR120120000000001234567890"_s;
    QTest::newRow("Latin with an accent") << u"é2"_s << true << u"é2"_s;
    // Only ASCII digits are turned Persian, so this one stays, and without a Latin letter it is
    // not a code.
    QTest::newRow("Arabic-Indic digits stay") << u"٣"_s << false << u"٣"_s;
    // An empty value still gets both marks from leftToRightValue.
    QTest::newRow("empty") << QString() << false << QString();
}

void DisplayTextTest::digitsAndIsolates()
{
    QFETCH(QString, text);
    QFETCH(bool, code);
    QFETCH(QString, digits);
    QCOMPARE(isCodeText(text), code);
    QCOMPARE(shownDigits(text), digits);
    // Whatever it holds, a value stands in its own left-to-right run.
    QCOMPARE(leftToRightValue(text), isolateStart + digits + isolateEnd);
}

void DisplayTextTest::identifierKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("identifier");
    QTest::newRow("a record's id") << u"id"_s << true;
    QTest::newRow("another record's id") << u"actorId"_s << true;
    QTest::newRow("a count") << u"count"_s << false;
    // The suffix match is case-sensitive: "isPaid" ends in "id", not "Id". The next row shows that
    // "Id" needs something before it.
    QTest::newRow("a word ending in id") << u"isPaid"_s << false;
    QTest::newRow("the suffix alone") << u"Id"_s << false;
}

void DisplayTextTest::identifierKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, identifier);
    QCOMPARE(isIdentifierKey(key), identifier);
}

KORVATH_TEST_MAIN(DisplayTextTest)
#include "display_text_test.moc"
