#include "admin_console/report_facts.h"

#include "admin_console/reply_values.h"
#include "core/text/display_text.h"
#include "core/text/persian_format.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QHash<QString, QString> &reportLabels()
{
    static const QHash<QString, QString> labels{
        {u"surveyTitle"_s, u"پرسش‌نامه"_s}, {u"selectedCount"_s, u"تعداد انتخاب"_s}, {u"freeTextAnswer"_s, u"پاسخ متنی"_s},
        {u"respondentName"_s, u"نام پاسخ‌دهنده"_s}, {u"isRespondentIdentityHidden"_s, u"هویت پنهان"_s},
        {u"answerCount"_s, u"تعداد پاسخ"_s}, {u"correctAnswerCount"_s, u"پاسخ صحیح"_s}, {u"totalWeight"_s, u"وزن کل"_s},
        {u"weightedVoteCount"_s, u"وزن آرا"_s}, {u"before"_s, u"نسخهٔ قبل"_s}, {u"after"_s, u"نسخهٔ بعد"_s},
        {u"changedUtc"_s, u"زمان تغییر"_s}, {u"action"_s, u"اقدام"_s}, {u"detail"_s, u"شرح تغییر"_s},
        {u"actorId"_s, u"شناسهٔ عامل"_s}, {u"state"_s, u"وضعیت"_s}, {u"data"_s, u"اطلاعات ثبت‌شده"_s},
        {u"startsOn"_s, u"تاریخ آغاز"_s}, {u"endsOn"_s, u"تاریخ پایان"_s}, {u"heldOn"_s, u"تاریخ برگزاری"_s},
        {u"notes"_s, u"یادداشت"_s}, {u"details"_s, u"شرح"_s}, {u"agenda"_s, u"دستور جلسه"_s}, {u"minutes"_s, u"صورت‌جلسه"_s},
        {u"candidates"_s, u"نامزدها"_s}, {u"attendees"_s, u"حاضران"_s}, {u"nameAtElection"_s, u"نام نامزد"_s},
        {u"nameAtMeeting"_s, u"نام حاضر"_s}, {u"personNameAtAppointment"_s, u"نام شخص"_s}, {u"selected"_s, u"منتخب"_s},
        {u"present"_s, u"حاضر"_s}, {u"publicSummary"_s, u"خلاصهٔ عمومی"_s}, {u"amount"_s, u"مبلغ؛ ریال"_s},
        {u"openingBalance"_s, u"ماندهٔ افتتاحیه؛ ریال"_s}, {u"monthlyGross"_s, u"حقوق ناخالص؛ ریال"_s},
        {u"plannedAmount"_s, u"بودجه؛ ریال"_s}, {u"fiscalYear"_s, u"سال مالی"_s}, {u"fiscalMonth"_s, u"ماه مالی"_s},
        {u"role"_s, u"سمت"_s}, {u"progress"_s, u"پیگیری"_s}, {u"reason"_s, u"دلیل تغییر"_s}, {u"disclosure"_s, u"نمایش عمومی"_s},
        {u"published"_s, u"انتشار"_s}, {u"voteCount"_s, u"آرا"_s}, {u"submittedTime"_s, u"تاریخ ثبت"_s},
        {u"freeText"_s, u"متن آزاد"_s}, {u"title"_s, u"عنوان"_s}, {u"questionText"_s, u"پرسش"_s}, {u"optionText"_s, u"گزینه"_s},
        {u"label"_s, u"عنوان"_s}, {u"value"_s, u"پاسخ"_s}, {u"answerText"_s, u"پاسخ"_s}, {u"userName"_s, u"کاربر"_s},
        {u"fullName"_s, u"نام"_s}, {u"createdTime"_s, u"ثبت"_s}, {u"count"_s, u"تعداد"_s}, {u"totalCount"_s, u"تعداد کل"_s},
        {u"responseCount"_s, u"پاسخ‌ها"_s}, {u"respondentCount"_s, u"شرکت‌کنندگان"_s}, {u"percentage"_s, u"درصد"_s},
        {u"rank"_s, u"رتبه"_s}, {u"weight"_s, u"وزن"_s}, {u"score"_s, u"امتیاز"_s}, {u"isCorrect"_s, u"پاسخ صحیح"_s},
        {u"isLocked"_s, u"قفل"_s}, {u"description"_s, u"توضیح"_s}, {u"formTitle"_s, u"فرم"_s}, {u"pageTitle"_s, u"صفحه"_s},
        {u"questionType"_s, u"نوع پرسش"_s}, {u"id"_s, u"شناسه"_s}, {u"totalResponses"_s, u"کل پاسخ‌ها"_s},
        {u"submittedAt"_s, u"تاریخ ثبت"_s}, {u"displayName"_s, u"نام نمایشی"_s},
    };
    return labels;
}

