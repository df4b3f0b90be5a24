// Demo behaviour of the system settings: the eleven site settings sections (secrets are never
// answered, and an empty one keeps the stored value), the password-change requirement, the
// bots' webhooks, the release administration over the store the update service reads, and
// the installation report. Every action checks the token and its permission first.
#include "sample_api.h"
#include "sample_releases.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace korvath::devserver {

using namespace Qt::StringLiterals;

namespace {

// One section as the stand-in serves it: where it is read and written, who may, which keys
// its form sends and which of them are secrets ("a" or "object.a").
struct SettingsRule
{
    QString section;
    QString readAction;  // empty: "Setting/GetSection"
    QString saveAction;
    QByteArray saveMethod;
    // Reading a section takes either this permission or the save one; saving takes the save
    // permission, and view alone is not enough.
    qint64 view;
    qint64 save;
    // Only the top level of a body is checked against these names; keys inside a nested object or
    // array are not.
    QStringList keys;
    // Used in both directions: settingsAnswer blanks these paths and settingsMerge refills them
    // from the stored section. The bots' secrets lie inside an array that such a path cannot
    // reach, so botSecretKeys covers them.
    QStringList secrets;
};

// Built once on the first call and then shared. The smtp row, for example, has no read action, so
// it is read through Setting/GetSection with 1087 or 1088, and saved by a PUT to
// Setting/UpdateSmtp with 1088. A new row also needs its section in the sample file, or the
// installation fails.
const QList<SettingsRule> &settingsRules()
{
    static const QList<SettingsRule> rules{
        {u"smtp"_s, {}, u"Setting/UpdateSmtp"_s, "PUT", 1087, 1088,
         {u"host"_s, u"port"_s, u"userName"_s, u"password"_s, u"from"_s, u"useSsl"_s, u"isBodyHtml"_s},
         {u"password"_s}},
        {u"sms"_s, {}, u"Setting/UpdateSms"_s, "PUT", 1089, 1090,
         {u"enabled"_s, u"apiKey"_s, u"sender"_s, u"otpTemplate"_s, u"otpLength"_s, u"otpLifetimeMinutes"_s,
          u"resendDelaySeconds"_s},
         {u"apiKey"_s}},
        {u"authentication"_s, {}, u"Setting/UpdateAuthentication"_s, "PUT", 1091, 1092,
         {u"loginMethod"_s, u"requireVerifiedContact"_s}, {}},
        {u"participation"_s, {}, u"Setting/UpdateParticipation"_s, "PUT", 1097, 1086,
         {u"requirePlayerVoteLogin"_s, u"requireCommentLogin"_s}, {}},
        {u"socialAuthentication"_s, {}, u"Setting/UpdateSocialAuthentication"_s, "PUT", 1093, 1094,
         {u"yahoo"_s, u"google"_s, u"facebook"_s, u"apple"_s},
         {u"yahoo.clientSecret"_s, u"google.clientSecret"_s, u"facebook.clientSecret"_s, u"apple.privateKey"_s}},
        {u"system"_s, {}, u"Setting/UpdateSystem"_s, "PUT", 1095, 1096,
         {u"displayPaging"_s, u"paging"_s, u"hmacSecret"_s}, {u"hmacSecret"_s}},
        {u"sportsProvider"_s, u"Setting/GetSportsProvider"_s, u"Setting/UpdateSportsProvider"_s, "PUT", 1095, 1096,
         {u"websiteOrigin"_s, u"apiOrigin"_s, u"mediaOrigin"_s}, {}},
        {u"passwordPolicy"_s, u"PasswordSecurity/GetPolicy"_s, u"PasswordSecurity/UpdatePolicy"_s, "PUT", 1080, 1080,
         {u"enabled"_s, u"interval"_s, u"unit"_s}, {}},
        {u"webPush"_s, u"Setting/GetWebPush"_s, u"Setting/UpdateWebPush"_s, "PUT", 1100, 1101,
         {u"enabled"_s, u"siteOrigin"_s, u"subject"_s, u"batchSize"_s, u"maximumSubscriptions"_s, u"revision"_s,
          u"altchaToken"_s},
         {}},
        {u"site"_s, u"SiteInformation/Get"_s, u"SiteInformation/Update"_s, "POST", 1061, 1062,
         {u"logoUrl"_s, u"aboutUs"_s, u"address"_s, u"phone"_s, u"mobile"_s, u"email"_s, u"fax"_s, u"location"_s,
          u"copyrightText"_s, u"socialNetworks"_s},
         {}},
        {u"bots"_s, u"Setting/GetBots"_s, u"Setting/UpdateBots"_s, "PUT", 1076, 1077,
         {u"config"_s, u"channelSync"_s, u"bots"_s, u"channelBridges"_s}, {}},
    };
    return rules;
}

const QStringList botSecretKeys{u"token"_s, u"webhookSecret"_s};

// Shared by the handlers through a shared pointer and guarded by the API's state lock. The
// installations are the exception: they are filled before the actions are added and only read
// afterwards, so the report takes no lock.
struct SystemSettingsState
{
    QHash<QString, QJsonObject> sections; // as stored, secrets included
    QJsonObject webhooks;                 // bot key → {"isConfigured", "matchesTarget", "pendingUpdateCount"}
    // The values a bot's baseUrl may have. If the list is empty, a body that contains a bot cannot
    // be saved.
    QStringList botOrigins;
    QSet<QString> pushTokens;             // single-use web-push save tokens
    QJsonObject installations;
    // The next id for a social network sent without a numeric one. It only counts up, so an id
    // handed out here is not handed out again while this state lives.
    qint64 nextSocialNetwork = 100;
};

// Missing, null and the empty text all count as blank, because a form may send an untouched secret
// in any of these ways. False, 0 and a text of spaces are values.
bool settingsBlank(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() || value == QJsonValue(QString());
}

QJsonValue settingsAt(const QJsonObject &object, const QString &path)
{
    // Only the first dot splits: "google.clientSecret" gives the object "google" and the key
    // "clientSecret". If the outer object is missing, the result is undefined rather than an
    // error.
    const qsizetype dot = path.indexOf(u'.');
    if (dot < 0)
        return object.value(path);
    return object.value(path.left(dot)).toObject().value(path.mid(dot + 1));
}

void settingsPut(QJsonObject &object, const QString &path, const QJsonValue &value)
{
    const qsizetype dot = path.indexOf(u'.');
    if (dot < 0) {
        object.insert(path, value);
        return;
    }
    const QString outer = path.left(dot);
    // Does not create the outer object, so a body that leaves out a whole provider does not gain
    // one holding nothing but a secret.
    if (!object.value(outer).isObject())
        return;
    // Reading a nested object gives a copy, so the changed copy must be put back under its key.
    QJsonObject inner = object.value(outer).toObject();
    inner.insert(path.mid(dot + 1), value);
    object.insert(outer, inner);
}

// What the server answers: every secret empty.
QJsonObject settingsAnswer(const SettingsRule &rule, QJsonObject section)
{
    for (const QString &path : rule.secrets) {
        // Blanks only secrets that exist, so the answer gains no keys the section lacks. The
        // section came in by value and the stored secrets are untouched.
        if (!settingsAt(section, path).isUndefined())
            settingsPut(section, path, QString());
    }
    if (rule.section == u"bots"_s) {
        QJsonArray bots = section.value(u"bots"_s).toArray();
        for (qsizetype i = 0; i < bots.size(); ++i) {
            QJsonObject bot = bots.at(i).toObject();
            // Both keys are set on every bot, whether or not it has a secret. Whether a webhook
            // secret exists is told by Bot/GetWebhookInfo instead.
            for (const QString &key : botSecretKeys)
                bot.insert(key, QString());
            bots.replace(i, bot);
        }
        section.insert(u"bots"_s, bots);
    }
    return section;
}

// The stored section after a save: the body, with every empty secret keeping the stored value
// (a bot's by its key). A problem text when the body is not what the form sends.
std::optional<QString> settingsMerge(const SettingsRule &rule, const QJsonObject &stored, QJsonObject &body,
                                     const SystemSettingsState &state)
{
    // Unknown keys are refused before the body is changed. A known key that is missing is no
    // error, but it is not filled from the stored section either, unless it is a secret.
    for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
        if (!rule.keys.contains(it.key()))
            return u"کلید ناشناختهٔ «%1» در تنظیمات."_s.arg(it.key());
    }
    for (const QString &path : rule.secrets) {
        // With "s1" stored, a sent clientSecret of "" becomes "s1" again, while "s2" replaces it.
        // If nothing is stored either, the undefined value removes the key from the body, as
        // inserting undefined into a Qt JSON object does.
        if (settingsBlank(settingsAt(body, path)))
            settingsPut(body, path, settingsAt(stored, path));
    }
    if (rule.section == u"bots"_s) {
        // Indexed by the bot's key and not by position, so reordering, adding or removing bots in
        // the form cannot give one bot the secrets of another.
        QHash<QString, QJsonObject> before;
        for (const QJsonValue &bot : stored.value(u"bots"_s).toArray())
            before.insert(bot.toObject().value(u"key"_s).toString(), bot.toObject());
        QJsonArray bots = body.value(u"bots"_s).toArray();
        for (qsizetype i = 0; i < bots.size(); ++i) {
            QJsonObject bot = bots.at(i).toObject();
            // The server calls this origin with the bot's token: only the messengers' own.
            const QUrl origin(bot.value(u"baseUrl"_s).toString());
            // The whole address is compared, so an allowed origin with a further path or a query
            // is refused. Returning here may leave the body half merged, which is harmless because
            // the caller stores it only when no problem is reported.
            if (!state.botOrigins.contains(origin.toString(QUrl::StripTrailingSlash)))
                return u"مبدأ API ربات مجاز نیست."_s;
            const QJsonObject old = before.value(bot.value(u"key"_s).toString());
            for (const QString &key : botSecretKeys) {
                // A bot whose key was not stored before finds an empty object here, so its blank
                // secrets are kept as empty texts.
                if (settingsBlank(bot.value(key)))
                    bot.insert(key, old.value(key).toString());
            }
            bots.replace(i, bot);
        }
        body.insert(u"bots"_s, bots);
    }
    return std::nullopt;
}

