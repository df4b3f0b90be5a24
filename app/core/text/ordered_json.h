#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <nlohmann/json.hpp>

namespace korvath {

// JSON whose object members keep the order they were added in, for the few request bodies
// whose member order is part of the agreement with the server.
using OrderedJson = nlohmann::ordered_json;

// The same value; integers stay integers, objects keep Qt's (sorted) member order.
OrderedJson toOrderedJson(const QJsonValue &value);
// Compact UTF-8 text.
QByteArray orderedJsonText(const OrderedJson &value);

} // namespace korvath
