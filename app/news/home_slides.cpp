/*
 * Collects slides from two requests, merges them into one limited list and works out where a
 * slide's link leads. A source that fails becomes an empty optional, which is distinct from an
 * empty list, and SlideSet::build relies on that difference to tell a failed load from one with
 * nothing to show. Link resolution is separate and needs only the configured site origin.
 */
#include "news/home_slides.h"

#include "core/net/core_endpoints.h"
#include "core/net/portal_client.h"
#include "core/net/portal_links.h"
#include "core/state/app_config.h"
#include "core/state/pending_result.h"
#include "core/state/abandon_scope.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "news/news_endpoints.h"

#include <QJsonArray>
#include <QUrl>

#include <algorithm>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A failure, a timeout and an answer that is not a list all give nullopt; an empty list is a
// success. Elements that are not objects are dropped.
QCoro::Task<std::optional<QList<QJsonObject>>> fetchSource(PortalClient *client, Endpoint endpoint,
                                                           std::optional<QJsonObject> body)
{
    try {
        const QJsonValue data = co_await withinLimit(
            [&] { return body ? client->read(endpoint, *body) : client->read(endpoint); }, slideLoadLimit);
        if (!data.isArray())
            co_return std::nullopt;
        QList<QJsonObject> objects;
        const QJsonArray items = data.toArray();
        for (const QJsonValue &item : items) {
            if (item.isObject())
                objects.append(item.toObject());
        }
        co_return objects;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

QString slideText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isUndefined() || value.isNull())
        return {};
    if (value.isDouble()) {
        // Whole numbers are printed as integers, because QString::number on a double keeps six
        // significant digits and would turn 1234567 into 1.23457e+06.
        if (const std::optional<qint64> whole = jsonWholeNumber(value))
            return QString::number(*whole);
        return QString::number(value.toDouble());
    }
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return {};
}

QString slideDescription(const QJsonObject &slide)
{
    // A subtitle that is missing, null or of an unprintable type also comes out empty and gives
    // way to the description.
    const QString subtitle = slideText(slide.value(u"subtitle"_s));
    return subtitle.isEmpty() ? slideText(slide.value(u"description"_s)) : subtitle;
}

SlideSet SlideSet::build(const SlideSources &sources)
{
    SlideSet set;
    // One answering source is enough, even if its list is empty.
    set.failed = !sources.urgent && !sources.entries;
    if (sources.urgent) {
        for (const QJsonObject &post : *sources.urgent) {
            // The link is made from the id, so a post without one cannot become a slide.
            const std::optional<qint64> id = jsonWholeNumber(post.value(u"id"_s));
            if (!id)
                continue;
            const QJsonValue title = post.value(u"title"_s);
            QJsonObject slide;
            // Post fields are renamed here (imageUrl to url, lead to subtitle) so that posts can
            // share a list with the site's own slides, which are appended unchanged.
            slide.insert(u"url"_s, post.value(u"imageUrl"_s));
            slide.insert(u"title"_s, title);
            slide.insert(u"subtitle"_s, post.value(u"lead"_s));
            slide.insert(u"link"_s, publicPostLink(*id, slideText(title)));
            slide.insert(u"buttonText"_s, u"مشاهده"_s);
            set.slides.append(slide);
        }
    }
    if (sources.entries)
        set.slides.append(*sources.entries);
    // The cut comes after merging, so urgent posts keep their places and the site's slides drop
    // off the end. The size check matters: resize alone would pad a shorter list with empty
    // objects.
    if (set.slides.size() > maxSlides)
        set.slides.resize(maxSlides);
    return set;
}

QCoro::Task<SlideSources> fetchSlideSources(PortalClient *client)
{
    QJsonObject urgentBody;
    urgentBody.insert(u"priority"_s, 3);
    urgentBody.insert(u"showLead"_s, true);
    // Both at once; each never fails. They are this load's alone.
    using Source = Pending<std::optional<QList<QJsonObject>>>;
    auto urgent = Source::startUnder(AbandonScope::nested(),
                                     [&] { return fetchSource(client, core::endpoints::postList, urgentBody); });
    auto entries = Source::startUnder(AbandonScope::nested(),
                                      [&] { return fetchSource(client, news::endpoints::siteSlides, std::nullopt); });
    SlideSources sources;
    // Both requests are already running, so waiting in turn costs only the longer one: 2 s and 3 s
    // take about 3 s.
    sources.urgent = co_await urgent.wait();
    sources.entries = co_await entries.wait();
    co_return sources;
}

SlideTarget SlideTarget::resolve(const QString &link)
{
    const QUrl origin(AppConfig::current().publicSiteOrigin, QUrl::TolerantMode);
    QUrl base;
    base.setScheme(u"https"_s);
    // Only host and port come from the configured origin; the scheme is https and the path is the
    // root. A relative link such as post/12/title therefore resolves against the site's root.
    base.setHost(origin.host());
    if (origin.port() > 0)
        base.setPort(origin.port());
    base.setPath(u"/"_s);
    // Read leniently, like every other link of the client: a blank in a slug is still a link.
    const QUrl given(link, QUrl::TolerantMode);
    // An empty or unreadable link leads to the site's root.
    const QUrl resolved = given.isValid() ? base.resolved(given) : base;

    SlideTarget target;
    // Another scheme, user information or a port other than 443 ends here, with the target left as
    // constructed. An address that names no port counts as 443.
    if (resolved.scheme() != u"https"_s || !resolved.userInfo().isEmpty() || resolved.port(443) != 443)
        return target;
    auto bare = [](QString host) {
        host = host.toLower();
        return host.startsWith(u"www."_s) ? host.mid(4) : host;
    };
    if (!resolved.host().isEmpty() && bare(resolved.host()) == bare(origin.host())) {
        const QStringList segments = resolved.path().split(u'/', Qt::SkipEmptyParts);
        if (segments.size() >= 2 && segments.at(0) == u"post"_s) {
            const std::optional<qint64> id = persian_detail::integerValue(segments.at(1));
            // Admits only the digits 0 to 9, whatever else integerValue may accept, so /post/+5 is
            // not an article; nor is /post/0.
            const bool digitsOnly = !segments.at(1).isEmpty()
                && std::all_of(segments.at(1).cbegin(), segments.at(1).cend(),
                               [](QChar c) { return c >= u'0' && c <= u'9'; });
            if (id && digitsOnly && *id > 0) {
                target.kind = Article;
                target.articleId = *id;
                target.address = resolved.toString(QUrl::FullyEncoded);
                return target;
            }
        }
    }
    // Also reached by pages of the site itself that are not articles, so this kind does not imply
    // a foreign host.
    target.kind = Outside;
    target.address = resolved.toString(QUrl::FullyEncoded);
    return target;
}

} // namespace korvath
