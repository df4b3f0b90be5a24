#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace korvath {

// A count of a transfer's record ("delivered", "failed", "pending"): a number of messages, whole
// and from 0; the integer part of a number the server sends so, up to 2^53. None for anything
// else: a text, a negative number, one past that (1e300, 2^63).
std::optional<qint64> transferCount(const QJsonValue &value);

// Whether each count the record holds reads as one (an absent or null one holds none).
bool transferCountsRead(const QJsonObject &record);

} // namespace korvath
