#include "core/net/site_category.h"

#include "core/text/json_values.h"

#include <QJsonArray>

#include <stdexcept>

namespace korvath {

namespace {

SiteCategory readCategory(const QJsonObject &json, int depth)
{
    if (depth > SiteCategory::kMaxDepth)
        throw std::invalid_argument("category: the tree is nested too deeply");

    SiteCategory category;
    category.id = jsonIntegerPart(json.value(QLatin1String("id")), "id");
    category.title = jsonTextForm(json.value(QLatin1String("title")));

    const QJsonValue children = json.value(QLatin1String("children"));
    if (children.isUndefined() || children.isNull())
        return category;
    if (!children.isArray())
        throw std::invalid_argument("category: \"children\" is not a list");
    const QJsonArray list = children.toArray();
    category.children.reserve(list.size());
    for (const QJsonValue child : list) {
        if (!child.isObject())
            throw std::invalid_argument("category: a child is not an object");
        category.children.append(readCategory(child.toObject(), depth + 1));
    }
    return category;
}

} // namespace

SiteCategory SiteCategory::fromJson(const QJsonObject &json)
{
    return readCategory(json, 1);
}

} // namespace korvath
