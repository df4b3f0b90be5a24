#include "admin_console/content_resource.h"

#include "admin_console/admin_console_endpoints.h"
#include "admin_console/content_lookup.h"
#include "admin_console/reply_values.h"
#include "core/net/permissions.h"

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

namespace endpoints = admin_console::endpoints;

// A match preview: the match it is for and its notes.
QList<ContentField> matchPreviewFields()
{
    return {
        {.key = u"matchId"_s,
         .label = u"مسابقه"_s,
         .kind = u"lookup"_s,
         .lookup = &admin_console::lookups::upcomingMatches,
         .required = true},
        {.key = u"notes"_s, .label = u"نکات؛ هر نکته یک خط"_s, .kind = u"lines"_s, .required = true, .maxLength = 10000},
    };
}

// One slide of the slider.
QList<ContentField> sliderFields()
{
    return {
        {.key = u"title"_s, .label = u"عنوان"_s, .required = true, .maxLength = 100},
        {.key = u"subtitle"_s, .label = u"زیرعنوان"_s, .maxLength = 250},
        {.key = u"description"_s, .label = u"توضیحات"_s, .kind = u"long"_s, .maxLength = 1000},
        {.key = u"url"_s, .label = u"تصویر"_s, .kind = u"image"_s, .required = true, .maxLength = 1000},
        {.key = u"link"_s, .label = u"پیوند"_s, .kind = u"url"_s, .maxLength = 500},
        {.key = u"buttonText"_s, .label = u"متن دکمه"_s, .maxLength = 50},
        {.key = u"order"_s, .label = u"ترتیب"_s, .kind = u"number"_s, .defaultValue = 0},
        {.key = u"startDate"_s, .label = u"آغاز نمایش"_s, .kind = u"date"_s},
        {.key = u"endDate"_s, .label = u"پایان نمایش"_s, .kind = u"date"_s},
    };
}

// A survey's settings.
QList<ContentField> surveyFields()
{
    return {
        {.key = u"title"_s, .label = u"عنوان"_s, .required = true},
        {.key = u"description"_s, .label = u"توضیحات"_s, .kind = u"long"_s, .maxLength = 2000},
        {.key = u"requireLogin"_s, .label = u"نیاز به ورود"_s, .kind = u"bool"_s},
        {.key = u"shareholdersOnly"_s, .label = u"فقط سهامداران"_s, .kind = u"bool"_s},
        {.key = u"targetPlatforms"_s,
         .label = u"محیط نمایش"_s,
         .kind = u"choice"_s,
         .required = true,
         .choices = {{3, u"وب و اپلیکیشن"_s}, {1, u"فقط وب"_s}, {2, u"فقط اپلیکیشن"_s}},
         .defaultValue = 3},
        {.key = u"allowMultipleResponsePerUser"_s, .label = u"پاسخ مجدد"_s, .kind = u"bool"_s},
        {.key = u"hideRespondentIdentity"_s, .label = u"پنهان‌کردن هویت"_s, .kind = u"bool"_s},
        {.key = u"hasCorrectAnswer"_s, .label = u"پاسخ صحیح دارد"_s, .kind = u"bool"_s},
        {.key = u"displayMode"_s,
         .label = u"نمایش"_s,
         .kind = u"choice"_s,
         .choices = {{1, u"فهرست"_s}, {2, u"گام‌به‌گام"_s}},
         .defaultValue = 1},
        {.key = u"minAnswerType"_s,
         .label = u"حداقل پاسخ"_s,
         .kind = u"choice"_s,
         .choices = {{0, u"آزاد"_s}, {1, u"درصد"_s}, {2, u"تعداد"_s}},
         .defaultValue = 0},
        {.key = u"minAnswerValue"_s, .label = u"مقدار حداقل"_s, .kind = u"number"_s},
        {.key = u"startDate"_s, .label = u"آغاز"_s, .kind = u"date"_s},
        {.key = u"endDate"_s, .label = u"پایان"_s, .kind = u"date"_s},
    };
}

// One block of a dynamic page.
QList<ContentField> pageBlockFields()
{
    return {
        {.key = u"blockType"_s,
         .label = u"نوع بلوک"_s,
         .kind = u"choice"_s,
         .choices = {{1, u"ویرایشگر"_s}, {2, u"فرم پویا"_s}, {3, u"پرسش‌نامه"_s}},
         .defaultValue = 1},
        {.key = u"htmlContent"_s, .label = u"محتوا"_s, .kind = u"rich"_s, .maxLength = 100000},
        {.key = u"dynamicFormId"_s, .label = u"فرم پویا"_s, .kind = u"lookup"_s, .lookup = &admin_console::lookups::dynamicForms},
        {.key = u"surveyId"_s, .label = u"پرسش‌نامه"_s, .kind = u"lookup"_s, .lookup = &admin_console::lookups::surveys},
        {.key = u"order"_s, .label = u"ترتیب"_s, .kind = u"number"_s, .defaultValue = 0},
    };
}

