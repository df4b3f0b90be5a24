#pragma once

#include "core/text/ordered_json_fwd.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvath {

class ContentValue;

// A form's value map: string keys in the order they were first put in, JSON values. Copies of
// a ValueMap share one map, and maps and lists inside it are shared the same way, so every
// input, nested form and collection editor writes into the one tree the page owns. Qt's JSON
// types are values: they go in and out only through fromJson/toJson, which copy.
class ValueMap
{
public:
    ValueMap();

    static ValueMap fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    // The same content with the members in the map's own order (QJsonObject would sort them).
    OrderedJson toOrderedJson() const;
    // A tree of its own with the same content.
    ValueMap deepCopy() const;

    bool contains(const QString &key) const;
    // None (a null value) when the key is absent.
    ContentValue value(const QString &key) const;
    void insert(const QString &key, const ContentValue &value);
    void remove(const QString &key);
    QStringList keys() const;
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }

    // Whether both handles share one map.
    bool sameAs(const ValueMap &other) const { return m_data == other.m_data; }

private:
    struct Entries;
    std::shared_ptr<Entries> m_data;
};

// A shared list of values, as a collection field keeps its items.
class ValueList
{
public:
    ValueList();

    static ValueList fromJson(const QJsonArray &array);
    QJsonArray toJson() const;
    OrderedJson toOrderedJson() const;
    ValueList deepCopy() const;

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    ContentValue at(qsizetype index) const;
    void append(const ContentValue &value);
    void replace(qsizetype index, const ContentValue &value);
    void removeAt(qsizetype index);
    // Exchanges two items (both indexes must be valid).
    void swapItems(qsizetype first, qsizetype second);

    bool sameAs(const ValueList &other) const { return m_data == other.m_data; }

private:
    struct Items;
    std::shared_ptr<Items> m_data;
};

// One node of the tree: a JSON scalar (null, bool, number, text), a ValueMap or a ValueList.
class ContentValue
{
public:
    ContentValue() = default; // null
    // Objects and arrays become new shared nodes (a deep copy of the JSON).
    ContentValue(const QJsonValue &json);
    ContentValue(const ValueMap &map);
    ContentValue(const ValueList &list);

    static ContentValue fromJson(const QJsonValue &json) { return ContentValue(json); }
    // A new JSON value with the same content.
    QJsonValue toJson() const;
    // The same, with maps keeping their own member order.
    OrderedJson toOrderedJson() const;
    ContentValue deepCopy() const;

    bool isNull() const { return m_kind == Kind::Scalar && (m_scalar.isNull() || m_scalar.isUndefined()); }
    bool isMap() const { return m_kind == Kind::Map; }
    bool isList() const { return m_kind == Kind::List; }
    bool isBool() const { return m_kind == Kind::Scalar && m_scalar.isBool(); }
    bool isString() const { return m_kind == Kind::Scalar && m_scalar.isString(); }
    bool isNumber() const { return m_kind == Kind::Scalar && m_scalar.isDouble(); }

    // The scalar; null for a map or a list.
    QJsonValue scalar() const { return m_kind == Kind::Scalar ? m_scalar : QJsonValue(); }
    // The shared map or list; none for anything else.
    std::optional<ValueMap> map() const;
    std::optional<ValueList> list() const;

    // Same scalar, or the same shared node.
    bool sameAs(const ContentValue &other) const;

private:
    enum class Kind { Scalar, Map, List };
    Kind m_kind = Kind::Scalar;
    QJsonValue m_scalar;
    std::optional<ValueMap> m_map;
    std::optional<ValueList> m_list;
};

} // namespace korvath
