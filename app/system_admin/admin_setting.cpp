#include "system_admin/admin_setting.h"

#include "admin_console/content_field.h"
#include "admin_console/content_lookup.h"
#include "core/net/permissions.h"
#include "system_admin/system_admin_endpoints.h"

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Secrets are long: keys, client secrets, tokens, a PEM private key.
constexpr int secretLength = 4000;

ContentField settingField(const QString &key, const QString &label, const QString &kind, bool required = false,
                          int maxLength = 400)
{
    return ContentField{.key = key, .label = label, .kind = kind, .required = required, .maxLength = maxLength};
}

ContentField settingSecret(const QString &key, const QString &label, int maxLength = secretLength)
{
    return settingField(key, label, u"secret"_s, false, maxLength);
}

ContentField settingGroup(const QString &key, const QString &label, const QString &kind, QList<ContentField> fields)
{
    ContentField group = settingField(key, label, kind);
    group.fields = std::move(fields);
    return group;
}

ContentField settingChoice(const QString &key, const QString &label, QList<QPair<qint64, QString>> choices,
                           QJsonValue defaultValue = {})
{
    ContentField choice = settingField(key, label, u"choice"_s);
    choice.choices = std::move(choices);
    choice.defaultValue = std::move(defaultValue);
    return choice;
}

QList<ContentField> smtpFields()
{
    return {
        settingField(u"host"_s, u"سرور ایمیل"_s, u"ltr"_s, true),
        settingField(u"port"_s, u"پورت"_s, u"number"_s, true),
        settingField(u"userName"_s, u"نام کاربری"_s, u"ltr"_s),
        settingSecret(u"password"_s, u"رمز؛ خالی برای حفظ مقدار قبلی"_s),
        settingField(u"from"_s, u"ایمیل فرستنده"_s, u"email"_s),
        settingField(u"useSsl"_s, u"ارتباط امن SSL"_s, u"bool"_s),
        settingField(u"isBodyHtml"_s, u"قالب HTML ایمیل"_s, u"bool"_s),
    };
}

QList<ContentField> smsFields()
{
    return {
        settingField(u"enabled"_s, u"ارسال پیامک فعال است"_s, u"bool"_s),
        settingSecret(u"apiKey"_s, u"کلید سرویس؛ خالی برای حفظ مقدار قبلی"_s),
        settingField(u"sender"_s, u"شمارهٔ فرستنده"_s, u"ltr"_s),
        settingField(u"otpTemplate"_s, u"قالب کد تأیید"_s, u"ltr"_s),
        settingField(u"otpLength"_s, u"تعداد رقم کد"_s, u"number"_s, true),
        settingField(u"otpLifetimeMinutes"_s, u"اعتبار کد؛ دقیقه"_s, u"number"_s, true),
        settingField(u"resendDelaySeconds"_s, u"فاصلهٔ ارسال مجدد؛ ثانیه"_s, u"number"_s, true),
    };
}

QList<ContentField> authenticationFields()
{
    return {
        settingChoice(u"loginMethod"_s, u"روش مجاز ورود و عضویت"_s,
                      {{1, u"نام کاربری و ایمیل"_s}, {2, u"شمارهٔ موبایل"_s}, {3, u"ایمیل و موبایل"_s}}),
        settingField(u"requireVerifiedContact"_s, u"تأیید اطلاعات تماس الزامی است"_s, u"bool"_s),
    };
}

QList<ContentField> participationFields()
{
    return {
        settingField(u"requirePlayerVoteLogin"_s, u"ورود برای رأی به بازیکن الزامی است"_s, u"bool"_s),
        settingField(u"requireCommentLogin"_s, u"ورود برای ثبت دیدگاه الزامی است"_s, u"bool"_s),
    };
}

ContentField socialProvider(const QString &key, const QString &label, int idLength = 2000, int secretMax = secretLength)
{
    return settingGroup(key, label, u"object"_s,
                        {settingField(u"enabled"_s, u"فعال"_s, u"bool"_s),
                         settingField(u"clientId"_s, u"شناسهٔ برنامه"_s, u"ltr"_s, false, idLength),
                         settingSecret(u"clientSecret"_s, u"راز برنامه؛ خالی برای حفظ مقدار قبلی"_s, secretMax)});
}

