// Demo content of the home page, the news and category pages and the slider.
#include "sample_api.h"

#include <QJsonArray>
#include <QJsonObject>

namespace korvath::devserver {

bool installNewsSamples(SampleApi &api, QString *error)
{
    const auto posts = api.readSample(QStringLiteral("posts.json"), error);
    if (!posts || !posts->isArray()) {
        if (error && error->isEmpty())
            *error = QStringLiteral("posts.json is not a list");
        return false;
    }
    const QJsonArray all = posts->array();
    api.addAction(QStringLiteral("Post/GetPostList"), [all](const RecordedRequest &request) {
        const int count = qBound(1, request.jsonBody().value(QStringLiteral("postCount")).toInt(10), 100);
        QJsonArray page;
        for (qsizetype i = 0; i < all.size() && page.size() < count; ++i)
            page.append(all.at(i));
        return DevReply::json(page);
    });
    return true;
}

} // namespace korvath::devserver
