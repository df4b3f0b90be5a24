#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace korvath {

// The address of a content image. A reference without a scheme lives on the API origin:
// an absolute path as it is, "files/cms/…" (any case) under "/", anything else under
// "/files/cms/". Only an https address with a host and without user information comes back;
// an empty or unparsable reference, one starting with "//" and any other scheme give none.
std::optional<QUrl> contentImageUri(const QUrl &baseUri, const QString &reference);
// The site path such a reference without a scheme stands for, by the same rule; none for an
// empty or unparsable reference, one starting with "//" or one with a scheme.
std::optional<QString> contentImagePath(const QString &reference);

// The public web link of a post: the origin, "/post/", the id, "/" and a slug of the title
// (ASCII letters and digits, the Arabic block U+0600–U+06FF and single hyphens between words;
// possibly empty).
QString publicPostLink(const QString &publicSiteOrigin, qint64 postId, const QString &title);
// The same on AppConfig::current().publicSiteOrigin.
QString publicPostLink(qint64 postId, const QString &title);

} // namespace korvath
