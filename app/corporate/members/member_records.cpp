/*
 * Turns the JSON of published records into the texts, page counts and series that the members'
 * pages show. Label and medium tables drive the field rows and media names, while small parsers
 * turn loosely typed values into a checked form or report none. Months and counts are compared as
 * digit strings without leading zeros, so their size isn't bound by an integer type; that normal
 * form is what the comparison and subtraction helpers rely on. The functions share no state beyond
 * constant tables and patterns.
 */
#include "corporate/members/member_records.h"

#include "core/text/display_text.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Assets come 12 to a page.
constexpr int memberRecordsAssetsPerPage = 12;

// Serves as both filter and order: recordFields() walks this list, so a key missing here is never
// shown, and moving an entry moves its row.
const QList<QPair<QString, QString>> &memberRecordsLabels()
{
    static const QList<QPair<QString, QString>> labels{
        {u"summary"_s, u"شرح"_s},
        {u"name"_s, u"نام"_s},
        {u"date"_s, u"تاریخ"_s},
        {u"endsOn"_s, u"پایان دوره"_s},
        {u"amount"_s, u"مبلغ"_s},
        {u"progress"_s, u"پیشرفت"_s},
        {u"assetNumber"_s, u"شمارهٔ اموال"_s},
        {u"brand"_s, u"برند"_s},
        {u"model"_s, u"مدل"_s},
        {u"purchasedOn"_s, u"تاریخ خرید"_s},
        {u"purchasePrice"_s, u"مبلغ خرید"_s},
        {u"custodianName"_s, u"تحویل‌گیرنده"_s},
        {u"from"_s, u"از تاریخ"_s},
        {u"to"_s, u"تا تاریخ"_s},
        {u"income"_s, u"درآمد"_s},
        {u"expense"_s, u"هزینه"_s},
        {u"operatingDifference"_s, u"تفاوت عملیاتی"_s},
        {u"cashCapital"_s, u"سرمایهٔ نقدی"_s},
        {u"nonCashCapital"_s, u"سرمایهٔ غیرنقدی"_s},
        {u"fundingDebt"_s, u"بدهی تأمین مالی"_s},
        {u"cashIn"_s, u"دریافت نقدی"_s},
        {u"cashOut"_s, u"پرداخت نقدی"_s},
        {u"netCash"_s, u"خالص نقدی"_s},
        {u"sourceTitle"_s, u"عنوان انتخابات"_s},
        {u"responseCount"_s, u"تعداد مشارکت"_s},
        {u"ownSharesAtVote"_s, u"سهام شما هنگام رأی‌دادن"_s},
        {u"observedUtc"_s, u"تاریخ مشاهده"_s},
        {u"sourceUpdatedUtc"_s, u"آخرین به‌روزرسانی"_s},
        {u"followersAtEnd"_s, u"تعداد اعضا / دنبال‌کنندگان"_s},
        {u"contentCount"_s, u"تعداد محتوا"_s},
        {u"views"_s, u"بازدید"_s},
        {u"likes"_s, u"پسندها"_s},
        {u"comments"_s, u"دیدگاه‌ها"_s},
        {u"shares"_s, u"اشتراک‌گذاری‌ها"_s},
        {u"producedSeconds"_s, u"مدت محتوای تولیدشده (ثانیه)"_s},
    };
    return labels;
}

// Keys listed here go to the date formatter before any other test in memberFieldValue().
bool memberRecordDateKey(const QString &key)
{
    static const QStringList keys{u"date"_s,        u"endsOn"_s,      u"purchasedOn"_s, u"from"_s,
                                  u"to"_s,          u"observedUtc"_s, u"sourceUpdatedUtc"_s};
    return keys.contains(key);
}


// Medium n sits at index n − 1, so the order of the rows is the numbering itself.
struct MemberRecordsMediumRow
{
    const char16_t *title;
    const char16_t *asset;
    const char16_t *noun;
};

// The medium table, 1 to 9.
const MemberRecordsMediumRow memberRecordsTable[] = {
    {u"وب‌سایت کوروات", u"rss", u"دنبال‌کننده"},
    {u"آپارات", u"aparat", u"دنبال‌کننده"},
    {u"اینستاگرام", u"instagram", u"دنبال‌کننده"},
    {u"یوتیوب", u"youtube", u"دنبال‌کننده"},
    {u"بله", u"bale", u"عضو"},
    {u"روبیکا", u"rubika", u"عضو"},
    {u"روبینو", u"rubino", u"دنبال‌کننده"},
    {u"تلگرام", u"telegram", u"عضو"},
    {u"ایکس", u"x", u"دنبال‌کننده"},
};


