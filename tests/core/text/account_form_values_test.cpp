/*
 * Checks the conversions between what is typed into or loaded for an account form and what the
 * form keeps: digits, a filter that also moves the selection, Solar birth dates in both
 * directions, and the national code. Table tests pair a _data slot holding the rows with a slot
 * that compares them. The two birth date functions are first tested apart, then run against each
 * other over Solar years 1200 to 1600. Unusable dates give an empty text or no value rather than
 * an error.
 */
#include "core/text/account_form_values.h"
#include "test_main.h"

#include <QDateTime>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;

class AccountFormValuesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accountDigits_data();
    void accountDigits();
    void formatter_data();
    void formatter();
    void formatterIgnoresOldValue();
    void profileBirthDate_data();
    void profileBirthDate();
    void parseProfileBirthDate_data();
    void parseProfileBirthDate();
    void birthDateRoundTripOverSolarYears();
    void validAccountNationalCode_data();
    void validAccountNationalCode();
};

void AccountFormValuesTest::accountDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("persian") << u"۰۱۲۳۴۵۶۷۸۹"_s << u"0123456789"_s;
    QTest::newRow("arabic-indic") << u"٠١٢٣٤٥٦٧٨٩"_s << u"0123456789"_s;
    // accountDigits swaps digits one for one and leaves the hyphen, letters and space alone.
    // AccountDigitsFormatter is the one that drops them.
    QTest::newRow("mixed") << u"۱٢3-a ب"_s << u"123-a ب"_s;
    QTest::newRow("no digits to change") << u"abc 12"_s << u"abc 12"_s;
    QTest::newRow("empty") << QString() << QString();
}

void AccountFormValuesTest::accountDigits()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The prefix is needed: inside the class the bare name finds the slot, which takes no
    // arguments.
    QCOMPARE(korvath::accountDigits(text), expected);
}

void AccountFormValuesTest::formatter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("extent");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedBase");
    QTest::addColumn<int>("expectedExtent");

    // Thirteen characters with hyphens at indexes 4 and 8. A selection offset becomes the number
    // of digits before it: 5 has four digits before it and gives 4, while 7 has six and gives 6.
    const QString pasted = u"۰۹۱۲-۳۴۵-۶۷۸۹"_s;
    const QString digits = u"09123456789"_s;
    QTest::newRow("paste, caret at end") << pasted << 13 << 13 << digits << 11 << 11;
    QTest::newRow("caret after hyphen") << pasted << 5 << 5 << digits << 4 << 4;
    QTest::newRow("caret before hyphen") << pasted << 4 << 4 << digits << 4 << 4;
    QTest::newRow("caret mid group") << pasted << 7 << 7 << digits << 6 << 6;
    QTest::newRow("caret at start") << pasted << 0 << 0 << digits << 0 << 0;
    // Each end is mapped by itself, 6 to 5 and 2 to 2, so a selection made backwards stays
    // backwards.
    QTest::newRow("backward selection") << pasted << 6 << 2 << digits << 5 << 2;
    // Offsets are first brought into the typed text, -3 to 0 and 99 to 13, and then mapped to 0
    // and 11.
    QTest::newRow("offsets clamped") << pasted << -3 << 99 << digits << 0 << 11;
    QTest::newRow("letters and arabic-indic") << u"a١b٢c3"_s << 4 << 4 << u"123"_s << 2 << 2;
    QTest::newRow("ascii already") << u"123"_s << 2 << 2 << u"123"_s << 2 << 2;
    QTest::newRow("nothing left") << u"--"_s << 2 << 2 << QString() << 0 << 0;
}

void AccountFormValuesTest::formatter()
{
    QFETCH(QString, typed);
    QFETCH(int, base);
    QFETCH(int, extent);
    QFETCH(QString, expected);
    QFETCH(int, expectedBase);
    QFETCH(int, expectedExtent);

    const EditingValue shown = AccountDigitsFormatter::format({}, {typed, base, extent});
    QCOMPARE(shown.text, expected);
    QCOMPARE(shown.selectionBase, expectedBase);
    QCOMPARE(shown.selectionExtent, expectedExtent);
}

void AccountFormValuesTest::formatterIgnoresOldValue()
{
    const EditingValue typed{u"۱-۲"_s, 3, 3};
    const EditingValue fromEmpty = AccountDigitsFormatter::format({}, typed);
    // The old text and selection have nothing in common with the typed value, so a formatter that
    // compared the two would give another result here.
    const EditingValue fromOther = AccountDigitsFormatter::format({u"999"_s, 1, 2}, typed);
    QCOMPARE(fromEmpty.text, u"12"_s);
    QVERIFY(fromEmpty == fromOther);
}

