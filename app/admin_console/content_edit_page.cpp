#include "admin_console/content_edit_page.h"

#include "admin_console/admin_fact.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "core/kit/focus.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/iso_date_time.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

QString ContentEditPage::dateOrderText()
{
    return u"زمان پایان باید پس از آغاز باشد."_s;
}

ContentEditPage::ContentEditPage(PortalClient *client, const ContentResource &resource, std::optional<qint64> id, QWidget *parent)
    : ConsolePage(client, (id ? u"ویرایش "_s : u"افزودن "_s) + resource.title, parent), m_resource(resource), m_id(id)
{
    setRetry([this] { load(); });
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray {
        return m_form ? QJsonDocument(m_values.toJson()).toJson(QJsonDocument::Compact) : QByteArray();
    });
    start();
}

qint64 ContentEditPage::permission() const
{
    return m_id ? m_resource.editPermission : m_resource.createPermission;
}

void ContentEditPage::load()
{
    QPointer<PortalClient> client(api());
    const std::optional<qint64> id = m_id;
    const Endpoint *record = m_resource.record;
    runLoad(
        [client, id, record]() -> QCoro::Task<QJsonValue> {
            if (!id)
                co_return QJsonObject();
            if (!client || !record)
                throw PortalFailure(invalidReplyText());
            const QueryItems query{{u"id"_s, QString::number(*id)}};
            co_return co_await client->read(*record, query);
        },
        [this](const QJsonValue &reply) { m_values = ValueMap::fromJson(replyObject(reply)); },
        u"اطلاعات ویرایش دریافت نشد."_s, false);
}

bool ContentEditPage::holdsRecord() const
{
    if (!m_id)
        return true;
    const std::optional<qint64> stored = jsonWholeNumber(m_values.value(u"id"_s).toJson());
    return stored && *stored == *m_id;
}

bool ContentEditPage::locked() const
{
    return m_values.value(u"canEdit"_s).scalar() == QJsonValue(false);
}

QWidget *ContentEditPage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    column->addLayout(m_column);
    EditorFooter *footer = makeFooter(u"ذخیرهٔ تغییرات"_s, u"round/check"_s, EditorFooter::cancelText());
    m_save = footer->mainButton();
    m_cancel = footer->backButton();
    connect(footer, &EditorFooter::mainClicked, this, [this] { save(); });
    column->addWidget(footer);
    return body;
}

void ContentEditPage::refreshBody()
{
    // A reload puts a new record in place: the form is made anew over it.
    if (!m_form || !m_form->values().sameAs(m_values)) {
        if (m_form) {
            m_form->hide();
            m_form->deleteLater();
        }
        if (m_lock) {
            m_lock->hide();
            m_lock->deleteLater();
            m_lock = nullptr;
        }
        if (locked()) {
            const ContentValue reason = m_values.value(u"lockReason"_s);
            m_lock = new AdminFact(u"ویرایش بسته است"_s, reason.isNull() ? u"زمان ویرایش گذشته است."_s
                                                                          : replyValueText(reason.toJson()));
            m_column->addWidget(m_lock);
        }
        m_form = new ContentFields(api(), m_resource.fields, m_values, !isBusy() && !locked(), [this] { m_edits->check(); });
        m_column->addWidget(m_form);
        // The record as loaded, with the form's defaults filled in, is what leaving would keep.
        m_edits->reset();
    }
    m_form->setFormEnabled(!isBusy() && !locked());
    m_save->setEnabled(!isBusy() && !isUncertain() && holdsRecord() && !locked());
    m_cancel->setEnabled(!isBusy());
}

QCoro::Task<> ContentEditPage::save()
{
    if (isBusy() || !allows(permission()) || !holdsRecord() || !m_form)
        co_return;
    if (!m_form->validate()) {
        showRefusal();
        refuseAt(m_form->firstInvalid());
        co_return;
    }
    ValueMap body = contentPayloadMap(m_resource.fields, m_values);
    if (m_id) {
        body.insert(u"id"_s, ContentValue(QJsonValue(*m_id)));
        const ContentValue version = m_values.value(u"rowVersion"_s);
        if (!version.isNull())
            body.insert(u"rowVersion"_s, version.deepCopy());
    }
    for (const auto &[start, end] : {std::pair{u"startDate"_s, u"endDate"_s}, std::pair{u"publishDate"_s, u"expireDate"_s}}) {
        const std::optional<QDateTime> from = tehranInstant(body.value(start).toJson());
        const std::optional<QDateTime> to = tehranInstant(body.value(end).toJson());
        if (from && to && *to <= *from) {
            setError(dateOrderText());
            showRefusal();
            refuseAt(m_form->refuse(end, dateOrderText()));
            co_return;
        }
    }
    const Endpoint *write = m_id ? m_resource.update : m_resource.create;
    if (!write)
        co_return;
    QPointer<ContentEditPage> self(this);
    Success close = then([self](const QJsonValue &) {
        if (self)
            self->closeAfterWrite();
    });
    co_await mutateOrdered(permission(), *write, body.toOrderedJson(), close);
}

} // namespace korvath
