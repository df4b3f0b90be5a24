#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"

#include <QString>

#include <optional>

namespace korvath {

// One field's place in a form's value map: what it starts with, what it holds, whether that is
// of the kind's type, and how typed text is kept there. The map is shared with the page.
class ContentSlot
{
public:
    // Puts the field's default into the map where it holds nothing yet.
    ContentSlot(ContentField field, ValueMap values);

    const ContentField &field() const { return m_field; }
    ValueMap values() const { return m_values; }

    // What the map holds for the field (none when nothing).
    ContentValue stored() const { return m_values.value(m_field.key); }
    // The map's value, or the field's default when the map holds none.
    ContentValue value() const;
    void put(const ContentValue &value) { m_values.insert(m_field.key, value); }
    // Typed text as the kind keeps it: numbers as numbers, lines as a list of trimmed lines.
    void putTyped(const QString &text);

    // Whether the stored value is of the type the kind keeps.
    bool holdsExpectedType() const;
    // The text a text field starts with.
    QString startText() const;
    // The caption of a picker button: the label, then " • " and what is chosen.
    QString pickerCaption() const;

    // A value that is a whole number the form can send.
    static std::optional<qint64> wholeNumber(const ContentValue &value);

private:
    ContentField m_field;
    ValueMap m_values;
};

} // namespace korvath
