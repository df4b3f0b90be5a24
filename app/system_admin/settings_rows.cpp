/*
 * Turns server replies and a pasted release description into the texts, rows and request bodies of
 * the settings pages. The readers are free functions that share only constants and small helpers,
 * so they can be called in any order. Bad input ends in different ways: releaseRows throws,
 * readReleaseDraft returns nullopt, and the display readers mostly fall back to a default such as
 * zero or "سایر".
 */
#include "system_admin/settings_rows.h"

#include "admin_console/reply_values.h"
#include "core/net/portal_failure.h"
#include "core/text/display_text.h"
#include "core/text/iso_date_time.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The Unicode isolate pair: text between the two is laid out left to right inside a Persian label.
// Each opening mark needs its closing one, or the rest of the label falls inside the isolate too.
const QChar rowsLeftToRight(0x2066);
const QChar rowsPopIsolate(0x2069);

bool rowsExactlyTrue(const QJsonValue &value)
{
    // The text "true", the number 1 and a missing member all give false.
    return value.isBool() && value.toBool();
}

// A count as the pages write it: Persian digits with thousands separators, 0 when missing.
QString rowsCount(const QJsonValue &value)
{
    // A key absent from the object reads as undefined and a key sent as null reads as null, so
    // both are tested.
    if (value.isUndefined() || value.isNull())
        return persianNumber(u"0"_s);
    return persianNumber(jsonTextForm(value));
}

// The elements of a list member that are objects; none when the member is not a list or holds
// no object (skipping the others leaves nothing to show).
std::optional<QList<QJsonObject>> rowsObjects(const QJsonObject &reply, const QString &key)
{
    const QJsonValue value = reply.value(key);
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isObject())
            objects.append(item.toObject());
    }
    // A list such as [1, "a"] ends here just as [] does, and the report then leaves that part
    // unset.
    if (objects.isEmpty())
        return std::nullopt;
    return objects;
}

} // namespace

void blankSettingSecrets(const QList<ContentField> &fields, ValueMap &values)
{
    for (const ContentField &field : fields) {
        if (field.kind == u"secret"_s) {
            // The insert adds the key even where the map lacked it, so a settingPayload built from
            // this map carries the field as an empty text instead of leaving it out.
            values.insert(field.key, ContentValue(QJsonValue(QString())));
        } else if (field.kind == u"object"_s) {
            if (std::optional<ValueMap> nested = values.value(field.key).map())
                blankSettingSecrets(field.fields, *nested);
        } else if (field.kind == u"collection"_s) {
            const std::optional<ValueList> items = values.value(field.key).list();
            for (qsizetype i = 0; items && i < items->size(); ++i) {
                if (std::optional<ValueMap> item = items->at(i).map())
                    blankSettingSecrets(field.fields, *item);
            }
        }
    }
}

QStringList settingBotKeys(const QJsonObject &section)
{
    QStringList keys;
    // toArray() and toObject() give empty results for other types, so a bad list or item needs no
    // test of its own: an item such as 5 has no "key" and is skipped.
    for (const QJsonValue &bot : section.value(u"bots"_s).toArray()) {
        const QJsonValue key = bot.toObject().value(u"key"_s);
        if (key.isString())
            keys.append(key.toString());
    }
    return keys;
}

WebhookFacts webhookFacts(const QJsonObject &status)
{
    WebhookFacts facts;
    facts.platform = replyText(status.value(u"platform"_s));
    // Missing flags take the negative wording, so an empty status reads "ثبت نشده", "نیازمند
    // بررسی" and "ثبت نشده".
    facts.webhook = rowsExactlyTrue(status.value(u"isConfigured"_s)) ? u"ثبت شده"_s : u"ثبت نشده"_s;
    facts.target = rowsExactlyTrue(status.value(u"matchesTarget"_s)) ? u"مطابق سامانه"_s : u"نیازمند بررسی"_s;
    facts.secret = rowsExactlyTrue(status.value(u"hasWebhookSecret"_s)) ? u"ذخیره شده"_s : u"ثبت نشده"_s;
    const QJsonValue provider = status.value(u"provider"_s);
    if (provider.isObject())
        facts.pending = rowsCount(provider.toObject().value(u"pendingUpdateCount"_s));
    return facts;
}

