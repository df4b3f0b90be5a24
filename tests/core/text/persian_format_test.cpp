/*
 * Checks the functions that show digits, grouped numbers, Solar dates and Solar months in Persian.
 * Text that cannot be read as the expected kind is not dropped: it comes back with only its ASCII
 * digits made Persian. Dates take two paths: persianDate trusts the fields of the date it is
 * given, while persianDateValue first moves a time with a zone to its Tehran day. Besides chosen
 * rows, a long run of days is compared with Qt's own Jalali calendar.
 */
#include "core/text/persian_format.h"
#include "test_main.h"

#include <QCalendar>
#include <QDateTime>
#include <QJsonValue>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

// These are 20 and 21 March 2024, the two days on either side of the Tehran midnight that many
// date rows test.
const QString farvardin1403 = u"۱ فروردین ۱۴۰۳"_s;
const QString farvardin2_1403 = u"۲ فروردین ۱۴۰۳"_s;

} // namespace

class PersianFormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void persianDigits_data();
    void persianDigits();
    void arithmeticOverloads();
    void persianNumber_data();
    void persianNumber();
    void persianDate_data();
    void persianDate();
    void persianDateUsesOwnFields();
    void persianDateMatchesQtJalali();
    void persianDateValue_data();
    void persianDateValue();
    void persianMonth_data();
    void persianMonth();
};

void PersianFormatTest::persianDigits_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integer") << QVariant(2024) << u"۲۰۲۴"_s;
    QTest::newRow("all digits") << QVariant(u"0123456789"_s) << u"۰۱۲۳۴۵۶۷۸۹"_s;
    QTest::newRow("already persian") << QVariant(u"۱۴۰۳/۰۱"_s) << u"۱۴۰۳/۰۱"_s;
    // Only ASCII digits are converted; Arabic-Indic ones pass through, unlike in accountDigits.
    QTest::newRow("arabic-indic untouched") << QVariant(u"٢٠٢٤"_s) << u"٢٠٢٤"_s;
    QTest::newRow("mixed text") << QVariant(u"ab 12-x ۳"_s) << u"ab ۱۲-x ۳"_s;
    // This is 2^53 + 1, which a double cannot hold, so passing through one would change the last
    // digit to 2.
    QTest::newRow("long long") << QVariant(qlonglong(9007199254740993)) << u"۹۰۰۷۱۹۹۲۵۴۷۴۰۹۹۳"_s;
    QTest::newRow("negative") << QVariant(-45) << u"-۴۵"_s;
    QTest::newRow("double shortest") << QVariant(0.1) << u"۰.۱"_s;
    // A whole double is shown without a fraction, not as 2.0.
    QTest::newRow("double integral") << QVariant(2.0) << u"۲"_s;
    QTest::newRow("bool") << QVariant(true) << u"true"_s;
    QTest::newRow("null") << QVariant() << QString();
    QTest::newRow("json integer")
        << QJsonValue(qint64(1403)).toVariant() << u"۱۴۰۳"_s;
}

void PersianFormatTest::persianDigits()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(korvath::persianDigits(value), expected);
    // Text rows run again as a plain QString, so both ways of passing text must give the same
    // result.
    if (value.typeId() == QMetaType::QString)
        QCOMPARE(korvath::persianDigits(value.toString()), expected);
}

void PersianFormatTest::arithmeticOverloads()
{
    // Plain numbers pick the arithmetic overload; a double must keep its fraction.
    QCOMPARE(korvath::persianDigits(2024), u"۲۰۲۴"_s);
    QCOMPARE(korvath::persianDigits(qint64(-7)), u"-۷"_s);
    // 0.125 is exact in binary, so the expected digits do not depend on rounding, and a conversion
    // to an integer on the way would visibly lose them.
    QCOMPARE(korvath::persianNumber(1234567.125), u"۱,۲۳۴,۵۶۷.۱۲۵"_s);
    QCOMPARE(korvath::persianNumber(qint64(1234567)), u"۱,۲۳۴,۵۶۷"_s);
    QCOMPARE(korvath::persianNumber(12345u), u"۱۲,۳۴۵"_s);
    QCOMPARE(korvath::persianNumber(1.5f), u"۱.۵"_s);
}

