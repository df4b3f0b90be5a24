#include "corporate/corporate_payload.h"

#include "admin_console/reply_values.h"
#include "core/net/portal_failure.h"
#include "core/net/request_id.h"
#include "core/text/display_text.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"
#include "system_admin/setting_payload.h"

#include <QJsonObject>

namespace korvath {

using namespace Qt::StringLiterals;

QString corporateRequestId()
{
    return newRequestId();
}

OrderedJson governancePayload(const QList<ContentField> &fields, const ValueMap &values)
{
    OrderedJson payload = settingPayload(fields, values);
    for (const ContentField &field : fields) {
        const std::string key = field.key.toStdString();
        const auto entry = payload.find(key);
        if (entry == payload.end())
            continue;
        if (field.kind == QLatin1String("dateOnly")) {
            if (!entry->is_string())
                continue;
            const std::string text = entry->get<std::string>();
            if (text.empty())
                *entry = nullptr;
            else
                *entry = text.substr(0, text.find('T'));
        } else if (field.kind == QLatin1String("object")) {
            // settingPayload has already refused anything but a map here.
            if (const std::optional<ValueMap> nested = values.value(field.key).map())
                *entry = governancePayload(field.fields, *nested);
        } else if (field.kind == QLatin1String("collection")) {
            const std::optional<ValueList> items = values.value(field.key).list();
            if (!items)
                continue;
            OrderedJson rebuilt = OrderedJson::array();
            for (qsizetype index = 0; index < items->size(); ++index) {
                const std::optional<ValueMap> item = items->at(index).map();
                if (!item)
                    throw PortalFailure(invalidReplyText());
                rebuilt.push_back(governancePayload(field.fields, *item));
            }
            *entry = std::move(rebuilt);
        }
    }
    return payload;
}

OrderedJson corporateDraftSave(const OrderedJson &id, const OrderedJson &version, const QString &requestId,
                               const QString &token, bool editConfirmed, const OrderedJson &data)
{
    OrderedJson record = OrderedJson::object();
    record["id"] = id;
    record["version"] = version;
    record["requestId"] = requestId.toStdString();
    record["altchaToken"] = token.toStdString();
    record["editConfirmed"] = editConfirmed;
    record["data"] = data;
    OrderedJson body = OrderedJson::object();
    body["record"] = std::move(record);
    return body;
}

CorporateReplyOutcome corporateReplyOutcome(const Endpoint &endpoint, const QByteArray &sent, const QJsonValue &reply)
{
    if (reply.isBool() && !reply.toBool())
        return CorporateReplyOutcome::Refused;
    if (!endpoint.givesReceipt())
        return CorporateReplyOutcome::Confirmed;
    if (!reply.isObject())
        return CorporateReplyOutcome::Unknown;
    const OrderedJson body = OrderedJson::parse(sent.constData(), sent.constData() + sent.size(), nullptr, false);
    if (!body.is_object())
        return CorporateReplyOutcome::Unknown;
    const OrderedJson *expected = nullptr;
    if (const auto record = body.find("record"); record != body.end() && record->is_object()) {
        if (const auto id = record->find("id"); id != record->end() && !id->is_null())
            expected = &*id;
    }
    if (!expected) {
        if (const auto id = body.find("id"); id != body.end() && !id->is_null())
            expected = &*id;
    }
    if (!expected)
        return CorporateReplyOutcome::Unknown;
    const QJsonObject receipt = reply.toObject();
    const QJsonValue id = receipt.value(u"id"_s);
    const QJsonValue version = receipt.value(u"version"_s);
    if (id.isUndefined() || toOrderedJson(id) != *expected)
        return CorporateReplyOutcome::Unknown;
    if (!version.isString() || version.toString().isEmpty())
        return CorporateReplyOutcome::Unknown;
    return CorporateReplyOutcome::Confirmed;
}

QList<QPair<QString, QString>> corporateCommandRows(const QList<QPair<QString, QString>> &labels,
                                                    const QJsonValue &receipt)
{
    QList<QPair<QString, QString>> rows;
    if (!receipt.isObject())
        return rows;
    const QJsonObject values = receipt.toObject();
    for (const auto &[key, label] : labels) {
        const QJsonValue value = values.value(key);
        if (value.isNull() || value.isUndefined())
            continue;
        const QString text = replyValueText(value);
        if (value.isBool())
            rows.append({label, value.toBool() ? u"بله"_s : u"خیر"_s});
        else if (isCodeText(text))
            rows.append({label, leftToRightIsolate(text)});
        else if (isIdentifierKey(key))
            rows.append({label, persianDigits(text)});
        else
            rows.append({label, persianNumber(text)});
    }
    return rows;
}

} // namespace korvath