std::optional<DevReply> settingsAuthorize(const SampleApi &api, const RecordedRequest &request,
                                          std::initializer_list<qint64> any)
{
    return api.tokens().authorizeAny(request, any);
}

// Turns the refusal into a yes or no and drops the reply, for a check where several permissions
// are tried before one 403 is given.
bool settingsTokenHolds(const SampleApi &api, const RecordedRequest &request, qint64 permission)
{
    return !api.tokens().authorize(request, permission).has_value();
}

void installSections(SampleApi &api, const std::shared_ptr<SystemSettingsState> &state)
{
    const SampleApi *constApi = &api;
    api.addAction(u"Setting/GetSection"_s, [constApi, state](const RecordedRequest &request) {
        // A coarse check first: the token must hold a permission of at least one section read
        // here, before the section name is looked at. The section's own permissions follow once
        // its rule is known.
        if (auto refused = settingsAuthorize(*constApi, request,
                                             {1087, 1088, 1089, 1090, 1091, 1092, 1097, 1086, 1093, 1094, 1095, 1096}))
            return *refused;
        const QString key = request.query.queryItemValue(u"section"_s);
        for (const SettingsRule &rule : settingsRules()) {
            // A section with its own read action is not served here; asking for "site" ends in the
            // "not found" failure.
            if (rule.section != key || !rule.readAction.isEmpty())
                continue;
            // A token with only 1087 passes the first check, but gets 403 for "sms", which needs
            // 1089 or 1090.
            if (!settingsTokenHolds(*constApi, request, rule.view) && !settingsTokenHolds(*constApi, request, rule.save))
                return DevReply::empty(403);
            QMutexLocker lock(&constApi->stateLock());
            // The section is wrapped under its name, as in {"smtp": {...}}, whereas the separate
            // read actions answer it bare.
            return DevReply::json(QJsonObject{{key, settingsAnswer(rule, state->sections.value(key))}});
        }
        return DevReply::failure(u"بخش تنظیمات پیدا نشد."_s);
    });
    for (const SettingsRule &rule : settingsRules()) {
        if (!rule.readAction.isEmpty()) {
            // The password policy can also be read with 1081, the permission for requiring all
            // password changes.
            const bool policy = rule.section == u"passwordPolicy"_s;
            api.addAction(rule.readAction, [constApi, state, rule, policy](const RecordedRequest &request) {
                auto refused = policy ? settingsAuthorize(*constApi, request, {rule.view, rule.save, 1081})
                                      : settingsAuthorize(*constApi, request, {rule.view, rule.save});
                if (refused)
                    return *refused;
                QMutexLocker lock(&constApi->stateLock());
                return DevReply::json(settingsAnswer(rule, state->sections.value(rule.section)));
            });
        }
        api.addAction(rule.saveAction, [constApi, state, rule](const RecordedRequest &request) {
            if (auto refused = constApi->tokens().authorize(request, rule.save))
                return *refused;
            if (request.method != rule.saveMethod)
                return DevReply::empty(405);
            QJsonObject body = request.jsonBody();
            // A save replaces the whole section, so an empty body would otherwise wipe the stored
            // fields.
            if (body.isEmpty())
                return DevReply::failure(u"تنظیمات ارسال نشد."_s);
            // Held from reading the stored section until the new one is in place. Otherwise two
            // saves could both pass the revision check and one would overwrite the other.
            QMutexLocker lock(&constApi->stateLock());
            const QJsonObject stored = state->sections.value(rule.section);
            if (rule.section == u"webPush"_s) {
                // One save per token, and only over the revision the form was read at.
                if (!state->pushTokens.remove(body.value(u"altchaToken"_s).toString()))
                    return DevReply::failure(u"تأیید ذخیره معتبر نیست."_s);
                // If two forms were read at revision 4, the first save stores 5 and the second,
                // still sending 4, is refused.
                if (body.value(u"revision"_s) != stored.value(u"revision"_s))
                    return DevReply::failure(u"تنظیمات در این فاصله تغییر کرده است."_s);
            }
            // Runs before the body is adjusted below, so the key check sees exactly what the form
            // sent, including altchaToken.
            if (const auto problem = settingsMerge(rule, stored, body, *state))
                return DevReply::failure(*problem);
            if (rule.section == u"webPush"_s) {
                // The token belongs to the request and not to the settings, so it is dropped here
                // and later reads do not answer it.
                body.remove(u"altchaToken"_s);
                body.insert(u"revision"_s, stored.value(u"revision"_s).toInteger() + 1);
            }
            if (rule.section == u"site"_s) {
                // The form may not send an id, as it is not among the section's keys, so the
                // stored one is carried over; without this line the replacement would lose it.
                body.insert(u"id"_s, stored.value(u"id"_s));
                QJsonArray networks = body.value(u"socialNetworks"_s).toArray();
                for (qsizetype i = 0; i < networks.size(); ++i) {
                    QJsonObject network = networks.at(i).toObject();
                    // Networks that already have a numeric id keep it. The others are numbered in
                    // order: the first two in a fresh state get 100 and 101.
                    if (!network.value(u"id"_s).isDouble())
                        network.insert(u"id"_s, state->nextSocialNetwork++);
                    networks.replace(i, network);
                }
                body.insert(u"socialNetworks"_s, networks);
            }
            // Replaces the section instead of merging it: a known key that is not a secret and was
            // left out of the body is gone from the next read.
            state->sections.insert(rule.section, body);
            return DevReply::json(true);
        });
    }
    api.addAction(u"Setting/CreateWebPushSaveToken"_s, [constApi, state](const RecordedRequest &request) {
        if (auto refused = constApi->tokens().authorize(request, 1101))
            return *refused;
        const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QMutexLocker lock(&constApi->stateLock());
        // The token stays valid until a web-push save uses it; no time limit is kept.
        state->pushTokens.insert(token);
        return DevReply::json(token);
    });
    api.addAction(u"PasswordSecurity/RequireAllChanges"_s, [constApi](const RecordedRequest &request) {
        if (auto refused = constApi->tokens().authorize(request, 1081))
            return *refused;
        return DevReply::json(true);
    });
}

