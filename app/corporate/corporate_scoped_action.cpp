#include "corporate/corporate_scoped_action.h"

#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "core/net/permissions.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_payload.h"
#include "core/kit/card_surface.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The record's line on the page: its data's "title", else its own "title", else the page's.
QString scopedRecordTitle(const std::optional<QJsonObject> &record, const QString &fallback)
{
    if (!record)
        return fallback;
    for (const QJsonValue &value : {record->value(u"data"_s).toObject().value(u"title"_s), record->value(u"title"_s)}) {
        if (!value.isNull() && !value.isUndefined())
            return replyValueText(value);
    }
    return fallback;
}

OrderedJson scopedPhotoVersion(const QJsonObject &photo)
{
    return OrderedJson{{"id", toOrderedJson(photo.value(u"id"_s))}, {"version", toOrderedJson(photo.value(u"version"_s))}};
}

CorporateScopedActionShape scopedDocumentChange(const QJsonObject &document, bool publish)
{
    CorporateScopedActionShape shape{.title = publish ? u"انتشار سند"_s : u"بایگانی سند"_s,
                                   .endpoint = corporate::endpoints::documentChange,
                                   .action = publish ? u"reports.publish"_s : u"documents.delete"_s,
                                   .permission = publish ? Permission::recordsPublish : Permission::documentsArchive};
    shape.basePayload["expectedState"] = toOrderedJson(document.value(u"state"_s));
    shape.basePayload["publish"] = publish;
    shape.record = document;
    shape.wrapInRecord = true;
    return shape;
}

} // namespace

CorporateScopedActionShape assetDeleteAction(const QJsonObject &asset)
{
    CorporateScopedActionShape shape{
        .title = u"حذف اموال"_s, .endpoint = corporate::endpoints::assetDelete, .permission = Permission::assetsDelete};
    shape.record = asset;
    return shape;
}

CorporateScopedActionShape assetPhotoDeleteAction(const QJsonObject &photo)
{
    CorporateScopedActionShape shape{
        .title = u"حذف تصویر"_s, .endpoint = corporate::endpoints::assetPhotoDelete, .permission = Permission::assetsDelete};
    shape.record = photo;
    return shape;
}

CorporateScopedActionShape mainAssetPhotoAction(const QJsonValue &assetId, const QJsonObject &chosen,
                                               const QList<QJsonObject> &photos)
{
    CorporateScopedActionShape shape{
        .title = u"انتخاب تصویر اصلی"_s, .endpoint = corporate::endpoints::assetPhotoOrder, .permission = Permission::assetsEdit};
    OrderedJson order = OrderedJson::array({scopedPhotoVersion(chosen)});
    for (const QJsonObject &photo : photos) {
        if (photo.value(u"id"_s) != chosen.value(u"id"_s))
            order.push_back(scopedPhotoVersion(photo));
    }
    shape.basePayload["assetId"] = toOrderedJson(assetId);
    shape.basePayload["photos"] = std::move(order);
    return shape;
}

CorporateScopedActionShape documentPublishAction(const QJsonObject &document)
{
    return scopedDocumentChange(document, true);
}

CorporateScopedActionShape documentArchiveAction(const QJsonObject &document)
{
    return scopedDocumentChange(document, false);
}

CorporateScopedActionShape reportPublicationAction(const QJsonObject &row, bool withdraw)
{
    CorporateScopedActionShape shape{.title = withdraw ? u"توقف انتشار گزارش"_s : u"انتشار گزارش"_s,
                                   .endpoint = corporate::endpoints::reportChange,
                                   .action = u"reports.publish"_s,
                                   .permission = Permission::recordsPublish};
    shape.basePayload["withdraw"] = withdraw;
    shape.record = row;
    shape.wrapInRecord = true;
    return shape;
}