void PersianFormatTest::persianNumber_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("seven digits and fraction") << QVariant(1234567.125) << u"۱,۲۳۴,۵۶۷.۱۲۵"_s;
    QTest::newRow("999") << QVariant(999) << u"۹۹۹"_s;
    QTest::newRow("1000") << QVariant(1000) << u"۱,۰۰۰"_s;
    QTest::newRow("six digits") << QVariant(123456) << u"۱۲۳,۴۵۶"_s;
    QTest::newRow("negative four digits") << QVariant(-1234) << u"-۱,۲۳۴"_s;
    // The sign does not count as a digit when grouping; otherwise a separator would follow the
    // minus.
    QTest::newRow("negative six digits") << QVariant(-123456) << u"-۱۲۳,۴۵۶"_s;
    QTest::newRow("negative three digits") << QVariant(u"-999"_s) << u"-۹۹۹"_s;
    QTest::newRow("thirteen digits") << QVariant(qlonglong(1234567890123))
                                     << u"۱,۲۳۴,۵۶۷,۸۹۰,۱۲۳"_s;
    // The value is written in full rather than as 1e+21. It is also beyond the 64-bit integer
    // range, so it cannot be grouped by way of a qint64.
    QTest::newRow("huge double written out") << QVariant(1e21)
                                             << u"۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۰,۰۰۰"_s;
    QTest::newRow("long fraction stays ungrouped") << QVariant(u"1234.56789"_s)
                                                   << u"۱,۲۳۴.۵۶۷۸۹"_s;
    // Only the part before the first dot is grouped. Everything after it, further dots included,
    // just has its digits changed.
    QTest::newRow("several dots") << QVariant(u"1234567.1.2345"_s) << u"۱,۲۳۴,۵۶۷.۱.۲۳۴۵"_s;
    // Grouping needs an integer part made of ASCII digits with at most a leading minus. This row
    // and the next three break that rule, by letters, a plus sign or Persian digits, and get no
    // separators.
    QTest::newRow("not a number") << QVariant(u"12345 items"_s) << u"۱۲۳۴۵ items"_s;
    QTest::newRow("letters in integer part") << QVariant(u"1234a.5678"_s) << u"۱۲۳۴a.۵۶۷۸"_s;
    QTest::newRow("plus sign is not plain") << QVariant(u"+1234"_s) << u"+۱۲۳۴"_s;
    QTest::newRow("persian digits are not plain") << QVariant(u"۱۲۳۴"_s) << u"۱۲۳۴"_s;
    QTest::newRow("only fraction") << QVariant(u".5"_s) << u".۵"_s;
    QTest::newRow("lone minus") << QVariant(u"-"_s) << u"-"_s;
    QTest::newRow("empty") << QVariant(QString()) << QString();
    QTest::newRow("null") << QVariant() << QString();
}

void PersianFormatTest::persianNumber()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(korvath::persianNumber(value), expected);
}

void PersianFormatTest::persianDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nowruz 1403") << QDate(2024, 3, 20) << farvardin1403;
    // 1402 is a common year ending on 29 Esfand, while 1403 in the next row is a leap year ending
    // on the 30th.
    QTest::newRow("last day of common 1402") << QDate(2024, 3, 19) << u"۲۹ اسفند ۱۴۰۲"_s;
    QTest::newRow("leap esfand 1403") << QDate(2025, 3, 20) << u"۳۰ اسفند ۱۴۰۳"_s;
    QTest::newRow("nowruz 1404") << QDate(2025, 3, 21) << u"۱ فروردین ۱۴۰۴"_s;
    QTest::newRow("leap esfand 1399") << QDate(2021, 3, 20) << u"۳۰ اسفند ۱۳۹۹"_s;
    QTest::newRow("gregorian leap day") << QDate(2024, 2, 29) << u"۱۰ اسفند ۱۴۰۲"_s;
    // Shahrivar is the last month with 31 days; the next row is the day after it.
    QTest::newRow("31 shahrivar") << QDate(2024, 9, 21) << u"۳۱ شهریور ۱۴۰۳"_s;
    QTest::newRow("1 mehr") << QDate(2024, 9, 22) << u"۱ مهر ۱۴۰۳"_s;
    QTest::newRow("ordibehesht") << QDate(1990, 5, 1) << u"۱۱ اردیبهشت ۱۳۶۹"_s;
    QTest::newRow("invalid") << QDate() << QString();
}

void PersianFormatTest::persianDate()
{
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    QCOMPARE(korvath::persianDate(date), expected);
    // The same date goes in again as a date-time. startOfDay() is used because a clock change can
    // remove local midnight. An invalid date gives an invalid date-time, so the empty result still
    // holds.
    QCOMPARE(korvath::persianDate(date.startOfDay()), expected);
}

