#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "core/text/ordered_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace korvath {

// The pure readers of the settings, webhook, release and installation pages: what they make
// of the server's replies and of a pasted release description, without a screen.

// Secrets are write-only: every "secret" field of the map, at any depth (inside objects and in
// every item of a collection), becomes the empty text, whatever the map held. The server keeps
// its stored value when it gets an empty one back.
void blankSettingSecrets(const QList<ContentField> &fields, ValueMap &values);

// The "key" texts of a bots section's "bots" list, in order; items without a text key are left
// out, and a missing or malformed list gives none.
QStringList settingBotKeys(const QJsonObject &section);

// What the webhook page shows of a status reply. A flag counts only when it is exactly true.
struct WebhookFacts
{
    QString platform;   // replyText of "platform"
    QString webhook;    // "ثبت شده" / "ثبت نشده"
    QString target;     // "مطابق سامانه" / "نیازمند بررسی"
    QString secret;     // "ذخیره شده" / "ثبت نشده"
    // Only when "provider" is an object: its "pendingUpdateCount" in Persian digits, 0 when
    // missing or null.
    std::optional<QString> pending;
};
WebhookFacts webhookFacts(const QJsonObject &status);

// A pasted release description that may be sent: the Create body in the agreed member order
// ("platform", "build", "version", "bytes", "sha256", "notes") and whether the update check
// would pass it over (empty notes, or a version not of the form 1.2.3).
struct ReleaseDraft
{
    OrderedJson body;
    bool notOffered = false;
};
inline constexpr int releaseDraftLimit = 12000;
// None when the text is not a JSON object of at most 12,000 characters with a whole "build", a
// text "version", a whole "bytes" of at least 1, a "sha256" of 64 lower-case hexadecimal
// digits, a text "notes" and a "platform" that is absent, null, "android" or "windows".
std::optional<ReleaseDraft> readReleaseDraft(const QString &text);

// The rows of a release list: its object elements in order; a reply that is not a list fails
// (PortalFailure "پاسخ سرور معتبر نیست.").
QList<QJsonObject> releaseRows(const QJsonValue &reply);
// "ویندوز" for "windows", else "اندروید".
QString releasePlatformName(const QJsonValue &platform);
// Only the value true counts.
bool releaseEnabled(const QJsonObject &row);
// The version, " / " and the build in one left-to-right isolate, each in Persian digits unless
// it is code ("v12").
QString releaseVersionText(const QJsonObject &row);
// The size in megabytes with one decimal, Persian digits, then " مگابایت"; none counts as 0.
QString releaseSizeText(const QJsonObject &row);
// The Activate body for a row: {"build", "enabled", "platform"} ("android" when it has none).
OrderedJson releaseActivation(const QJsonObject &row, bool enable);

// The installation report as the page shows it.
struct InstallationFact
{
    QString label;
    QString value;
};
struct InstallationReport
{
    // "total", "new30Days", "seen7Days", "seen30Days" in Persian digits; missing counts as 0.
    std::array<QString, 4> counts;
    // Present only when the reply's member is a list holding at least one object.
    std::optional<QList<InstallationFact>> platforms;
    std::optional<QList<InstallationFact>> versions;
    std::optional<QList<InstallationFact>> days;
};
InstallationReport installationReport(const QJsonObject &statistics);
// A version's label is the platform name, a line break (U+2028), "نسخهٔ ", the version isolated
// left to right, " · ساخت " and the build, in Persian digits.
// "android" "اندروید", "windows" "ویندوز", "ios" "آیفون", "macos" "مک", "linux" "لینوکس",
// anything else (other spellings included) "سایر".
QString installationPlatform(const QJsonValue &platform);

} // namespace korvath
