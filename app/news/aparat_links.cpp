/*
 * Turns player addresses into video ids, ids into public page links, and JSON durations into
 * Persian display text. Host names are read from AppConfig on each call, while the patterns are
 * built once and kept. An id taken from an embedded address also satisfies isAparatVideoId, since
 * both patterns accept the same characters and lengths.
 */
#include "news/aparat_links.h"

#include "core/state/app_config.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"

#include <QRegularExpression>


namespace korvath {

namespace {

using namespace Qt::StringLiterals;

const QRegularExpression &embedPath()
{
    // \z matches only at the very end, where $ would also accept a trailing newline.
    static const QRegularExpression pattern(u"^/video/video/embed/videohash/([A-Za-z0-9]{1,32})/vt/frame/?\\z"_s);
    return pattern;
}

std::optional<qint64> wholeSeconds(const QJsonValue &value)
{
    // Beyond ±2^62 no duration makes sense.
    constexpr qint64 longest = qint64(1) << 62;
    if (value.isDouble())
        return jsonIntegerPartWithin(value, -longest, longest);
    if (value.isString())
        return persian_detail::integerValue(value.toString().trimmed());
    return std::nullopt;
}

QString twoDigits(qint64 value)
{
    return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QString> aparatIdFromEmbed(const QString &address)
{
    // Read leniently: a query the player never looks at must not hide the video.
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != u"https"_s || !url.userInfo().isEmpty())
        return std::nullopt;
    const AppConfig &config = AppConfig::current();
    // QUrl gives the host in lower case, so the configured names are lowered before comparing.
    const QString host = url.host();
    if (host.isEmpty()
        || (host != config.videoHost.toLower() && host != config.videoHostWww.toLower()))
        return std::nullopt;
    // port() is -1 when the address names none.
    if (url.port() != -1 && url.port() != 443)
        return std::nullopt;
    // Matched in encoded form, so an escaped slash stays "%2F" and does not count as a separator.
    const QRegularExpressionMatch match = embedPath().match(url.path(QUrl::FullyEncoded));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

bool isShortVideoId(const QString &id)
{
    static const QRegularExpression pattern(u"^short[0-9]{1,20}\\z"_s);
    return pattern.match(id).hasMatch();
}

bool isAparatVideoId(const QString &id)
{
    static const QRegularExpression pattern(u"^[A-Za-z0-9]{1,32}\\z"_s);
    return pattern.match(id).hasMatch();
}

QUrl aparatLink(const QString &id)
{
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(AppConfig::current().videoHostWww);
    // "short123" loses its five-letter prefix and gives "/shorts/123"; "abc12" gives "/v/abc12".
    if (isShortVideoId(id))
        url.setPath(u"/shorts/"_s + id.mid(5), QUrl::DecodedMode);
    else
        url.setPath(u"/v/"_s + id, QUrl::DecodedMode);
    return url;
}

QString formatVideoDuration(const QJsonValue &value)
{
    const std::optional<qint64> seconds = wholeSeconds(value);
    if (!seconds || *seconds <= 0)
        return u"—"_s;
    // 3725 seconds split into 1, 2 and 5 and read 1:02:05; 65 seconds read 1:05, the leading part
    // unpadded.
    const qint64 hours = *seconds / 3600;
    const qint64 minutes = (*seconds % 3600) / 60;
    const qint64 rest = *seconds % 60;
    QString text;
    if (hours == 0)
        text = QString::number(minutes) + u':' + twoDigits(rest);
    else
        text = QString::number(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(rest);
    return persianDigits(text);
}

} // namespace korvath
