#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvath {

// The one strict reader of ISO 8601 dates from outside. An ISO 8601 calendar date, optionally
// followed ("T", "t" or a space) by a time of hours, minutes, seconds and a fraction (extended
// or basic form) and a zone ("Z", ±HH, ±HHMM or ±HH:MM). Out-of-range fields are refused, not
// carried over, and a local time that the zone skips is no date. None when the text is
// anything else.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

} // namespace korvath