QList<ContentField> socialAuthenticationFields()
{
    return {
        socialProvider(u"yahoo"_s, u"یاهو"_s),
        socialProvider(u"google"_s, u"گوگل"_s),
        socialProvider(u"facebook"_s, u"فیسبوک"_s),
        settingGroup(u"apple"_s, u"اپل"_s, u"object"_s,
                     {settingField(u"enabled"_s, u"فعال"_s, u"bool"_s),
                      settingField(u"clientId"_s, u"شناسهٔ برنامه"_s, u"ltr"_s),
                      settingField(u"teamId"_s, u"شناسهٔ تیم"_s, u"ltr"_s),
                      settingField(u"keyId"_s, u"شناسهٔ کلید"_s, u"ltr"_s),
                      settingSecret(u"privateKey"_s, u"کلید خصوصی؛ خالی برای حفظ مقدار قبلی"_s, 16000)}),
    };
}

QList<ContentField> systemFields()
{
    const QList<QPair<QString, QString>> paging{
        {u"mobileHomeLatest"_s, u"اپ؛ آخرین مطالب"_s},
        {u"mobileHomeFeatured"_s, u"اپ؛ برگزیده‌ها"_s},
        {u"mobileHomeVisited"_s, u"اپ؛ پربازدیدها"_s},
        {u"mobileHomePopular"_s, u"اپ؛ محبوب‌ها"_s},
        {u"admin"_s, u"مدیریت"_s},
        {u"latest"_s, u"آخرین مطالب"_s},
        {u"category"_s, u"دسته‌بندی"_s},
        {u"hashtag"_s, u"برچسب"_s},
        {u"homeLatest"_s, u"صفحهٔ اصلی؛ تازه‌ها"_s},
        {u"homeFeatured"_s, u"صفحهٔ اصلی؛ برگزیده‌ها"_s},
        {u"homeVisited"_s, u"صفحهٔ اصلی؛ پربازدیدها"_s},
        {u"homePopular"_s, u"صفحهٔ اصلی؛ محبوب‌ها"_s},
        {u"latestVisited"_s, u"آخرین بازدیدها"_s},
        {u"postRelated"_s, u"مطالب مرتبط"_s},
        {u"matchPreviewNews"_s, u"اخبار پیش‌بازی"_s},
    };
    QList<ContentField> counts;
    for (const auto &[key, label] : paging)
        counts.append(settingField(key, label, u"number"_s, true));
    return {
        settingGroup(u"displayPaging"_s, u"تعداد مطالب در هر بخش"_s, u"object"_s, counts),
        settingGroup(u"paging"_s, u"صفحه‌بندی پیش‌فرض"_s, u"object"_s,
                     {settingField(u"pageIndex"_s, u"شمارهٔ شروع؛ از صفر"_s, u"number"_s, true),
                      settingField(u"pageCount"_s, u"تعداد ردیف"_s, u"number"_s, true)}),
        settingSecret(u"hmacSecret"_s, u"راز HMAC؛ خالی برای حفظ مقدار قبلی"_s),
    };
}

QList<ContentField> sportsProviderFields()
{
    return {
        settingField(u"websiteOrigin"_s, u"مبدأ سایت ورزش"_s, u"url"_s, true),
        settingField(u"apiOrigin"_s, u"مبدأ API ورزش"_s, u"url"_s, true),
        settingField(u"mediaOrigin"_s, u"مبدأ لوگوهای ورزش"_s, u"url"_s, true),
    };
}

QList<ContentField> passwordPolicyFields()
{
    return {
        settingField(u"enabled"_s, u"انقضای دوره‌ای رمز فعال است"_s, u"bool"_s),
        settingField(u"interval"_s, u"فاصلهٔ تغییر رمز"_s, u"number"_s, true),
        settingChoice(u"unit"_s, u"واحد بازه"_s, {{1, u"روز"_s}, {2, u"هفته"_s}, {3, u"ماه"_s}}),
    };
}

QList<ContentField> webPushFields()
{
    return {
        settingField(u"enabled"_s, u"اعلان‌ها فعال هستند"_s, u"bool"_s),
        settingField(u"siteOrigin"_s, u"مبدأ امن سایت"_s, u"url"_s, true),
        settingField(u"subject"_s, u"نشانی تماس فرستنده"_s, u"ltr"_s, true),
        settingField(u"batchSize"_s, u"گیرندگان در هر نوبت"_s, u"number"_s, true),
        settingField(u"maximumSubscriptions"_s, u"سقف اشتراک‌ها"_s, u"number"_s, true),
    };
}

