#include "corporate/governance_editor.h"

#include "admin_console/admin_fact.h"
#include "admin_console/answer_spot.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/reply_values.h"
#include "core/kit/card_surface.h"
#include "core/kit/focus.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/text_block.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/text/json_values.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_page_parts.h"
#include "corporate/corporate_payload.h"
#include "corporate/governance_rules.h"

#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// What decides which inputs a form shows: a changed "kind" or "category" of a finance form
// changes it, and only then is the form made again.
QString governanceEditorFormShape(const QList<ContentField> &fields)
{
    QString shape;
    for (const ContentField &field : fields) {
        shape += field.key + u'|' + field.kind + (field.required ? u"|r"_s : u"|o"_s);
        for (const auto &choice : field.choices)
            shape += u'|' + QString::number(choice.first);
        shape += u';';
    }
    return shape;
}

} // namespace

QString GovernanceEditor::startFailureText()
{
    return u"ذخیره آغاز نشد؛ دوباره تلاش کنید."_s;
}

QString GovernanceEditor::importedText()
{
    return u"نامزدها دریافت شدند. اشخاص نامنطبق و نتیجهٔ نهایی را بررسی کنید."_s;
}

QString GovernanceEditor::importFailureText()
{
    return u"منبع انتخابات دریافت نشد."_s;
}

QString GovernanceEditor::candidatesHeldText()
{
    return u"ابتدا نامزدهای فعلی را بررسی و حذف کنید."_s;
}

GovernanceEditor::GovernanceEditor(PortalClient *client, GovernanceSection section, std::optional<QJsonObject> record,
                                   QWidget *parent)
    : CorporateMutation(client, section.title, parent), m_section(std::move(section)), m_given(std::move(record))
{
    if (m_given) {
        m_id = m_given->value(u"id"_s);
        m_version = m_given->value(u"version"_s);
        m_state = m_given->value(u"state"_s);
        const QJsonValue data = m_given->value(u"data"_s);
        m_dataReadable = data.isObject();
        m_data = ValueMap::fromJson(data.toObject());
    } else {
        // A new draft is known by the first request id of its editor, for good.
        m_id = requestId();
        m_version = u""_s;
        m_state = 1;
    }
    start();
}

QJsonObject GovernanceEditor::row() const
{
    return QJsonObject{{u"id"_s, m_id}, {u"version"_s, m_version}, {u"state"_s, m_state}, {u"data"_s, m_data.toJson()}};
}

int GovernanceEditor::state() const
{
    const std::optional<qint64> number = jsonWholeNumber(m_state);
    return number && *number >= 0 && *number < 100 ? int(*number) : -1;
}

bool GovernanceEditor::isEditable()
{
    const int current = state();
    return m_dataReadable && allows(m_section.savePermission) && current >= 0 && current < 4
        && (current == 1 || allows(m_section.confirmPermission)) && (current != 3 || allows(Permission::recordsPublish))
        && !isUncertain() && !isBusy();
}

QWidget *GovernanceEditor::createBody()
{
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    m_summary = new CardSurface;
    m_column->addWidget(m_summary);
    if (m_section.kind == int(CorporateRecordKind::Elections)) {
        auto *import = new TonalButton(u"دریافت نامزدها از پرسش‌نامه"_s);
        import->setIconName(u"round/download"_s);
        m_import = import;
        // Answered by its button; what it brings fills the form below.
        m_column->addWidget(makeAnswerSpot(import, [this] { importSource(); }));
    }
    m_column->addWidget(makeWriteFooter(u"ذخیرهٔ پیش‌نویس"_s, u"round/save"_s, EditorFooter::backText()));
    buildForm(false);
    return body;
}

void GovernanceEditor::buildForm(bool keepBaseline)
{
    if (!m_column)
        return;
    int place = m_column->indexOf(footer());
    if (m_form) {
        place = m_column->indexOf(m_form);
        m_form->hide();
        m_form->deleteLater();
    }
    m_builtVersion = m_formVersion;
    const QList<ContentField> fields = m_section.fieldsFor(m_data);
    QPointer<GovernanceEditor> self(this);
    const QString shape = governanceEditorFormShape(fields);
    m_form = new ContentFields(api(), fields, m_data, isEditable(), [self, shape, changed = editsChanged()] {
        if (!self)
            return;
        // The finance forms follow "kind" and "category"; the summary follows the amounts.
        if (governanceEditorFormShape(self->m_section.fieldsFor(self->m_data)) != shape)
            ++self->m_formVersion;
        self->rebuild();
        changed();
    });
    m_column->insertWidget(place, m_form);
    // Another set of fields over the same map keeps comparing with what the page opened with.
    trackEdits(m_form, keepBaseline);
}

void GovernanceEditor::fillSummary()
{
    QVBoxLayout *column = m_summary->column();
    emptyLayout(column);
    column->addWidget(new AdminFact(u"وضعیت"_s, corporateRecordStateLabel(m_state)));
    for (const CorporateFact &fact : corporateSummaryFacts(m_data.toJson()))
        column->addWidget(new AdminFact(fact.label, fact.value));
    column->addWidget(new TextBlock(u"ذخیرهٔ پیش‌نویس، تأیید و انتشار مراحل مستقل هستند."_s));
}

