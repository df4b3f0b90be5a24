#include "corporate/corporate_page_replies.h"

#include "admin_console/reply_values.h"
#include "core/net/portal_failure.h"
#include "core/net/whole_document.h"
#include "core/text/ordered_json.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <cmath>
#include <set>
#include <string>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QString pageRepliesCut(const QJsonValue &value)
{
    const QString text = value.isString() ? value.toString() : QString();
    const qsizetype at = text.indexOf(u'T');
    return at >= 0 ? text.left(at) : text;
}

// The member's integer, or none (absent, null or no whole number).
std::optional<qint64> pageRepliesWhole(const OrderedJson &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    if (found->is_number_integer())
        return found->get<qint64>();
    if (found->is_number_float()) {
        const double number = found->get<double>();
        if (std::abs(number) < 9007199254740992.0 && number == std::trunc(number))
            return qint64(number);
    }
    return std::nullopt;
}

std::string pageRepliesRuleText(const OrderedJson &rule, const char *key)
{
    if (!rule.is_object())
        return "null";
    const auto found = rule.find(key);
    return found == rule.end() ? std::string("null") : found->dump();
}

} // namespace

QString documentDigest(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool documentDownloadMatches(const QByteArray &bytes, const QJsonObject &row)
{
    const QJsonObject data = row.value(u"data"_s).toObject();
    const QJsonValue size = data.value(u"sizeBytes"_s);
    const QJsonValue digest = data.value(u"sha256"_s);
    if (!size.isDouble() || !digest.isString() || size.toDouble() != double(bytes.size()))
        return false;
    return documentDigest(bytes) == digest.toString().toLower();
}

OrderedJson documentUploadMetadata(int ownerKind, const QString &ownerId, const OrderedJson &values,
                                   const QString &requestId, const QString &token, const PickedPrivateFile &file,
                                   const QString &digest)
{
    const auto value = [&values](const char *key) {
        const auto found = values.find(key);
        return found == values.end() ? OrderedJson() : *found;
    };
    const OrderedJson documentKind = value("documentKind");
    const bool internalOnly = value("internalOnly") == OrderedJson(true) || documentKind == OrderedJson(1);
    const bool published = value("published") == OrderedJson(true) && !internalOnly;

    OrderedJson metadata = OrderedJson::object();
    metadata["ownerKind"] = ownerKind;
    metadata["ownerId"] = ownerId.toStdString();
    metadata["occurredOn"] = value("occurredOn");
    metadata["requestId"] = requestId.toStdString();
    metadata["altchaToken"] = token.toStdString();
    metadata["internalOnly"] = internalOnly;
    OrderedJson data = OrderedJson::object();
    data["title"] = value("title");
    data["fileName"] = file.fileName.toStdString();
    data["contentType"] = file.contentType.toStdString();
    data["sizeBytes"] = qint64(file.bytes.size());
    data["sha256"] = digest.toStdString();
    data["documentKind"] = documentKind;
    data["internalOnly"] = internalOnly;
    OrderedJson disclosure = OrderedJson::object();
    disclosure["published"] = published;
    disclosure["showName"] = false;
    disclosure["showAmount"] = false;
    disclosure["publicSummary"] = "";
    data["disclosure"] = disclosure;
    metadata["data"] = data;
    return metadata;
}

bool documentReceiptComplete(const QJsonValue &reply, const QString &requestId)
{
    const QJsonObject receipt = reply.toObject();
    return reply.isObject() && receipt.value(u"id"_s) == QJsonValue(requestId) && receipt.value(u"version"_s).isString();
}

QJsonObject reportDetailReply(const QJsonValue &reply, const QString &id)
{
    const QJsonValue row = reply.toObject().value(u"row"_s);
    if (!reply.isObject() || !row.isObject() || replyValueText(row.toObject().value(u"id"_s)) != id)
        throw PortalFailure(u"جزئیات گزارش دریافت نشد."_s);
    return reply.toObject();
}

CorporateQuery reportRangeQuery(const QJsonObject &values)
{
    CorporateQuery query;
    for (const QString &key : {u"from"_s, u"to"_s}) {
        const QString date = pageRepliesCut(values.value(key));
        if (!date.isEmpty())
            query.append({key, date});
    }
    return query;
}

bool reportExportAccepted(const QByteArray &bytes)
{
    return wholeZip(bytes);
}

QJsonObject policyRecordReply(const QJsonValue &reply)
{
    const QJsonObject record = reply.toObject();
    if (!reply.isObject() || !record.value(u"id"_s).isString() || !record.value(u"version"_s).isString()
        || !record.value(u"data"_s).isObject())
        throw PortalFailure(u"نسخهٔ معتبر دریافت نشد."_s);
    return record;
}

bool policyFiscalStartValid(const OrderedJson &data)
{
    if (!data.is_object())
        return false;
    const std::optional<qint64> month = pageRepliesWhole(data, "fiscalStartMonth");
    const std::optional<qint64> day = pageRepliesWhole(data, "fiscalStartDay");
    if (!month || !day || *month < 1 || *month > 12)
        return false;
    const qint64 length = *month <= 6 ? 31 : *month <= 11 ? 30 : 29;
    return *day >= 1 && *day <= length;
}

bool policyRulesDuplicated(const OrderedJson &data)
{
    if (!data.is_object())
        return false;
    const auto rules = data.find("attachmentRules");
    if (rules == data.end() || !rules->is_array())
        return false;
    std::set<std::string> seen;
    for (const OrderedJson &rule : *rules) {
        const std::string key = pageRepliesRuleText(rule, "ownerKind") + ':' + pageRepliesRuleText(rule, "stage") + ':'
            + pageRepliesRuleText(rule, "documentKind");
        if (!seen.insert(key).second)
            return true;
    }
    return false;
}

QJsonObject messageDetailReply(const QJsonValue &reply, qint64 id)
{
    const QJsonObject detail = reply.toObject();
    const QJsonValue given = detail.value(u"id"_s);
    if (!reply.isObject() || !given.isDouble() || given.toDouble() != double(id) || !detail.value(u"body"_s).isString())
        throw PortalFailure(u"پیام معتبر دریافت نشد."_s);
    return detail;
}

CorporateQuery messagesQuery(int page, const QString &search, std::optional<bool> readFilter)
{
    CorporateQuery query{{u"page"_s, QString::number(page)}, {u"pageSize"_s, u"20"_s}};
    const QString trimmed = search.trimmed();
    if (!trimmed.isEmpty())
        query.append({u"search"_s, trimmed});
    if (readFilter)
        query.append({u"isRead"_s, *readFilter ? u"true"_s : u"false"_s});
    return query;
}

} // namespace korvath
