#pragma once

#include "core/text/ordered_json_fwd.h"

#include <QByteArray>
#include <QJsonValue>

#include <nlohmann/json.hpp>

namespace korvath {

// The same value; integers stay integers, objects keep Qt's (sorted) member order.
OrderedJson toOrderedJson(const QJsonValue &value);
// Compact UTF-8 text.
QByteArray orderedJsonText(const OrderedJson &value);

} // namespace korvath
