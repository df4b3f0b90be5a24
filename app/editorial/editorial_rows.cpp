#include "editorial/editorial_rows.h"

#include "core/text/json_values.h"

#include <QJsonArray>

namespace korvath {

using namespace Qt::StringLiterals;

QList<QJsonObject> editorialRows(const QJsonValue &data)
{
    QJsonArray array;
    if (data.isArray())
        array = data.toArray();
    else if (data.isObject() && data.toObject().value(u"items"_s).isArray())
        array = data.toObject().value(u"items"_s).toArray();
    QList<QJsonObject> rows;
    rows.reserve(array.size());
    for (const QJsonValue &element : std::as_const(array)) {
        if (element.isObject())
            rows.append(element.toObject());
    }
    return rows;
}

QString postStatusLabel(const QJsonValue &status)
{
    switch (jsonWholeNumber(status).value_or(0)) {
    case 1:
        return u"پیش‌نویس"_s;
    case 2:
        return u"منتشرشده"_s;
    case 3:
        return u"بایگانی"_s;
    default:
        return u"نامشخص"_s;
    }
}

} // namespace korvath