// A year and a month of 1 to 12, both digits to the text's end.
std::optional<std::pair<QString, int>> memberRecordsMonth(const QString &text)
{
    // \z, unlike $, refuses a trailing line break. "1403/7" gives 1403 and 7, while "1403/13"
    // passes the pattern but fails the range test below.
    static const QRegularExpression form(uR"(\A([0-9]+)/([0-9]{1,2})\z)"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int month = match.captured(2).toInt();
    if (month < 1 || month > 12)
        return std::nullopt;
    QString year = match.captured(1);
    // Comparison by length needs this: "01403" becomes "1403". The last digit is kept, so "000"
    // becomes "0".
    while (year.size() > 1 && year.startsWith(u'0'))
        year.remove(0, 1);
    return std::pair{year, month};
}

// Compares two digit texts without leading zeros by value.
int memberRecordsCompareDigits(const QString &a, const QString &b)
{
    // Without leading zeros the longer text is the larger number: "99" is below "100". At equal
    // length, character order is numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// a − b for digit texts with a ≥ b, as digits without leading zeros.
QString memberRecordsSubtract(const QString &a, const QString &b)
{
    // Works from the last digit with a borrow. For 1000 − 1 the digits come out as 9, 9, 9, 0,
    // giving "0999", which is trimmed to "999". If a were smaller than b, the final borrow would
    // be lost and the result wrong.
    QString result(a.size(), u'0');
    int borrow = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const qsizetype ai = a.size() - 1 - i;
        const qsizetype bi = b.size() - 1 - i;
        // Once b has run out of digits, it counts as zero.
        int digit = (a.at(ai).unicode() - u'0') - borrow - (bi >= 0 ? b.at(bi).unicode() - u'0' : 0);
        borrow = digit < 0 ? 1 : 0;
        if (digit < 0)
            digit += 10;
        result[ai] = QChar(char16_t(u'0' + digit));
    }
    while (result.size() > 1 && result.startsWith(u'0'))
        result.remove(0, 1);
    return result;
}


} // namespace

// An empty text title still counts as a title and is returned; the name is used when the title is
// missing or not text.
QString memberRecordHeading(const QJsonObject &record)
{
    const QJsonValue title = record.value(u"title"_s);
    if (title.isString())
        return title.toString();
    const QJsonValue name = record.value(u"name"_s);
    return name.isString() ? name.toString() : QString();
}

// The order of the tests matters: dates, names and asset numbers are handled before the digit
// test, so a name such as "1404" or an asset number such as "00120" isn't grouped like an amount.
QString memberFieldValue(const QString &key, const QJsonValue &value)
{
    const QString text = jsonTextForm(value);
    if (memberRecordDateKey(key))
        return persianDateValue(text);
    // A title or a name reads as the record's heading does, on its card and its detail page.
    if (key == u"sourceTitle"_s || key == u"name"_s)
        return shownDigits(text);
    // An identifier: its digits, never grouped.
    if (key == u"assetNumber"_s)
        return persianDigits(text);
    static const QRegularExpression digits(uR"(\A[0-9]+\z)"_s);
    // A JSON number is formatted as a number even when negative or fractional; a text must be
    // ASCII digits throughout, so "-5" as text is returned unchanged.
    if (value.isDouble() || digits.match(text).hasMatch())
        return persianNumber(text);
    return text;
}

QList<MemberFieldRow> recordFields(const QJsonObject &record)
{
    QList<MemberFieldRow> rows;
    for (const auto &[key, label] : memberRecordsLabels()) {
        const QJsonValue value = record.value(key);
        if (value.isUndefined() || value.isNull() || jsonTextForm(value).isEmpty())
            continue;
        rows.append({key, label, memberFieldValue(key, value)});
    }
    return rows;
}

std::optional<int> memberPageCount(int kind, int page, const QJsonObject &reply)
{
    // Only a JSON true counts; a text "true" or the number 1 reads as no further page.
    const bool hasMore = reply.value(u"hasMore"_s) == QJsonValue(true);
    // A count of assets; one past 2^53 reads as that, which the page count bounds anyway.
    const qint64 total = kind == 18 ? jsonClampedInteger(reply.value(u"totalCount"_s), 0, jsonExactLimit).value_or(0) : 0;
    // The first page shows no row when nothing follows it: 12 assets fit on page 1, a 13th brings
    // the row. Later pages keep the row, so there is a way back.
    if (page <= 1 && !hasMore && (kind != 18 || !(qint64(page) * memberRecordsAssetsPerPage < total)))
        return std::nullopt;
    if (kind == 18) {
        // Rounds up: 25 assets give (25 + 11) / 12 = 3 pages.
        const qint64 pages = (total + memberRecordsAssetsPerPage - 1) / memberRecordsAssetsPerPage;
        // The current page is the lower bound, so a total that shrank or is missing can't give
        // fewer pages than the one being shown. std::clamp needs page to be at most 99999.
        return int(std::clamp<qint64>(pages, page, 99999));
    }
    // The total is unknown for these kinds, so the row reaches one page ahead: page 3 with more to
    // come gives 4.
    return hasMore ? page + 1 : page;
}

