#include "admin_console/content_input.h"

#include "admin_console/content_collection.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_form_plugs.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/error_feedback.h"
#include "core/kit/field_message.h"
#include "core/kit/flow_layout.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/selection_option.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/kit/form_text_field.h"
#include "core/kit/length_limit.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

QDateTime ContentInput::lastSelectableDate()
{
    return QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
}

ContentInput::ContentInput(PortalClient *client, ContentField field, ValueMap values, bool enabled,
                           std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), m_client(client), m_slot(std::move(field), std::move(values)), m_enabled(enabled),
      m_onChanged(std::move(onChanged)), m_account(new AccountBinding(client, this)), m_column(new QVBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    build();
    refresh();
    if (m_client)
        connect(m_client, &PortalGateway::changed, this, &ContentInput::refresh);
}

ContentInput::~ContentInput() = default;

ContentFields *ContentInput::nestedFields() const
{
    return m_nested;
}

ContentCollection *ContentInput::collection() const
{
    return m_collection;
}

bool ContentInput::isActive()
{
    return m_enabled && m_account->holds() && m_client->canAdmin();
}

void ContentInput::setFormEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    refresh();
}

void ContentInput::change(const ContentValue &value)
{
    if (!isActive())
        return;
    m_slot.put(value);
    dropError();
    refresh();
    if (m_onChanged)
        m_onChanged();
}

void ContentInput::dropError()
{
    if (m_error.isEmpty())
        return;
    showError(QString());
    // A date shows its own validation message.
    if (m_date)
        m_date->clearError();
}

void ContentInput::build()
{
    const QString &kind = field().kind;
    if (kind == u"bool"_s) {
        m_option = new SelectionOption(field().label, value().scalar() == QJsonValue(true), [this](bool) {
            if (isActive())
                change(ContentValue(QJsonValue(!m_option->isSelected())));
        });
        m_column->addWidget(m_option);
    } else if (field().isCorporate()) {
        buildCorporate();
    } else if (kind == u"choice"_s) {
        buildChoice();
    } else if (kind == u"date"_s || kind == u"dateOnly"_s) {
        m_date = new SolarDateField(field().label, SolarDateFieldOptions{.solarText = false,
                                                                          .required = field().required,
                                                                          .lastDate = lastSelectableDate()});
        m_date->setText(m_slot.startText());
        connect(m_date, &SolarDateField::textChanged, this, &ContentInput::textEdited);
        m_column->addWidget(m_date);
    } else if (kind == u"object"_s) {
        buildObject();
    } else if (kind == u"collection"_s) {
        buildCollection();
    } else if (kind == u"rich"_s) {
        buildRich();
    } else if (field().isLookup()) {
        buildLookup();
    } else if (kind == u"image"_s) {
        buildImage();
    } else {
        buildText();
    }
    m_errorBlock = fieldMessageLine(this);
    m_column->addWidget(m_errorBlock);
}

void ContentInput::buildText()
{
    const QString &kind = field().kind;
    const bool tall = kind == u"long"_s || kind == u"lines"_s;
    m_text = new FormTextField(field().label, tall ? 4 : 1);
    m_text->setMaxLength(field().maxLength);
    m_text->setTextDirection(field().isLeftToRight() ? Qt::LeftToRight : Qt::RightToLeft);
    m_text->showStoredText(m_slot.startText());
    if (kind == u"readonly"_s && m_text->lineEdit())
        m_text->lineEdit()->setReadOnly(true);
    if (kind == u"secret"_s && m_text->lineEdit()) {
        // Hidden as typed, never suggested, never read out.
        m_text->lineEdit()->setEchoMode(QLineEdit::Password);
        m_text->setInputHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                              | Qt::ImhNoAutoUppercase);
    }
    if (field().isNumeric()) {
        m_text->setInputHints(kind == u"signedMoney"_s ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
        // The text before an edit, to fall back on when the edit is refused.
        auto accepted = std::make_shared<QString>(m_text->text());
        connect(m_text, &FormTextField::textChanged, this, [accepted](const QString &text) { *accepted = text; });
        const ContentField described = field();
        m_text->setInputFilter([accepted, described](const QString &proposed) {
            return contentNumericEdit(described, *accepted, proposed);
        });
    }
    connect(m_text, &FormTextField::textChanged, this, &ContentInput::textEdited);
    // A stored text longer than the field allows is shown whole, and its note says it is.
    m_column->addWidget(m_text);
}

TextBlock *ContentInput::overLimitNote() const
{
    return m_text ? m_text->lengthLimit()->lineBlock() : nullptr;
}

void ContentInput::textEdited(const QString &text)
{
    // Typing writes the map silently: no rebuild, no report.
    m_slot.putTyped(text);
    dropError();
}