CorporateScopedActionShape metricOperationAction(const QJsonObject &metric, MetricOperation operation)
{
    struct Operation
    {
        const char *name;
        QString title;
    };
    const Operation shown = [operation]() -> Operation {
        switch (operation) {
        case MetricOperation::Confirm:
            return {"confirm", u"تأیید آمار"_s};
        case MetricOperation::Publish:
            return {"publish", u"انتشار آمار"_s};
        case MetricOperation::Withdraw:
            return {"withdraw", u"توقف انتشار آمار"_s};
        case MetricOperation::Revise:
            break;
        }
        return {"revise", u"بازگشت به پیش‌نویس"_s};
    }();
    // Publication belongs to the publishers; the other changes to those who keep the metrics.
    const bool publication = operation == MetricOperation::Publish || operation == MetricOperation::Withdraw;
    CorporateScopedActionShape shape{.title = shown.title,
                                   .endpoint = corporate::endpoints::metricChange,
                                   .action = publication ? u"reports.publish"_s : u"metrics.save"_s,
                                   .permission = publication ? Permission::recordsPublish : Permission::metricsSave};
    shape.basePayload["expectedState"] = toOrderedJson(metric.value(u"state"_s));
    shape.basePayload["operation"] = shown.name;
    shape.fields = {ContentField{.key = u"reason"_s,
                                .label = u"دلیل اقدام"_s,
                                .kind = u"long"_s,
                                .required = operation == MetricOperation::Withdraw || operation == MetricOperation::Revise,
                                .maxLength = 2000}};
    shape.record = metric;
    shape.wrapInRecord = true;
    return shape;
}

QString CorporateScopedAction::confirmText()
{
    return u"این اقدام برای همین نسخه از رکورد ثبت شود؟"_s;
}

QString CorporateScopedAction::startFailureText()
{
    return u"اقدام آغاز نشد. دوباره تلاش کنید."_s;
}

CorporateScopedAction::CorporateScopedAction(PortalClient *client, CorporateScopedActionShape shape, QWidget *parent)
    : CorporateMutation(client, shape.title, parent), m_shape(std::move(shape))
{
    if (!m_shape.basePayload.is_object())
        m_shape.basePayload = OrderedJson::object();
    start();
}

QCoro::Task<bool> CorporateScopedAction::run(QWidget *place, PortalClient *client, CorporateScopedActionShape shape)
{
    auto *page = new CorporateScopedAction(client, std::move(shape));
    auto done = std::make_shared<bool>(false);
    connect(page, &CorporateScopedAction::confirmed, page, [done] { *done = true; });
    co_await pushAndWait(place, page, u"/panel/corporate/action"_s);
    co_return *done;
}

QWidget *CorporateScopedAction::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_recordLine = new TextBlock(scopedRecordTitle(m_shape.record, m_shape.title));
    m_recordLine->setTextStyle(currentTheme().titleSmall);
    // The record stays in view while the answer to a press comes and goes by the buttons.
    setPinnedHeader(new CardSurface(m_recordLine));
    m_form = makeTrackedForm(m_shape.fields, m_values, true);
    column->addWidget(m_form);
    column->addWidget(makeWriteFooter(u"تأیید اقدام"_s, u"round/check"_s, EditorFooter::cancelText()));
    return body;
}

void CorporateScopedAction::refreshBody()
{
    m_form->setFormEnabled(!isBusy() && !isUncertain());
    showMainButton(true);
}

OrderedJson CorporateScopedAction::body(const std::optional<QString> &token) const
{
    OrderedJson body = m_shape.basePayload;
    const OrderedJson extra = governancePayload(m_shape.fields, m_values);
    for (const auto &[key, value] : extra.items())
        body[key] = value;
    OrderedJson part = OrderedJson::object();
    if (m_shape.record) {
        part["id"] = toOrderedJson(m_shape.record->value(u"id"_s));
        part["version"] = toOrderedJson(m_shape.record->value(u"version"_s));
    }
    part["requestId"] = requestId().toStdString();
    if (token)
        part["altchaToken"] = token->toStdString();
    if (m_shape.wrapInRecord && m_shape.record) {
        body["record"] = std::move(part);
    } else {
        for (const auto &[key, value] : part.items())
            body[key] = value;
    }
    return body;
}

QCoro::Task<std::optional<CorporateWrite>> CorporateScopedAction::prepareWrite()
{
    if (!formPasses(m_form))
        co_return std::nullopt;
    QPointer<CorporateScopedAction> self(this);
    const bool confirmed = co_await confirm(m_shape.title, confirmText());
    if (!self || !confirmed || !allows(m_shape.permission))
        co_return std::nullopt;
    co_return CorporateWrite{.permission = m_shape.permission,
                             .endpoint = m_shape.endpoint,
                             .action = m_shape.action,
                             .body = [this](const std::optional<QString> &token) { return body(token); },
                             .startFailure = startFailureText()};
}

QCoro::Task<> CorporateScopedAction::writeConfirmed(bool)
{
    Q_EMIT confirmed();
    closeAfterWrite();
    co_return;
}

} // namespace korvath