// Tries the heading as a known source key, then the medium of "entryKind", then the heading
// itself. A known medium therefore wins over an unrecognized heading.
QString mediaSourceTitle(const QJsonObject &record)
{
    const QString text = memberRecordHeading(record);
    if (text == u"***"_s)
        return text;
    static const QHash<QString, QString> sources{
        {u"aparat-local-catalog"_s, u"آپارات"_s},   {u"bale-bot"_s, u"بله"_s},
        {u"telegram-bot"_s, u"تلگرام"_s},           {u"site-database"_s, u"وب‌سایت کوروات"_s},
        {u"automatic-observation"_s, u"آمار رسانه"_s},
    };
    if (const auto found = sources.constFind(text); found != sources.constEnd())
        return *found;
    // An unknown number still yields a medium, but with an empty title, hence the check of known.
    if (const std::optional<MemberMedium> medium = memberMedium(record.value(u"entryKind"_s)); medium && medium->known)
        return medium->title;
    return text.isEmpty() ? u"آمار رسانه"_s : text;
}

// 4 reads table row 3. An integer outside 1 to 9, such as 12, still gives a result: known is
// false, the title is empty, and picture and noun are the fallbacks.
std::optional<MemberMedium> memberMedium(const QJsonValue &number)
{
    const std::optional<qint64> whole = jsonWholeNumber(number);
    if (!whole)
        return std::nullopt;
    MemberMedium medium;
    medium.number = *whole;
    if (*whole >= 1 && *whole <= 9) {
        const MemberRecordsMediumRow &row = memberRecordsTable[*whole - 1];
        medium.known = true;
        medium.title = QString::fromUtf16(row.title);
        medium.asset = QString::fromUtf16(row.asset);
        medium.noun = QString::fromUtf16(row.noun);
    } else {
        medium.asset = u"rss"_s;
        medium.noun = QString::fromUtf16(memberRecordsTable[0].noun);
    }
    return medium;
}


// Numeric order puts "1403/9" before "1403/10", which text order would reverse. Equal months give
// false both ways, as sorting requires.
bool memberMonthBefore(const QString &a, const QString &b)
{
    const auto left = memberRecordsMonth(a);
    const auto right = memberRecordsMonth(b);
    if (left && right) {
        if (const int years = memberRecordsCompareDigits(left->first, right->first))
            return years < 0;
        return left->second < right->second;
    }
    // Exactly one side is readable here, and it goes first.
    if (left || right)
        return bool(left);
    return a < b;
}

// A value that isn't an array gives an empty list. The linear search keeps media in order of first
// appearance.
QList<MemberMediaSeries> memberMediaTrend(const QJsonValue &trend)
{
    QList<MemberMediaSeries> media;
    for (const QJsonValue &item : trend.toArray()) {
        if (!item.isObject())
            continue;
        const QJsonObject point = item.toObject();
        const std::optional<qint64> channel = jsonWholeNumber(point.value(u"channel"_s));
        if (!channel)
            continue;
        auto found = std::find_if(media.begin(), media.end(), [&](const MemberMediaSeries &s) { return s.channel == *channel; });
        if (found == media.end()) {
            media.append(MemberMediaSeries{*channel, {}});
            // append() can move the elements, so the iterator is taken again.
            found = media.end() - 1;
        }
        found->points.append(point);
    }
    for (MemberMediaSeries &series : media) {
        // Stable, so points of the same month, such as "1403/7" and "1403/07", keep the order of
        // the reply.
        std::stable_sort(series.points.begin(), series.points.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return memberMonthBefore(jsonTextForm(a.value(u"month"_s)), jsonTextForm(b.value(u"month"_s)));
        });
    }
    return media;
}

std::optional<QString> memberWholeCount(const QJsonValue &value)
{
    QString text;
    if (value.isDouble()) {
        // Rejects fractions. A negative number would still fail the digit pattern below because of
        // its sign.
        if (!jsonWholeNumber(value))
            return std::nullopt;
        text = jsonTextForm(value);
    } else if (value.isString()) {
        text = value.toString();
    } else {
        return std::nullopt;
    }
    static const QRegularExpression digits(uR"(\A[0-9]+\z)"_s);
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    // Gives the form that the comparison and subtraction need: "007" becomes "7", and "000" stays
    // "0".
    while (text.size() > 1 && text.startsWith(u'0'))
        text.remove(0, 1);
    return text;
}

// A missing newer count is reported first, whatever the older one is; a missing older count makes
// the newer one the first on record. Neither message takes the month suffix.
QString memberCountChange(const QJsonValue &newer, const QJsonValue &older, bool history)
{
    const std::optional<QString> now = memberWholeCount(newer);
    if (!now)
        return u"آمار ثبت نشده است"_s;
    const std::optional<QString> before = memberWholeCount(older);
    if (!before)
        return u"اولین آمار ثبت‌شده"_s;
    const int order = memberRecordsCompareDigits(*now, *before);
    const QString tail = history ? u" نسبت به ماه قبل"_s : QString();
    if (order == 0)
        return u"بدون تغییر"_s + tail;
    // The larger count goes first, as the subtraction requires; the direction is told by the word
    // instead of a sign. From 1350 to 1200, the line reports 150 and a decrease.
    const QString difference = order > 0 ? memberRecordsSubtract(*now, *before) : memberRecordsSubtract(*before, *now);
    return persianNumber(difference) + u" نفر "_s + (order > 0 ? u"افزایش"_s : u"کاهش"_s) + tail;
}

} // namespace korvath