void GovernanceEditor::refreshBody()
{
    if (m_builtVersion != m_formVersion)
        buildForm(true);
    fillSummary();
    const bool editable = isEditable();
    if (m_form && m_form->isFormEnabled() != editable)
        m_form->setFormEnabled(editable);
    if (m_import) {
        const ContentValue survey = m_data.value(u"surveyId"_s);
        m_import->setEnabled(editable && m_data.value(u"resultBasisLocked"_s).scalar() != QJsonValue(true) && !survey.isNull());
    }
    showMainButton(editable, allows(m_section.savePermission));
}

std::optional<OrderedJson> GovernanceEditor::payloadData()
{
    OrderedJson data = governancePayload(m_section.fieldsFor(m_data), m_data);
    if (m_section.kind == int(CorporateRecordKind::FinanceEntries) && m_given) {
        // The payroll's links stay with the entry it generated.
        const QJsonObject given = m_given->value(u"data"_s).toObject();
        for (const QString &key : {u"engagementId"_s, u"payrollPeriod"_s}) {
            const QJsonValue value = given.value(key);
            if (!value.isUndefined() && !value.isNull())
                data[key.toStdString()] = toOrderedJson(value);
        }
    }
    if (const std::optional<GovernanceDraftRefusal> refusal = governanceDraftError(m_section.kind, data)) {
        setError(refusal->text);
        showRefusal();
        refuseAt(m_form->refuse(refusal->key, refusal->text));
        return std::nullopt;
    }
    return data;
}

bool GovernanceEditor::maySubmit()
{
    return allows(m_section.viewPermission) && allows(m_section.savePermission) && !isBusy();
}

QCoro::Task<std::optional<CorporateWrite>> GovernanceEditor::prepareWrite()
{
    if (!isEditable() || !m_form)
        co_return std::nullopt;
    if (!formPasses(m_form))
        co_return std::nullopt;
    QPointer<GovernanceEditor> self(this);
    if (state() > 1) {
        const bool confirmed = co_await confirm(
            u"اصلاح رکورد تأییدشده"_s, u"نسخهٔ جدید به پیش‌نویس برمی‌گردد و دوباره به تأیید و انتشار نیاز دارد. ادامه می‌دهید؟"_s);
        if (!self || !confirmed)
            co_return std::nullopt;
    }
    if (!isEditable())
        co_return std::nullopt;
    // A map the form cannot send (an object or an item that is not one) fails the start.
    std::optional<OrderedJson> data = buildRequestData([this] { return payloadData(); }, startFailureText());
    if (!data)
        co_return std::nullopt;
    co_return CorporateWrite{.permission = m_section.savePermission,
                             .endpoint = m_section.save,
                             .action = m_section.saveChallenge(),
                             .body = [this, data = std::move(*data)](const std::optional<QString> &token) {
                                 return saveBody(data, token.value_or(QString()));
                             },
                             .startFailure = startFailureText()};
}

OrderedJson GovernanceEditor::saveBody(const OrderedJson &data, const QString &token) const
{
    return corporateDraftSave(toOrderedJson(m_id), toOrderedJson(m_version), requestId(), token, state() > 1, data);
}

QCoro::Task<> GovernanceEditor::importSource()
{
    const QJsonValue survey = m_data.value(u"surveyId"_s).scalar();
    if (!isEditable() || m_data.value(u"surveyId"_s).isNull())
        co_return;
    const std::optional<ValueList> held = m_data.value(u"candidates"_s).list();
    if (held && !held->isEmpty()) {
        setError(candidatesHeldText());
        rebuild();
        co_return;
    }
    QPointer<GovernanceEditor> self(this);
    setError(std::nullopt);
    setNotice(std::nullopt);
    setBusy(true);
    rebuild();
    const QueryItems query{{u"surveyId"_s, replyValueText(survey)}};
    std::optional<ElectionSourceImport> source;
    try {
        const QJsonValue reply = co_await api()->read(corporate::endpoints::electionSource, query);
        if (self)
            source = readElectionSource(reply);
    } catch (...) {
    }
    if (!self)
        co_return;
    setBusy(false);
    if (allows(m_section.viewPermission)) {
        if (source) {
            m_data.insert(u"title"_s, ContentValue(source->title));
            m_data.insert(u"surveyId"_s, ContentValue(source->surveyId));
            if (source->heldOn)
                m_data.insert(u"heldOn"_s, ContentValue(QJsonValue(*source->heldOn)));
            ValueList candidates;
            for (const QJsonObject &candidate : std::as_const(source->candidates))
                candidates.append(ContentValue(QJsonValue(candidate)));
            m_data.insert(u"candidates"_s, ContentValue(candidates));
            ++m_formVersion;
            setNotice(importedText());
        } else {
            setError(importFailureText());
        }
    }
    rebuild();
    if (edits())
        edits()->check();
}

} // namespace korvath
