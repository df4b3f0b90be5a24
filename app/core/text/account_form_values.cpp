/*
 * Converts account form fields between what the user types or sees and what the code works with.
 * Digits of three scripts go through asciiDigitOf, so the formatter, the date reader and the
 * national code check work on ASCII digits. Birth dates travel both ways: profileBirthDate takes
 * apart the text persianDateValue makes, and parseProfileBirthDate searches for the Gregorian day
 * behind a typed Solar date.
 */
#include "core/text/account_form_values.h"

#include "core/text/persian_format.h"


#include <algorithm>

namespace korvath {

namespace {

// The ASCII digit a character stands for, or 0 when it is no digit.
char16_t asciiDigitOf(QChar c)
{
    // The digit zero comes back as u'0', which is not 0, so callers can test the result as a
    // condition.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u;
    if (u >= u'\u06F0' && u <= u'\u06F9')
        return char16_t(u'0' + (u - u'\u06F0'));
    if (u >= u'\u0660' && u <= u'\u0669')
        return char16_t(u'0' + (u - u'\u0660'));
    return 0;
}

bool isForeignDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'\u06F0' && u <= u'\u06F9') || (u >= u'\u0660' && u <= u'\u0669');
}

// Turns a position in the raw text into one in the digits-only text: for "1a2", offset 2 gives 1.
// The clamp keeps an offset outside the text from running past its ends.
int digitsBefore(const QString &text, int offset)
{
    const qsizetype end = std::clamp<qsizetype>(offset, 0, text.size());
    return int(std::count_if(text.cbegin(), text.cbegin() + end,
                             [](QChar c) { return asciiDigitOf(c) != 0; }));
}

} // namespace

QString accountDigits(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), isForeignDigit))
        return text;
    QString out = text;
    for (QChar &c : out) {
        if (const char16_t digit = asciiDigitOf(c))
            c = QChar(digit);
    }
    return out;
}

EditingValue AccountDigitsFormatter::format(const EditingValue &, const EditingValue &newValue)
{
    EditingValue result;
    result.text.reserve(newValue.text.size());
    for (const QChar c : newValue.text) {
        if (const char16_t digit = asciiDigitOf(c))
            result.text.append(QChar(digit));
    }
    result.selectionBase = digitsBefore(newValue.text, newValue.selectionBase);
    result.selectionExtent = digitsBefore(newValue.text, newValue.selectionExtent);
    return result;
}

QString profileBirthDate(const QVariant &value)
{
    // Whatever lacks three pieces with a month name in the middle yields empty text below.
    // "1990-05-01" is shown as day 11 of the second month of 1369 and becomes "1369/02/11".
    const QString shown = accountDigits(persianDateValue(value));
    const QList<QStringView> pieces = QStringView(shown).split(u' ');
    if (pieces.size() != 3)
        return {};
    const auto &names = solarMonthNames();
    const auto name = std::find(names.cbegin(), names.cend(), pieces[1]);
    if (name == names.cend())
        return {};
    const int month = int(name - names.cbegin()) + 1;
    QString out;
    out.reserve(pieces[2].size() + 7);
    out.append(pieces[2]);
    out.append(u'/');
    if (month < 10)
        out.append(u'0');
    out.append(QString::number(month));
    out.append(u'/');
    if (pieces[0].size() < 2)
        out.append(QString(2 - pieces[0].size(), u'0'));
    out.append(pieces[0]);
    return out;
}

std::optional<QDateTime> parseProfileBirthDate(const QString &text)
{
    const QString digits = accountDigits(text).trimmed();
    const QList<QStringView> pieces = QStringView(digits).split(u'/');
    if (pieces.size() != 3)
        return std::nullopt;
    const auto year = persian_detail::integerValue(pieces[0]);
    const auto month = persian_detail::integerValue(pieces[1]);
    const auto day = persian_detail::integerValue(pieces[2]);
    // integerValue saturates, so an overlong number fails these ranges, and the year then fits the
    // int cast below.
    if (!year || !month || !day || *year < 1200 || *year > 1600 || *month < 1 || *month > 12
        || *day < 1 || *day > 31)
        return std::nullopt;

    // Walk the 400 days from 1 March of the Gregorian year the Solar year starts in. The day
    // shown as "day month-name year" matches exactly when its Solar fields do, so the fields
    // are compared instead of formatting every candidate; a day that does not exist (31 Mehr,
    // 30 Esfand of a common year) is never met.
    const QDate start(int(*year) + 621, 3, 1);
    const qint64 startCount = persian_detail::solarDayCount(start.year(), 3, 1);
    // The Solar year starts in March, so 400 days reach past its end; 1369/02/11 matches at offset
    // 61, 1 May 1990.
    for (int offset = 0; offset < 400; ++offset) {
        const auto solar = persian_detail::solarFromDayCount(startCount + offset);
        if (solar.year == *year && solar.monthIndex == *month - 1 && solar.day == *day)
            return QDateTime(start.addDays(offset), QTime(0, 0), Qt::UTC);
    }
    return std::nullopt;
}

bool validAccountNationalCode(const QString &text)
{
    const QString code = accountDigits(text);
    if (code.isEmpty())
        return true;
    if (code.size() != 10
        || !std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    // One repeated digit satisfies the check digit, so it is refused separately: 1111111111 sums
    // to 54, r is 10 and the check is 1.
    if (std::all_of(code.cbegin(), code.cend(), [&](QChar c) { return c == code[0]; }))
        return false;
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (code[i].unicode() - u'0') * (10 - i);
    // 1234567891 sums to 210, r is 1 and the last digit matches; from r = 2 on, 11 - r gives 9
    // down to 1, a single digit.
    const int r = sum % 11;
    const int check = code[9].unicode() - u'0';
    return check == (r < 2 ? r : 11 - r);
}

} // namespace korvath