std::optional<ReleaseDraft> readReleaseDraft(const QString &text)
{
    // size() counts UTF-16 units, so an emoji outside the basic plane takes two of the 12,000.
    // Testing before the parse keeps an overlong text from being parsed at all.
    if (text.size() > releaseDraftLimit)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A text such as [] parses without error, so the object test is needed as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject draft = document.object();
    const std::optional<qint64> build = jsonWholeNumber(draft.value(u"build"_s));
    const std::optional<qint64> bytes = jsonWholeNumber(draft.value(u"bytes"_s));
    const QJsonValue version = draft.value(u"version"_s);
    const QJsonValue sha256 = draft.value(u"sha256"_s);
    const QJsonValue notes = draft.value(u"notes"_s);
    const QJsonValue platform = draft.value(u"platform"_s);
    // The update check refuses any other digest or an empty file, so such a draft is refused here.
    static const QRegularExpression digest(u"\\A[0-9a-f]{64}\\z"_s);
    // The optionals are tested first, so *bytes is read only when it holds a value. The digest
    // pattern ends in \z because $ would also accept a trailing newline.
    if (!build || !bytes || *bytes < 1 || !version.isString() || !sha256.isString()
        || !digest.match(sha256.toString()).hasMatch() || !notes.isString())
        return std::nullopt;
    QString platformName = u"android"_s;
    if (!platform.isUndefined() && !platform.isNull()) {
        // Comparing whole QJsonValues tests type and text at once: "Android" or the number 1 is
        // refused, and toString() below has a real text to read.
        if (platform != QJsonValue(u"android"_s) && platform != QJsonValue(u"windows"_s))
            return std::nullopt;
        platformName = platform.toString();
    }
    ReleaseDraft made;
    // The body is rebuilt member by member, so other members of the pasted text are dropped and
    // the order of these assignments is the order sent.
    made.body = OrderedJson::object();
    made.body["platform"] = platformName.toStdString();
    made.body["build"] = *build;
    made.body["version"] = version.toString().toStdString();
    made.body["bytes"] = *bytes;
    made.body["sha256"] = sha256.toString().toStdString();
    made.body["notes"] = notes.toString().toStdString();
    // What the update check offers: notes that are not blank and a version such as 1.2.3.
    static const QRegularExpression offeredVersion(u"\\A[0-9]+\\.[0-9]+\\.[0-9]+(?:-[A-Za-z0-9.-]+)?\\z"_s);
    // This only flags the draft, which is still returned. "1.2" or "v1.2.3" sets the flag, as do
    // notes of spaces alone, while "1.2.3-beta.1" with real notes does not.
    made.notOffered = notes.toString().trimmed().isEmpty() || !offeredVersion.match(version.toString()).hasMatch();
    return made;
}

QList<QJsonObject> releaseRows(const QJsonValue &reply)
{
    // Only a reply that is no array throws; an empty array is a valid list without rows.
    if (!reply.isArray())
        throw PortalFailure(invalidReplyText());
    QList<QJsonObject> rows;
    for (const QJsonValue &item : reply.toArray()) {
        if (item.isObject())
            rows.append(item.toObject());
    }
    return rows;
}

QString releasePlatformName(const QJsonValue &platform)
{
    // The fallback agrees with readReleaseDraft and releaseActivation, which also take a missing
    // platform for android.
    return platform == QJsonValue(u"windows"_s) ? u"ویندوز"_s : u"اندروید"_s;
}

bool releaseEnabled(const QJsonObject &row)
{
    return rowsExactlyTrue(row.value(u"enabled"_s));
}

QString releaseVersionText(const QJsonObject &row)
{
    // One isolate around both parts keeps the version ahead of the build within right-to-left
    // text.
    return leftToRightIsolate(shownDigits(jsonTextForm(row.value(u"version"_s))) + u" / "_s
                              + shownDigits(jsonTextForm(row.value(u"build"_s))));
}

