/*
 * Turns a post's JSON object into a NewsArticle by passing each text key through jsonTextForm and
 * keeping the whole object beside the fields.
 */
#include "core/net/news_article.h"

#include "core/text/json_values.h"

#include "core/text/iso_date_time.h"

namespace korvath {

NewsArticle NewsArticle::fromJson(const QJsonObject &json)
{
    NewsArticle article;
    article.id = jsonIntegerPart(json.value(QLatin1String("id")), "id");
    article.title = jsonTextForm(json.value(QLatin1String("title")));
    article.lead = jsonTextForm(json.value(QLatin1String("lead")));
    article.imageUrl = jsonTextForm(json.value(QLatin1String("imageUrl")));
    article.content = jsonTextForm(json.value(QLatin1String("content")));
    const QString published = jsonTextForm(json.value(QLatin1String("publishDate")));
    // An empty text leaves publishDate as nullopt and never reaches parseIsoDateTime.
    if (!published.isEmpty())
        article.publishDate = parseIsoDateTime(published);
    article.json = json;
    return article;
}

} // namespace korvath
