// Demo content of articles, comments, likes, videos and the about page.
#include "sample_api.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <algorithm>
#include <memory>

namespace korvath::devserver {

namespace {

// Answers the article, comment and video actions of the development server from sample JSON read
// once at start. installArticleSamples() checks the samples and registers handlers that share one
// ArticleSamples and one VideoSamples. The article handlers find a post by the request's id;
// details() merges it with its sample details and adds the likes and visits counted by like() and
// visit() since start. Those counts and the waiting comments are the only data that changes, and
// they are touched under the API's state lock.
QString key(const char *text)
{
    return QString::fromUtf8(text);
}

// What the demo remembers while it runs.
struct ArticleState
{
    QHash<qint64, int> likes;
    QHash<qint64, int> visits;
    QList<QJsonObject> pendingComments;
};

// Accepts an id as a JSON number or as text, since query items arrive as text. A fraction is cut
// (12.7 gives 12), and text has to be a whole number throughout: "12a", like the empty text of a
// missing query item, gives nullopt.
std::optional<qint64> idFrom(const QJsonValue &value)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        const qint64 id = value.toString().toLongLong(&ok);
        if (ok)
            return id;
    }
    return std::nullopt;
}

// The category titles of the site's tree, by id.
void collectTitles(const QJsonArray &tree, QHash<qint64, QString> &titles)
{
    for (const QJsonValue &item : tree) {
        const QJsonObject category = item.toObject();
        titles.insert(qint64(category.value(key("id")).toDouble()), category.value(key("title")).toString());
        collectTitles(category.value(key("children")).toArray(), titles);
    }
}

// A related post as the list shows it: the post's own short fields.
QJsonObject summaryOf(const QJsonObject &post)
{
    QJsonObject summary;
    // A field the post lacks reads as undefined, and inserting undefined into a QJsonObject leaves
    // the key out, so the summary carries no empty placeholders.
    for (const char *field : {"id", "title", "lead", "imageUrl", "publishDate", "slug"})
        summary.insert(key(field), post.value(key(field)));
    return summary;
}

class ArticleSamples
{
public:
    ArticleSamples(SampleApi &api, const QJsonArray &posts, QJsonObject details, QJsonObject comments,
                   QHash<qint64, QString> categoryTitles)
        : m_api(api), m_details(std::move(details)), m_comments(std::move(comments)),
          m_categoryTitles(std::move(categoryTitles))
    {
        for (const QJsonValue &item : posts) {
            const QJsonObject post = item.toObject();
            // A row without a usable id is skipped. m_order keeps the file's order, which the hash
            // loses and which decides the related posts in details(). Ids are expected to be
            // unique: m_order gets an entry per row, m_posts one per id.
            if (const auto id = idFrom(post.value(key("id")))) {
                m_order.append(*id);
                m_posts.insert(*id, post);
            }
        }
    }

    // Builds the reply in layers, where a later one replaces equal keys: the post, the "default"
    // details, then the details filed under the post's id. Category, related posts and counts are
    // written after the merge and so replace whatever it brought under those keys.
    DevReply details(const RecordedRequest &request) const
    {
        const auto id = idFrom(QJsonValue(request.query.queryItemValue(key("id"))));
        if (!id || !m_posts.contains(*id))
            return DevReply::failure(key("مطلب مورد نظر پیدا نشد."));
        const QJsonObject base = m_posts.value(*id);
        const QJsonObject defaults = m_details.value(key("default")).toObject();
        const QJsonObject own = m_details.value(QString::number(*id)).toObject();
        QJsonObject post = base;
        for (auto it = defaults.begin(); it != defaults.end(); ++it) {
            if (it.key() != key("extraContent"))
                post.insert(it.key(), it.value());
        }
        for (auto it = own.begin(); it != own.end(); ++it)
            post.insert(it.key(), it.value());
        // Unless the post's own details bring content, the body is the post's text with the shared
        // extra text behind it: "A" and "B" give "AB".
        if (!own.contains(key("content")))
            post.insert(key("content"), QString(base.value(key("content")).toString() + defaults.value(key("extraContent")).toString()));

        // Taken from base, so a categoryId in the details changes neither the chip nor the related
        // posts below.
        const qint64 categoryId = qint64(base.value(key("categoryId")).toDouble());
        post.insert(key("postCategories"),
                    QJsonArray{QJsonObject{{key("id"), categoryId},
                                           {key("title"), m_categoryTitles.value(categoryId, key("اخبار"))}}});

        QJsonArray related;
        // A list in the details wins even when empty, and then gives no related posts. Its order
        // is kept and ids without a post are dropped.
        if (own.contains(key("relatedPostIds"))) {
            for (const QJsonValue &relatedId : own.value(key("relatedPostIds")).toArray()) {
                const auto found = idFrom(relatedId);
                if (found && m_posts.contains(*found))
                    related.append(summaryOf(m_posts.value(*found)));
            }
        } else {
            // Posts of the same category, and the post itself, which the page leaves out.
            related.append(summaryOf(base));
            for (qint64 other : m_order) {
                // The post itself already fills one of the five places, so at most four others
                // follow, the first of the category in file order.
                if (related.size() >= 5)
                    break;
                const QJsonObject candidate = m_posts.value(other);
                if (other != *id && qint64(candidate.value(key("categoryId")).toDouble()) == categoryId)
                    related.append(summaryOf(candidate));
            }
        }
        post.insert(key("relatedPosts"), related);
        // It came in with the merge of the post's own details; it only steers the choice above and
        // is not part of the reply.
        post.remove(key("relatedPostIds"));

        QMutexLocker lock(&m_api.stateLock());
        // Counts start from the post's sample figure: 40 there and 3 likes since start give 43,
        // the same sum like() returns.
        post.insert(key("likeCount"), base.value(key("likeCount")).toInt() + m_state->likes.value(*id));
        post.insert(key("visitCount"), base.value(key("visitCount")).toInt() + m_state->visits.value(*id));
        return DevReply::json(post);
    }

