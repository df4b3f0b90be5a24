// Any bytes as a reply of an administration page: the reply checks, the display texts, the
// value tree and the payload must neither crash, leak nor stall, and must keep their promises:
//   - replyRows and contentRows either fail with PortalFailure or give only objects, one
//     per element of the list they read, in order;
//   - replyObject either fails with PortalFailure or gives the object itself;
//   - replyText is never empty; replyDate is "—" or "<date> • HH:MM:SS";
//   - a value tree made from the reply gives the same JSON back, and a deep copy too;
//   - contentPayload over the dynamic-page form has exactly the form's keys; its ordered form
//     has them in field order, each block as "id" (when it has one), its fields, "order", and
//     reads back as the same JSON;
//   - tehranInstant gives none or a UTC instant, a zone-less text read at +03:30;
//   - a "url" value holding a control or format character never passes; a "number" value
//     passes only as digits of at most 2^53 − 1;
//   - every member's report text is made: "state" is one of its five names, booleans read
//     "بله" or "خیر", "detail" never fails.
#include "admin_console/content_field.h"
#include "admin_console/content_resource.h"
#include "admin_console/content_value.h"
#include "admin_console/report_facts.h"
#include "admin_console/reply_values.h"
#include "core/net/portal_failure.h"
#include "core/text/iso_date_time.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRows(const QJsonValue &list, const QList<QJsonObject> &rows)
{
    const QJsonArray array = list.toArray();
    check(rows.size() == array.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        check(array.at(i).isObject() && array.at(i).toObject() == rows.at(i));
}

void exercise(const QJsonValue &value)
{
    try {
        checkRows(value, korvath::replyRows(value));
        check(value.isArray());
    } catch (const korvath::PortalFailure &) {
    }
    try {
        const QList<QJsonObject> rows = korvath::contentRows(value);
        const QJsonValue list = value.isObject() ? value.toObject().value(u"items"_s) : value;
        if (list.isNull() || list.isUndefined())
            check(rows.isEmpty());
        else
            checkRows(list, rows);
    } catch (const korvath::PortalFailure &) {
    }
    try {
        check(korvath::replyObject(value) == value.toObject() && value.isObject());
    } catch (const korvath::PortalFailure &) {
    }
    check(!korvath::replyText(value).isEmpty());
    const QString date = korvath::replyDate(value);
    check(date == u"—"_s || date.contains(u" • "_s));

    if (const std::optional<QDateTime> instant = korvath::tehranInstant(value)) {
        check(instant->timeSpec() == Qt::UTC);
        const QString text = korvath::jsonTextForm(value).trimmed();
        if (const std::optional<QDateTime> local = korvath::parseIsoDateTime(text + u"+03:30"_s))
            check(*local == *instant);
    }
    if (value.isString()) {
        const QString text = value.toString();
        const korvath::ContentField url{.key = u"u"_s, .label = u"u"_s, .kind = u"url"_s};
        const bool hidden = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        });
        if (hidden)
            check(korvath::contentTextError(url, text).has_value());
        const korvath::ContentField number{.key = u"n"_s, .label = u"n"_s, .kind = u"number"_s};
        if (!korvath::contentTextError(number, text) && !text.isEmpty()) {
            const std::optional<qint64> whole = korvath::contentWholeNumber(text);
            check(whole && *whole >= 0 && *whole <= 9007199254740991 && QString::number(*whole).size() <= text.size());
        }
    }

    const korvath::ContentValue tree(value);
    check(tree.toJson() == value || (value.isUndefined() && tree.isNull()));
    check(tree.deepCopy().toJson() == tree.toJson());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QJsonValue reply;
    if (document.isArray())
        reply = document.array();
    else if (document.isObject())
        reply = document.object();
    else {
        // A bare value (a text, a number) as the only element of a list.
        const QJsonArray wrapped = QJsonDocument::fromJson("[" + bytes + "]").array();
        reply = wrapped.size() == 1 ? wrapped.at(0) : QJsonValue(QString::fromUtf8(bytes));
    }
    exercise(reply);
    if (reply.isObject()) {
        const QJsonObject object = reply.toObject();
        static const QStringList states{u"پیش‌نویس"_s, u"تأیید شده"_s, u"منتشر شده"_s, u"بایگانی"_s, u"نامشخص"_s};
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            exercise(it.value());
            for (const QString &key : {it.key(), u"state"_s, u"detail"_s, u"action"_s, u"amount"_s, u"changedUtc"_s, u"isCorrect"_s}) {
                const QString text = korvath::reportFactText(key, it.value());
                if (key == u"state"_s)
                    check(states.contains(text));
                if (key == u"isCorrect"_s && it.value().isBool())
                    check(text == (it.value().toBool() ? u"بله"_s : u"خیر"_s));
            }
        }
        const auto &fields = korvath::contentResource(u"/panel/content/page"_s)->fields;
        const korvath::ValueMap values = korvath::ValueMap::fromJson(object);
        const QJsonObject body = korvath::contentPayload(fields, values);
        check(body.size() == fields.size());
        const korvath::ValueMap ordered = korvath::contentPayloadMap(fields, values);
        QStringList keys;
        for (const korvath::ContentField &field : fields)
            keys.append(field.key);
        check(ordered.keys() == keys);
        check(QJsonDocument::fromJson(korvath::orderedJsonText(ordered.toOrderedJson())).object() == body);
        const std::optional<korvath::ValueList> blocks = ordered.value(u"blocks"_s).list();
        check(blocks.has_value());
        for (qsizetype i = 0; i < blocks->size(); ++i) {
            const QStringList members = blocks->at(i).map()->keys();
            check(members.last() == u"order"_s && members.size() >= 5);
            check(members.indexOf(u"id"_s) <= 0);
        }
    }
    return 0;
}