// 23:00 UTC on 20 March is already 02:30 on 21 March in Tehran, yet the first check expects 1
// Farvardin. Callers holding an instant need persianDateValue to get the Tehran day.
void PersianFormatTest::persianDateUsesOwnFields()
{
    // No zone conversion here: the value's own date is the Solar date's source.
    QCOMPARE(korvath::persianDate(QDateTime(QDate(2024, 3, 20), QTime(23, 0), Qt::UTC)),
             farvardin1403);
    QCOMPARE(korvath::persianDate(QDateTime(QDate(2024, 3, 20), QTime(23, 59), Qt::LocalTime)),
             farvardin1403);
    QCOMPARE(korvath::persianDate(QDateTime(QDate(2024, 3, 21), QTime(0, 0), Qt::OffsetFromUTC,
                                            -12 * 3600)),
             farvardin2_1403);
    QCOMPARE(korvath::persianDate(QDateTime()), QString());
}

void PersianFormatTest::persianDateMatchesQtJalali()
{
    // Qt's Jalali calendar leaps by a different rule far from the present, but agrees with
    // this arithmetic on every day of these years, so it checks each day independently.
    const QCalendar jalali(QCalendar::System::Jalali);
    // The end is exclusive, so the last day compared is 31 December 2050.
    const QDate end(2051, 1, 1);
    int checked = 0;
    for (QDate day(1900, 1, 1); day < end; day = day.addDays(1), ++checked) {
        const QCalendar::YearMonthDay parts = jalali.partsFromDate(day);
        // QCalendar counts months from 1 and the name list from 0, hence the subtraction below.
        const QString expected = korvath::persianDigits(QString::number(parts.day)) + u' '
            + solarMonthNames()[parts.month - 1] + u' '
            + korvath::persianDigits(QString::number(parts.year));
        const QString actual = korvath::persianDate(day);
        if (actual != expected)
            QFAIL(qPrintable(day.toString(Qt::ISODate) + u": "_s + actual + u" != "_s + expected));
    }
    // Confirms that the loop ran for all 55,152 days; one that ended early would otherwise pass
    // unnoticed.
    QCOMPARE(checked, QDate(1900, 1, 1).daysTo(end));
}

void PersianFormatTest::persianDateValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("date only") << QVariant(u"2024-03-20"_s) << farvardin1403;
    // Without a zone the text is taken as it stands, and its own date is used.
    QTest::newRow("wall clock late evening") << QVariant(u"2024-03-20T23:59:00"_s) << farvardin1403;
    QTest::newRow("utc after tehran midnight") << QVariant(u"2024-03-20T21:00:00Z"_s)
                                               << farvardin2_1403;
    // Adding Tehran's 3:30 gives 23:59:59 on 20 March. One second later, in the next row, it is
    // 00:00 on the 21st.
    QTest::newRow("utc just before tehran midnight") << QVariant(u"2024-03-20T20:29:59Z"_s)
                                                     << farvardin1403;
    QTest::newRow("utc at tehran midnight") << QVariant(u"2024-03-20T20:30Z"_s)
                                            << farvardin2_1403;
    QTest::newRow("tehran offset late") << QVariant(u"2024-03-20T23:30:00+03:30"_s)
                                        << farvardin1403;
    QTest::newRow("tehran offset next day") << QVariant(u"2024-03-21T00:30:00+03:30"_s)
                                            << farvardin2_1403;
    // 22:00 at -05:00 is 03:00 UTC on 21 March, 06:30 in Tehran.
    QTest::newRow("negative offset crosses day") << QVariant(u"2024-03-20T22:00:00-05:00"_s)
                                                 << farvardin2_1403;
    // 02:00 at +14:00 is 12:00 UTC on 20 March, 15:30 in Tehran, so the day shown is earlier than
    // the one written.
    QTest::newRow("large offset back a day") << QVariant(u"2024-03-21T02:00:00+14:00"_s)
                                             << farvardin1403;
    // This row and the next three are spellings of times at 21:00 UTC, so each must land on the
    // next Tehran day.
    QTest::newRow("compact offset") << QVariant(u"2024-03-20T21:00:00+0000"_s)
                                    << farvardin2_1403;
    QTest::newRow("hour-only offset") << QVariant(u"2024-03-20T21:00:00+00"_s)
                                      << farvardin2_1403;
    QTest::newRow("space and fraction") << QVariant(u"2024-03-20 21:00:00.123456Z"_s)
                                        << farvardin2_1403;
    QTest::newRow("lower-case zone") << QVariant(u"2024-03-20T21:00z"_s) << farvardin2_1403;
    QTest::newRow("gregorian leap day") << QVariant(u"2024-02-29"_s) << u"۱۰ اسفند ۱۴۰۲"_s;
    QTest::newRow("utc date-time variant")
        << QVariant(QDateTime(QDate(2024, 3, 20), QTime(21, 0), Qt::UTC)) << farvardin2_1403;
    QTest::newRow("date variant") << QVariant(QDate(2024, 3, 20)) << farvardin1403;

    QTest::newRow("year 1500") << QVariant(u"1500-01-01"_s) << u"۱۵۰۰-۰۱-۰۱"_s;
    QTest::newRow("year 1600") << QVariant(u"1600-12-31T23:00:00"_s) << u"۱۶۰۰-۱۲-۳۱T۲۳:۰۰:۰۰"_s;
    // The year limit applies after conversion to UTC: 01:00 at +03:30 on 1 January 1601 is 21:30
    // UTC on 31 December 1600, so the text is returned.
    QTest::newRow("utc year is 1600") << QVariant(u"1601-01-01T01:00:00+03:30"_s)
                                      << u"۱۶۰۱-۰۱-۰۱T۰۱:۰۰:۰۰+۰۳:۳۰"_s;
    QTest::newRow("text") << QVariant(u"not a date"_s) << u"not a date"_s;
    QTest::newRow("month 13") << QVariant(u"2024-13-01"_s) << u"۲۰۲۴-۱۳-۰۱"_s;
    // A day missing from its month is refused, not rolled over into 1 March.
    QTest::newRow("february 30") << QVariant(u"2024-02-30"_s) << u"۲۰۲۴-۰۲-۳۰"_s;
    QTest::newRow("february 29 common year") << QVariant(u"2023-02-29"_s) << u"۲۰۲۳-۰۲-۲۹"_s;
    QTest::newRow("hour 24") << QVariant(u"2024-03-20T24:00:00"_s) << u"۲۰۲۴-۰۳-۲۰T۲۴:۰۰:۰۰"_s;
    QTest::newRow("hour without minutes") << QVariant(u"2024-03-20T21"_s) << u"۲۰۲۴-۰۳-۲۰T۲۱"_s;
    QTest::newRow("zone without time") << QVariant(u"2024-03-20Z"_s) << u"۲۰۲۴-۰۳-۲۰Z"_s;
    QTest::newRow("trailing junk") << QVariant(u"2024-03-20T21:00:00Zx"_s)
                                   << u"۲۰۲۴-۰۳-۲۰T۲۱:۰۰:۰۰Zx"_s;
    QTest::newRow("empty fraction") << QVariant(u"2024-03-20T21:00:00."_s)
                                    << u"۲۰۲۴-۰۳-۲۰T۲۱:۰۰:۰۰."_s;
    QTest::newRow("leading space") << QVariant(u" 2024-03-20"_s) << u" ۲۰۲۴-۰۳-۲۰"_s;
    QTest::newRow("persian digits") << QVariant(u"۲۰۲۴-۰۳-۲۰"_s) << u"۲۰۲۴-۰۳-۲۰"_s;
    // A number is never read as a compact date, even when its digits look like one.
    QTest::newRow("number") << QVariant(qlonglong(20240320)) << u"۲۰۲۴۰۳۲۰"_s;
    QTest::newRow("null") << QVariant() << QString();
}

