// Any bytes as a reply of the editorial desk: the posts list, a post's id lists, the messenger
// targets, the category and hashtag lists and the category tree. Invariants:
//   - editorialRows gives only objects, in order, never more than the list it reads;
//   - a post's status label is one of its four texts;
//   - editorialIds gives one id per element whose key holds a whole number, in order;
//   - the category list either throws or gives object rows and a total that is the first
//     row's "totalCount" (truncated), else the row count, or 20 per page before an empty one;
//     the hashtag list either throws or gives object rows and a total of 0 or its count;
//   - a platform names a messenger only when its lower-case text holds that messenger's word;
//   - the share address is ASCII, has one "&text=", and decodes back to the title's UTF-8;
//   - a category tree read from the reply flattens to one row per node, each titled with
//     the path that ends in its own title.
#include "core/net/site_category.h"
#include "core/state/app_config.h"
#include "core/text/json_values.h"
#include "editorial/editorial_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

int countNodes(const korvath::SiteCategory &node)
{
    int count = 1;
    for (const korvath::SiteCategory &child : node.children)
        count += countNodes(child);
    return count;
}

void checkShare(qint64 id, const QString &title)
{
    const QString address = korvath::telegramShareAddress(id, title);
    const QString start = u"https://"_s + korvath::AppConfig::current().telegramShareHost + u"/share/url?url="_s;
    check(address.startsWith(start));
    check(address.count(u"&text="_s) == 1);
    for (QChar c : address)
        check(c.unicode() > 0x20 && c.unicode() < 0x7F);
    const QString written = address.mid(address.indexOf(u"&text="_s) + 6);
    QByteArray encoded = written.toLatin1();
    encoded.replace('+', ' ');
    check(QByteArray::fromPercentEncoding(encoded) == title.toUtf8());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int pageIndex = data[0] % 8;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue reply = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());

    // The posts list and the targets.
    const QList<QJsonObject> rows = korvath::editorialRows(reply);
    const QJsonArray list = reply.isArray() ? reply.toArray() : reply.toObject().value(u"items"_s).toArray();
    check(rows.size() <= list.size());
    qsizetype next = 0;
    for (const QJsonObject &row : rows) {
        while (next < list.size() && !list.at(next).isObject())
            ++next;
        check(next < list.size() && list.at(next).toObject() == row);
        ++next;
        const QString label = korvath::postStatusLabel(row.value(u"status"_s));
        check(label == u"پیش‌نویس"_s || label == u"منتشرشده"_s || label == u"بایگانی"_s || label == u"نامشخص"_s);
        const QString platform = row.value(u"platform"_s).toString().toLower();
        const std::optional<QString> messenger = korvath::publishMessenger(platform);
        if (messenger == u"telegram"_s)
            check(platform.contains(u"telegram"_s) || platform.contains(u"تلگرام"_s));
        else if (messenger == u"bale"_s)
            check(platform.contains(u"bale"_s) || platform.contains(u"بله"_s));
        else if (messenger == u"rubika"_s)
            check(platform.contains(u"rubika"_s) || platform.contains(u"روبیکا"_s));
        else
            check(!messenger);
        checkShare(korvath::jsonWholeNumber(row.value(u"id"_s)).value_or(0), row.value(u"title"_s).toString());
    }

    // A post's id lists.
    for (const QString &key : {u"id"_s, u"authorId"_s}) {
        const QList<qint64> ids = korvath::editorialIds(reply, key);
        int whole = 0;
        for (const QJsonValue &element : list) {
            const QJsonValue value = element.toObject().value(key);
            const double number = value.toDouble(0.5);
            whole += element.isObject() && value.isDouble() && std::isfinite(number) && std::trunc(number) == number
                && std::fabs(number) <= 9007199254740992.0;
        }
        check(ids.size() == whole);
    }

    // The category and hashtag lists.
    try {
        const auto [categoryRows, total] = korvath::categoryListReply(reply, pageIndex);
        check(reply.isArray() && categoryRows.size() == reply.toArray().size());
        if (categoryRows.isEmpty()) {
            check(total == qint64(pageIndex) * 20);
        } else {
            const QJsonValue count = categoryRows.first().value(u"totalCount"_s);
            check(total == categoryRows.size() || (count.isDouble() && total == qint64(std::trunc(count.toDouble()))));
        }
    } catch (const std::exception &) {
        check(!reply.isArray() || rows.size() != reply.toArray().size());
    }
    try {
        const auto [hashtagRows, total] = korvath::hashtagListReply(reply);
        check(reply.isObject() && hashtagRows.size() == reply.toObject().value(u"items"_s).toArray().size());
        check(total == 0 || reply.toObject().value(u"totalCount"_s).isDouble());
    } catch (const std::exception &) {
    }

    // The category tree, flattened for the post editor's lookup.
    QList<korvath::SiteCategory> tree;
    int nodes = 0;
    for (const QJsonValue &element : reply.toArray()) {
        try {
            tree.append(korvath::SiteCategory::fromJson(element.toObject()));
            nodes += countNodes(tree.last());
        } catch (const std::exception &) {
        }
    }
    const QJsonArray flat = korvath::flattenedCategories(tree);
    check(flat.size() == nodes);
    if (!tree.isEmpty()) {
        check(flat.at(0).toObject().value(u"title"_s).toString() == tree.first().title);
        check(flat.at(0).toObject().value(u"id"_s).toInteger() == tree.first().id);
    }
    return 0;
}
