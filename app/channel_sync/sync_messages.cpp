/*
 * Turns a sync failure into one Persian sentence for the user. One overload looks a failure code
 * up in a fixed table; the other takes a caught exception, reduces it to its SyncError code and
 * passes that to the first. Whatever carries no code, or a code the table lacks, ends in the same
 * general sentence. The result is therefore the same whether a failure arrives as a code or as an
 * exception.
 */
#include "channel_sync/sync_screen.h"

#include "core/net/sync_error.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace korvath {

// Codes match exactly, case included. A new code needs an entry in the table to get words of its
// own.
QString message(const QString &code)
{
    // Built on the first call and kept for the rest of the run. C++ makes this initialisation
    // thread-safe, and the const table is only read afterwards.
    static const QHash<QString, QString> texts = [] {
        // These four sentences are named because more than one code shares them: rateLimit, for
        // example, serves RATE_LIMIT, LOGIN_RATE_LIMIT and STATUS_RATE_LIMIT. Changing one changes
        // it for each of its codes.
        const QString rateLimit = u"تعداد درخواست‌ها بیش از حد مجاز است؛ کمی بعد دوباره اقدام کنید."_s;
        const QString processing = u"پردازش صف کامل نشد؛ وضعیت را تازه کنید. پیام‌های موفق دوباره ارسال نمی‌شوند."_s;
        const QString webhook = u"مسیر دریافت پیام‌ها به بررسی مسئول سامانه نیاز دارد."_s;
        const QString disconnected = u"مسیر ارتباط قطع شده است؛ وضعیت عملیات قبلی را بررسی کنید."_s;
        // Keep every key unique: QHash holds one value per key, so a repeated code would silently
        // replace the other text.
        return QHash<QString, QString>{
            {u"CLIENT_UPDATE_REQUIRED"_s, u"برای انتخاب پیام‌ها، نسخهٔ جدید برنامه را نصب کنید."_s},
            {u"QUEUE_TOO_LARGE"_s, u"صف بیش از حد بزرگ است؛ همهٔ موارد انتخاب نشدند. ابتدا بخشی از صف را تعیین تکلیف کنید."_s},
            {u"QUEUE_CHANGED"_s, u"صف تغییر کرده است؛ فهرست را تازه کنید و دوباره انتخاب کنید."_s},
            {u"INVALID_ROUTE"_s, u"مسیر انتخابی فعال نیست؛ مبدأ و مقصد را دوباره انتخاب کنید."_s},
            {u"INVALID_SELECTION"_s, u"بین یک تا صد پیام را انتخاب کنید."_s},
            {u"QUEUE_RETRY_WAIT"_s, u"زمان تلاش بعدیِ بخشی از صف هنوز نرسیده است؛ پیام‌های تأییدشده دوباره ارسال نمی‌شوند."_s},
            {u"QUEUE_PREDECESSOR_REQUIRED"_s, u"تکلیف پیام‌های قبلی این مطلب مشخص نیست؛ بخش «نیازمند بررسی» و کانال مقصد را بررسی کنید. ارسال دوبارهٔ خودکار انجام نمی‌شود."_s},
            {u"QUEUE_REVIEW_REQUIRED"_s, u"ارسال بعضی پیام‌ها تأیید نشد؛ بخش «نیازمند بررسی» و کانال مقصد را بررسی کنید. پیام‌های موفق دوباره ارسال نمی‌شوند."_s},
            {u"QUEUE_PROCESSING_LIMIT"_s, processing},
            {u"QUEUE_PROCESSING_FAILED"_s, processing},
            {u"OPERATION_TIMEOUT"_s, u"مهلت این نوبت انتقال پایان یافت؛ وضعیت را تازه کنید و فقط پیام‌های باقی‌مانده را انتخاب کنید."_s},
            {u"QUEUE_BUSY"_s, u"پیام‌های باقی‌مانده در عملیات دیگری در حال پردازش‌اند؛ وضعیت را تازه کنید."_s},
            {u"OPERATION_UNCONFIRMED"_s, u"نتیجهٔ همین عملیات تأیید نشد؛ پیش از تکرار، وضعیت و مقصدها را بررسی کنید."_s},
            {u"POST_NOT_PUBLISHED"_s, u"خبر هنوز در وضعیت منتشرشده نیست."_s},
            {u"POST_DELIVERY_UNCONFIRMED"_s, u"ارسال خبر تأیید نشد؛ پیش از تکرار، مقصدها را بررسی کنید."_s},
            {u"INVALID_LOGIN"_s, u"اطلاعات ورود معتبر نیست، یا مجوز همگام‌سازی ندارید."_s},
            {u"SESSION_EXPIRED"_s, u"اعتبار نشست پایان یافته است؛ دوباره وارد شوید."_s},
            {u"PERMISSION_DENIED"_s, u"مجوز همگام‌سازی این حساب در دسترس نیست."_s},
            {u"RATE_LIMIT"_s, rateLimit},
            {u"LOGIN_RATE_LIMIT"_s, rateLimit},
            {u"STATUS_RATE_LIMIT"_s, rateLimit},
            {u"ALREADY_RUNNING"_s, u"عملیات دیگری در حال اجراست؛ وضعیت را بررسی کنید."_s},
            {u"TELEGRAM_UNREACHABLE"_s, u"ارتباط با تلگرام برقرار نشد؛ اتصال و VPN را بررسی کنید."_s},
            {u"SERVER_UNREACHABLE"_s, u"ارتباط با سرور برقرار نشد؛ اتصال شبکه را بررسی کنید."_s},
            {u"NETWORK_TIMEOUT"_s, u"پاسخ به‌موقع دریافت نشد؛ پیش از اجرای دوباره، وضعیت را بررسی کنید."_s},
            {u"TLS_FAILED"_s, u"اعتبار ارتباط امن تأیید نشد؛ شبکه و تاریخ گوشی را بررسی کنید."_s},
            {u"WEBHOOK_MODE_CONFLICT"_s, webhook},
            {u"WEBHOOK_BACKLOG"_s, webhook},
            {u"SYNC_SERVER_UPDATE_REQUIRED"_s, u"نسخهٔ سرور از این عملیات پشتیبانی نمی‌کند؛ بستهٔ جدید API باید نصب شود."_s},
            {u"SYNC_NOT_ENABLED"_s, u"همگام‌سازی هنوز روی سرور فعال نشده است."_s},
            {u"TELEGRAM_DEVICE_UNREACHABLE"_s, u"دستگاه به تلگرام وصل نشد. مسیر VPN را بررسی کنید."_s},
            {u"CONFIGURATION_REQUIRED"_s, u"تنظیمات همگام‌سازی هنوز آماده نیست؛ با مسئول سامانه تماس بگیرید."_s},
            {u"DEVICE_DISCONNECTED"_s, disconnected},
            {u"OWNER_UNAVAILABLE"_s, disconnected},
            {u"MORE_UPDATES_PENDING"_s, u"بخشی از پیام‌های تازه هنوز دریافت نشده‌اند؛ دوباره دریافت پیام‌ها را بزنید."_s},
            {u"QUEUE_INCOMPLETE"_s, u"بخشی از پیام‌ها هنوز منتقل نشده‌اند؛ وضعیت را تازه کنید. پیام‌های موفق دوباره ارسال نمی‌شوند."_s},
        };
    }();
    // INVALID_RESPONSE, for example, has no entry and gets this sentence.
    return texts.value(code, u"عملیات تأیید نشد؛ وضعیت را بررسی کنید. در صورت تکرار، شناسهٔ پیگیری را به مسئول سامانه بدهید."_s);
}

// Takes what std::current_exception() gave in a catch block.
QString message(const std::exception_ptr &failure)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so null is answered before the try.
    if (!failure)
        return message(QString());
    try {
        // An exception_ptr cannot be inspected directly; throwing it again lets the catch clauses
        // sort it by type.
        std::rethrow_exception(failure);
    } catch (const SyncError &error) {
        // A SyncError with ALREADY_RUNNING gives the sentence about another operation in progress.
        return message(error.code());
    } catch (...) {
        // Takes in exceptions without a code, such as a std::runtime_error; its own text is not
        // shown.
        return message(QString());
    }
}

} // namespace korvath
