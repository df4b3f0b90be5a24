/*
 * Reads a release record from JSON into an offer and writes it back. Parsing is all or nothing:
 * the first field that is missing, of the wrong type or out of range ends it with no value, so a
 * caller never sees a half-filled offer. The platform is settled first because the download
 * address is checked against it at the end.
 */
#include "account/app_release_offer.h"

#include "core/state/app_config.h"
#include "core/text/json_values.h"

#include <QRegularExpression>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Both bounds are inclusive, and a value that is not a whole number is refused like one out of
// range.
std::optional<qint64> releaseWholeNumber(const QJsonValue &value, qint64 lowest, qint64 highest)
{
    const std::optional<qint64> number = jsonWholeNumber(value);
    if (!number || *number < lowest || *number > highest)
        return std::nullopt;
    return number;
}

} // namespace

std::optional<AppReleaseOffer> AppReleaseOffer::parse(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject record = value.toObject();
    AppReleaseOffer offer;

    const QJsonValue platform = record.value(u"platform"_s);
    // A record without a platform, or with null, counts as android. Any other value must match
    // exactly, so "Windows" with a capital is refused.
    if (platform.isUndefined() || platform.isNull())
        offer.platform = u"android"_s;
    else if (platform.isString() && (platform.toString() == u"windows"_s || platform.toString() == u"android"_s))
        offer.platform = platform.toString();
    else
        return std::nullopt;

    const std::optional<qint64> build = releaseWholeNumber(record.value(u"build"_s), 1, maxBuild);
    if (!build)
        return std::nullopt;
    offer.build = *build;

    const std::optional<qint64> bytes = releaseWholeNumber(record.value(u"bytes"_s), minBytes, maxBytes);
    if (!bytes)
        return std::nullopt;
    offer.bytes = *bytes;

    const QJsonValue version = record.value(u"version"_s);
    if (!version.isString() || version.toString().size() > maxVersionLength)
        return std::nullopt;
    // The pattern is anchored to the whole text: "1.2.3" and "1.2.3-beta.1" pass, while "1.2" and
    // "v1.2.3" fail.
    static const QRegularExpression versionForm(QRegularExpression::anchoredPattern(u"[0-9]+\\.[0-9]+\\.[0-9]+(?:-[A-Za-z0-9.-]+)?"_s));
    if (!versionForm.match(version.toString()).hasMatch())
        return std::nullopt;
    offer.version = version.toString();

    const QJsonValue sha256 = record.value(u"sha256"_s);
    // Takes exactly 64 lower-case hex digits; the same digest in capitals is refused.
    static const QRegularExpression digestForm(QRegularExpression::anchoredPattern(u"[a-f0-9]{64}"_s));
    if (!sha256.isString() || !digestForm.match(sha256.toString()).hasMatch())
        return std::nullopt;
    offer.sha256 = sha256.toString();

    const QJsonValue notes = record.value(u"notes"_s);
    // Trimming only serves to refuse blank notes. The length limit counts the untrimmed text, and
    // that text is what gets stored.
    if (!notes.isString() || notes.toString().trimmed().isEmpty() || notes.toString().size() > maxNotesLength)
        return std::nullopt;
    offer.notes = notes.toString();

    const QJsonValue url = record.value(u"url"_s);
    // The address must equal the configured one character for character, so a record cannot point
    // the download elsewhere; even an added query makes it fail.
    if (!url.isString() || url.toString() != releaseAddress(offer.platform))
        return std::nullopt;
    offer.url = url.toString();
    return offer;
}

// Anything other than "windows" gets the android address; parse() has already narrowed the
// platform to the two known names.
QString AppReleaseOffer::releaseAddress(const QString &platform)
{
    const AppConfig &config = AppConfig::current();
    return platform == u"windows"_s ? config.releaseDownloadUrl : config.androidReleaseDownloadUrl;
}

// Uses the same keys that parse() reads. The platform is written out even when the original record
// left it to the default.
QJsonObject AppReleaseOffer::toJson() const
{
    return QJsonObject{{u"build"_s, build},     {u"version"_s, version}, {u"bytes"_s, bytes},
                       {u"sha256"_s, sha256},   {u"notes"_s, notes},     {u"url"_s, url},
                       {u"platform"_s, platform}};
}

} // namespace korvath