void installWebhooks(SampleApi &api, const std::shared_ptr<SystemSettingsState> &state)
{
    const SampleApi *constApi = &api;
    // The bot of a key as the bots section holds it now.
    auto botOf = [state](const QString &key) -> std::optional<QJsonObject> {
        // Reads the sections without locking, so the caller must already hold the state lock. It
        // looks at the current section each time, so a bot that was just saved or removed is seen
        // at once.
        for (const QJsonValue &bot : state->sections.value(u"bots"_s).value(u"bots"_s).toArray()) {
            if (bot.toObject().value(u"key"_s).toString() == key)
                return bot.toObject();
        }
        return std::nullopt;
    };
    api.addAction(u"Bot/GetWebhookInfo"_s, [constApi, state, botOf](const RecordedRequest &request) {
        if (auto refused = constApi->tokens().authorize(request, 1076))
            return *refused;
        const QString key = request.query.queryItemValue(u"key"_s);
        QMutexLocker lock(&constApi->stateLock());
        const std::optional<QJsonObject> bot = botOf(key);
        if (!bot)
            return DevReply::failure(u"ربات پیدا نشد."_s);
        // A bot with no webhook record yields an empty object, so both flags below read as false.
        const QJsonObject hook = state->webhooks.value(key).toObject();
        QJsonObject info{{u"platform"_s, bot->value(u"platform"_s)},
                         {u"isConfigured"_s, hook.value(u"isConfigured"_s).toBool()},
                         {u"matchesTarget"_s, hook.value(u"matchesTarget"_s).toBool()},
                         {u"hasWebhookSecret"_s, !bot->value(u"webhookSecret"_s).toString().isEmpty()}};
        QJsonObject provider;
        // The provider object is answered in any case; it stays empty when no count is known.
        if (hook.contains(u"pendingUpdateCount"_s))
            provider.insert(u"pendingUpdateCount"_s, hook.value(u"pendingUpdateCount"_s));
        info.insert(u"provider"_s, provider);
        return DevReply::json(info);
    });
    // Registers the two opposite actions from one body. The flag is captured by value and decides
    // both the expected method and the values written.
    for (const bool registering : {true, false}) {
        const QString action = registering ? u"Bot/SetWebhook"_s : u"Bot/DeleteWebhook"_s;
        api.addAction(action, [constApi, state, botOf, registering](const RecordedRequest &request) {
            if (auto refused = constApi->tokens().authorize(request, 1077))
                return *refused;
            if (request.method != (registering ? QByteArray("POST") : QByteArray("DELETE")))
                return DevReply::empty(405);
            const QString key = request.query.queryItemValue(u"key"_s);
            QMutexLocker lock(&constApi->stateLock());
            if (!botOf(key))
                return DevReply::failure(u"ربات پیدا نشد."_s);
            // Starts from the existing record, so setting a webhook again keeps its pending count.
            // Only the deletion below drops the count, after which the provider object in the info
            // is empty.
            QJsonObject hook = state->webhooks.value(key).toObject();
            hook.insert(u"isConfigured"_s, registering);
            hook.insert(u"matchesTarget"_s, registering);
            if (!registering)
                hook.remove(u"pendingUpdateCount"_s);
            state->webhooks.insert(key, hook);
            return DevReply::json(true);
        });
    }
}

