#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace korvath {

// The one strict reader of ISO 8601 dates from outside. An ISO 8601 calendar date, optionally
// followed ("T", "t" or a space) by a time of hours, minutes, seconds and a fraction (extended
// or basic form) and a zone ("Z", ±HH, ±HHMM or ±HH:MM). Out-of-range fields are refused, not
// carried over, and a local time that the zone skips is no date. None when the text is
// anything else.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// The instant of a "…Utc" record value, read from its text form as ISO 8601 ("T" or a blank
// before the time). A time without a zone is UTC, as the key says, never the device's local
// time. None when the text is not a date.
std::optional<QDateTime> utcInstant(const QJsonValue &value);

// The instant of a date-time value the pages show in Tehran time: read from its text form as
// ISO 8601, a time without a zone is Tehran wall-clock time (UTC+03:30), never the device's
// local time. UTC; none when the text is not a date.
std::optional<QDateTime> tehranInstant(const QJsonValue &value);

} // namespace korvath