void ContentInput::buildChoice()
{
    m_column->addWidget(new SectionHeading(field().label));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto &[number, label] : field().choices) {
        auto *chip = new Chip(label);
        chip->setCheckable(true);
        const qint64 chosen = number;
        connect(chip, &QAbstractButton::clicked, this, [this, chosen] {
            // A chosen chip stays chosen: only another chip changes the value.
            if (isActive())
                change(ContentValue(QJsonValue(chosen)));
            else
                refresh();
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    m_column->addWidget(chips);
}

void ContentInput::buildObject()
{
    if (m_slot.stored().isNull())
        m_slot.put(ContentValue(ValueMap()));
    const std::optional<ValueMap> nested = m_slot.stored().map();
    if (!nested) {
        m_note = new TextBlock(content_texts::invalidValue());
        m_column->addWidget(new SectionHeading(field().label));
        m_column->addWidget(m_note);
        return;
    }
    auto *surface = new CardSurface;
    surface->column()->addWidget(new SectionHeading(field().label));
    m_nested = new ContentFields(m_client, field().fields, *nested, isActive());
    surface->column()->addWidget(m_nested);
    m_column->addWidget(surface);
}

void ContentInput::buildCollection()
{
    if (m_slot.stored().isNull())
        m_slot.put(ContentValue(ValueList()));
    const std::optional<ValueList> items = m_slot.stored().list();
    if (!items) {
        m_note = new TextBlock(content_texts::invalidValue());
        m_column->addWidget(new SectionHeading(field().label));
        m_column->addWidget(m_note);
        return;
    }
    m_collection = new ContentCollection(m_client, field(), *items, isActive());
    m_column->addWidget(m_collection);
}

void ContentInput::refresh()
{
    const bool active = isActive();
    const ContentValue current = value();
    if (m_option) {
        m_option->setSelected(current.scalar() == QJsonValue(true));
        m_option->setEnabled(active);
    }
    if (!m_chips.isEmpty()) {
        const std::optional<qint64> chosen = ContentSlot::wholeNumber(current);
        for (qsizetype i = 0; i < m_chips.size(); ++i) {
            m_chips.at(i)->setChecked(chosen && *chosen == field().choices.at(i).first);
            m_chips.at(i)->setEnabled(active);
        }
    }
    if (m_text)
        m_text->setEnabled(active || field().kind == u"image"_s);
    if (m_text && field().kind == u"image"_s && m_text->lineEdit())
        m_text->lineEdit()->setEnabled(active);
    if (m_date)
        m_date->setEnabled(active);
    if (m_nested)
        m_nested->setFormEnabled(active);
    if (m_collection)
        m_collection->setFormEnabled(active);
    if (m_rich)
        m_rich->setEnabled(active);
    if (m_pick) {
        m_pick->setText(m_slot.pickerCaption());
        bool pickable = active;
        if (field().kind == u"image"_s)
            pickable = active && bool(contentFormPlugs().chooseImage)
                && (m_client->adminAllows(Permission::mediaView) || m_client->adminAllows(Permission::mediaUpload));
        m_pick->setEnabled(pickable);
    }
    if (m_clear) {
        m_clear->setVisible(!field().required && !current.isNull());
        m_clear->setEnabled(active);
    }
}

void ContentInput::showError(const QString &message)
{
    m_error = message;
    if (m_lookupError) {
        m_lookupError->deleteLater();
        m_lookupError = nullptr;
    }
    if (m_text && field().kind != u"image"_s) {
        m_text->setErrorText(message);
        return;
    }
    if (field().isLookup() && !message.isEmpty()) {
        m_lookupError = new ErrorFeedback(u"عملیات انجام نشد"_s, message);
        m_column->insertWidget(m_column->indexOf(m_errorBlock), m_lookupError);
        m_errorBlock->hide();
        return;
    }
    m_errorBlock->setText(message);
    m_errorBlock->setVisible(!message.isEmpty());
}

bool ContentInput::validate()
{
    const QString &kind = field().kind;
    const ContentValue current = value();
    std::optional<QString> message;
    if (kind == u"bool"_s || kind == u"rich"_s) {
        message = std::nullopt;
    } else if (kind == u"choice"_s) {
        const std::optional<qint64> chosen = ContentSlot::wholeNumber(current);
        if (!chosen || !field().choiceLabel(*chosen))
            message = content_texts::choose();
    } else if (kind == u"date"_s || kind == u"dateOnly"_s) {
        if (!m_slot.holdsExpectedType()) {
            message = content_texts::invalidValue();
        } else if (!m_date->validate()) {
            // The date field shows its own message.
            m_error = m_date->errorText();
            m_errorBlock->hide();
            return false;
        }
    } else if (kind == u"object"_s) {
        if (!m_nested)
            message = content_texts::invalidValue();
        else if (!m_nested->validate())
            message = QString();
    } else if (kind == u"collection"_s) {
        if (!m_collection)
            message = content_texts::invalidValue();
        else if (!m_collection->validate())
            message = QString();
    } else if (field().isLookup()) {
        if (!m_slot.holdsExpectedType() || (field().required && current.isNull()))
            message = content_texts::choose();
    } else if (field().isCorporate()) {
        if (field().required && (current.isNull() || current.scalar() == QJsonValue(QString())))
            message = content_texts::chooseRecord();
    } else if (kind == u"image"_s) {
        if (!m_slot.holdsExpectedType())
            message = content_texts::invalidValue();
        else if (field().required && m_text->text().isEmpty())
            message = content_texts::chooseImage();
    } else {
        if (!m_slot.holdsExpectedType())
            message = content_texts::invalidValue();
        else if (kind == u"number"_s && !current.isNull() && !ContentSlot::wholeNumber(current))
            message = content_texts::invalidValue();
        else
            message = contentTextError(field(), m_text->text());
    }
    // Nested forms show their own messages; an empty message only marks the failure.
    showError(message.value_or(QString()));
    return !message.has_value();
}

} // namespace korvath
