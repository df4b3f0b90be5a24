/*
 * Builds a row of a text field and an icon button, where Return in the field and a click on the
 * button both run submit(), which emits `submitted` with the current text.
 */
#include "editorial/search_row.h"

#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace korvath {

using namespace Qt::StringLiterals;

SearchRow::SearchRow(const QString &label, const QString &buttonTooltip, int maxLength, QWidget *parent)
    : QWidget(parent), m_field(new FormTextField(label)), m_button(new IconButton(u"round/search"_s, buttonTooltip))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_field->setTextDirection(Qt::RightToLeft);
    // Zero or less leaves the field's own length limit as it is.
    if (maxLength > 0)
        m_field->setMaxLength(maxLength);
    if (QLineEdit *line = m_field->lineEdit())
        connect(line, &QLineEdit::returnPressed, this, &SearchRow::submit);
    row->addWidget(m_field, 1);
    row->addWidget(m_button, 0, Qt::AlignBottom);
    connect(m_button, &QAbstractButton::clicked, this, &SearchRow::submit);
}

QString SearchRow::text() const
{
    return m_field->text();
}

void SearchRow::setText(const QString &text)
{
    m_field->setText(text);
}

void SearchRow::setActive(bool active)
{
    m_field->setEnabled(active);
    m_button->setEnabled(active);
}

void SearchRow::submit()
{
    // The button's state stands for the whole row: after setActive(false) a call from code emits
    // nothing either.
    if (m_button->isEnabled())
        Q_EMIT submitted(m_field->text());
}

} // namespace korvath
