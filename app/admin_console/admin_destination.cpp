#include "admin_console/admin_destination.h"

#include "admin_console/admin_routes.h"
#include "core/net/portal_gateway.h"
#include "core/text/json_values.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

struct MenuLabelEntry
{
    QString key;
    AdminMenuLabel label;
};

// Title, display title ("" keeps the title), subtitle, icon.
MenuLabelEntry menuEntry(const QString &key, const QString &title, const QString &subtitle, const QString &icon)
{
    return {key, {title.isEmpty() ? key : title, subtitle, u"round/"_s + icon}};
}

const QList<MenuLabelEntry> &menuLabelTable()
{
    static const QList<MenuLabelEntry> table{
        menuEntry(u"نسخه‌های اپلیکیشن"_s, {}, u"ثبت و ارائهٔ نسخهٔ جدید اندروید"_s, u"system_update"_s),
        menuEntry(u"آمار نصب اپلیکیشن"_s, {}, u"نصب‌های ثبت‌شده، فعالیت و نسخه‌های برنامه"_s, u"install_mobile"_s),
        menuEntry(u"مرکز اعلان‌ها"_s, {}, u"ارسال اعلان به مرورگرها و اپ اندروید"_s, u"notifications_active"_s),
        menuEntry(u"اطلاعات پایه"_s, u"سازمان‌دهی سایت"_s, u"دسته‌بندی‌ها و اطلاعات پایه"_s, u"folder_copy"_s),
        menuEntry(u"محتوا"_s, u"مطالب و محتوای سایت"_s, u"خبرها، تصاویر و محتوای منتشرشده"_s, u"edit_note"_s),
        menuEntry(u"تنظیمات"_s, u"تنظیمات سایت"_s, u"مشخصات سایت و سرویس‌های مرتبط"_s, u"settings"_s),
        menuEntry(u"امور شرکت و سهامداران"_s, u"شرکت و سهامداران"_s, u"پرونده‌ها، امور مالی و فعالیت‌های شرکت"_s, u"account_balance"_s),
        menuEntry(u"امنیت"_s, u"کاربران و دسترسی‌ها"_s, u"حساب‌ها، نقش‌ها و امنیت ورود"_s, u"admin_panel_settings"_s),
        menuEntry(u"دسته‌بندی"_s, u"دسته‌بندی مطالب"_s, u"مرتب‌سازی خبرها در بخش‌های سایت"_s, u"folder"_s),
        menuEntry(u"برچسب"_s, u"برچسب‌های مطالب"_s, u"مدیریت هشتگ‌ها و موضوعات مرتبط"_s, u"tag"_s),
        menuEntry(u"پیش‌شماره کشورها"_s, {}, u"کد تلفن کشورها برای شماره‌های تماس"_s, u"dialpad"_s),
        menuEntry(u"کتابخانه تصاویر"_s, {}, u"بارگذاری و انتخاب تصاویر بدون نوشتن مطلب"_s, u"photo_library"_s),
        menuEntry(u"پست"_s, u"مطالب سایت"_s, u"نوشتن، ویرایش و انتشار خبر و مطلب"_s, u"article"_s),
        menuEntry(u"پیش‌بازی مسابقات"_s, {}, u"یادداشت‌ها و محتوای پیش از هر بازی"_s, u"sports_soccer"_s),
        menuEntry(u"اسلایدر"_s, u"اسلایدر صفحهٔ اصلی"_s, u"تصاویر و پیوندهای بالای صفحهٔ اصلی"_s, u"view_carousel"_s),
        menuEntry(u"پرسش‌نامه"_s, u"نظرسنجی‌ها و پرسش‌نامه‌ها"_s, u"سؤال‌ها، گزینه‌ها و پاسخ‌های کاربران"_s, u"quiz"_s),
        menuEntry(u"صفحات پویا"_s, u"صفحات سایت"_s, u"صفحات مستقلی مانند معرفی و دربارهٔ ما"_s, u"web"_s),
        menuEntry(u"فرم‌های پویا"_s, u"فرم‌های سایت"_s, u"ساخت فرم و بررسی اطلاعات ارسال‌شده"_s, u"dynamic_form"_s),
        menuEntry(u"نظرات"_s, u"دیدگاه‌های کاربران"_s, u"بررسی و مدیریت نظرهای ثبت‌شده"_s, u"comment"_s),
        menuEntry(u"اطلاعات سایت"_s, u"مشخصات سایت"_s, u"عنوان، اطلاعات تماس و مشخصات عمومی"_s, u"info"_s),
        menuEntry(u"اعلان‌های بازی و اخبار"_s, {}, u"تنظیم اطلاع‌رسانی بازی‌ها و خبرها"_s, u"notifications"_s),
        menuEntry(u"ارسال ایمیل"_s, {}, u"تنظیم سرویس ارسال نامه‌های سایت"_s, u"email"_s),
        menuEntry(u"پیامک و کد یک‌بارمصرف"_s, {}, u"تنظیم سرویس پیامک و کدهای تأیید"_s, u"sms"_s),
        menuEntry(u"ورود و فعال‌سازی حساب"_s, {}, u"روش‌های ورود و تأیید حساب کاربران"_s, u"login"_s),
        menuEntry(u"ورود با شبکه‌های اجتماعی"_s, {}, u"اتصال سرویس‌های ورود به حساب"_s, u"share"_s),
        menuEntry(u"مشارکت کاربران سایت"_s, {}, u"شرایط نظر دادن، رأی‌گیری و مشارکت"_s, u"groups"_s),
        menuEntry(u"منبع اطلاعات ورزش۳"_s, u"دریافت اطلاعات ورزشی"_s, u"تنظیم دریافت جدول‌ها و برنامهٔ مسابقات"_s, u"sports"_s),
        menuEntry(u"تنظیمات فنی سامانه"_s, {}, u"تنظیمات عمومی عملکرد سامانه"_s, u"computer"_s),
        menuEntry(u"امنیت رمز عبور"_s, {}, u"قواعد انتخاب و تغییر رمز حساب‌ها"_s, u"password"_s),
        menuEntry(u"ربات‌های پیام‌رسان"_s, {}, u"تنظیم ربات‌ها و ارتباط بین کانال‌ها"_s, u"smart_toy"_s),
        menuEntry(u"اشخاص و سهامداران"_s, {}, u"جستجو و مدیریت پروندهٔ اشخاص و سهامداران"_s, u"people"_s),
        menuEntry(u"دوره‌های هیئت‌مدیره"_s, {}, u"دوره‌های فعالیت و اعضای هیئت‌مدیره"_s, u"badge"_s),
        menuEntry(u"سمت‌ها و انتصابات"_s, {}, u"مسئولیت‌ها و افراد منصوب‌شده"_s, u"manage_accounts"_s),
        menuEntry(u"انتخابات"_s, {}, u"مدیریت انتخابات و نتایج آن‌ها"_s, u"how_to_vote"_s),
        menuEntry(u"جلسات"_s, {}, u"برنامه و اطلاعات جلسات شرکت"_s, u"event"_s),
        menuEntry(u"مصوبات و پیگیری"_s, {}, u"تصمیم‌ها و پیگیری اجرای آن‌ها"_s, u"gavel"_s),
        menuEntry(u"حساب‌ها و صندوق‌ها"_s, {}, u"حساب‌های مالی و صندوق‌های شرکت"_s, u"account_balance_wallet"_s),
        menuEntry(u"درآمد، هزینه و تأمین مالی"_s, u"درآمد و هزینه‌ها"_s, u"ثبت درآمد، هزینه و منابع تأمین مالی"_s, u"payments"_s),
        menuEntry(u"دریافت‌ها و پرداخت‌ها"_s, {}, u"مدیریت مبالغ دریافتی و پرداخت‌شده"_s, u"receipt"_s),
        menuEntry(u"اموال شرکت"_s, {}, u"فهرست و اطلاعات دارایی‌های شرکت"_s, u"inventory"_s),
        menuEntry(u"پروژه‌ها و مراکز هزینه"_s, {}, u"فعالیت‌ها و هزینه‌های مرتبط با هر پروژه"_s, u"work"_s),
        menuEntry(u"همکاری‌ها و حقوق"_s, {}, u"قراردادهای همکاری و اطلاعات حقوق"_s, u"handshake"_s),
        menuEntry(u"بودجه و پیش‌بینی"_s, {}, u"بودجه‌های برنامه‌ریزی‌شده و برآوردها"_s, u"savings"_s),
        menuEntry(u"گزارش‌ها و کارنامه‌ها"_s, {}, u"مرور گزارش‌ها و عملکرد شرکت"_s, u"assessment"_s),
        menuEntry(u"آمار رسانه"_s, {}, u"آمار عملکرد رسانه‌ها و کانال‌ها"_s, u"insights"_s),
        menuEntry(u"قواعد و تقویم مالی"_s, {}, u"قواعد مالی و زمان‌بندی‌های شرکت"_s, u"rule"_s),
        menuEntry(u"اسناد شرکت"_s, {}, u"مدیریت مدارک و مستندات شرکت"_s, u"folder_shared"_s),
        menuEntry(u"پیام‌های سهامداران"_s, {}, u"دریافت و پیگیری پیام‌های سهامداران"_s, u"mail"_s),
        menuEntry(u"نشست‌های فعال"_s, u"دستگاه‌ها و ورودهای فعال"_s, u"بررسی نشست‌ها و دستگاه‌های واردشده"_s, u"devices"_s),
        menuEntry(u"کاربر"_s, u"کاربران"_s, u"مدیریت حساب‌های کاربری سایت"_s, u"person"_s),
        menuEntry(u"نقش"_s, u"نقش‌های کاربری"_s, u"گروه‌بندی کاربران و تعیین مجوز هر نقش"_s, u"manage_accounts"_s),
        menuEntry(u"حذف کش‌ها"_s, u"پاک‌سازی حافظهٔ موقت"_s, u"پاک‌کردن نسخه‌های موقت اطلاعات سامانه"_s, u"cleaning_services"_s),
        menuEntry(u"دسترسی"_s, u"مجوزهای دسترسی"_s, u"فعال‌سازی و مدیریت دسترسی به امکانات"_s, u"verified_user"_s),
        menuEntry(u"لاگ"_s, u"گزارش رویدادها"_s, u"بررسی رخدادها و خطاهای ثبت‌شدهٔ سامانه"_s, u"list_alt"_s),
    };
    return table;
}