void AccountFormValuesTest::profileBirthDate_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("date") << QVariant(u"1990-05-01"_s) << u"1369/02/11"_s;
    // 21:00 UTC is 00:30 in Tehran on 21 March. As 20 March 2024 is 1 Farvardin 1403, the date
    // shown is the second.
    QTest::newRow("utc instant next tehran day") << QVariant(u"2024-03-20T21:00:00Z"_s)
                                                 << u"1403/01/02"_s;
    QTest::newRow("leap esfand") << QVariant(u"2025-03-20"_s) << u"1403/12/30"_s;
    QTest::newRow("two-digit month and day") << QVariant(u"2024-10-15"_s) << u"1403/07/24"_s;
    QTest::newRow("date-time variant")
        << QVariant(QDateTime(QDate(1990, 5, 1), QTime(0, 0), Qt::UTC)) << u"1369/02/11"_s;
    QTest::newRow("null") << QVariant() << QString();
    QTest::newRow("empty") << QVariant(QString()) << QString();
    QTest::newRow("not a date") << QVariant(u"not a date"_s) << QString();
    // persianDateValue hands such text back with Persian digits; here the result is empty.
    QTest::newRow("before 1601") << QVariant(u"1500-01-01"_s) << QString();
    QTest::newRow("number") << QVariant(qlonglong(1369)) << QString();
    // A text already shaped like a shown date passes through the same way.
    QTest::newRow("shown date text") << QVariant(u"۵ مهر ۱۴۰۰"_s) << u"1400/07/05"_s;
    QTest::newRow("three words, no month") << QVariant(u"5 foo 1400"_s) << QString();
}

void AccountFormValuesTest::profileBirthDate()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(korvath::profileBirthDate(value), expected);
}

void AccountFormValuesTest::parseProfileBirthDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: no date

    const QDate may1990(1990, 5, 1);
    QTest::newRow("ascii") << u"1369/02/11"_s << may1990;
    QTest::newRow("persian digits") << u"۱۳۶۹/۰۲/۱۱"_s << may1990;
    QTest::newRow("arabic-indic digits") << u"١٣٦٩/٢/١١"_s << may1990;
    QTest::newRow("unpadded") << u"1369/2/11"_s << may1990;
    QTest::newRow("surrounding spaces") << u" \t1369/02/11 \n"_s << may1990;
    // The first six Solar months have 31 days, so the 31st is valid here and refused for month 7
    // below.
    QTest::newRow("31 shahrivar") << u"1369/6/31"_s << QDate(1990, 9, 22);
    // 1403 is a leap year, so Esfand has a 30th day, directly followed by 1404/1/1 on 21 March
    // 2025.
    QTest::newRow("30 esfand of leap year") << u"1403/12/30"_s << QDate(2025, 3, 20);
    QTest::newRow("1 farvardin 1404") << u"1404/1/1"_s << QDate(2025, 3, 21);
    QTest::newRow("29 esfand 1402") << u"1402/12/29"_s << QDate(2024, 3, 19);

    // The accepted years are 1200 to 1600; this row and the next sit just outside each end.
    QTest::newRow("year 1199") << u"1199/1/1"_s << QDate();
    QTest::newRow("year 1601") << u"1601/1/1"_s << QDate();
    QTest::newRow("month 13") << u"1369/13/1"_s << QDate();
    QTest::newRow("month 0") << u"1369/0/1"_s << QDate();
    QTest::newRow("day 0") << u"1369/1/0"_s << QDate();
    QTest::newRow("day 32") << u"1369/1/32"_s << QDate();
    QTest::newRow("31 mehr") << u"1369/7/31"_s << QDate();
    QTest::newRow("30 esfand of common year") << u"1402/12/30"_s << QDate();
    QTest::newRow("two pieces") << u"1369/2"_s << QDate();
    QTest::newRow("four pieces") << u"1369/2/11/1"_s << QDate();
    QTest::newRow("empty piece") << u"1369//11"_s << QDate();
    // Only spaces around the whole text are trimmed. One beside a slash makes the piece
    // unreadable.
    QTest::newRow("space inside") << u"1369 /2/11"_s << QDate();
    QTest::newRow("letters") << u"1369/feb/11"_s << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void AccountFormValuesTest::parseProfileBirthDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);

    const std::optional<QDateTime> parsed = korvath::parseProfileBirthDate(text);
    // A mismatch returns here, so the checks below run only when a date was both expected and
    // parsed.
    QCOMPARE(parsed.has_value(), expected.isValid());
    if (parsed) {
        QCOMPARE(parsed->date(), expected);
        QCOMPARE(parsed->time(), QTime(0, 0));
        // The result is midnight UTC, not local midnight, which in zones east of Greenwich falls
        // on the previous UTC day.
        QCOMPARE(parsed->timeSpec(), Qt::UTC);
    }
}