// A dynamic page and its blocks.
QList<ContentField> pageFields()
{
    return {
        {.key = u"title"_s, .label = u"عنوان"_s, .required = true},
        {.key = u"slug"_s, .label = u"مسیر انگلیسی"_s, .kind = u"slug"_s, .required = true, .maxLength = 300},
        {.key = u"layoutType"_s,
         .label = u"چیدمان"_s,
         .kind = u"choice"_s,
         .choices = {{1, u"استاندارد"_s}, {2, u"تمام‌عرض"_s}, {3, u"مستقل"_s}},
         .defaultValue = 1},
        {.key = u"status"_s,
         .label = u"وضعیت"_s,
         .kind = u"choice"_s,
         .choices = {{1, u"پیش‌نویس"_s}, {2, u"انتشار"_s}, {3, u"بایگانی"_s}},
         .defaultValue = 1},
        {.key = u"publishDate"_s, .label = u"انتشار"_s, .kind = u"date"_s},
        {.key = u"expireDate"_s, .label = u"انقضا"_s, .kind = u"date"_s},
        {.key = u"showInMenu"_s, .label = u"نمایش در منو"_s, .kind = u"bool"_s},
        {.key = u"menuOrder"_s, .label = u"ترتیب منو"_s, .kind = u"number"_s, .defaultValue = 0},
        {.key = u"seoTitle"_s, .label = u"عنوان جست‌وجو"_s},
        {.key = u"seoDescription"_s, .label = u"توضیح جست‌وجو"_s, .kind = u"long"_s, .maxLength = 2000},
        {.key = u"isActive"_s, .label = u"فعال"_s, .kind = u"bool"_s, .defaultValue = true},
        {.key = u"blocks"_s, .label = u"بخش‌های صفحه"_s, .kind = u"collection"_s, .required = true, .fields = pageBlockFields()},
    };
}

// One field of a dynamic form.
QList<ContentField> formFieldFields()
{
    return {
        {.key = u"label"_s, .label = u"عنوان فیلد"_s, .required = true, .maxLength = 300},
        {.key = u"name"_s, .label = u"نام انگلیسی"_s, .kind = u"identifier"_s, .required = true, .maxLength = 100},
        {.key = u"fieldType"_s,
         .label = u"نوع فیلد"_s,
         .kind = u"choice"_s,
         .choices = {{1, u"متن"_s},
                     {2, u"متن چندخطی"_s},
                     {3, u"ایمیل"_s},
                     {4, u"موبایل"_s},
                     {5, u"عدد"_s},
                     {6, u"انتخاب"_s},
                     {7, u"تأیید"_s}},
         .defaultValue = 1},
        {.key = u"placeholder"_s, .label = u"راهنمای ورودی"_s, .maxLength = 300},
        {.key = u"isRequired"_s, .label = u"الزامی"_s, .kind = u"bool"_s},
        {.key = u"maxLength"_s, .label = u"حداکثر طول"_s, .kind = u"number"_s},
        {.key = u"options"_s, .label = u"گزینه‌ها؛ هر گزینه یک خط"_s, .kind = u"lines"_s, .maxLength = 10000},
        {.key = u"order"_s, .label = u"ترتیب"_s, .kind = u"number"_s, .defaultValue = 0},
    };
}

// A dynamic form and its fields.
QList<ContentField> dynamicFormFields()
{
    return {
        {.key = u"title"_s, .label = u"عنوان"_s, .required = true},
        {.key = u"description"_s, .label = u"توضیح"_s, .kind = u"long"_s, .maxLength = 2000},
        {.key = u"successMessage"_s, .label = u"پیام ثبت موفق"_s, .required = true, .maxLength = 1000},
        {.key = u"requireLogin"_s, .label = u"نیاز به ورود"_s, .kind = u"bool"_s},
        {.key = u"isActive"_s, .label = u"فعال"_s, .kind = u"bool"_s, .defaultValue = true},
        {.key = u"fields"_s, .label = u"فیلدهای فرم"_s, .kind = u"collection"_s, .required = true, .fields = formFieldFields()},
    };
}

// A country's calling code.
QList<ContentField> callingCodeFields()
{
    return {
        {.key = u"name"_s, .label = u"کشور"_s, .required = true, .maxLength = 100},
        {.key = u"iso2"_s, .label = u"کد دوحرفی"_s, .kind = u"iso"_s, .required = true, .maxLength = 2},
        {.key = u"dialCode"_s, .label = u"پیش‌شماره"_s, .kind = u"dial"_s, .required = true, .maxLength = 5},
        {.key = u"mobileNumberLengths"_s,
         .label = u"طول شماره‌ها با ویرگول"_s,
         .kind = u"lengths"_s,
         .required = true,
         .maxLength = 50},
        {.key = u"nationalPrefix"_s, .label = u"پیشوند داخلی"_s, .kind = u"digits"_s, .maxLength = 5},
        {.key = u"isDefault"_s, .label = u"پیش‌فرض"_s, .kind = u"bool"_s},
    };
}

