#include "admin_console/content_value.h"

#include "core/text/ordered_json.h"

namespace korvath {

struct ValueMap::Entries : std::vector<std::pair<QString, ContentValue>>
{
};

struct ValueList::Items : QList<ContentValue>
{
};

ValueMap::ValueMap() : m_data(std::make_shared<Entries>()) {}

ValueMap ValueMap::fromJson(const QJsonObject &object)
{
    ValueMap map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), ContentValue(it.value()));
    return map;
}

QJsonObject ValueMap::toJson() const
{
    QJsonObject object;
    for (const auto &[key, value] : *m_data)
        object.insert(key, value.toJson());
    return object;
}

OrderedJson ValueMap::toOrderedJson() const
{
    OrderedJson object = OrderedJson::object();
    for (const auto &[key, value] : *m_data)
        object[key.toStdString()] = value.toOrderedJson();
    return object;
}

ValueMap ValueMap::deepCopy() const
{
    ValueMap copy;
    for (const auto &[key, value] : *m_data)
        copy.m_data->emplace_back(key, value.deepCopy());
    return copy;
}

bool ValueMap::contains(const QString &key) const
{
    return std::any_of(m_data->cbegin(), m_data->cend(), [&key](const auto &entry) { return entry.first == key; });
}

ContentValue ValueMap::value(const QString &key) const
{
    for (const auto &[name, value] : *m_data) {
        if (name == key)
            return value;
    }
    return {};
}

void ValueMap::insert(const QString &key, const ContentValue &value)
{
    for (auto &entry : *m_data) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_data->emplace_back(key, value);
}

void ValueMap::remove(const QString &key)
{
    std::erase_if(*m_data, [&key](const auto &entry) { return entry.first == key; });
}

QStringList ValueMap::keys() const
{
    QStringList names;
    names.reserve(qsizetype(m_data->size()));
    for (const auto &entry : *m_data)
        names.append(entry.first);
    return names;
}

qsizetype ValueMap::size() const
{
    return qsizetype(m_data->size());
}

ValueList::ValueList() : m_data(std::make_shared<Items>()) {}

ValueList ValueList::fromJson(const QJsonArray &array)
{
    ValueList list;
    list.m_data->reserve(array.size());
    for (const QJsonValue &item : array)
        list.m_data->append(ContentValue(item));
    return list;
}

QJsonArray ValueList::toJson() const
{
    QJsonArray array;
    for (const ContentValue &item : std::as_const(*m_data))
        array.append(item.toJson());
    return array;
}

OrderedJson ValueList::toOrderedJson() const
{
    OrderedJson array = OrderedJson::array();
    for (const ContentValue &item : *m_data)
        array.push_back(item.toOrderedJson());
    return array;
}

ValueList ValueList::deepCopy() const
{
    ValueList copy;
    copy.m_data->reserve(m_data->size());
    for (const ContentValue &item : std::as_const(*m_data))
        copy.m_data->append(item.deepCopy());
    return copy;
}

qsizetype ValueList::size() const
{
    return m_data->size();
}

ContentValue ValueList::at(qsizetype index) const
{
    return index >= 0 && index < m_data->size() ? m_data->at(index) : ContentValue();
}

void ValueList::append(const ContentValue &value)
{
    m_data->append(value);
}

void ValueList::replace(qsizetype index, const ContentValue &value)
{
    if (index >= 0 && index < m_data->size())
        (*m_data)[index] = value;
}

void ValueList::removeAt(qsizetype index)
{
    if (index >= 0 && index < m_data->size())
        m_data->removeAt(index);
}

void ValueList::swapItems(qsizetype first, qsizetype second)
{
    if (first >= 0 && second >= 0 && first < m_data->size() && second < m_data->size())
        m_data->swapItemsAt(first, second);
}

ContentValue::ContentValue(const QJsonValue &json)
{
    if (json.isObject()) {
        m_kind = Kind::Map;
        m_map = ValueMap::fromJson(json.toObject());
    } else if (json.isArray()) {
        m_kind = Kind::List;
        m_list = ValueList::fromJson(json.toArray());
    } else {
        m_scalar = json.isUndefined() ? QJsonValue() : json;
    }
}

ContentValue::ContentValue(const ValueMap &map) : m_kind(Kind::Map), m_map(map) {}

ContentValue::ContentValue(const ValueList &list) : m_kind(Kind::List), m_list(list) {}

QJsonValue ContentValue::toJson() const
{
    switch (m_kind) {
    case Kind::Map:
        return m_map->toJson();
    case Kind::List:
        return m_list->toJson();
    case Kind::Scalar:
        break;
    }
    return m_scalar;
}

OrderedJson ContentValue::toOrderedJson() const
{
    switch (m_kind) {
    case Kind::Map:
        return m_map->toOrderedJson();
    case Kind::List:
        return m_list->toOrderedJson();
    case Kind::Scalar:
        break;
    }
    return korvath::toOrderedJson(m_scalar);
}

ContentValue ContentValue::deepCopy() const
{
    switch (m_kind) {
    case Kind::Map:
        return ContentValue(m_map->deepCopy());
    case Kind::List:
        return ContentValue(m_list->deepCopy());
    case Kind::Scalar:
        break;
    }
    return *this;
}

std::optional<ValueMap> ContentValue::map() const
{
    return m_kind == Kind::Map ? m_map : std::nullopt;
}

std::optional<ValueList> ContentValue::list() const
{
    return m_kind == Kind::List ? m_list : std::nullopt;
}

bool ContentValue::sameAs(const ContentValue &other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Map:
        return m_map->sameAs(*other.m_map);
    case Kind::List:
        return m_list->sameAs(*other.m_list);
    case Kind::Scalar:
        break;
    }
    return m_scalar == other.m_scalar;
}

} // namespace korvath
