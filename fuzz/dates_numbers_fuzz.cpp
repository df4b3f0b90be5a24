// Any text as a date or a number from outside: the strict ISO 8601 reader, the Solar birth
// date reader, the date field's reader and the Persian number readers.
//
// Invariants checked on every input:
// - no reader crashes, throws or stalls;
// - an ISO date that reads is a valid date-time; one with a zone reads again, from its own
//   UTC form, to the same instant;
// - a Solar date that reads is a valid day, written back as Solar text it reads to the same day;
// - an integer read from Persian or Arabic-Indic digits is the one read from the same text
//   in ASCII digits, and Persian digits contain no ASCII digit;
// - the text as a JSON number, whatever it holds (1e300, 2^63, a fraction, no number): each
//   number reader gives none or an integer within its range, the integer part of the number
//   where it gives one (a whole number exactly), and never casts a double that does not fit;
// - the text cut to a length at every place: at most that length, a start of the text, never
//   ending inside a surrogate pair, and the whole text where it fits.
#include "core/text/account_form_values.h"
#include "core/text/iso_date_time.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "core/text/whole_characters.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>

using namespace korvath;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A reader's integer, where it gave one, is the integer part of the number and lies in range.
void checkPart(const std::optional<qint64> &read, const QJsonValue &value, qint64 lowest, qint64 highest)
{
    if (!read)
        return;
    check(value.isDouble() && *read >= lowest && *read <= highest);
    const double number = value.toDouble();
    // Within 2^53 the double is the number; past it, the parser kept the integer exactly.
    if (std::fabs(number) < double(jsonExactLimit))
        check(double(*read) == std::trunc(number));
    else
        check(value.toInteger() == *read);
}

void checkNumberReaders(const QByteArray &bytes)
{
    const QJsonValue value = QJsonDocument::fromJson("[" + bytes + "]").array().at(0);
    constexpr qint64 intLowest = std::numeric_limits<int>::min();
    constexpr qint64 intHighest = std::numeric_limits<int>::max();
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    checkPart(jsonIntegerPartWithin(value, intLowest, intHighest), value, intLowest, intHighest);
    checkPart(jsonIntegerPartWithin(value, 0, jsonExactLimit), value, 0, jsonExactLimit);
    checkPart(jsonIntegerPartWithin(value, lowest, highest), value, lowest, highest);
    if (const std::optional<qint64> whole = jsonWholeNumber(value)) {
        check(*whole >= -jsonExactLimit && *whole <= jsonExactLimit);
        check(double(*whole) == value.toDouble());
    }
    if (const std::optional<qint64> clamped = jsonClampedInteger(value, -1000, 1000)) {
        check(value.isDouble() && *clamped >= -1000 && *clamped <= 1000);
        const std::optional<qint64> within = jsonIntegerPartWithin(value, -1000, 1000);
        check(!within || *within == *clamped);
    } else {
        check(!value.isDouble());
    }
    try {
        checkPart(jsonIntegerPart(value, "n"), value, lowest, highest);
    } catch (const std::invalid_argument &) {
        check(!jsonIntegerPartWithin(value, lowest, highest));
    }
}

void checkCuts(const QString &text)
{
    for (qsizetype units = 0; units <= text.size() + 1; ++units) {
        const QString kept = wholeCharactersLeft(text, units);
        check(kept.size() <= units && text.startsWith(kept));
        check(kept.isEmpty() || !kept.back().isHighSurrogate());
        if (units >= text.size())
            check(kept == text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const std::optional<QDateTime> at = parseIsoDateTime(text)) {
        check(at->isValid());
        if (at->timeSpec() == Qt::UTC) {
            const QString again = at->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
            const std::optional<QDateTime> reread = parseIsoDateTime(again);
            check(reread && *reread == *at);
        }
    }

    if (const std::optional<QDateTime> day = parseProfileBirthDate(text)) {
        check(day->isValid());
        const QString solar = profileBirthDate(QVariant(day->toString(Qt::ISODateWithMs)));
        if (!solar.isEmpty()) {
            const std::optional<QDateTime> reread = parseProfileBirthDate(solar);
            check(reread && reread->date() == day->date());
        }
    }

    const QString ascii = accountDigits(text);
    const std::optional<qint64> asTyped = persian_detail::integerValue(text);
    const std::optional<qint64> asAscii = persian_detail::integerValue(ascii);
    if (asTyped)
        check(asAscii && *asAscii == *asTyped);

    const QString persian = persianDigits(text);
    for (const QChar c : persian)
        check(c < QLatin1Char('0') || c > QLatin1Char('9'));
    (void)persianNumber(text);
    (void)persianMonth(text);
    (void)persianDateValue(text);

    checkNumberReaders(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Cut at every place: a short text only, so that the run stays quick.
    if (text.size() <= 64)
        checkCuts(text);
    return 0;
}