QString releaseSizeText(const QJsonObject &row)
{
    const QJsonValue bytes = row.value(u"bytes"_s);
    // A megabyte here is 1024 × 1024 bytes: 1572864 gives 1.5, and 50000 rounds down to 0.0. A
    // size sent as text counts as 0.
    const double megabytes = bytes.isDouble() ? bytes.toDouble() / 1048576.0 : 0.0;
    return persianNumber(QString::number(megabytes, 'f', 1)) + u" مگابایت"_s;
}

OrderedJson releaseActivation(const QJsonObject &row, bool enable)
{
    const QJsonValue platform = row.value(u"platform"_s);
    OrderedJson body = OrderedJson::object();
    body["build"] = toOrderedJson(row.value(u"build"_s));
    body["enabled"] = enable;
    // Only a missing or null platform is replaced; another value goes back as the row gave it, as
    // the build does.
    body["platform"] = platform.isUndefined() || platform.isNull() ? OrderedJson("android") : toOrderedJson(platform);
    return body;
}

QString installationPlatform(const QJsonValue &platform)
{
    static const QList<QPair<QString, QString>> names{{u"android"_s, u"اندروید"_s}, {u"windows"_s, u"ویندوز"_s},
                                                      {u"ios"_s, u"آیفون"_s},       {u"macos"_s, u"مک"_s},
                                                      {u"linux"_s, u"لینوکس"_s}};
    // Both the platform and the version lists of the report are named through this table, so a new
    // platform needs just one more pair.
    for (const auto &[code, name] : names) {
        if (platform == QJsonValue(code))
            return name;
    }
    return u"سایر"_s;
}

InstallationReport installationReport(const QJsonObject &statistics)
{
    InstallationReport report;
    const std::array<QString, 4> keys{u"total"_s, u"new30Days"_s, u"seen7Days"_s, u"seen30Days"_s};
    // The position links each key to its count, so the order of keys must stay that of
    // InstallationReport::counts.
    for (size_t i = 0; i < keys.size(); ++i)
        report.counts[i] = rowsCount(statistics.value(keys[i]));
    const QString installs = u" نصب"_s;
    if (const auto platforms = rowsObjects(statistics, u"platforms"_s)) {
        // The optional must hold a list before append() can reach it through the arrow.
        report.platforms.emplace();
        for (const QJsonObject &item : *platforms)
            report.platforms->append(
                {installationPlatform(item.value(u"platform"_s)), rowsCount(item.value(u"count"_s)) + installs});
    }
    if (const auto versions = rowsObjects(statistics, u"versions"_s)) {
        report.versions.emplace();
        for (const QJsonObject &item : *versions) {
            // The kit's text layout breaks a line at U+2028, not at "\n".
            const QString label = installationPlatform(item.value(u"platform"_s)) + QChar(QChar::LineSeparator)
                + u"نسخهٔ "_s + rowsLeftToRight
                + persianDigits(jsonTextForm(item.value(u"version"_s))) + rowsPopIsolate + u" · ساخت "_s
                + persianDigits(jsonTextForm(item.value(u"build"_s)));
            report.versions->append({label, rowsCount(item.value(u"count"_s)) + installs});
        }
    }
    if (const auto days = rowsObjects(statistics, u"newByDay"_s)) {
        // Set before the dates are read, so days holds an empty list, not nullopt, when every item
        // is skipped.
        report.days.emplace();
        for (const QJsonObject &item : *days) {
            const QJsonValue date = item.value(u"date"_s);
            // A date that is no text or cannot be parsed drops this one item, and the remaining
            // days keep their order.
            const std::optional<QDateTime> day = date.isString() ? parseIsoDateTime(date.toString()) : std::nullopt;
            // The Solar calendar is written for years from 1601 on; earlier ones are no report day.
            if (!day || day->date().year() < 1601)
                continue;
            report.days->append({persianDate(day->date()), rowsCount(item.value(u"count"_s)) + installs});
        }
    }
    return report;
}

} // namespace korvath
