// Any bytes as a reply of the settings, webhook, release and installation pages, or as a pasted
// release description: the readers must neither crash, leak nor stall, and must keep their
// promises:
//   - after blanking, no "secret" field of any section holds anything but the empty text, at
//     any depth (objects, every item of a collection), and nothing else changed;
//   - settingPayload either fails with PortalFailure or gives only the form's keys, in field
//     order, at every depth, and leaves the value map as it was;
//   - a release description is either refused or gives exactly "platform", "build", "version",
//     "bytes", "sha256", "notes" in that order, from a text of at most 12,000 characters, with a
//     platform "android" or "windows", a build and a size that are whole numbers (the size at
//     least 1) and a digest of 64 lower-case hexadecimal digits; one nested 10,000 deep is
//     refused;
//   - the release rows are the list's objects, in order; a reply that is not a list fails with
//     PortalFailure; the row texts are isolated and end as the page writes them;
//   - the webhook facts and the installation report use only their fixed texts and Persian
//     digits; every count ends with " نصب"; a platform or version list is shown only with rows.
#include "admin_console/content_value.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"
#include "system_admin/admin_setting.h"
#include "system_admin/setting_payload.h"
#include "system_admin/settings_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace korvath;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every secret of the fields, where the map holds one, is the empty text.
void checkBlank(const QList<ContentField> &fields, const ValueMap &values)
{
    for (const ContentField &field : fields) {
        const ContentValue value = values.value(field.key);
        if (field.kind == u"secret"_s) {
            check(value.isString() && value.scalar().toString().isEmpty());
        } else if (field.kind == u"object"_s) {
            if (const auto nested = value.map())
                checkBlank(field.fields, *nested);
        } else if (field.kind == u"collection"_s) {
            const auto items = value.list();
            for (qsizetype i = 0; items && i < items->size(); ++i) {
                if (const auto item = items->at(i).map())
                    checkBlank(field.fields, *item);
            }
        }
    }
}

// The payload holds only the fields' keys, in their order, at every depth.
void checkPayload(const QList<ContentField> &fields, const OrderedJson &payload)
{
    check(payload.is_object());
    qsizetype next = 0;
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        while (next < fields.size() && fields.at(next).key != key)
            ++next;
        check(next < fields.size());
        const ContentField &field = fields.at(next);
        if (field.kind == u"object"_s)
            checkPayload(field.fields, it.value());
        if (field.kind == u"collection"_s) {
            check(it.value().is_array());
            for (const OrderedJson &item : it.value())
                checkPayload(field.fields, item);
        }
        ++next;
    }
}

void exerciseSections(const QJsonObject &object)
{
    for (const AdminSetting &setting : adminSettings()) {
        const QJsonValue inner = object.value(setting.section);
        const QJsonObject section = inner.isObject() ? inner.toObject() : object;
        ValueMap values = ValueMap::fromJson(section);
        const QByteArray before = orderedJsonText(values.toOrderedJson());
        try {
            checkPayload(setting.fields, settingPayload(setting.fields, values));
        } catch (const PortalFailure &) {
        }
        check(orderedJsonText(values.toOrderedJson()) == before);
        blankSettingSecrets(setting.fields, values);
        checkBlank(setting.fields, values);
        settingBotKeys(section);
    }
}

void exerciseDraft(const QString &text)
{
    const std::optional<ReleaseDraft> draft = readReleaseDraft(text);
    if (!draft)
        return;
    check(text.size() <= releaseDraftLimit);
    const OrderedJson &body = draft->body;
    check(body.size() == 6);
    const char *order[] = {"platform", "build", "version", "bytes", "sha256", "notes"};
    auto it = body.begin();
    for (const char *key : order) {
        check(it.key() == key);
        ++it;
    }
    check(body["platform"] == "android" || body["platform"] == "windows");
    check(body["build"].is_number_integer() && body["bytes"].is_number_integer() && body["bytes"].get<qint64>() >= 1);
    check(body["version"].is_string() && body["notes"].is_string());
    static const QRegularExpression digest(u"\\A[0-9a-f]{64}\\z"_s);
    check(digest.match(QString::fromStdString(body["sha256"].get<std::string>())).hasMatch());
}

void exerciseReleases(const QJsonValue &value)
{
    try {
        const QList<QJsonObject> rows = releaseRows(value);
        check(value.isArray());
        qsizetype objects = 0;
        for (const QJsonValue &item : value.toArray())
            objects += item.isObject() ? 1 : 0;
        check(rows.size() == objects);
        for (const QJsonObject &row : rows) {
            const QString version = releaseVersionText(row);
            check(version.startsWith(QChar(0x2066)) && version.endsWith(QChar(0x2069)));
            check(releaseSizeText(row).endsWith(u" مگابایت"_s));
            const QString name = releasePlatformName(row.value(u"platform"_s));
            check(name == u"ویندوز"_s || name == u"اندروید"_s);
            const OrderedJson activation = releaseActivation(row, !releaseEnabled(row));
            check(activation.size() == 3 && activation["enabled"].is_boolean());
        }
    } catch (const PortalFailure &) {
        check(!value.isArray());
    }
}

bool onlyPersianDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            return false;
    }
    return true;
}

void exerciseReports(const QJsonObject &object)
{
    const WebhookFacts facts = webhookFacts(object);
    check(facts.webhook == u"ثبت شده"_s || facts.webhook == u"ثبت نشده"_s);
    check(facts.target == u"مطابق سامانه"_s || facts.target == u"نیازمند بررسی"_s);
    check(facts.secret == u"ذخیره شده"_s || facts.secret == u"ثبت نشده"_s);
    check(!facts.platform.isEmpty());
    check(!facts.pending || onlyPersianDigits(*facts.pending));

    const InstallationReport report = installationReport(object);
    for (const QString &count : report.counts)
        check(onlyPersianDigits(count));
    for (const auto *list : {&report.platforms, &report.versions, &report.days}) {
        if (!*list)
            continue;
        for (const InstallationFact &fact : **list) {
            check(fact.value.endsWith(u" نصب"_s));
            check(onlyPersianDigits(fact.value));
        }
    }
    // A list shown holds rows: platforms and versions one per object, days only parsable ones.
    check(!report.platforms || !report.platforms->isEmpty());
    check(!report.versions || !report.versions->isEmpty());
    if (report.days)
        check(report.days->size() <= object.value(u"newByDay"_s).toArray().size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    exerciseDraft(QString::fromUtf8(bytes));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return 0;
    const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    exerciseReleases(value);
    if (document.isObject()) {
        exerciseSections(document.object());
        exerciseReports(document.object());
    }
    return 0;
}