// A release description as the server accepts it.
std::optional<SampleRelease> settingsDraft(const QJsonObject &body)
{
    // Lower-case digits only. The \z anchor also refuses a trailing line break, which $ would let
    // through.
    static const QRegularExpression digest(u"\\A[0-9a-f]{64}\\z"_s);
    const QJsonValue build = body.value(u"build"_s);
    const QJsonValue bytes = body.value(u"bytes"_s);
    const QString platform = body.value(u"platform"_s).toString();
    if ((platform != u"android"_s && platform != u"windows"_s) || !build.isDouble() || build.toDouble() < 1
        || build.toDouble() != double(build.toInteger()) || !bytes.isDouble() || bytes.toDouble() < 1
        || bytes.toDouble() != double(bytes.toInteger()) || !body.value(u"version"_s).isString()
        || !body.value(u"notes"_s).isString() || !digest.match(body.value(u"sha256"_s).toString()).hasMatch())
        return std::nullopt;
    // The enabled flag is not taken from the body, so a new release starts with the type's own
    // default and is switched through AppReleases/Activate.
    SampleRelease release;
    release.platform = platform;
    release.build = build.toInteger();
    release.version = body.value(u"version"_s).toString();
    release.notes = body.value(u"notes"_s).toString();
    release.bytes = bytes.toInteger();
    release.sha256 = body.value(u"sha256"_s).toString();
    // The file at the fixed path is the demo's drawn installer of that build and size; a
    // description of any other file registers a release that cannot be downloaded.
    if (release.bytes <= 16 * 1024 * 1024) {
        if (sampleInstallerDigest(release.build, release.bytes) == release.sha256)
            release.installer = sampleInstaller(release.build, release.bytes);
    }
    return release;
}

