#pragma once

#include "admin_console/content_value.h"
#include "core/text/ordered_json.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace korvath::test {

// A form's value map with its members in the order the JSON text gives them (QJsonObject would
// sort them), for tests of bodies whose key order matters.
inline ValueMap orderedValueMap(const QByteArray &json)
{
    const OrderedJson parsed = OrderedJson::parse(json.toStdString());
    std::function<ContentValue(const OrderedJson &)> convert = [&](const OrderedJson &node) -> ContentValue {
        if (node.is_object()) {
            ValueMap map;
            for (auto it = node.begin(); it != node.end(); ++it)
                map.insert(QString::fromStdString(it.key()), convert(it.value()));
            return ContentValue(map);
        }
        if (node.is_array()) {
            ValueList list;
            for (const OrderedJson &item : node)
                list.append(convert(item));
            return ContentValue(list);
        }
        const QByteArray text = "[" + QByteArray::fromStdString(node.dump()) + "]";
        return ContentValue(QJsonDocument::fromJson(text).array().at(0));
    };
    return *convert(parsed).map();
}

} // namespace korvath::test