QList<ContentField> siteFields()
{
    ContentField order = settingField(u"order"_s, u"ترتیب"_s, u"number"_s);
    order.defaultValue = 0;
    return {
        settingField(u"logoUrl"_s, u"لوگوی سایت"_s, u"image"_s),
        settingField(u"aboutUs"_s, u"دربارهٔ ما"_s, u"rich"_s, false, 100000),
        settingField(u"address"_s, u"نشانی"_s, u"long"_s),
        settingField(u"phone"_s, u"تلفن"_s, u"ltr"_s),
        settingField(u"mobile"_s, u"موبایل"_s, u"ltr"_s),
        settingField(u"email"_s, u"ایمیل"_s, u"email"_s),
        settingField(u"fax"_s, u"فکس"_s, u"ltr"_s),
        settingField(u"location"_s, u"پیوند نقشه"_s, u"url"_s),
        settingField(u"copyrightText"_s, u"متن حقوق انتشار"_s, u"text"_s),
        settingGroup(u"socialNetworks"_s, u"شبکه‌های اجتماعی"_s, u"collection"_s,
                     {settingField(u"id"_s, u"شناسه"_s, u"readonly"_s),
                      settingField(u"name"_s, u"نام شبکه"_s, u"text"_s, true),
                      settingField(u"url"_s, u"پیوند"_s, u"url"_s, true),
                      settingChoice(u"iconType"_s, u"نوع نماد"_s, {{1, u"تصویر"_s}, {2, u"آیکون"_s}}),
                      settingField(u"iconUrl"_s, u"تصویر نماد"_s, u"image"_s),
                      settingField(u"iconClass"_s, u"کلاس آیکون"_s, u"ltr"_s),
                      settingChoice(u"displayMode"_s, u"نمایش"_s, {{1, u"نماد"_s}, {2, u"عنوان"_s}, {3, u"نماد و عنوان"_s}}, 3),
                      order}),
    };
}

QList<ContentField> botsFields()
{
    ContentField mirrorEdits = settingField(u"mirrorEdits"_s, u"انتقال ویرایش‌ها"_s, u"bool"_s);
    mirrorEdits.defaultValue = true;
    return {
        settingGroup(u"config"_s, u"تنظیمات عمومی ربات"_s, u"object"_s,
                     {settingField(u"webAppUrl"_s, u"پیوند برنامهٔ وب"_s, u"url"_s),
                      settingField(u"uploadPath"_s, u"مسیر بارگذاری"_s, u"ltr"_s)}),
        settingGroup(u"channelSync"_s, u"همگام‌سازی از دستگاه"_s, u"object"_s,
                     {settingField(u"enabled"_s, u"همگام‌سازی فعال است"_s, u"bool"_s),
                      settingField(u"bridgeKey"_s, u"کلید مسیر پیش‌فرض"_s, u"ltr"_s),
                      settingField(u"sourceBotKey"_s, u"کلید ربات مبدأ"_s, u"ltr"_s),
                      settingField(u"pollUpdates"_s, u"دریافت با Polling؛ فقط بدون وب‌هوک"_s, u"bool"_s),
                      settingField(u"maximumMinutes"_s, u"سقف زمان؛ دقیقه"_s, u"number"_s, true),
                      settingField(u"cooldownSeconds"_s, u"فاصلهٔ اجرا؛ ثانیه"_s, u"number"_s, true),
                      settingField(u"maximumConnections"_s, u"اتصال‌های هم‌زمان"_s, u"number"_s, true)}),
        settingGroup(u"bots"_s, u"ربات‌ها"_s, u"collection"_s,
                     {settingField(u"key"_s, u"کلید یکتا"_s, u"ltr"_s, true),
                      ContentField{.key = u"implementKey"_s,
                                   .label = u"شناسهٔ پیاده‌سازی"_s,
                                   .kind = u"lookup"_s,
                                   .lookup = &admin_console::lookups::botHandlers,
                                   .required = true},
                      settingField(u"platform"_s, u"پلتفرم"_s, u"ltr"_s, true),
                      settingField(u"baseUrl"_s, u"مبدأ API"_s, u"url"_s, true),
                      settingSecret(u"token"_s, u"توکن؛ خالی برای حفظ مقدار قبلی"_s),
                      settingSecret(u"webhookSecret"_s, u"راز وب‌هوک؛ خالی برای حفظ مقدار قبلی"_s),
                      settingField(u"channels"_s, u"شناسهٔ کانال‌ها"_s, u"ltr"_s),
                      settingField(u"adminId"_s, u"شناسهٔ مدیر"_s, u"ltr"_s),
                      settingField(u"tokenSignature"_s, u"قالب توکن"_s, u"ltr"_s)}),
        settingGroup(u"channelBridges"_s, u"مسیرهای انتقال"_s, u"collection"_s,
                     {settingField(u"key"_s, u"کلید مسیر"_s, u"ltr"_s, true),
                      settingField(u"title"_s, u"عنوان"_s, u"text"_s, true),
                      settingField(u"isActive"_s, u"فعال"_s, u"bool"_s),
                      settingField(u"sourceBotKey"_s, u"کلید ربات مبدأ"_s, u"ltr"_s, true),
                      settingField(u"sourceChannelId"_s, u"شناسهٔ کانال مبدأ"_s, u"ltr"_s, true),
                      settingField(u"targetBotKey"_s, u"کلید ربات مقصد"_s, u"ltr"_s, true),
                      settingField(u"targetChannelId"_s, u"شناسهٔ کانال مقصد"_s, u"ltr"_s, true),
                      settingField(u"isBidirectional"_s, u"انتقال دوطرفه"_s, u"bool"_s),
                      mirrorEdits}),
    };
}

