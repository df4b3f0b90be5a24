/*
 * Describes the asset form as data: which fields it has, their kinds, limits and choices. The
 * editor page calls assetFields twice, to build the form and to turn its values into a request,
 * and has to pass the same mode and disclosure flag both times so that the two agree.
 */
#include "corporate/corporate_asset_fields.h"

#include "core/text/json_values.h"
#include "corporate/corporate_resource.h"


namespace korvath {

using namespace Qt::StringLiterals;

const QList<QPair<qint64, QString>> &assetCategories()
{
    // Each pair is the stored number and its label. The list is built on the first call and lives
    // on, so the reference handed out stays valid.
    static const QList<QPair<qint64, QString>> categories{
        {1, u"دوربین"_s},           {2, u"لنز"_s},
        {3, u"تجهیزات صدا"_s},      {4, u"تجهیزات نور"_s},
        {5, u"پایه و نگهدارنده"_s}, {6, u"رایانه و تجهیزات دیجیتال"_s},
        {7, u"سایر تجهیزات"_s},
    };
    return categories;
}

const QList<QPair<qint64, QString>> &assetConditions()
{
    static const QList<QPair<qint64, QString>> conditions{
        {1, u"آماده استفاده"_s}, {2, u"در حال استفاده"_s}, {3, u"در تعمیر"_s},
        {4, u"اسقاط‌شده"_s},     {5, u"مفقودشده"_s},       {6, u"فروخته‌شده"_s},
    };
    return conditions;
}

// A whole number of a value, none for anything else.
std::optional<qint64> assetWholeNumber(const QJsonValue &value)
{
    return jsonWholeNumber(value);
}

// Fourteen fields are always there. A custodian mode other than None adds one and disclosure adds
// two, so External with disclosure gives 17.
QList<ContentField> assetFields(AssetCustodianMode mode, bool disclosure)
{
    ContentField category{.key = u"category"_s, .label = u"دسته تجهیزات"_s, .kind = u"choice"_s, .choices = assetCategories()};
    // Neither choice is marked required; each falls back on 1, the first entry of its list.
    category.defaultValue = 1;
    ContentField condition{.key = u"condition"_s, .label = u"وضعیت اموال"_s, .kind = u"choice"_s, .choices = assetConditions()};
    condition.defaultValue = 1;
    // The optional plain texts here are the seven keys that the editor sends as "" when missing.
    // An added optional text needs an entry there too if it is to be sent the same way.
    QList<ContentField> fields{
        ContentField{.key = u"title"_s, .label = u"عنوان"_s, .required = true, .maxLength = 200},
        ContentField{.key = u"assetNumber"_s, .label = u"شماره اموال"_s, .required = true, .maxLength = 100},
        category,
        condition,
        ContentField{.key = u"brand"_s, .label = u"برند"_s, .maxLength = 200},
        ContentField{.key = u"model"_s, .label = u"مدل"_s, .maxLength = 200},
        ContentField{.key = u"serialNumber"_s, .label = u"شماره سریال"_s, .maxLength = 200},
        ContentField{.key = u"purchasedOn"_s, .label = u"تاریخ خرید"_s, .kind = u"dateOnly"_s, .required = true},
        ContentField{.key = u"purchasePrice"_s, .label = u"قیمت خرید به ریال"_s, .kind = u"money"_s, .required = true, .maxLength = 18},
        ContentField{.key = u"vendor"_s, .label = u"تأمین‌کننده"_s, .maxLength = 200},
        ContentField{.key = u"invoiceNumber"_s, .label = u"شماره فاکتور"_s, .maxLength = 200},
        ContentField{.key = u"warrantyUntil"_s, .label = u"پایان گارانتی"_s, .kind = u"dateOnly"_s},
        ContentField{.key = u"location"_s, .label = u"محل نگهداری"_s, .maxLength = 200},
        ContentField{.key = u"notes"_s, .label = u"یادداشت داخلی"_s, .kind = u"long"_s, .maxLength = 4000},
    };
    if (mode == AssetCustodianMode::Registered) {
        fields.append(ContentField{.key = u"custodianId"_s, .label = u"تحویل‌گیرنده"_s, .kind = u"corporate:people"_s, .required = true});
    } else if (mode == AssetCustodianMode::External) {
        // One field holding three, so the values sit together in an object under
        // externalCustodian. Only the full name is required within it.
        ContentField external{.key = u"externalCustodian"_s, .label = u"تحویل‌گیرندهٔ خارج از فهرست"_s, .kind = u"object"_s};
        external.fields = {ContentField{.key = u"fullName"_s, .label = u"نام کامل"_s, .required = true, .maxLength = 200},
                           ContentField{.key = u"phone"_s, .label = u"تلفن"_s, .maxLength = 30},
                           ContentField{.key = u"address"_s, .label = u"نشانی"_s, .kind = u"long"_s, .maxLength = 1000}};
        fields.append(external);
    }
    // Without the flag these fields are absent from form and payload, and the editor sends back
    // the stored choices instead.
    if (disclosure) {
        fields.append(disclosureField());
        fields.append(ContentField{.key = u"showImages"_s, .label = u"نمایش تصاویر به سهامداران"_s, .kind = u"bool"_s});
    }
    return fields;
}

} // namespace korvath