const QSet<QString> &reportDateKeys()
{
    static const QSet<QString> keys{u"changedUtc"_s, u"startsOn"_s, u"endsOn"_s, u"heldOn"_s, u"createdTime"_s,
                                    u"submittedAt"_s, u"submittedTime"_s, u"adoptedOn"_s, u"dueOn"_s, u"openedOn"_s,
                                    u"recognizedOn"_s, u"paidOn"_s};
    return keys;
}

const QSet<QString> &reportMoneyKeys()
{
    static const QSet<QString> keys{u"amount"_s, u"openingBalance"_s, u"monthlyGross"_s, u"plannedAmount"_s};
    return keys;
}

QString reportStateText(const QJsonValue &value)
{
    static const QHash<qint64, QString> states{{1, u"پیش‌نویس"_s}, {2, u"تأیید شده"_s}, {3, u"منتشر شده"_s}, {4, u"بایگانی"_s}};
    if (value.isDouble() && value.toDouble() == double(value.toInteger()))
        return states.value(value.toInteger(), u"نامشخص"_s);
    return u"نامشخص"_s;
}

QString reportActionText(const QJsonValue &value)
{
    static const QHash<QString, QString> actions{
        {u"create"_s, u"ایجاد"_s}, {u"save"_s, u"ویرایش پیش‌نویس"_s}, {u"governance.confirm"_s, u"تأیید"_s},
        {u"finance.confirm"_s, u"تأیید مالی"_s}, {u"reports.publish"_s, u"انتشار"_s}, {u"governance.change"_s, u"اصلاح وضعیت"_s},
        {u"finance.change"_s, u"اصلاح مالی"_s}, {u"election.reconcile"_s, u"اصلاح نتایج انتخابات"_s}};
    return actions.value(value.isString() ? value.toString() : QString(), u"ثبت تغییر"_s);
}

} // namespace

QString reportFactLabel(const QString &key)
{
    return reportLabels().value(key);
}

QString reportFactText(const QString &key, const QJsonValue &value)
{
    if (reportDateKeys().contains(key))
        return persianDateValue(replyValueText(value));
    if (key == u"detail"_s) {
        const QJsonDocument decoded = QJsonDocument::fromJson(replyValueText(value).toUtf8());
        if (!decoded.isObject())
            return u"ثبت تغییر"_s;
        const QJsonValue reason = decoded.object().value(u"reason"_s);
        return reason.isUndefined() || reason.isNull() ? u"تغییر نسخه ثبت شد."_s : replyValueText(reason);
    }
    if (key == u"state"_s)
        return reportStateText(value);
    if (key == u"action"_s)
        return reportActionText(value);
    // An identifier is no quantity: its digits, never grouped.
    if (isIdentifierKey(key) && value.isDouble())
        return persianDigits(replyValueText(value));
    if (value.isDouble() || reportMoneyKeys().contains(key))
        return persianNumber(replyValueText(value));
    if (value.isBool())
        return value.toBool() ? u"بله"_s : u"خیر"_s;
    return replyValueText(value);
}

} // namespace korvath
