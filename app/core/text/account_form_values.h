#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace korvath {

// Persian and Arabic-Indic digits become ASCII digits; every other character stays.
QString accountDigits(const QString &text);

// Text plus selection of a field being edited; base is the anchor, extent the caret.
struct EditingValue
{
    QString text;
    int selectionBase = 0;
    int selectionExtent = 0;

    friend bool operator==(const EditingValue &, const EditingValue &) = default;
};

// Digits-only input: whatever the user types or pastes is reduced to ASCII digits and the
// caret stays after the same digit it followed (a line edit keeps so: LineRewrite::accountDigits).
class AccountDigitsFormatter
{
public:
    // The value to show for a typed value; the previous value is not consulted.
    static EditingValue format(const EditingValue &oldValue, const EditingValue &newValue);
};

// The server's birth date as the profile form shows it, "1369/02/11" with ASCII digits, or
// empty text when the value is null or no usable date.
QString profileBirthDate(const QVariant &value);

// The Gregorian day (UTC midnight) of a Solar "year/month/day" the user typed in any digits,
// or none when the text is not such a date or the day does not exist.
std::optional<QDateTime> parseProfileBirthDate(const QString &text);

// True for empty text (the field is optional) or a ten-digit national code whose check
// digit matches.
bool validAccountNationalCode(const QString &text);

} // namespace korvath
