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

QString latinKey(const char *text)
{
    return QString::fromLatin1(text);
}

// A post as lists carry it: without its body.
QJsonObject listed(QJsonObject post)
{
    post.remove(latinKey("content"));
    return post;
}

QDateTime publishedAt(const QJsonObject &post)
{
    return QDateTime::fromString(post.value(latinKey("publishDate")).toString(), Qt::ISODate);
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
        const qint64 id = category.value(latinKey("id")).toInteger();
        const bool here = inside || id == wanted;
        if (here)
            ids.append(id);
        collectIds(category.value(latinKey("children")).toArray(), wanted, here, ids);
    }
}

} // namespace

bool installNewsSamples(SampleApi &api, QString *error)
{
    const auto posts = api.newsPosts(error);
    const auto categories = api.readSample(latinKey("news/categories.json"), error);
    const auto sliders = api.readSample(latinKey("news/sliders.json"), error);
    const auto paging = api.readSample(latinKey("news/display_paging.json"), error);
    const auto leaders = api.readSample(latinKey("news/squad_leaders.json"), error);
    if (!posts || !categories || !sliders || !paging || !leaders)
        return false;
    if (!posts->isArray() || !categories->isArray() || !sliders->isArray() || !paging->isObject()
        || !leaders->isObject()) {
        if (error)
            *error = latinKey("a news sample file has the wrong shape");
        return false;
    }
    const QList<QJsonObject> ordered = newestFirst(posts->array());
    const QJsonArray tree = categories->array();

    // The home lists: latest (typeId 1, without the slider's urgent posts), featured
    // (priority 2), urgent (priority 3), most visited (typeId 2), most liked (typeId 3).
    api.addAction(latinKey("Post/GetPostList"), [ordered](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        const int count = qBound(1, body.value(latinKey("postCount")).toInt(10), 100);
        const int type = body.value(latinKey("typeId")).toInt(1);
        const int priority = body.value(latinKey("priority")).toInt(0);
        QList<QJsonObject> chosen;
        for (const QJsonObject &post : ordered) {
            const int marked = post.value(latinKey("priority")).toInt(1);
            if (priority > 0 && marked != priority)
                continue;
            if (priority == 0 && type == 1 && body.value(latinKey("excludeHomeSlider")).toBool() && marked == 3)
                continue;
            chosen.append(post);
        }
        if (priority == 0 && (type == 2 || type == 3)) {
            const QString measure = type == 2 ? latinKey("visitCount") : latinKey("likeCount");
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
    api.addAction(latinKey("Post/GetAllCategoryPost"), [ordered, tree](const RecordedRequest &request) {
        const int index = qMax(0, request.query.queryItemValue(latinKey("pageIndex")).toInt());
        const int size = qBound(1, request.query.queryItemValue(latinKey("pageCount")).toInt(), 100);
        const QString category = request.query.queryItemValue(latinKey("categoryId"));
        QList<qint64> ids;
        if (!category.isEmpty())
            collectIds(tree, category.toLongLong(), false, ids);
        QList<QJsonObject> chosen;
        for (const QJsonObject &post : ordered) {
            if (category.isEmpty() || ids.contains(post.value(latinKey("categoryId")).toInteger()))
                chosen.append(post);
        }
        QJsonArray items;
        for (qsizetype i = qsizetype(index) * size; i < chosen.size() && items.size() < size; ++i)
            items.append(listed(chosen.at(i)));
        const int pages = qMax(1, int((chosen.size() + size - 1) / size));
        return DevReply::json(QJsonObject{{latinKey("items"), items}, {latinKey("totalPages"), pages}});
    });

    api.addAction(latinKey("Category/GetAllSiteNav"), [tree](const RecordedRequest &) { return DevReply::json(tree); });
    const QJsonArray slides = sliders->array();
    api.addAction(latinKey("Slider/GetAllSiteSliders"), [slides](const RecordedRequest &) { return DevReply::json(slides); });
    const QJsonObject counts = paging->object();
    api.addAction(latinKey("Setting/GetDisplayPaging"), [counts](const RecordedRequest &) { return DevReply::json(counts); });

    // The home statistics strip's leader boards.
    const QJsonObject boards = leaders->object();
    for (auto it = boards.constBegin(); it != boards.constEnd(); ++it) {
        const QJsonArray players = it.value().toArray();
        api.addAction(latinKey("Fixture/") + it.key(), [players](const RecordedRequest &) { return DevReply::json(players); });
    }
    return true;
}

} // namespace korvath::devserver
