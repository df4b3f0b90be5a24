/*
 * Turns the server's short-news reply into items and reads their fields. vantraItems is the strict
 * gate: it checks the list, and each item's id and text, and throws at the first mismatch. The
 * getters are lenient and read the stored JSON anew on each call, since the other fields reach
 * them unchecked. Times are held in UTC and shifted to Tehran only for display.
 */
#include "vantra/vantra_vesk.h"

#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"

#include <QCborValue>
#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// A reply over the item or text limit is refused as a whole, whereas hashtags past their limit are
// just left out.
constexpr int vantraMaxItems = 50;
constexpr int vantraMaxText = 16000;
constexpr int vantraMaxTags = 10;
// Tehran's offset from UTC, which the server's zone-less times are in.
constexpr int tehranOffsetSeconds = 3 * 3600 + 30 * 60;

} // namespace

bool vantraWholeNumber(const QJsonValue &value)
{
    // The JSON reader keeps a number written without a fraction as an integer; a written
    // "7.0" stays a real.
    return value.isDouble() && QCborValue::fromJsonValue(value).isInteger();
}

VantraNews::VantraNews(QJsonObject item) : m_item(std::move(item)) {}

// Gives 0 when the field is missing, as in a default-made item; vantraItems lets no item through
// without a whole-number id.
qint64 VantraNews::id() const
{
    return m_item.value(u"id"_s).toInteger();
}

QString VantraNews::title() const
{
    return jsonTextForm(m_item.value(u"title"_s));
}

QString VantraNews::text() const
{
    return jsonTextForm(m_item.value(u"text"_s));
}

QString VantraNews::image() const
{
    return jsonTextForm(m_item.value(u"imageUrl"_s));
}

QList<QJsonObject> VantraNews::hashtags() const
{
    QList<QJsonObject> tags;
    for (const QJsonValue &tag : m_item.value(u"hashtags"_s).toArray()) {
        if (!tag.isObject())
            continue;
        tags.append(tag.toObject());
        // Only objects count towards the limit, so stray entries before them do not use up places.
        if (tags.size() == vantraMaxTags)
            break;
    }
    return tags;
}

QString VantraNews::hashtagText() const
{
    static const QRegularExpression spaces(u"\\s+"_s);
    QStringList words;
    for (const QJsonObject &tag : hashtags()) {
        // Trimming comes first so that leading spaces cannot hide the "#" signs: " ##a  b "
        // becomes "##a  b", then "a  b", and is added as "#a_b".
        QString title = jsonTextForm(tag.value(u"title"_s)).trimmed();
        qsizetype start = 0;
        while (start < title.size() && title.at(start) == u'#')
            ++start;
        title = title.mid(start).replace(spaces, u"_"_s);
        words.append(u"#"_s + title);
    }
    return words.join(u' ');
}

std::optional<QDateTime> VantraNews::date() const
{
    const QJsonValue value = m_item.value(u"publishedUtc"_s);
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    // Matches a closing Z or an offset such as +03, +0330 or +03:30.
    static const QRegularExpression zoned(u"(Z|[+-]\\d{2}(:?\\d{2})?)$"_s, QRegularExpression::CaseInsensitiveOption);
    if (zoned.match(text).hasMatch()) {
        const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!moment.isValid())
            return std::nullopt;
        return moment.toUTC();
    }
    // No zone: the wall-clock time in Tehran.
    QDateTime wall = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!wall.isValid())
        return std::nullopt;
    // Relabels the parsed clock time as UTC without converting it, so the machine's own zone plays
    // no part; taking off the offset then gives the real moment. 12:00 in Tehran becomes 08:30
    // UTC.
    wall.setTimeSpec(Qt::UTC);
    return wall.addSecs(-tehranOffsetSeconds);
}

QString VantraNews::stamp() const
{
    const auto moment = date();
    if (!moment)
        return {};
    // The shifted value is still labelled UTC and serves only for formatting. The date must come
    // from it too: 21:00 UTC shows as 00:30 on the next day.
    const QDateTime tehran = moment->toUTC().addSecs(tehranOffsetSeconds);
    return persianDigits(tehran.toString(u"HH:mm"_s)) + u" · "_s + persianDate(tehran.date());
}

bool VantraNews::urgent() const
{
    // Only a JSON true counts; 1 or "true" does not.
    return m_item.value(u"isUrgent"_s) == QJsonValue(true);
}

QString VantraNews::version() const
{
    return jsonTextForm(m_item.value(u"rowVersion"_s));
}

bool VantraNews::published() const
{
    const QJsonValue status = m_item.value(u"status"_s);
    return status.isUndefined() || status.isNull() || status.toDouble() == 2;
}

bool VantraNews::draft() const
{
    return !published();
}

QList<VantraNews> vantraItems(const QJsonValue &reply)
{
    const PortalFailure badReply(u"پاسخ ونترا وسک معتبر نیست."_s);
    if (!reply.isObject())
        throw badReply;
    const QJsonValue items = reply.toObject().value(u"items"_s);
    if (!items.isArray() || items.toArray().size() > vantraMaxItems)
        throw badReply;
    QList<VantraNews> parsed;
    for (const QJsonValue &item : items.toArray()) {
        // A non-object turns into an empty object here, so the field reads are harmless and the
        // check below rejects it.
        const QJsonObject object = item.toObject();
        const QJsonValue text = object.value(u"text"_s);
        // An empty text passes, but a missing one does not. One bad item discards those already
        // parsed.
        if (!item.isObject() || !vantraWholeNumber(object.value(u"id"_s)) || !text.isString()
            || text.toString().size() > vantraMaxText)
            throw PortalFailure(u"پاسخ خبر کوتاه معتبر نیست."_s);
        parsed.append(VantraNews(object));
    }
    return parsed;
}

} // namespace korvath
