// Any bytes as a reply of an administration page: the reply checks, the display texts, the
// value tree and the payload must neither crash, leak nor stall, and must keep their promises:
//   - securityRows and contentRows either fail with PortalFailure or give only objects, one
//     per element of the list they read, in order;
//   - securityMap either fails with PortalFailure or gives the object itself;
//   - securityText is never empty; securityDate is "—" or "<date> • HH:MM:SS";
//   - a value tree made from the reply gives the same JSON back, and a deep copy too;
//   - contentPayload over the dynamic-page form has exactly the form's keys;
//   - every member's report text is made: "state" is one of its five names, booleans read
//     "بله" or "خیر", "detail" never fails.
#include "admin_console/content_field.h"
#include "admin_console/content_resource.h"
#include "admin_console/content_value.h"
#include "admin_console/report_facts.h"
#include "admin_console/security_replies.h"
#include "core/net/portal_failure.h"

#include <QJsonArray>
#include <QJsonDocument>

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
        checkRows(value, korvath::securityRows(value));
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
        check(korvath::securityMap(value) == value.toObject() && value.isObject());
    } catch (const korvath::PortalFailure &) {
    }
    check(!korvath::securityText(value).isEmpty());
    const QString date = korvath::securityDate(value);
    check(date == u"—"_s || date.contains(u" • "_s));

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
        const QJsonObject body = korvath::contentPayload(fields, korvath::ValueMap::fromJson(object));
        check(body.size() == fields.size());
    }
    return 0;
}