void installReleaseAdministration(SampleApi &api)
{
    const SampleApi *constApi = &api;
    api.addAction(u"AppReleases/List"_s, [constApi](const RecordedRequest &request) {
        if (auto refused = settingsAuthorize(*constApi, request, {1142, 1143}))
            return *refused;
        QMutexLocker lock(&constApi->stateLock());
        QJsonArray rows;
        for (const SampleRelease &release : constApi->releaseStore().releases)
            rows.append(release.row());
        return DevReply::json(rows);
    });
    api.addAction(u"AppReleases/Create"_s, [constApi](const RecordedRequest &request) {
        if (auto refused = constApi->tokens().authorize(request, 1143))
            return *refused;
        // Checks the description and draws the installer before the lock is taken, so other
        // requests do not wait for that work.
        const std::optional<SampleRelease> release = settingsDraft(request.jsonBody());
        if (!release)
            return DevReply::failure(u"مشخصات نسخه معتبر نیست."_s);
        QMutexLocker lock(&constApi->stateLock());
        // The same platform and build is one release: a repeated draft creates nothing new.
        if (!constApi->releaseStore().find(release->platform, release->build))
            constApi->releaseStore().releases.append(*release);
        return DevReply::json(true);
    });
    api.addAction(u"AppReleases/Activate"_s, [constApi](const RecordedRequest &request) {
        if (auto refused = constApi->tokens().authorize(request, 1143))
            return *refused;
        const QJsonObject body = request.jsonBody();
        // Without this check a missing or mistyped value would read as false and switch the
        // release off.
        if (!body.value(u"enabled"_s).isBool())
            return DevReply::failure(u"وضعیت نسخه معتبر نیست."_s);
        QMutexLocker lock(&constApi->stateLock());
        // Points into the shared list, so it may be used only while the lock keeps others from
        // appending. A missing build becomes -1, which no accepted draft can have.
        SampleRelease *release = constApi->releaseStore().find(body.value(u"platform"_s).toString(),
                                                                body.value(u"build"_s).toInteger(-1));
        if (!release)
            return DevReply::failure(u"این نسخه پیدا نشد."_s);
        release->enabled = body.value(u"enabled"_s).toBool();
        return DevReply::json(true);
    });
}