void AccountFormValuesTest::birthDateRoundTripOverSolarYears()
{
    // Walk Gregorian days from a little before Solar 1200 to a little after 1600.
    QString first;
    QString last;
    QString afterLast;
    for (QDate day(1821, 3, 1); day < QDate(2222, 5, 1); day = day.addDays(1)) {
        const QString shown = korvath::profileBirthDate(day.toString(Qt::ISODate));
        // Four digits, a slash, two digits, a slash and two digits make 10 characters. Checking
        // this first ensures that the leading four are the year. QFAIL names the day, which
        // matters in a loop of more than 146,000 of them.
        if (shown.size() != 10)
            QFAIL(qPrintable(day.toString(Qt::ISODate) + u" shown as "_s + shown));
        const int year = QStringView(shown).left(4).toInt();
        if (year < 1200)
            continue;
        // Only the first day past the range is kept, to show below where 1601 begins.
        if (year > 1600) {
            if (afterLast.isEmpty())
                afterLast = shown;
            continue;
        }
        if (first.isEmpty())
            first = shown;
        last = shown;
        const std::optional<QDateTime> parsed = korvath::parseProfileBirthDate(shown);
        if (!parsed || parsed->date() != day)
            QFAIL(qPrintable(day.toString(Qt::ISODate) + u" -> "_s + shown + u" -> "_s
                             + (parsed ? parsed->date().toString(Qt::ISODate) : u"none"_s)));
    }
    QCOMPARE(first, u"1200/01/01"_s);
    // Only the month is pinned, leaving open whether 1600 ends on 29 or 30 Esfand.
    QVERIFY2(last.startsWith(u"1600/12/"), qPrintable(last));
    QCOMPARE(afterLast, u"1601/01/01"_s);
}

void AccountFormValuesTest::validAccountNationalCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    // Empty passes, so a caller that requires a code must check for that itself.
    QTest::newRow("empty") << QString() << true;
    // The first nine digits are weighted 10 down to 2 and summed: 8+14+18+20+20+18+14 = 112. That
    // leaves 2 when divided by 11, and for remainders of 2 or more the check digit is 11 minus the
    // remainder, here 9.
    QTest::newRow("valid") << u"0012345679"_s << true;
    // The sum is 210, which leaves 1. Remainders 0 and 1 are themselves the check digit.
    QTest::newRow("valid, remainder 1") << u"1234567891"_s << true;
    QTest::newRow("valid, remainder 0") << u"0010000070"_s << true;
    QTest::newRow("valid in persian digits") << u"۰۰۱۲۳۴۵۶۷۹"_s << true;
    QTest::newRow("valid in arabic-indic digits") << u"٤٩٩٣٧٠٨٩٩٨"_s << true;
    QTest::newRow("wrong check digit") << u"0012345678"_s << false;
    QTest::newRow("wrong check digit in persian") << u"۰۰۱۲۳۴۵۶۷۸"_s << false;
    QTest::newRow("nine digits") << u"001234567"_s << false;
    QTest::newRow("eleven digits") << u"00123456790"_s << false;
    // Both pass the check digit; equal digits are refused anyway.
    QTest::newRow("ten zeros") << u"0000000000"_s << false;
    // The weighted sum is 54, which leaves 10, and 11 - 10 matches the final 1.
    QTest::newRow("ten ones") << u"1111111111"_s << false;
    QTest::newRow("letter") << u"001234567a"_s << false;
    // Spaces are not trimmed here, unlike in parseProfileBirthDate.
    QTest::newRow("surrounding space") << u" 0012345679"_s << false;
}

void AccountFormValuesTest::validAccountNationalCode()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(korvath::validAccountNationalCode(text), valid);
}

KORVATH_TEST_MAIN(AccountFormValuesTest)
#include "account_form_values_test.moc"
