#include "admin_console/content_slot.h"

#include "admin_console/reply_values.h"
#include "core/text/persian_format.h"

#include <QStringList>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The text form a text field shows for a stored value.
QString inputTextForm(const ContentValue &value)
{
    if (value.isNull())
        return {};
    return replyValueText(value.toJson());
}

} // namespace

ContentSlot::ContentSlot(ContentField field, ValueMap values) : m_field(std::move(field)), m_values(std::move(values))
{
    if (!stored().isNull())
        return;
    if (!m_field.defaultValue.isNull() && !m_field.defaultValue.isUndefined())
        put(ContentValue(m_field.defaultValue));
    else if (m_field.kind == u"bool"_s)
        put(ContentValue(QJsonValue(false)));
    else
        put(ContentValue());
}

std::optional<qint64> ContentSlot::wholeNumber(const ContentValue &value)
{
    if (!value.isNumber())
        return std::nullopt;
    const double number = value.scalar().toDouble();
    if (number != std::trunc(number) || std::abs(number) > 9.007199254740992e15)
        return std::nullopt;
    return value.scalar().toInteger();
}

ContentValue ContentSlot::value() const
{
    const ContentValue current = stored();
    if (!current.isNull())
        return current;
    return ContentValue(m_field.defaultValue);
}

QString ContentSlot::startText() const
{
    const ContentValue current = value();
    if (m_field.kind == u"lines"_s) {
        const std::optional<ValueList> list = current.list();
        if (!list)
            return {};
        QStringList lines;
        for (qsizetype i = 0; i < list->size(); ++i)
            lines.append(inputTextForm(list->at(i)));
        return lines.join(u'\n');
    }
    return inputTextForm(current);
}

bool ContentSlot::holdsExpectedType() const
{
    const ContentValue current = stored();
    if (current.isNull())
        return true;
    const QString &kind = m_field.kind;
    if (kind == u"number"_s || kind == u"choice"_s || m_field.isLookup())
        return wholeNumber(current).has_value();
    if (kind == u"lines"_s || kind == u"collection"_s)
        return current.isList();
    if (kind == u"object"_s)
        return current.isMap();
    if (kind == u"bool"_s)
        return current.isBool();
    if (m_field.isCorporate())
        return !current.isMap() && !current.isList();
    if (kind == u"date"_s || kind == u"dateOnly"_s || kind == u"image"_s || kind == u"rich"_s)
        return current.isString();
    // Text kinds show numbers and flags as they came and send them back unchanged.
    return !current.isMap() && !current.isList();
}

void ContentSlot::putTyped(const QString &text)
{
    const QString &kind = m_field.kind;
    ContentValue typed;
    if (kind == u"number"_s) {
        // Digits that make no number the form can send stay none here; validation refuses them.
        const std::optional<qint64> number = contentWholeNumber(text);
        typed = number ? ContentValue(QJsonValue(*number)) : ContentValue();
    } else if (kind == u"lines"_s) {
        ValueList lines;
        for (const QString &line : text.split(u'\n')) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty())
                lines.append(ContentValue(QJsonValue(trimmed)));
        }
        typed = ContentValue(lines);
    } else if (!text.isEmpty()) {
        typed = ContentValue(QJsonValue(text));
    } else if (kind != u"date"_s) {
        typed = ContentValue(QJsonValue(QString()));
    }
    put(typed);
}

QString ContentSlot::pickerCaption() const
{
    const ContentValue current = value();
    if (m_field.isCorporate()) {
        if (current.isNull() || current.scalar() == QJsonValue(QString()))
            return m_field.label;
        const ContentValue caption = m_values.value(m_field.key + u"Label"_s);
        return m_field.label + u" • "_s + (caption.isNull() ? u"انتخاب شده"_s : replyValueText(caption.toJson()));
    }
    if (m_field.kind == u"image"_s)
        return m_field.label;
    if (current.isNull())
        return m_field.label;
    // A lookup holds the picked row's identifier: its digits, never grouped.
    const QString shown = current.isNumber() ? persianDigits(current.scalar().toVariant()) : replyValueText(current.toJson());
    return m_field.label + u" • "_s + shown;
}

} // namespace korvath