void installInstallationReport(SampleApi &api, const std::shared_ptr<SystemSettingsState> &state)
{
    const SampleApi *constApi = &api;
    api.addAction(u"AppInstallations/Report"_s, [constApi, state](const RecordedRequest &request) {
        if (auto refused = constApi->tokens().authorize(request, 1141))
            return *refused;
        // A copy, because the raw counts are taken out of it below and the next report needs them
        // again.
        QJsonObject report = state->installations;
        // New installations of the last days, counted back from today.
        QJsonArray days;
        const QJsonArray counts = report.take(u"newByDayCounts"_s).toArray();
        // Read once, so that midnight passing during the loop cannot skip or repeat a day.
        const QDate today = QDate::currentDate();
        // The first count belongs to today and each further one to the day before: counts of 5 and
        // 3 become 5 for today and 3 for yesterday.
        for (qsizetype i = 0; i < counts.size(); ++i)
            days.append(QJsonObject{{u"date"_s, today.addDays(-i).toString(Qt::ISODate)}, {u"count"_s, counts.at(i)}});
        report.insert(u"newByDay"_s, days);
        return DevReply::json(report);
    });
}

} // namespace

bool installSystemSettingsSamples(SampleApi &api, QString *error)
{
    // The sample is read and checked in full before the first action is added, so a failed
    // installation leaves no action of these settings behind.
    const auto sample = api.readSample(u"admin/site_settings.json"_s, error);
    if (!sample)
        return false;
    const QJsonObject root = sample->object();
    auto state = std::make_shared<SystemSettingsState>();
    const QJsonObject sections = root.value(u"sections"_s).toObject();
    for (const SettingsRule &rule : settingsRules()) {
        // Each rule must find its section as an object; otherwise a read would answer an empty
        // form and a save would have no stored secrets to keep.
        if (!sections.value(rule.section).isObject()) {
            if (error)
                *error = u"system settings samples: no section %1"_s.arg(rule.section);
            return false;
        }
        state->sections.insert(rule.section, sections.value(rule.section).toObject());
    }
    state->webhooks = root.value(u"webhooks"_s).toObject();
    // Webhooks, origins and installations may be missing from the sample: they then start empty
    // and the installation goes on.
    for (const QJsonValue &origin : root.value(u"botOrigins"_s).toArray())
        state->botOrigins.append(origin.toString());
    state->installations = root.value(u"installations"_s).toObject();
    // The handlers hold shares of the state, which keeps it alive after this function returns. The
    // release actions need none of it, as they work on the API's own release store.
    installSections(api, state);
    installWebhooks(api, state);
    installReleaseAdministration(api);
    installInstallationReport(api, state);
    return true;
}

} // namespace korvath::devserver