    DevReply like(const RecordedRequest &request) const
    {
        const auto id = idFrom(request.jsonBody().value(key("id")));
        if (!id || !m_posts.contains(*id))
            return DevReply::failure(key("مطلب مورد نظر پیدا نشد."));
        QMutexLocker lock(&m_api.stateLock());
        // operator[] creates a missing entry as 0, so the first like gives 1. Raising and reading
        // happen under one lock, so the reply carries the number this call produced.
        const int count = ++m_state->likes[*id];
        return DevReply::json(QJsonObject{{key("likeCount"), m_posts.value(*id).value(key("likeCount")).toInt() + count}});
    }

    DevReply visit(const RecordedRequest &request) const
    {
        const auto id = idFrom(request.jsonBody().value(key("id")));
        if (!id || !m_posts.contains(*id))
            return DevReply::failure(key("مطلب مورد نظر پیدا نشد."));
        QMutexLocker lock(&m_api.stateLock());
        ++m_state->visits[*id];
        return DevReply::json(QJsonValue(true));
    }

    DevReply commentList(const RecordedRequest &request) const
    {
        const QJsonObject body = request.jsonBody();
        const auto id = idFrom(body.value(key("entityId")));
        // Comments are served for entity type 1 alone. The id need not belong to a known post: one
        // without a list of its own gets the "default" list.
        if (!id || body.value(key("entityTypeId")).toInt() != 1)
            return DevReply::failure(key("درخواست دیدگاه‌ها معتبر نیست."));
        const QJsonValue own = m_comments.value(QString::number(*id));
        return DevReply::json(own.isArray() ? own : m_comments.value(key("default")));
    }

    // New comments wait for moderation: they are kept, never listed.
    DevReply createComment(const RecordedRequest &request) const
    {
        const QJsonObject body = request.jsonBody();
        const auto id = idFrom(body.value(key("entityId")));
        if (!id || !m_posts.contains(*id))
            return DevReply::failure(key("مطلب مورد نظر پیدا نشد."));
        if (body.value(key("authorName")).toString().trimmed().isEmpty()
            || body.value(key("content")).toString().trimmed().isEmpty()
            || !body.value(key("authorEmail")).toString().contains(QLatin1Char('@')))
            return DevReply::failure(key("اطلاعات دیدگاه کامل نیست."));
        if (body.value(key("altchaToken")).isUndefined() || body.value(key("altchaToken")).isNull())
            return DevReply::failure(key("تأیید امنیتی انجام نشد."));
        QMutexLocker lock(&m_api.stateLock());
        m_state->pendingComments.append(body);
        return DevReply::json(QJsonValue(true));
    }

private:
    SampleApi &m_api;
    QHash<qint64, QJsonObject> m_posts;
    QList<qint64> m_order;
    QJsonObject m_details;
    QJsonObject m_comments;
    QHash<qint64, QString> m_categoryTitles;
    // Behind a pointer because const methods must change it: const covers the pointer, not the
    // state it points to.
    std::shared_ptr<ArticleState> m_state = std::make_shared<ArticleState>();
};