std::optional<QString> optionalMenuText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw std::invalid_argument("menu node member is not text");
    return value.toString();
}

} // namespace

AdminDestination AdminDestination::fromJson(const QJsonObject &object)
{
    AdminDestination node;
    const QJsonValue title = object.value(u"title"_s);
    if (!title.isString())
        throw std::invalid_argument("menu node without a title");
    node.title = title.toString();
    const QJsonValue permissions = object.value(u"permissions"_s);
    if (!permissions.isArray())
        throw std::invalid_argument("menu node without permissions");
    for (const QJsonValue &permission : permissions.toArray()) {
        const std::optional<qint64> number = jsonWholeNumber(permission);
        if (!number)
            throw std::invalid_argument("menu permission is not a whole number");
        node.permissions.append(*number);
    }
    node.route = optionalMenuText(object, u"route"_s);
    node.action = optionalMenuText(object, u"action"_s);
    const QJsonValue children = object.value(u"children"_s);
    if (!children.isUndefined() && !children.isNull()) {
        if (!children.isArray())
            throw std::invalid_argument("menu children are not a list");
        for (const QJsonValue &child : children.toArray()) {
            if (!child.isObject())
                throw std::invalid_argument("menu child is not an object");
            node.children.append(fromJson(child.toObject()));
        }
    }
    return node;
}

