#include "admin_console/content_field.h"

#include "core/text/account_form_values.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace korvath {

using namespace Qt::StringLiterals;

namespace content_texts {
QString required() { return u"این فیلد الزامی است."_s; }
QString choose() { return u"انتخاب کنید"_s; }
QString chooseRecord() { return u"انتخاب کنید."_s; }
QString money() { return u"مبلغ صحیح به ریال وارد کنید؛ حداکثر ۱۸ رقم."_s; }
QString iban() { return u"شبا باید IR و ۲۴ رقم باشد."_s; }
QString invalidValue() { return u"مقدار معتبر وارد کنید."_s; }
QString safeLink() { return u"پیوند امن وارد کنید."_s; }
QString chooseImage() { return u"تصویر انتخاب کنید"_s; }
QString atLeastOneItem() { return u"حداقل یک مورد اضافه کنید."_s; }
} // namespace content_texts

namespace {

const QSet<QString> &fieldLeftToRightKinds()
{
    static const QSet<QString> kinds{u"url"_s, u"secret"_s, u"email"_s, u"ltr"_s, u"slug"_s, u"identifier"_s, u"iso"_s,
                                     u"dial"_s, u"lengths"_s, u"digits"_s, u"number"_s, u"money"_s, u"signedMoney"_s,
                                     u"iban"_s};
    return kinds;
}

// The pattern a kind's non-empty text must match, whole and case-sensitive, with its message.
struct FieldPattern
{
    QRegularExpression expression;
    QString message;
};

const FieldPattern *fieldPatternOf(const QString &kind)
{
    static const QHash<QString, FieldPattern> patterns{
        {u"money"_s, {QRegularExpression(u"^[0-9]{1,18}\\z"_s), content_texts::money()}},
        {u"signedMoney"_s, {QRegularExpression(u"^-?[0-9]{1,18}\\z"_s), content_texts::money()}},
        {u"iban"_s, {QRegularExpression(u"^IR[0-9]{24}\\z"_s), content_texts::iban()}},
        {u"slug"_s, {QRegularExpression(u"^[a-z0-9]+[a-z0-9/-]*\\z"_s), content_texts::invalidValue()}},
        {u"identifier"_s, {QRegularExpression(u"^[A-Za-z][A-Za-z0-9_]*\\z"_s), content_texts::invalidValue()}},
        {u"iso"_s, {QRegularExpression(u"^[A-Za-z]{2}\\z"_s), content_texts::invalidValue()}},
        {u"dial"_s, {QRegularExpression(u"^\\+?[0-9]{1,4}\\z"_s), content_texts::invalidValue()}},
        {u"lengths"_s,
         {QRegularExpression(u"^(?:[1-9]|1[0-5])(?:,(?:[1-9]|1[0-5]))*\\z"_s), content_texts::invalidValue()}},
    };
    const auto found = patterns.constFind(kind);
    return found == patterns.constEnd() ? nullptr : &*found;
}

bool isAsciiDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

ContentValue payloadValue(const ContentField &field, const ContentValue &value)
{
    if (!value.isNull())
        return value.deepCopy();
    if (!field.defaultValue.isNull() && !field.defaultValue.isUndefined())
        return ContentValue(field.defaultValue);
    if (field.kind == u"bool"_s)
        return ContentValue(QJsonValue(false));
    if (field.kind == u"lines"_s)
        return ContentValue(ValueList());
    return {};
}

} // namespace

QString ContentField::kindArgument() const
{
    const qsizetype colon = kind.indexOf(u':');
    return colon < 0 ? QString() : kind.mid(colon + 1);
}

bool ContentField::isLeftToRight() const
{
    return fieldLeftToRightKinds().contains(kind);
}

bool ContentField::isNumeric() const
{
    return kind == u"number"_s || kind == u"digits"_s || kind == u"money"_s || kind == u"signedMoney"_s;
}

std::optional<QString> ContentField::choiceLabel(qint64 number) const
{
    for (const auto &[value, label] : choices) {
        if (value == number)
            return label;
    }
    return std::nullopt;
}

ValueMap contentPayloadMap(const QList<ContentField> &fields, const ValueMap &values)
{
    ValueMap body;
    for (const ContentField &field : fields) {
        const ContentValue value = values.value(field.key);
        if (field.kind != u"collection"_s) {
            body.insert(field.key, payloadValue(field, value));
            continue;
        }
        ValueList items;
        const std::optional<ValueList> list = value.list();
        const qsizetype count = list ? list->size() : 0;
        for (qsizetype position = 0; position < count; ++position) {
            // A collection editor keeps maps only; anything else is sent as an empty item.
            const std::optional<ValueMap> item = list->at(position).map();
            const ValueMap itemValues = item ? *item : ValueMap();
            ValueMap entry;
            const ContentValue id = itemValues.value(u"id"_s);
            if (!id.isNull())
                entry.insert(u"id"_s, id.deepCopy());
            const ValueMap nested = contentPayloadMap(field.fields, itemValues);
            for (const QString &key : nested.keys())
                entry.insert(key, nested.value(key));
            entry.insert(u"order"_s, ContentValue(QJsonValue(qint64(position))));
            items.append(ContentValue(entry));
        }
        body.insert(field.key, ContentValue(items));
    }
    return body;
}

QJsonObject contentPayload(const QList<ContentField> &fields, const ValueMap &values)
{
    return contentPayloadMap(fields, values).toJson();
}

bool contentSafeUrl(const QString &text)
{
    // Format characters (bidirectional overrides and isolates, zero-width marks) would make
    // the address read other than it goes.
    bool unsafeCharacter = false;
    for (const char32_t c : QStringView(text).toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (c == u'\\' || category == QChar::Other_Control || category == QChar::Other_Format)
            unsafeCharacter = true;
    }
    if (unsafeCharacter)
        return false;
    if (text.startsWith(u'/'))
        return !text.startsWith(u"//"_s) && QUrl(text).isValid();
    const QUrl url(text);
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty() && url.userInfo().isEmpty();
}

std::optional<QString> contentTextError(const ContentField &field, const QString &text)
{
    if (field.required && text.trimmed().isEmpty())
        return content_texts::required();
    if (text.isEmpty())
        return std::nullopt;
    if (const FieldPattern *pattern = fieldPatternOf(field.kind)) {
        if (!pattern->expression.match(text).hasMatch())
            return pattern->message;
        return std::nullopt;
    }
    if (field.kind == u"url"_s && !contentSafeUrl(text))
        return content_texts::safeLink();
    if (field.kind == u"number"_s && !contentWholeNumber(text))
        return content_texts::invalidValue();
    return std::nullopt;
}

std::optional<qint64> contentWholeNumber(const QString &text)
{
    // Beyond 2^53 a JSON number no longer holds every whole number exactly.
    constexpr qint64 largest = 9007199254740991;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || !isAsciiDigits(text) || number > largest)
        return std::nullopt;
    return number;
}

QString contentNumericEdit(const ContentField &field, const QString &previous, const QString &proposed)
{
    const QString ascii = accountDigits(proposed);
    if (ascii.isEmpty())
        return ascii;
    if (field.kind == u"signedMoney"_s && ascii.startsWith(u'-')) {
        // A lone minus sign is kept while the amount is being typed.
        if (ascii.size() == 1 || isAsciiDigits(QStringView(ascii).sliced(1)))
            return ascii;
        return previous;
    }
    return isAsciiDigits(ascii) ? ascii : previous;
}

} // namespace korvath