// A match preview's match: its league and its kick-off.
QString matchPreviewFact(const QJsonObject &row)
{
    const QJsonValue league = row.value(u"league"_s);
    const QString leagueText = league.isNull() || league.isUndefined() ? QString()
        : league.isString()                                           ? league.toString()
                                                                       : replyValueText(league);
    return leagueText + u" • "_s + replyDate(row.value(u"kickoffUtc"_s));
}

QString callingCodeFact(const QJsonObject &row)
{
    const QJsonValue code = row.value(u"dialCode"_s);
    return code.isString() ? code.toString() : replyValueText(code);
}

QList<ContentResource> buildContentResources()
{
    ContentResource matchPreviews{u"/panel/content/match-preview"_s, u"پیش‌بازی مسابقات"_s, &endpoints::matchPreviews,
                                  &endpoints::matchPreview, &endpoints::createMatchPreview, &endpoints::updateMatchPreview,
                                  &endpoints::deleteMatchPreview, Permission::matchPreviewsView, Permission::matchPreviewsAdd,
                                  Permission::matchPreviewsEdit, Permission::matchPreviewsDelete, matchPreviewFields()};
    matchPreviews.searchKey = u"search"_s;
    matchPreviews.rowFact = ContentRowFact{u"مسابقه"_s, matchPreviewFact};
    ContentResource surveys{u"/panel/content/survey"_s, u"پرسش‌نامه‌ها"_s, &endpoints::surveys, &endpoints::survey,
                            &endpoints::createSurvey, &endpoints::updateSurvey, &endpoints::deleteSurvey,
                            Permission::surveysView, Permission::surveysAdd, Permission::surveysEdit, Permission::surveysDelete,
                            surveyFields()};
    surveys.surveyRows = true;
    ContentResource forms{u"/panel/content/dynamic-form"_s, u"فرم‌های پویا"_s, &endpoints::dynamicForms, &endpoints::dynamicForm,
                          &endpoints::createDynamicForm, &endpoints::updateDynamicForm, &endpoints::deleteDynamicForm,
                          Permission::formsView, Permission::formsAdd, Permission::formsEdit, Permission::formsDelete,
                          dynamicFormFields()};
    forms.formRows = true;
    // Comments are only moderated: nothing to add, edit or delete.
    ContentResource comments{u"/panel/content/comment"_s, u"دیدگاه‌ها"_s, &endpoints::comments, nullptr, nullptr, nullptr, nullptr,
                             Permission::commentsView, 0, Permission::commentsModerate, 0, {}};
    comments.moderated = true;
    ContentResource callingCodes{u"/panel/base-info/country-calling-codes"_s, u"پیش‌شماره کشورها"_s, &endpoints::callingCodes,
                                 &endpoints::callingCode, &endpoints::createCallingCode, &endpoints::updateCallingCode,
                                 &endpoints::deleteCallingCode, Permission::callingCodesView, Permission::callingCodesAdd,
                                 Permission::callingCodesEdit, Permission::callingCodesDelete, callingCodeFields()};
    callingCodes.searchKey = u"name"_s;
    callingCodes.searchedHere = {u"name"_s, u"dialCode"_s, u"iso2"_s};
    callingCodes.rowFact = ContentRowFact{u"پیش‌شماره"_s, callingCodeFact, true};
    return {
        matchPreviews,
        {u"/panel/content/slider"_s, u"اسلایدر"_s, &endpoints::slides, &endpoints::slide, &endpoints::createSlide,
         &endpoints::updateSlide, &endpoints::deleteSlide, Permission::sliderView, Permission::sliderAdd,
         Permission::sliderEdit, Permission::sliderDelete, sliderFields()},
        surveys,
        {u"/panel/content/page"_s, u"صفحات پویا"_s, &endpoints::pages, &endpoints::page, &endpoints::createPage,
         &endpoints::updatePage, &endpoints::deletePage, Permission::pagesView, Permission::pagesAdd, Permission::pagesEdit,
         Permission::pagesDelete, pageFields()},
        forms,
        comments,
        callingCodes,
    };
}

} // namespace

const QList<ContentResource> &contentResources()
{
    static const QList<ContentResource> resources = buildContentResources();
    return resources;
}

const ContentResource *contentResource(const QString &route)
{
    for (const ContentResource &resource : contentResources()) {
        if (resource.route == route)
            return &resource;
    }
    return nullptr;
}

QList<QJsonObject> contentRows(const QJsonValue &reply)
{
    const QJsonValue rows = reply.isObject() ? reply.toObject().value(u"items"_s) : reply;
    if (rows.isNull() || rows.isUndefined())
        return {};
    return replyRows(rows);
}

} // namespace korvath
