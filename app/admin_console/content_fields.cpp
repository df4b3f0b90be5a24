#include "admin_console/content_fields.h"

#include "admin_console/content_input.h"
#include "admin_console/reply_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

ContentFields::ContentFields(PortalClient *client, QList<ContentField> fields, ValueMap values, bool enabled,
                             std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), m_client(client), m_fields(std::move(fields)), m_values(std::move(values)), m_enabled(enabled),
      m_onChanged(std::move(onChanged)), m_column(new QVBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(14);
    rebuild();
}

QString ContentFields::identityOf(const ContentField &field) const
{
    // A new platform written by a lookup replaces the platform input with a fresh one.
    if (field.key == u"platform"_s)
        return field.key + u":"_s + replyValueText(m_values.value(u"platform"_s).toJson());
    return field.key;
}

bool ContentFields::shows(const ContentField &field) const
{
    const bool hasBlockType = std::any_of(m_fields.cbegin(), m_fields.cend(),
                                          [](const ContentField &each) { return each.key == u"blockType"_s; });
    if (!hasBlockType)
        return true;
    const QJsonValue stored = m_values.value(u"blockType"_s).toJson();
    const QJsonValue blockType = stored.isNull() ? QJsonValue(1) : stored;
    if (field.key == u"htmlContent"_s)
        return blockType == QJsonValue(1);
    if (field.key == u"dynamicFormId"_s)
        return blockType == QJsonValue(2);
    if (field.key == u"surveyId"_s)
        return blockType == QJsonValue(3);
    return true;
}

bool ContentFields::enables(const ContentField &field) const
{
    if (m_values.value(u"resultBasisLocked"_s).scalar() == QJsonValue(true)
        && (field.key == u"resultBasis"_s || field.key == u"surveyId"_s))
        return false;
    return m_enabled;
}

void ContentFields::rebuild()
{
    QList<QPair<QString, QPointer<ContentInput>>> kept;
    QList<QPair<QString, QPointer<ContentInput>>> old = std::exchange(m_inputs, {});
    for (const ContentField &field : std::as_const(m_fields)) {
        if (!shows(field))
            continue;
        const QString identity = identityOf(field);
        ContentInput *input = nullptr;
        for (qsizetype i = 0; i < old.size(); ++i) {
            if (old.at(i).first == identity && old.at(i).second) {
                input = old.takeAt(i).second;
                break;
            }
        }
        if (input) {
            input->setFormEnabled(enables(field));
        } else {
            QPointer<ContentFields> self(this);
            input = new ContentInput(m_client, field, m_values, enables(field), [self] {
                if (!self)
                    return;
                self->rebuild();
                if (self->m_onChanged)
                    self->m_onChanged();
            });
        }
        m_inputs.append({identity, input});
    }
    // Inputs no longer shown lose their state; shown again they start afresh from the map.
    for (const auto &[identity, input] : std::as_const(old)) {
        if (input) {
            m_column->removeWidget(input);
            input->hide();
            input->deleteLater();
        }
    }
    for (qsizetype i = 0; i < m_inputs.size(); ++i) {
        ContentInput *input = m_inputs.at(i).second;
        m_column->removeWidget(input);
        m_column->insertWidget(int(i), input);
        input->show();
    }
}

void ContentFields::setFormEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    rebuild();
}

bool ContentFields::validate()
{
    m_firstInvalid = nullptr;
    for (const auto &[identity, input] : std::as_const(m_inputs)) {
        if (input && !input->validate() && !m_firstInvalid)
            m_firstInvalid = input;
    }
    return !m_firstInvalid;
}

ContentInput *ContentFields::firstInvalid() const
{
    return m_firstInvalid;
}

ContentInput *ContentFields::refuse(const QString &key, const QString &message)
{
    ContentInput *refused = input(key);
    if (refused) {
        refused->showError(message);
        m_firstInvalid = refused;
    }
    return refused;
}

namespace {

QJsonValue editComparable(const QJsonValue &value)
{
    if (value.isString() && value.toString().isEmpty())
        return QJsonValue();
    if (value.isArray()) {
        QJsonArray items;
        for (const QJsonValue &item : value.toArray())
            items.append(editComparable(item));
        return items;
    }
    if (value.isObject()) {
        QJsonObject members;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            members.insert(it.key(), editComparable(it.value()));
        return members;
    }
    return value;
}

} // namespace

QByteArray ContentFields::editSnapshot() const
{
    return QJsonDocument(editComparable(m_values.toJson()).toObject()).toJson(QJsonDocument::Compact);
}

QList<ContentInput *> ContentFields::inputs() const
{
    QList<ContentInput *> shown;
    for (const auto &[identity, input] : m_inputs) {
        if (input)
            shown.append(input);
    }
    return shown;
}

ContentInput *ContentFields::input(const QString &key) const
{
    for (const auto &[identity, input] : m_inputs) {
        if (input && input->field().key == key)
            return input;
    }
    return nullptr;
}

} // namespace korvath
