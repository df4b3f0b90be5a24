#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

namespace korvath {

// Links of the outside video service. Its two host names (bare and "www.") are build settings
// (AppConfig::videoHost, videoHostWww); the paths are the service's own.

// The video id of an embedded player address ("https://<host>/video/video/embed/videohash/<id>/vt/frame"),
// or none for anything else: another scheme or host, user information, a port other than 443,
// or an id that is not 1 to 32 ASCII letters and digits.
std::optional<QString> aparatIdFromEmbed(const QString &address);

// Whether the id names a short video: "short" followed by 1 to 20 decimal digits.
bool isShortVideoId(const QString &id);

// Whether the id is usable for a player: 1 to 32 ASCII letters and digits.
bool isAparatVideoId(const QString &id);

// The public page of a video on the service's www host: "/shorts/<digits>" for a short video,
// "/v/<id>" for any other.
QUrl aparatLink(const QString &id);

// A video's length for display, Persian digits: "m:ss" under an hour, "h:mm:ss" from an hour
// on, "—" for no usable value. A number is cut to whole seconds; a text must be a decimal integer.
QString formatVideoDuration(const QJsonValue &value);

} // namespace korvath
