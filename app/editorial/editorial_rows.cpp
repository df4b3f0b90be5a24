/*
 * Reads the JSON of editorial replies into rows, ids, labels and totals, and builds the address
 * that shares a post. The functions keep no state between calls. Replies are read in two ways:
 * editorialRows, and editorialIds on top of it, pass over what does not fit, while
 * categoryListReply and hashtagListReply go through taxonomyObjectRows, which throws at the first
 * misfit. With the first pair a malformed reply looks like an empty one; callers of the second
 * must expect an exception.
 */
#include "editorial/editorial_rows.h"

#include "core/net/portal_links.h"
#include "core/state/app_config.h"
#include "core/text/json_values.h"

#include <QJsonArray>

#include <stdexcept>
#include <vector>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A query value percent-encoded as UTF-8, a space written as "+".
QString telegramShareQueryValue(const QString &value)
{
    QString written;
    // Works on UTF-8 bytes, so one character may give several escapes: "é" becomes "%C3%A9". The
    // padding keeps two digits for small bytes (a line feed is "%0A"), and a literal "+" becomes
    // "%2B", so it is not read back as a space.
    for (const char byte : value.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~')
            written.append(QLatin1Char(char(c)));
        else if (c == ' ')
            written.append(u'+');
        else
            written.append(u'%' + QString::number(c, 16).toUpper().rightJustified(2, u'0'));
    }
    return written;
}

QList<QJsonObject> taxonomyObjectRows(const QJsonValue &value)
{
    // Also throws for an absent key, whose value is undefined and so no array.
    if (!value.isArray())
        throw std::runtime_error("the list is not an array");
    QList<QJsonObject> rows;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            throw std::runtime_error("a row is not an object");
        rows.append(element.toObject());
    }
    return rows;
}

} // namespace

QList<QJsonObject> editorialRows(const QJsonValue &data)
{
    QJsonArray array;
    if (data.isArray())
        array = data.toArray();
    else if (data.isObject() && data.toObject().value(u"items"_s).isArray())
        array = data.toObject().value(u"items"_s).toArray();
    QList<QJsonObject> rows;
    rows.reserve(array.size());
    for (const QJsonValue &element : std::as_const(array)) {
        if (element.isObject())
            rows.append(element.toObject());
    }
    return rows;
}

QString postStatusLabel(const QJsonValue &status)
{
    switch (jsonWholeNumber(status).value_or(0)) {
    case 1:
        return u"پیش‌نویس"_s;
    case 2:
        return u"منتشرشده"_s;
    case 3:
        return u"بایگانی"_s;
    default:
        return u"نامشخص"_s;
    }
}

QList<qint64> editorialIds(const QJsonValue &rows, const QString &key)
{
    QList<qint64> ids;
    for (const QJsonObject &row : editorialRows(rows)) {
        if (const std::optional<qint64> id = jsonWholeNumber(row.value(key)))
            ids.append(*id);
    }
    return ids;
}

std::optional<QString> publishMessenger(const QString &platform)
{
    const QString lower = platform.toLower();
    if (lower.contains(u"telegram"_s) || lower.contains(u"تلگرام"_s))
        return u"telegram"_s;
    if (lower.contains(u"bale"_s) || lower.contains(u"بله"_s))
        return u"bale"_s;
    if (lower.contains(u"rubika"_s) || lower.contains(u"روبیکا"_s))
        return u"rubika"_s;
    return std::nullopt;
}

QString telegramShareAddress(qint64 postId, const QString &title)
{
    // The link is encoded whole, so an "&" inside it cannot end the url value early.
    return u"https://"_s + AppConfig::current().telegramShareHost + u"/share/url?url="_s
        + telegramShareQueryValue(publicPostLink(postId, title)) + u"&text="_s + telegramShareQueryValue(title);
}

QJsonArray flattenedCategories(const QList<SiteCategory> &tree)
{
    QJsonArray rows;
    struct Pending
    {
        const SiteCategory *node;
        QString prefix;
    };
    // A stack: siblings are pushed last to first so that they pop in order. For A (children B, C)
    // and D the rows are "A", "A / B", "A / C", "D". The node pointers lead into `tree`, which
    // must stay unchanged meanwhile.
    std::vector<Pending> pending;
    for (qsizetype i = tree.size(); i > 0; --i)
        pending.push_back({&tree.at(i - 1), QString()});
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        rows.append(QJsonObject{{u"id"_s, next.node->id}, {u"title"_s, QString(next.prefix + next.node->title)}});
        const QString prefix = next.prefix + next.node->title + u" / "_s;
        for (qsizetype i = next.node->children.size(); i > 0; --i)
            pending.push_back({&next.node->children.at(i - 1), prefix});
    }
    return rows;
}

std::pair<QList<QJsonObject>, qint64> categoryListReply(const QJsonValue &reply, int pageIndex)
{
    const QList<QJsonObject> rows = taxonomyObjectRows(reply);
    // The total rides on the first row; without it the rows count, and an empty page beyond
    // the end keeps a pager that leads back.
    qint64 total = qint64(pageIndex) * 20;
    // An empty page at index 3 keeps 60; at index 0 it gives 0.
    if (!rows.isEmpty())
        total = jsonIntegerPartWithin(rows.first().value(u"totalCount"_s)).value_or(rows.size());
    return {rows, total};
}

std::pair<QList<QJsonObject>, qint64> hashtagListReply(const QJsonValue &reply)
{
    if (!reply.isObject())
        throw std::runtime_error("the list is not an object");
    const QList<QJsonObject> rows = taxonomyObjectRows(reply.toObject().value(u"items"_s));
    // The count stands beside the items, not on a row, so an empty page still carries it.
    return {rows, jsonIntegerPartWithin(reply.toObject().value(u"totalCount"_s)).value_or(0)};
}

} // namespace korvath
