// The shareholders' side of the corporate stand-in: the user's own shareholding file, the
// records published to members a page at a time (kind 16 with its member trend, kind 18 with
// photos), an election and a report card in detail, and the private message form, whose
// messages land in the staff inbox ("messages" of the store).
#include "sample_corporate.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

namespace korvath::devserver {

namespace {

// Members' lists come 10 to a page, assets 12.
constexpr int memberSamplePageSize = 10;
// With 14 sample assets, a page of 12 leaves two for the second page.
constexpr int memberSampleAssetPage = 12;

// Days are spaced nine apart from 1 March 2025, so offset 1 is 10 March. The dates are fixed and
// do not depend on the day the server runs.
QString memberSampleDay(int offset)
{
    return QDate(2025, 3, 1).addDays(offset * 9).toString(Qt::ISODate);
}

// The published records of one kind, newest first.
QList<QJsonObject> memberSampleRecords(int kind)
{
    // The list is built afresh on each call and the store is not used, so callers may filter and
    // page it freely.
    QList<QJsonObject> records;
    const auto add = [&records](QJsonObject record) { records.append(record); };
    switch (kind) {
    // Fourteen records, nine of them current. With onlyCurrent the nine fit on one page; without
    // it the first page has ten and the second four.
    case 2:
        for (int n = 1; n <= 14; ++n)
            add({{QStringLiteral("id"), 200 + n},
                 {QStringLiteral("title"), QStringLiteral("مسئول شمارهٔ %1").arg(n)},
                 {QStringLiteral("name"), QStringLiteral("همکار %1").arg(n)},
                 {QStringLiteral("date"), memberSampleDay(n)},
                 // The first nine still serve.
                 {QStringLiteral("endsOn"), n <= 9 ? QJsonValue() : QJsonValue(memberSampleDay(n + 20))},
                 {QStringLiteral("current"), n <= 9}});
        break;
    // The ids 301 to 303 are the ones CorporateMember/Election answers for, so a change in this
    // count needs the same change in its range test. The second person has no weightedVotes, which
    // shows a reader how a record without that field looks.
    case 3:
        for (int n = 1; n <= 3; ++n)
            add({{QStringLiteral("id"), 300 + n},
                 {QStringLiteral("title"), QStringLiteral("انتخابات هیئت‌مدیره %1").arg(1400 + n)},
                 {QStringLiteral("sourceTitle"), QStringLiteral("انتخابات سالانه %1").arg(1400 + n)},
                 {QStringLiteral("responseCount"), 40 + n},
                 {QStringLiteral("date"), memberSampleDay(n)},
                 {QStringLiteral("people"),
                  QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("مریم احمدی")},
                                         {QStringLiteral("voteCount"), 31},
                                         {QStringLiteral("weightedVotes"), 1250000}},
                             QJsonObject{{QStringLiteral("name"), QStringLiteral("رضا کریمی")},
                                         {QStringLiteral("voteCount"), 12}}}}});
        break;
    // Income is sent as a number and expense as text: record 2 has 5000000 and "3600000". The ids
    // 1501 to 1504 and the day offsets are repeated in CorporateMember/Report, so the list and the
    // detail have to be changed together.
    case 15:
        for (int n = 1; n <= 4; ++n)
            add({{QStringLiteral("id"), 1500 + n},
                 {QStringLiteral("title"), QStringLiteral("کارنامهٔ فصل %1").arg(n)},
                 {QStringLiteral("from"), memberSampleDay(n * 10)},
                 {QStringLiteral("to"), memberSampleDay(n * 10 + 9)},
                 {QStringLiteral("income"), 2500000 * n},
                 {QStringLiteral("expense"), QString::number(1800000 * n)}});
        break;
    // The two entries differ in shape on purpose of coverage: the first has its follower count as
    // a number inside metrics, the second has it as text beside metrics and an empty title. Their
    // entryKind values, 8 and 5, are the channels used in the member trend.
    case 16:
        add({{QStringLiteral("id"), 1601},
             {QStringLiteral("entryKind"), 8},
             {QStringLiteral("title"), QStringLiteral("telegram-bot")},
             {QStringLiteral("date"), QStringLiteral("2025-02-18T08:00:00Z")},
             {QStringLiteral("metrics"),
              QJsonObject{{QStringLiteral("followersAtEnd"), 1250}, {QStringLiteral("views"), 48200}, {QStringLiteral("contentCount"), 96}}}});
        add({{QStringLiteral("id"), 1602},
             {QStringLiteral("entryKind"), 5},
             {QStringLiteral("title"), QString()},
             {QStringLiteral("date"), QStringLiteral("2025-02-17T08:00:00Z")},
             {QStringLiteral("followersAtEnd"), QStringLiteral("830")},
             {QStringLiteral("metrics"), QJsonObject{{QStringLiteral("likes"), 310}}}});
        break;
    default: {
        static const QHash<int, QString> names{
            {1, QStringLiteral("دورهٔ هیئت‌مدیره")}, {4, QStringLiteral("جلسهٔ ماهانه")},   {5, QStringLiteral("مصوبه")},
            {9, QStringLiteral("ثبت مالی")},         {10, QStringLiteral("پرداخت")},        {11, QStringLiteral("پروژه")},
            {12, QStringLiteral("همکاری")},           {13, QStringLiteral("بودجهٔ فصل")},
        };
        // A kind without a name, including the 0 that stands for a missing one, leaves the switch
        // here with an empty list, so the page comes back empty and not as an error.
        const QString name = names.value(kind);
        if (name.isEmpty())
            break;
        // Ids are the kind times 100 plus the number, so kind 9 gives 901 to 912 and the kinds do
        // not overlap. Twelve records are two more than a page holds, so each of these kinds has a
        // second page.
        for (int n = 1; n <= 12; ++n) {
            QJsonObject record{{QStringLiteral("id"), kind * 100 + n},
                               {QStringLiteral("title"), QStringLiteral("%1 %2").arg(name).arg(n)},
                               {QStringLiteral("summary"), QStringLiteral("شرح منتشرشدهٔ %1 %2").arg(name).arg(n)},
                               {QStringLiteral("date"), memberSampleDay(n)}};
            if (kind == 9 || kind == 10 || kind == 13)
                record.insert(QStringLiteral("amount"), 2500000 + n * 1000);
            // Text with a percent sign, from "8%" for the first project to "96%" for the twelfth.
            if (kind == 11)
                record.insert(QStringLiteral("progress"), QStringLiteral("%1%").arg(n * 8));
            add(record);
        }
    }
    }
    return records;
}

