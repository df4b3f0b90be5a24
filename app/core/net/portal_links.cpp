/*
 * Turns references found in portal content into addresses that can be fetched, and builds the
 * public web link of a post. contentImageUri leaves the choice of site path to contentImagePath
 * and resolves that path against the base; a reference with a scheme gets no path and is judged as
 * it stands. Either way the result passes the same final check. Post links end in a slug of the
 * title, which may be empty. Nothing here keeps state.
 */
#include "core/net/portal_links.h"

#include "core/state/app_config.h"

namespace korvath {

namespace {

bool keptInSlug(char16_t c)
{
    // Characters outside the Basic Multilingual Plane, such as emoji, arrive as two surrogates,
    // and both are dropped.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || (c >= 0x0600 && c <= 0x06ff) || c == u'-';
}

QString slugOf(const QString &title)
{
    // Runs of white space become one hyphen, dropped characters vanish, then hyphen runs
    // (which dropping can create) collapse.
    QString kept;
    kept.reserve(title.size());
    bool inSpace = false;
    for (const QChar c : title.trimmed()) {
        if (c.isSpace()) {
            if (!inSpace)
                kept.append(u'-');
            inSpace = true;
            continue;
        }
        inSpace = false;
        if (keptInSlug(c.unicode()))
            kept.append(c);
    }

    QString slug;
    slug.reserve(kept.size());
    for (const QChar c : kept) {
        // Skipping a hyphen while the slug is empty also removes leading ones. "A & B" is kept as
        // "A--B" and becomes "A-B".
        if (c == u'-' && (slug.isEmpty() || slug.back() == u'-'))
            continue;
        slug.append(c);
    }
    if (slug.endsWith(u'-'))
        slug.chop(1);
    return slug;
}

} // namespace

std::optional<QString> contentImagePath(const QString &reference)
{
    if (reference.isEmpty() || reference.startsWith(QLatin1String("//")))
        return std::nullopt;
    const QUrl parsed(reference);
    if (!parsed.isValid() || !parsed.scheme().isEmpty())
        return std::nullopt;
    if (reference.startsWith(u'/'))
        return reference;
    if (reference.toLower().startsWith(QLatin1String("files/cms/")))
        return u'/' + reference;
    return QLatin1String("/files/cms/") + reference;
}

std::optional<QUrl> contentImageUri(const QUrl &baseUri, const QString &reference)
{
    if (reference.isEmpty() || reference.startsWith(QLatin1String("//")))
        return std::nullopt;
    const QUrl parsed(reference);
    if (!parsed.isValid())
        return std::nullopt;

    QUrl address = parsed;
    if (const std::optional<QString> path = contentImagePath(reference)) {
        const QUrl relative(*path);
        if (!relative.isValid())
            return std::nullopt;
        address = baseUri.resolved(relative);
    }

    // An address without a host can't be fetched; one with user information could carry
    // credentials to a third party.
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty()
        || !address.userInfo().isEmpty())
        return std::nullopt;
    return address;
}

QString publicPostLink(const QString &publicSiteOrigin, qint64 postId, const QString &title)
{
    return publicSiteOrigin + QLatin1String("/post/") + QString::number(postId) + u'/' + slugOf(title);
}

QString publicPostLink(qint64 postId, const QString &title)
{
    return publicPostLink(AppConfig::current().publicSiteOrigin, postId, title);
}

} // namespace korvath
