// Demo content of the home page, the news and category pages, the slider and the home
// statistics strip.
#include "sample_api.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace korvath::devserver {

namespace {

QString key(const char *text)
{
    return QString::fromLatin1(text);
}

// A post as lists carry it: without its body.
QJsonObject listed(QJsonObject post)
{
    post.remove(key("content"));
    return post;
}

QDateTime publishedAt(const QJsonObject &post)
{
    return QDateTime::fromString(post.value(key("publishDate")).toString(), Qt::ISODate);
}

// Newest first; posts without a date last.
QList<QJsonObject> newestFirst(const QJsonArray &all)
{
    QList<QJsonObject> posts;
    for (const QJsonValue &value : all)
        posts.append(value.toObject());
    std::stable_sort(posts.begin(), posts.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const QDateTime left = publishedAt(a);
        const QDateTime right = publishedAt(b);
        if (left.isValid() != right.isValid())
            return left.isValid();
        return left > right;
    });
    return posts;
}

// The ids of a category and of everything under it.
void collectIds(const QJsonArray &tree, qint64 wanted, bool inside, QList<qint64> &ids)
{
    for (const QJsonValue &value : tree) {
        const QJsonObject category = value.toObject();
        const qint64 id = category.value(key("id")).toInteger();
        const bool here = inside || id == wanted;
        if (here)
            ids.append(id);
        collectIds(category.value(key("children")).toArray(), wanted, here, ids);
    }
}

} // namespace

bool installNewsSamples(SampleApi &api, QString *error)
{
    const auto posts = api.readSample(key("posts.json"), error);
    const auto categories = api.readSample(key("news/categories.json"), error);
    const auto sliders = api.readSample(key("news/sliders.json"), error);
    const auto paging = api.readSample(key("news/display_paging.json"), error);
    const auto leaders = api.readSample(key("news/squad_leaders.json"), error);
    if (!posts || !categories || !sliders || !paging || !leaders)
        return false;
    if (!posts->isArray() || !categories->isArray() || !sliders->isArray() || !paging->isObject()
        || !leaders->isObject()) {
        if (error)
            *error = key("a news sample file has the wrong shape");
        return false;
    }
    const QList<QJsonObject> ordered = newestFirst(posts->array());
    const QJsonArray tree = categories->array();

    // The home lists: latest (typeId 1, without the slider's urgent posts), featured
    // (priority 2), urgent (priority 3), most visited (typeId 2), most liked (typeId 3).
    api.addAction(key("Post/GetPostList"), [ordered](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        const int count = qBound(1, body.value(key("postCount")).toInt(10), 100);
        const int type = body.value(key("typeId")).toInt(1);
        const int priority = body.value(key("priority")).toInt(0);
        QList<QJsonObject> chosen;
        for (const QJsonObject &post : ordered) {
            const int marked = post.value(key("priority")).toInt(1);
            if (priority > 0 && marked != priority)
                continue;
            if (priority == 0 && type == 1 && body.value(key("excludeHomeSlider")).toBool() && marked == 3)
                continue;
            chosen.append(post);
        }
        if (priority == 0 && (type == 2 || type == 3)) {
            const QString measure = type == 2 ? key("visitCount") : key("likeCount");
            std::stable_sort(chosen.begin(), chosen.end(), [&measure](const QJsonObject &a, const QJsonObject &b) {
                return a.value(measure).toInteger() > b.value(measure).toInteger();
            });
        }
        QJsonArray page;
        for (const QJsonObject &post : std::as_const(chosen)) {
            if (page.size() >= count)
                break;
            page.append(listed(post));
        }
        return DevReply::json(page);
    });

    // The news and category pages: pageIndex from 0, pageCount per page, categoryId with
    // everything under it.
    api.addAction(key("Post/GetAllCategoryPost"), [ordered, tree](const RecordedRequest &request) {
        const int index = qMax(0, request.query.queryItemValue(key("pageIndex")).toInt());
        const int size = qBound(1, request.query.queryItemValue(key("pageCount")).toInt(), 100);
        const QString category = request.query.queryItemValue(key("categoryId"));
        QList<qint64> ids;
        if (!category.isEmpty())
            collectIds(tree, category.toLongLong(), false, ids);
        QList<QJsonObject> chosen;
        for (const QJsonObject &post : ordered) {
            if (category.isEmpty() || ids.contains(post.value(key("categoryId")).toInteger()))
                chosen.append(post);
        }
        QJsonArray items;
        for (qsizetype i = qsizetype(index) * size; i < chosen.size() && items.size() < size; ++i)
            items.append(listed(chosen.at(i)));
        const int pages = qMax(1, int((chosen.size() + size - 1) / size));
        return DevReply::json(QJsonObject{{key("items"), items}, {key("totalPages"), pages}});
    });

    api.addAction(key("Category/GetAllSiteNav"), [tree](const RecordedRequest &) { return DevReply::json(tree); });
    const QJsonArray slides = sliders->array();
    api.addAction(key("Slider/GetAllSiteSliders"), [slides](const RecordedRequest &) { return DevReply::json(slides); });
    const QJsonObject counts = paging->object();
    api.addAction(key("Setting/GetDisplayPaging"), [counts](const RecordedRequest &) { return DevReply::json(counts); });

    // The home statistics strip's leader boards.
    const QJsonObject boards = leaders->object();
    for (auto it = boards.constBegin(); it != boards.constEnd(); ++it) {
        const QJsonArray players = it.value().toArray();
        api.addAction(key("Fixture/") + it.key(), [players](const RecordedRequest &) { return DevReply::json(players); });
    }
    return true;
}

} // namespace korvath::devserver