// The video catalogue: whole JSON objects without the API's envelope, as the service sends them.
class VideoSamples
{
public:
    VideoSamples(const QJsonObject &catalog)
        : m_pageSize(qMax(1, catalog.value(key("pageSize")).toInt(12)))
    {
        for (const QJsonValue &item : catalog.value(key("videos")).toArray())
            m_videos.append(item.toObject());
    }

    DevReply page(const RecordedRequest &request) const
    {
        // Missing, non-numeric, zero and negative pages become page 1; toInt() gives 0 for text it
        // cannot read.
        const int page = qMax(1, request.query.queryItemValue(key("page")).toInt());
        const QString sort = request.query.queryItemValue(key("sort"));
        QList<QJsonObject> chosen;
        for (const QJsonObject &video : m_videos) {
            const bool isShort = video.value(key("uid")).toString().startsWith(key("short"));
            // Keeps shorts for sort "shorts" and the others for any other sort: both sides have to
            // agree, so a short never shows among the popular or newest.
            if ((sort == key("shorts")) == isShort)
                chosen.append(video);
        }
        if (sort == key("popular")) {
            std::stable_sort(chosen.begin(), chosen.end(), [](const QJsonObject &a, const QJsonObject &b) {
                return a.value(key("views")).toDouble() > b.value(key("views")).toDouble();
            });
        } else {
            // Compares text, which puts the newest first as long as the dates share a format
            // ordered year, month, day. "shorts" and unknown sorts end here as well.
            std::stable_sort(chosen.begin(), chosen.end(), [](const QJsonObject &a, const QJsonObject &b) {
                return a.value(key("publishedAt")).toString() > b.value(key("publishedAt")).toString();
            });
        }
        QJsonArray items;
        // Page 2 of size 12 covers indexes 12 to 23. A page past the end gives no items, while
        // total still counts the whole filtered list.
        for (qsizetype i = qsizetype(page - 1) * m_pageSize; i < chosen.size() && items.size() < m_pageSize; ++i)
            items.append(chosen.at(i));
        return raw(QJsonObject{{key("items"), items}, {key("total"), chosen.size()}, {key("pageSize"), m_pageSize}});
    }

    DevReply detail(const RecordedRequest &request) const
    {
        const QString uid = request.query.queryItemValue(key("uid"));
        for (const QJsonObject &video : m_videos) {
            if (video.value(key("uid")).toString() == uid)
                return raw(video);
        }
        return DevReply::raw(404, "{}", "application/json");
    }

private:
    static DevReply raw(const QJsonObject &object)
    {
        return DevReply::raw(200, QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
    }

    QList<QJsonObject> m_videos;
    int m_pageSize;
};

} // namespace

bool installArticleSamples(SampleApi &api, QString *error)
{
    const auto posts = api.newsPosts(error);
    const auto details = api.readSample(key("articles/details.json"), error);
    const auto comments = api.readSample(key("articles/comments.json"), error);
    const auto catalog = api.readSample(key("videos/catalog.json"), error);
    if (!posts || !details || !comments || !catalog)
        return false;
    if (!posts->isArray() || !details->isObject() || !comments->isObject() || !catalog->isObject()) {
        if (error)
            *error = key("an article or video sample file has the wrong shape");
        return false;
    }
    // Category names are the news area's; without them the chips read a general name.
    QHash<qint64, QString> titles;
    if (const auto tree = api.readSample(key("news/categories.json")); tree && tree->isArray())
        collectTitles(tree->array(), titles);

    // The handlers share this one object through the captured pointer, so it lives as long as they
    // do and a like shows up in later details. It refers to api, which has to outlive it.
    const auto articles =
        std::make_shared<const ArticleSamples>(api, posts->array(), details->object(), comments->object(), titles);
    api.addAction(key("Post/GetPostDetails"), [articles](const RecordedRequest &request) { return articles->details(request); });
    api.addAction(key("Post/IncreaseLikeCount"), [articles](const RecordedRequest &request) { return articles->like(request); });
    api.addAction(key("Post/IncreaseVisitCount"), [articles](const RecordedRequest &request) { return articles->visit(request); });
    api.addAction(key("Comment/GetComments"), [articles](const RecordedRequest &request) { return articles->commentList(request); });
    api.addAction(key("Comment/Create"), [articles](const RecordedRequest &request) { return articles->createComment(request); });

    const auto videos = std::make_shared<const VideoSamples>(catalog->object());
    api.addAction(key("AparatVideo/Catalog"), [videos](const RecordedRequest &request) { return videos->page(request); });
    api.addAction(key("AparatVideo/Detail"), [videos](const RecordedRequest &request) { return videos->detail(request); });
    return true;
}

} // namespace korvath::devserver