void PersianFormatTest::persianDateValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(korvath::persianDateValue(value), expected);
}

void PersianFormatTest::persianMonth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("farvardin") << u"1403/1"_s << u"فروردین ۱۴۰۳"_s;
    QTest::newRow("esfand") << u"1403/12"_s << u"اسفند ۱۴۰۳"_s;
    QTest::newRow("padded month") << u"1403/07"_s << u"مهر ۱۴۰۳"_s;
    // Only the month is checked. The year may be anything and just has its digits changed.
    QTest::newRow("year not checked") << u"abc/3"_s << u"خرداد abc"_s;
    QTest::newRow("month 13") << u"1403/13"_s << u"۱۴۰۳/۱۳"_s;
    QTest::newRow("month 0") << u"1403/0"_s << u"۱۴۰۳/۰"_s;
    QTest::newRow("no month") << u"1403"_s << u"۱۴۰۳"_s;
    // The text must split into exactly two pieces, so a full date is not shortened to its month.
    QTest::newRow("three pieces") << u"1403/1/2"_s << u"۱۴۰۳/۱/۲"_s;
    QTest::newRow("month not a number") << u"1403/x"_s << u"۱۴۰۳/x"_s;
    QTest::newRow("empty month") << u"1403/"_s << u"۱۴۰۳/"_s;
    // Twenty nines exceed even 64 bits. The conversion must fail rather than wrap round to some
    // number that could pass for a month.
    QTest::newRow("overflowing month") << u"1403/99999999999999999999"_s
                                       << u"۱۴۰۳/۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹۹"_s;
    QTest::newRow("empty") << QString() << QString();
}

void PersianFormatTest::persianMonth()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(korvath::persianMonth(text), expected);
}

KORVATH_TEST_GUILESS_MAIN(PersianFormatTest)
#include "persian_format_test.moc"