// Fourteen assets with ids 1801 to 1814. Only the first three say they have images, and these are
// the ids for which AssetPhotos has pictures. The asset number is sent as text.
QList<QJsonObject> memberSampleAssets()
{
    QList<QJsonObject> assets;
    for (int n = 1; n <= 14; ++n)
        assets.append({{QStringLiteral("id"), 1800 + n},
                       {QStringLiteral("title"), QStringLiteral("دوربین شمارهٔ %1").arg(n)},
                       {QStringLiteral("assetNumber"), QString::number(1234560 + n)},
                       {QStringLiteral("brand"), QStringLiteral("Canon")},
                       {QStringLiteral("model"), QStringLiteral("EOS R%1").arg(n)},
                       {QStringLiteral("purchasedOn"), memberSampleDay(n)},
                       {QStringLiteral("purchasePrice"), 98000000 + n},
                       {QStringLiteral("custodianName"), QStringLiteral("واحد رسانه")},
                       {QStringLiteral("hasImages"), n <= 3}});
    return assets;
}

// Draws a small picture and returns it as a data URL. The format picks the encoder while the type
// only labels the result, so a caller has to pass two that agree, such as "PNG" with "image/png".
QString memberSamplePhoto(const QColor &colour, const char *format, const QString &type)
{
    QImage image(160, 100, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(20, 20, 60, 60), Qt::white);
    // Painting is ended before the image is encoded, so the saved picture holds the finished
    // drawing and the painter no longer uses the image.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QStringLiteral("data:%1;base64,").arg(type) + QString::fromLatin1(bytes.toBase64());
}

// The member trend of two media over three months, as the member numbering counts them
// (8 Telegram, 5 Bale); sent out of order, months written with one and two digits.
QJsonArray memberSampleTrend()
{
    // Members is a JSON value so that a point can carry a number or text: channel 8 sends numbers
    // and channel 5 sends text.
    const auto point = [](int channel, const QString &month, const QJsonValue &members, const QString &date) {
        return QJsonObject{{QStringLiteral("channel"), channel},
                           {QStringLiteral("month"), month},
                           {QStringLiteral("members"), members},
                           {QStringLiteral("date"), date}};
    };
    // A reader cannot sort these months as plain text, because "1403/10" comes before "1403/9"
    // that way; year and month have to be compared as numbers.
    return QJsonArray{
        point(8, QStringLiteral("1403/10"), 1100, QStringLiteral("2024-12-30T08:00:00Z")),
        point(8, QStringLiteral("1403/9"), 1000, QStringLiteral("2024-11-30T08:00:00Z")),
        point(5, QStringLiteral("1403/9"), QStringLiteral("800"), QStringLiteral("2024-11-30T08:00:00Z")),
        point(8, QStringLiteral("1403/11"), 1250, QStringLiteral("2025-01-29T08:00:00Z")),
        point(5, QStringLiteral("1403/10"), QStringLiteral("830"), QStringLiteral("2024-12-30T08:00:00Z")),
        point(5, QStringLiteral("1403/11"), QStringLiteral("830"), QStringLiteral("2025-01-29T08:00:00Z")),
    };
}

