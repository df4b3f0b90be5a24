/*
 * Rebuilds a Qt JSON value as an OrderedJson tree, with one recursive call for each list item and
 * object member, and writes such a tree as bytes.
 */
#include "core/text/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <limits>

namespace korvath {

OrderedJson toOrderedJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return nullptr;
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        // A whole number Qt holds exactly (past 2^53 too) goes out with the same digits.
        constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
        if (const qint64 whole = value.toInteger(notWhole); whole != notWhole)
            return whole;
        return value.toDouble();
    }
    case QJsonValue::String:
        return value.toString().toStdString();
    case QJsonValue::Array: {
        OrderedJson array = OrderedJson::array();
        for (const QJsonValue &item : value.toArray())
            array.push_back(toOrderedJson(item));
        return array;
    }
    case QJsonValue::Object: {
        OrderedJson object = OrderedJson::object();
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object[it.key().toStdString()] = toOrderedJson(it.value());
        return object;
    }
    }
    return nullptr;
}

QByteArray orderedJsonText(const OrderedJson &value)
{
    // An indent of -1 puts everything on one line, and non-ASCII text stays as UTF-8. Invalid
    // UTF-8 is replaced; the default handler would throw.
    const std::string text = value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace korvath