QList<AdminDestination> AdminDestination::listFromJson(const QByteArray &document)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isArray())
        throw std::invalid_argument("menu is not a JSON array");
    QList<AdminDestination> nodes;
    for (const QJsonValue &item : parsed.array()) {
        if (!item.isObject())
            throw std::invalid_argument("menu node is not an object");
        nodes.append(fromJson(item.toObject()));
    }
    return nodes;
}

bool AdminDestination::visible(const PortalGateway *client) const
{
    if (!client || !client->canAdmin())
        return false;
    return std::any_of(permissions.cbegin(), permissions.cend(), [client](qint64 id) { return client->adminAllows(id); });
}

bool AdminDestination::native() const
{
    return adminRouteOpens(route, action);
}

AdminMenuLabel adminMenuLabel(const QString &title)
{
    for (const MenuLabelEntry &entry : menuLabelTable()) {
        if (entry.key == title)
            return entry.label;
    }
    return {title, u"مدیریت این بخش از سایت"_s, u"round/tune"_s};
}

int adminMenuLabelCount()
{
    return int(menuLabelTable().size());
}

QString normalizedMenuText(const QString &text)
{
    QString folded = text;
    folded.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0643), QChar(0x06A9)).replace(QChar(0x200C), u' ');
    return folded.trimmed();
}

bool menuNodeMatches(const AdminDestination &node, const QString &search)
{
    const AdminMenuLabel label = adminMenuLabel(node.title);
    return normalizedMenuText(node.title + u' ' + label.title + u' ' + label.subtitle).contains(normalizedMenuText(search));
}

} // namespace korvath