// Reads a whole number from 1 to 999999 out of the query. A missing value gives the fallback
// without a check, so a fallback of 0 tells the caller that nothing was sent, while a "0" in the
// query is refused.
int memberSampleNumber(const CorporateCall &call, const QString &key, int fallback)
{
    const QString text = call.query(key);
    if (text.isEmpty())
        return fallback;
    // One to six digits and nothing else, so a sign, a blank or a trailing line break fails, and
    // toInt cannot overflow.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,6}\\z"));
    if (!digits.match(text).hasMatch() || text.toInt() < 1)
        refuseCorporate(400, QStringLiteral("صفحه معتبر نیست."));
    return text.toInt();
}

// Returns a required text or refuses with the caller's own message. Text with blanks at either end
// is refused, not trimmed, because the trimmed form must equal what was sent. The limit counts
// UTF-16 units, so a character outside the basic plane takes two.
QString memberSampleText(const QJsonObject &body, const QString &key, int limit, const QString &missing)
{
    const QJsonValue value = body.value(key);
    const QString text = value.isString() ? value.toString().trimmed() : QString();
    if (text.isEmpty() || text.size() > limit || text != value.toString())
        refuseCorporate(400, missing);
    return text;
}

} // namespace

void installCorporateMemberSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store)
{
    const QList<qint64> members{corporateShareholders};
    addCorporateRead(api, store, QStringLiteral("Shareholder/Mine"), members, [](CorporateCall &call) -> QJsonValue {
        // Other users get an empty list and not an error, which is the case of an account without
        // a shareholding.
        if (call.claims.userName != QLatin1String("demo"))
            return QJsonArray();
        return QJsonArray{
            QJsonObject{{QStringLiteral("fullName"), QStringLiteral("کاربر نمونه")},
                        {QStringLiteral("shares"), 1200000},
                        {QStringLiteral("email"), QStringLiteral("demo@korvath.example")},
                        {QStringLiteral("telegramHandle"), QStringLiteral("korvath_demo")}},
            QJsonObject{{QStringLiteral("fullName"), QStringLiteral("کاربر نمونه (سهام خانوادگی)")},
                        {QStringLiteral("shares"), 250000},
                        {QStringLiteral("email"), QStringLiteral("family@korvath.example")}},
        };
    });

    addCorporateRead(api, store, QStringLiteral("CorporateMember/Page"), members, [](CorporateCall &call) -> QJsonValue {
        const int page = memberSampleNumber(call, QStringLiteral("page"), 1);
        // A missing kind becomes 0, which has no records, so the reply is an empty page.
        const int kind = memberSampleNumber(call, QStringLiteral("kind"), 0);
        // This filter has no default: leaving it out gives 400, unlike page and kind.
        const QString only = call.query(QStringLiteral("onlyCurrent"));
        if (only != QLatin1String("true") && only != QLatin1String("false"))
            refuseCorporate(400, QStringLiteral("فیلتر معتبر نیست."));
        QList<QJsonObject> rows;
        for (const QJsonObject &record : memberSampleRecords(kind)) {
            // Only kind 2 knows who still serves.
            if (kind == 2 && only == QLatin1String("true") && !record.value(QStringLiteral("current")).toBool())
                continue;
            rows.append(record);
        }
        QJsonArray items;
        // Page 2 starts at index 10, so a kind with 12 rows gives its last two there. A page past
        // the end never enters the loop and returns no items.
        for (qsizetype index = qsizetype(page - 1) * memberSamplePageSize;
             index < rows.size() && items.size() < memberSamplePageSize; ++index)
            items.append(rows.at(index));
        // More rows remain when the pages up to this one do not cover the list: with 12 rows, 10 <
        // 12 is true on page 1 and 20 < 12 is false on page 2. The count is taken after the
        // onlyCurrent filter.
        QJsonObject reply{{QStringLiteral("items"), items},
                          {QStringLiteral("hasMore"), qsizetype(page) * memberSamplePageSize < rows.size()}};
        // For kind 16 the field is present on each page but filled only on the first, so a client
        // that adds page to page gets the trend once.
        if (kind == 16)
            reply.insert(QStringLiteral("mediaTrend"), page == 1 ? memberSampleTrend() : QJsonArray());
        return reply;
    });

    addCorporateRead(api, store, QStringLiteral("CorporateMember/Assets"), members, [](CorporateCall &call) -> QJsonValue {
        const int page = memberSampleNumber(call, QStringLiteral("page"), 1);
        const QList<QJsonObject> assets = memberSampleAssets();
        QJsonArray items;
        for (qsizetype index = qsizetype(page - 1) * memberSampleAssetPage;
             index < assets.size() && items.size() < memberSampleAssetPage; ++index)
            items.append(assets.at(index));
        // The total counts all assets, not those on this page. On page 1, 12 < 14 gives hasMore
        // true; on page 2, 24 < 14 gives false.
        return QJsonObject{{QStringLiteral("items"), items},
                           {QStringLiteral("hasMore"), qsizetype(page) * memberSampleAssetPage < assets.size()},
                           {QStringLiteral("totalCount"), assets.size()}};
    });

    addCorporateRead(api, store, QStringLiteral("CorporateMember/AssetPhotos"), members, [](CorporateCall &call) -> QJsonValue {
        // A missing id becomes 0. That and other ids without pictures give an empty list, not a
        // 404 as in Election and Report.
        const int id = memberSampleNumber(call, QStringLiteral("id"), 0);
        QJsonArray photos;
        if (id == 1801) {
            // The two formats stand side by side, so a client sees that one asset's photos may
            // differ in type.
            photos.append(QJsonObject{{QStringLiteral("dataUrl"), memberSamplePhoto(QColor(0x1f, 0x4e, 0x8c), "JPEG", QStringLiteral("image/jpeg"))}});
            photos.append(QJsonObject{{QStringLiteral("dataUrl"), memberSamplePhoto(QColor(0x16, 0x81, 0x4a), "PNG", QStringLiteral("image/png"))}});
        } else if (id == 1802) {
            // One that cannot be shown beside one that can.
            photos.append(QJsonObject{{QStringLiteral("dataUrl"), QStringLiteral("data:image/gif;base64,R0lGODlhAQABAAAAACw=")}});
            photos.append(QJsonObject{{QStringLiteral("dataUrl"), memberSamplePhoto(QColor(0xa9, 0x34, 0x79), "PNG", QStringLiteral("image/png"))}});
        } else if (id == 1803) {
            photos.append(QJsonObject{{QStringLiteral("dataUrl"), memberSamplePhoto(QColor(0xc5, 0x26, 0x55), "JPEG", QStringLiteral("image/jpeg"))}});
        }
        return photos;
    });

    addCorporateRead(api, store, QStringLiteral("CorporateMember/Election"), members, [](CorporateCall &call) -> QJsonValue {
        const int id = memberSampleNumber(call, QStringLiteral("id"), 0);
        // A missing id was read as 0, so it falls below the range and gets 404 as well.
        if (id < 301 || id > 303)
            refuseCorporate(404, QStringLiteral("انتخابات پیدا نشد."));
        const auto option = [](const QString &text, bool chosen, int selections, qint64 weight) {
            return QJsonObject{{QStringLiteral("text"), text},
                               {QStringLiteral("chosenByCurrentUser"), chosen},
                               {QStringLiteral("selections"), selections},
                               {QStringLiteral("weightedVotes"), weight}};
        };
        // The year and date are derived as in the list: id 302 gives 1402 and day offset 2, just
        // as record 2 of kind 3 does. In both questions the selections add up to the response
        // count of 43: 31 + 12 and 20 + 23.
        return QJsonObject{
            {QStringLiteral("election"),
             QJsonObject{{QStringLiteral("sourceTitle"), QStringLiteral("انتخابات سالانه %1").arg(1400 + id - 300)},
                         {QStringLiteral("responseCount"), 43},
                         {QStringLiteral("ownSharesAtVote"), 1200000},
                         {QStringLiteral("date"), memberSampleDay(id - 300)}}},
            {QStringLiteral("questions"),
             QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("عضو اصلی هیئت‌مدیره")},
                                    {QStringLiteral("options"),
                                     QJsonArray{option(QStringLiteral("مریم احمدی"), true, 31, 1250000),
                                                option(QStringLiteral("رضا کریمی"), false, 12, 480000)}}},
                        QJsonObject{{QStringLiteral("text"), QStringLiteral("بازرس")},
                                    {QStringLiteral("options"),
                                     QJsonArray{option(QStringLiteral("سارا رضایی"), false, 20, 900000),
                                                option(QStringLiteral("علی محمدی"), true, 23, 830000)}}}}},
        };
    });

    addCorporateRead(api, store, QStringLiteral("CorporateMember/Report"), members, [](CorporateCall &call) -> QJsonValue {
        const int id = memberSampleNumber(call, QStringLiteral("id"), 0);
        if (id < 1501 || id > 1504)
            refuseCorporate(404, QStringLiteral("کارنامه پیدا نشد."));
        // Turns the id back into the record's number in the list, so 1503 is quarter 3. The title,
        // dates and totals below use the same formulas as kind 15.
        const int n = id - 1500;
        QJsonArray months;
        // Each month has a third of the quarter's expense: for quarter 1, three times 600000 is
        // the 1800000 given as the total. Income rises by 1000 from month to month, so the rows
        // can be told apart.
        for (int m = 0; m < 3; ++m)
            months.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("ماه %1").arg(m + 1)},
                                      {QStringLiteral("income"), 800000 * n + m * 1000},
                                      {QStringLiteral("expense"), 600000 * n}});
        // Expense is a number here, although the list sends it as text. Only report 1 has a
        // payroll row; the others send an empty list, so the field is there in each case.
        return QJsonObject{{QStringLiteral("title"), QStringLiteral("کارنامهٔ فصل %1").arg(n)},
                           {QStringLiteral("from"), memberSampleDay(n * 10)},
                           {QStringLiteral("to"), memberSampleDay(n * 10 + 9)},
                           {QStringLiteral("income"), 2500000 * n},
                           {QStringLiteral("expense"), 1800000 * n},
                           {QStringLiteral("payroll"), n == 1 ? QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("واحد رسانه")},
                                                                                        {QStringLiteral("amount"), 450000000}}}
                                                              : QJsonArray()},
                           {QStringLiteral("months"), months}};
    });

    // Applied once per request id (the change rule keeps the outcome); lands in the inbox.
    addCorporateChange(api, store, QStringLiteral("Shareholder/SendShareholderMessage"),
                       CorporateChangeRule{
                           .permissions = members,
                           .challenge = {},
                           .apply = [&api, store](CorporateCall &call) -> QJsonValue {
                               // Accepts a version 4 UUID in lower case only: the third group
                               // starts with 4 and the fourth with 8, 9, a or b. The pattern is
                               // built once and shared by later calls.
                               static const QRegularExpression id(QStringLiteral(
                                   "\\A[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z"));
                               if (!id.match(call.requestId).hasMatch())
                                   refuseCorporate(400, QStringLiteral("شناسهٔ درخواست معتبر نیست."));
                               // Subject and body are checked before the inbox is touched, so a
                               // refused message leaves nothing behind.
                               const QString subject = memberSampleText(call.body, QStringLiteral("subject"), 120,
                                                                        QStringLiteral("موضوع معتبر نیست."));
                               const QString body = memberSampleText(call.body, QStringLiteral("body"), 2000,
                                                                     QStringLiteral("متن پیام معتبر نیست."));
                               QList<QJsonObject> &inbox = store->records(QStringLiteral("messages"));
                               // The new id is one above the highest in the list: 22 after the 21
                               // seeded messages, or 1 when the inbox is empty. Gaps left by
                               // deleted messages below the highest are not filled.
                               qint64 next = 1;
                               for (const QJsonObject &message : inbox)
                                   next = qMax(next, qint64(message.value(QStringLiteral("id")).toDouble()) + 1);
                               // The user name stands in when the account is not found or has no
                               // display name.
                               QString sender = call.claims.userName;
                               {
                                   // The accounts have a lock of their own, apart from the
                                   // store's. It is held only for the lookup, and the name is
                                   // copied out before the block ends, so the member pointer is
                                   // not used without the lock.
                                   QMutexLocker lock(&api.stateLock());
                                   if (const SampleMember *member = api.accounts().find(call.claims.userName))
                                       sender = member->profile.value(QStringLiteral("displayName")).toString(sender);
                               }
                               // Appended at the end, so the staff inbox, which walks the list
                               // backwards, shows it first. The null readAt is what marks it as
                               // unread there.
                               inbox.append(QJsonObject{{QStringLiteral("id"), next},
                                                        {QStringLiteral("subject"), subject},
                                                        {QStringLiteral("senderName"), sender},
                                                        {QStringLiteral("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                                                        {QStringLiteral("readAt"), QJsonValue()},
                                                        {QStringLiteral("body"), body}});
                               return true;
                           },
                       });
}

} // namespace korvath::devserver