AdminSetting settingSection(QString section, QString title, qint64 view, qint64 save, QList<ContentField> fields,
                            Endpoint saveEndpoint, std::optional<Endpoint> readEndpoint = std::nullopt)
{
    return AdminSetting{.section = std::move(section),
                        .title = std::move(title),
                        .viewPermission = view,
                        .savePermission = save,
                        .fields = std::move(fields),
                        .read = readEndpoint,
                        .save = saveEndpoint};
}

QList<AdminSetting> buildAdminSettings()
{
    namespace endpoints = system_admin::endpoints;
    return {
        settingSection(u"smtp"_s, u"ارسال ایمیل"_s, Permission::emailView, Permission::emailSave, smtpFields(),
                       endpoints::smtpSettingsSave),
        settingSection(u"sms"_s, u"پیامک و کد تأیید"_s, Permission::smsView, Permission::smsSave, smsFields(),
                       endpoints::smsSettingsSave),
        settingSection(u"authentication"_s, u"روش ورود و عضویت"_s, Permission::signInView, Permission::signInSave,
                       authenticationFields(), endpoints::authenticationSettingsSave),
        settingSection(u"participation"_s, u"دیدگاه و رأی هواداران"_s, Permission::participationView,
                       Permission::participationSave, participationFields(), endpoints::participationSettingsSave),
        settingSection(u"socialAuthentication"_s, u"ورود با شبکه‌های اجتماعی"_s, Permission::socialSignInView,
                       Permission::socialSignInSave, socialAuthenticationFields(), endpoints::socialSignInSettingsSave),
        settingSection(u"system"_s, u"تنظیمات عمومی سامانه"_s, Permission::systemSettingsView,
                       Permission::systemSettingsSave, systemFields(), endpoints::systemSettingsSave),
        settingSection(u"sportsProvider"_s, u"سرویس داده‌های ورزشی"_s, Permission::systemSettingsView,
                       Permission::systemSettingsSave, sportsProviderFields(), endpoints::sportsProviderSettingsSave,
                       endpoints::sportsProviderSettings),
        settingSection(u"passwordPolicy"_s, u"امنیت رمز عبور"_s, Permission::passwordPolicy, Permission::passwordPolicy,
                       passwordPolicyFields(), endpoints::passwordPolicySave, endpoints::passwordPolicy),
        settingSection(u"webPush"_s, u"اعلان‌های بازی و اخبار"_s, Permission::webPushView, Permission::webPushSave,
                       webPushFields(), endpoints::webPushSettingsSave, endpoints::webPushSettings),
        settingSection(u"site"_s, u"اطلاعات سایت"_s, Permission::siteInformationView,
                       Permission::siteInformationSave, siteFields(), endpoints::siteInformationSave,
                       endpoints::siteInformation),
        settingSection(u"bots"_s, u"ربات‌های پیام‌رسان"_s, Permission::botsView, Permission::botsSave, botsFields(),
                       endpoints::botSettingsSave, endpoints::botSettings),
    };
}

} // namespace

QString AdminSetting::route() const
{
    if (section == u"bots"_s)
        return u"/panel/settings/bot-settings"_s;
    if (section == u"site"_s)
        return u"/panel/settings/site-information-settings"_s;
    return u"/panel/settings/application-settings/"_s + section;
}

QList<qint64> AdminSetting::openingPermissions() const
{
    QList<qint64> permissions{viewPermission};
    if (section == u"passwordPolicy"_s)
        permissions.append(Permission::requirePasswordChange);
    if (!permissions.contains(savePermission))
        permissions.append(savePermission);
    return permissions;
}

const QList<AdminSetting> &adminSettings()
{
    static const QList<AdminSetting> settings = buildAdminSettings();
    return settings;
}

const AdminSetting *adminSettingOf(const QString &section)
{
    for (const AdminSetting &setting : adminSettings()) {
        if (setting.section == section)
            return &setting;
    }
    return nullptr;
}

} // namespace korvath
