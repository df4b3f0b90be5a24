// Any text as a date or a number from outside: the strict ISO 8601 reader, the Solar birth
// date reader, the date field's reader and the Persian number readers.
//
// Invariants checked on every input:
// - no reader crashes, throws or stalls;
// - an ISO date that reads is a valid date-time; one with a zone reads again, from its own
//   UTC form, to the same instant;
// - a Solar date that reads is a valid day, written back as Solar text it reads to the same day;
// - an integer read from Persian or Arabic-Indic digits is the one read from the same text
//   in ASCII digits, and Persian digits contain no ASCII digit.
#include "core/text/account_form_values.h"
#include "core/text/iso_date_time.h"
#include "core/text/persian_format.h"

#include <cstdint>
#include <cstdlib>

using namespace korvath;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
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
    return 0;
}
