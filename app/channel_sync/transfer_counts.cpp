/*
 * Reads message counts from JSON and checks a record's three count fields with that same reader.
 */
#include "channel_sync/transfer_counts.h"

#include "core/text/json_values.h"

using namespace Qt::StringLiterals;

namespace korvath {

std::optional<qint64> transferCount(const QJsonValue &value)
{
    return jsonIntegerPartWithin(value, 0, jsonExactLimit);
}

bool transferCountsRead(const QJsonObject &record)
{
    for (const QString &key : {u"delivered"_s, u"failed"_s, u"pending"_s}) {
        const QJsonValue value = record.value(key);
        // Only a value that is present, not null and unreadable fails the record.
        if (!value.isUndefined() && !value.isNull() && !transferCount(value))
            return false;
    }
    return true;
}

} // namespace korvath
