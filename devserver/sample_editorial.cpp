// Demo behaviour of the editorial desk: the posts list, one post, creating, updating and
// deleting posts, and the messenger targets a published post can be sent through. Every action
// checks the permission its page names.
#include "sample_editorial.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace korvath::devserver {

namespace {

// Loads sample posts and desk settings once into a shared EditorialDesk, which the request
// handlers then search and change in memory. Categories, hashtags and authors must be loaded
// before the posts, because building a post looks them up. A save is checked as a whole by
// postProblem, then storedPost turns it into the record that the list and single-post handlers
// read. Handlers hold the state lock while they use the desk, and nothing here writes changes back
// to the sample files.
QString deskKey(const char *text)
{
    return QString::fromLatin1(text);
}

constexpr int largestPage = 100;

// A post of the reading side's samples as the desk keeps it.
QJsonObject deskPost(const QJsonObject &post, int index, const EditorialDesk &desk)
{
    const qint64 id = post.value(deskKey("id")).toInteger();
    const qint64 category = post.value(deskKey("categoryId")).toInteger(11);
    QJsonArray hashtags;
    for (int k = 0; k < 2 && !desk.hashtags.isEmpty(); ++k) {
        // The picks depend on position alone, so the same sample files give the same posts on each
        // start. With 10 hashtags, index 2 takes positions 6 and 3 (13 % 10). The loop condition
        // keeps an empty list away from the modulo.
        const QJsonObject hashtag = desk.hashtags.at((index * 3 + k * 7) % desk.hashtags.size());
        hashtags.append(hashtag);
    }
    QJsonArray authors;
    if (!desk.authors.isEmpty())
        authors.append(desk.authors.at(index % desk.authors.size()));
    const qint64 priority = std::clamp<qint64>(post.value(deskKey("priority")).toInteger(1), 1, 3);
    // Spreads the statuses by position: index 4 gives 1, index 7 gives 3, index 0 gives 2. The
    // order of the tests matters: index 40 meets both (40 % 9 is 4, 40 % 11 is 7) and gets 1.
    const int status = index % 9 == 4 ? 1 : index % 11 == 7 ? 3 : 2;
    const QString title = post.value(deskKey("title")).toString();
    const QString lead = post.value(deskKey("lead")).toString();
    return QJsonObject{
        {deskKey("id"), id},
        {deskKey("title"), title},
        {deskKey("lead"), lead},
        {deskKey("overTitle"), QString()},
        {deskKey("subTitle"), QString()},
        {deskKey("source"), QStringLiteral("کوروات")},
        {deskKey("seoTitle"), title},
        {deskKey("seoKeyword"), QStringLiteral("تاروان، فوتبال")},
        {deskKey("seoDescription"), lead},
        {deskKey("content"), post.value(deskKey("content"))},
        {deskKey("imageUrl"), post.value(deskKey("imageUrl"))},
        {deskKey("status"), status},
        {deskKey("priority"), priority},
        {deskKey("commentStatus"), index % 5 != 0},
        {deskKey("postCategories"), QJsonArray{QJsonObject{{deskKey("id"), category}, {deskKey("title"), desk.categoryTitle(category)}}}},
        {deskKey("postHashtags"), hashtags},
        {deskKey("contentAuthors"), authors},
        {deskKey("relatedPosts"), QJsonArray{}},
        {deskKey("fileAttachments"), QJsonArray{}},
        {deskKey("surveyIds"), QJsonArray{}},
        {deskKey("publishDate"), post.value(deskKey("publishDate"))},
        {deskKey("expireDate"), QJsonValue::Null},
    };
}

// The ids of a body's array, as whole numbers; none when it is not an array of them.
std::optional<QList<qint64>> wholeNumbers(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> ids;
    for (const QJsonValue &element : value.toArray()) {
        const double number = element.toDouble(std::nan(""));
        // One bad element refuses the whole list instead of being skipped: [3, 4.0] gives 3 and 4,
        // while [3, 4.5] and [3, "4"] give nullopt. An empty array is still a valid, empty list.
        if (!element.isDouble() || number != std::floor(number))
            return std::nullopt;
        ids.append(qint64(number));
    }
    return ids;
}

// Why a post body cannot be stored, or nothing.
std::optional<QString> postProblem(const QJsonObject &body, const EditorialDesk &desk)
{
    if (body.value(deskKey("title")).toString().trimmed().isEmpty() || body.value(deskKey("lead")).toString().trimmed().isEmpty())
        return QStringLiteral("عنوان و لید خبر الزامی است.");
    if (body.value(deskKey("content")).toString().trimmed().isEmpty())
        return QStringLiteral("متن مطلب الزامی است.");
    if (body.value(deskKey("imageUrl")).toString().isEmpty())
        return QStringLiteral("تصویر شاخص الزامی است.");
    const auto categories = wholeNumbers(body.value(deskKey("categoryIds")));
    const auto hashtags = wholeNumbers(body.value(deskKey("hashtagIds")));
    // The null tests come first, because isEmpty would otherwise dereference an empty optional. A
    // missing key, a list with a bad element and an empty list share this message.
    if (!categories || !hashtags || categories->isEmpty() || hashtags->isEmpty())
        return QStringLiteral("دسته‌بندی و هشتگ مطلب را انتخاب کنید.");
    for (qint64 id : *categories) {
        if (!desk.category(id))
            return QStringLiteral("دسته‌بندی انتخاب‌شده وجود ندارد.");
    }
    for (qint64 id : *hashtags) {
        // A hashtag counts as known when its title is not empty, so one stored with an empty title
        // is refused like an unknown id.
        if (desk.hashtagTitle(id).isEmpty())
            return QStringLiteral("هشتگ انتخاب‌شده وجود ندارد.");
    }
    const qint64 status = body.value(deskKey("status")).toInteger(0);
    const qint64 priority = body.value(deskKey("priority")).toInteger(0);
    if (status < 1 || status > 3 || priority < 1 || priority > 3)
        return QStringLiteral("وضعیت یا اولویت مطلب معتبر نیست.");
    return std::nullopt;
}

// A stored post made from a save body.
QJsonObject storedPost(const QJsonObject &body, qint64 id, const EditorialDesk &desk, const QJsonObject &before)
{
    // Starting from the earlier record lets keys not written below survive an update. A new post
    // passes an empty object.
    QJsonObject post = before;
    post.insert(deskKey("id"), id);
    // These fields are replaced, not merged. A key absent from the body yields an undefined value,
    // for which QJsonObject::insert removes the key, so an update must send each of these fields
    // it wants to keep.
    for (const char *key : {"title", "lead", "overTitle", "subTitle", "source", "seoTitle", "seoKeyword", "seoDescription",
                            "content", "imageUrl", "status", "priority", "commentStatus", "fileAttachments", "surveyIds",
                            "publishDate", "expireDate"})
        post.insert(deskKey(key), body.value(deskKey(key)));
    QJsonArray categories;
    // The body brings ids, but the record holds id and title pairs. Titles are copied at save
    // time, not looked up when the post is read.
    for (qint64 category : wholeNumbers(body.value(deskKey("categoryIds"))).value_or(QList<qint64>{}))
        categories.append(QJsonObject{{deskKey("id"), category}, {deskKey("title"), desk.categoryTitle(category)}});
    post.insert(deskKey("postCategories"), categories);
    QJsonArray hashtags;
    for (qint64 hashtag : wholeNumbers(body.value(deskKey("hashtagIds"))).value_or(QList<qint64>{}))
        hashtags.append(QJsonObject{{deskKey("id"), hashtag}, {deskKey("title"), desk.hashtagTitle(hashtag)}});
    post.insert(deskKey("postHashtags"), hashtags);
    QJsonArray authors;
    for (qint64 author : wholeNumbers(body.value(deskKey("authorIds"))).value_or(QList<qint64>{})) {
        // An author the desk does not know keeps just the id; a known one is stored as the whole
        // desk record. The search does not stop at a match, so the last of several duplicates
        // wins.
        QJsonObject entry{{deskKey("authorId"), author}};
        for (const QJsonValue &known : desk.authors) {
            if (known.toObject().value(deskKey("authorId")).toInteger() == author)
                entry = known.toObject();
        }
        authors.append(entry);
    }
    post.insert(deskKey("contentAuthors"), authors);
    QJsonArray related;
    for (qint64 other : wholeNumbers(body.value(deskKey("relatedPostIds"))).value_or(QList<qint64>{}))
        related.append(QJsonObject{{deskKey("id"), other}});
    post.insert(deskKey("relatedPosts"), related);
    return post;
}

} // namespace

const EditorialDesk::Category *EditorialDesk::category(qint64 id) const
{
    // The result points into the categories list, so use it under the state lock and drop it
    // before the list changes. Null means no such id; of duplicates the first wins.
    for (const Category &category : categories) {
        if (category.id == id)
            return &category;
    }
    return nullptr;
}

QString EditorialDesk::categoryTitle(qint64 id) const
{
    const Category *found = category(id);
    return found ? found->title : QString();
}

QString EditorialDesk::hashtagTitle(qint64 id) const
{
    for (const QJsonObject &hashtag : hashtags) {
        if (hashtag.value(deskKey("id")).toInteger() == id)
            return hashtag.value(deskKey("title")).toString();
    }
    return {};
}

bool EditorialDesk::isAncestor(qint64 ancestor, qint64 id) const
{
    // The walk starts at id itself, so a category counts as its own ancestor. If 3 has parent 2
    // and 2 has parent 1, asking whether 1 is above 3 visits 3, 2, 1 and returns true. A missing
    // parent ends it with false.
    std::optional<qint64> current = id;
    // A broken chain in the data never loops: at most as many steps as there are categories.
    for (qsizetype steps = 0; current && steps <= categories.size(); ++steps) {
        if (*current == ancestor)
            return true;
        const Category *node = category(*current);
        current = node ? node->parentId : std::nullopt;
    }
    return false;
}

bool deskTextMatches(const QString &text, const QString &filter)
{
    QString joinerless = filter.trimmed();
    // U+200C is the zero-width non-joiner, which Persian text may or may not carry inside a word.
    // Removing it from both sides makes either spelling match. The empty test comes after the
    // removal, so a filter of joiners alone matches everything.
    joinerless.remove(QChar(0x200C));
    if (joinerless.isEmpty())
        return true;
    QString plain = text;
    plain.remove(QChar(0x200C));
    return plain.contains(joinerless, Qt::CaseInsensitive);
}

qint64 deskQueryNumber(const RecordedRequest &request, const char *key, qint64 fallback)
{
    // The text must be a number as a whole: "12" gives 12, while an absent item, "12x" or an
    // overflowing number gives the fallback. Callers here pass -1, which their own checks then
    // turn down.
    bool ok = false;
    const qint64 value = request.query.queryItemValue(QLatin1String(key)).toLongLong(&ok);
    return ok ? value : fallback;
}

bool installEditorialSamples(SampleApi &api, QString *error)
{
    const auto deskFile = api.readSample(deskKey("editorial/desk.json"), error);
    const auto posts = api.readSample(deskKey("posts.json"), error);
    if (!deskFile || !posts)
        return false;
    if (!deskFile->isObject() || !posts->isArray()) {
        if (error)
            *error = deskKey("an editorial sample file has the wrong shape");
        return false;
    }
    const QJsonObject source = deskFile->object();
    auto desk = std::make_shared<EditorialDesk>();
    for (const QJsonValue &value : source.value(deskKey("categories")).toArray()) {
        const QJsonObject row = value.toObject();
        EditorialDesk::Category category;
        category.id = row.value(deskKey("id")).toInteger();
        category.title = row.value(deskKey("title")).toString();
        category.typeId = row.value(deskKey("categoryTypeId")).toInteger();
        // A null or missing parent leaves parentId unset, which ends the walk in isAncestor. Read
        // without this test it would become 0, an id like any other.
        if (row.value(deskKey("parentId")).isDouble())
            category.parentId = row.value(deskKey("parentId")).toInteger();
        category.order = row.value(deskKey("order")).toInteger();
        category.showInNav = row.value(deskKey("showInNav")).toBool();
        category.image = row.value(deskKey("image")).toString();
        desk->categories.append(category);
    }
    desk->categoryTypes = source.value(deskKey("categoryTypes")).toArray();
    // Hashtags get ids by position, the first 101 and the third 103, so reordering them in the
    // sample file changes their ids.
    qint64 hashtagId = 101;
    for (const QJsonValue &value : source.value(deskKey("hashtags")).toArray())
        desk->hashtags.append(QJsonObject{{deskKey("id"), hashtagId++}, {deskKey("title"), value.toString()}});
    desk->authors = source.value(deskKey("authors")).toArray();
    desk->targets = source.value(deskKey("targets")).toArray();
    int index = 0;
    for (const QJsonValue &value : posts->array())
        desk->posts.append(deskPost(value.toObject(), index++, *desk));
    for (const QJsonValue &value : source.value(deskKey("extraPosts")).toArray()) {
        QJsonObject extra = deskPost(value.toObject(), index++, *desk);
        const QJsonObject given = value.toObject();
        for (auto it = given.constBegin(); it != given.constEnd(); ++it)
            extra.insert(it.key(), it.value());
        // Set after the copy above, so an id given in the sample is overridden. Extras take 5000,
        // 5001 and so on from the counter that Post/Create continues. As they are prepended, the
        // last extra in the file comes first in the list.
        extra.insert(deskKey("id"), desk->nextPost++);
        desk->posts.prepend(extra);
    }
    return installEditorialPostSamples(api, desk, error) && installEditorialTaxonomySamples(api, desk, error);
}

// The handlers copy the shared pointer, which keeps the desk alive after installation, but hold a
// plain pointer to the api, which must outlive them. No step here reports an error, so the result
// is true.
bool installEditorialPostSamples(SampleApi &api, const std::shared_ptr<EditorialDesk> &desk, QString *)
{
    const SampleApi *constApi = &api;

    api.addStaffAction(deskKey("Post/GetAll"), {1024}, [desk, constApi](const RecordedRequest &request) {
        const QString title = request.query.queryItemValue(deskKey("title"), QUrl::FullyDecoded);
        const qint64 pageIndex = deskQueryNumber(request, "pageIndex", -1);
        const qint64 pageCount = deskQueryNumber(request, "pageCount", -1);
        // Missing and malformed numbers arrive as -1 and are refused here too. A pageCount of 0
        // must not pass, as it is the divisor below.
        if (pageIndex < 0 || pageCount < 1 || pageCount > largestPage)
            return DevReply::failure(QStringLiteral("شمارهٔ صفحه معتبر نیست."));
        QMutexLocker lock(&constApi->stateLock());
        QJsonArray matching;
        for (const QJsonObject &post : desk->posts) {
            if (deskTextMatches(post.value(deskKey("title")).toString(), title))
                matching.append(QJsonObject{{deskKey("id"), post.value(deskKey("id"))},
                                            {deskKey("title"), post.value(deskKey("title"))},
                                            {deskKey("status"), post.value(deskKey("status"))},
                                            {deskKey("priority"), post.value(deskKey("priority"))},
                                            {deskKey("publishDate"), post.value(deskKey("publishDate"))}});
        }
        QJsonArray items;
        for (qsizetype i = pageIndex * pageCount; i < matching.size() && items.size() < pageCount; ++i)
            items.append(matching.at(i));
        // Rounds up: 41 matches at 20 per page give (41 + 19) / 20 = 3 pages, and no matches give
        // 0.
        const qint64 pages = (matching.size() + pageCount - 1) / pageCount;
        return DevReply::json(QJsonObject{{deskKey("items"), items}, {deskKey("totalPages"), pages}});
    });

    api.addStaffAction(deskKey("Post/Get"), {1024, 1026}, [desk, constApi](const RecordedRequest &request) {
        const qint64 id = deskQueryNumber(request, "id", -1);
        QMutexLocker lock(&constApi->stateLock());
        for (const QJsonObject &post : desk->posts) {
            if (post.value(deskKey("id")).toInteger() == id)
                return DevReply::json(post);
        }
        return DevReply::failure(QStringLiteral("مطلب پیدا نشد."));
    });

    auto save = [desk, constApi](const RecordedRequest &request, bool update) {
        const QJsonObject body = request.jsonBody();
        // Held from the check to the store, so a category or hashtag that passed postProblem
        // cannot be removed under this lock before the post is written.
        QMutexLocker lock(&constApi->stateLock());
        if (const std::optional<QString> problem = postProblem(body, *desk))
            return DevReply::failure(*problem);
        if (!update) {
            const qint64 id = desk->nextPost++;
            desk->posts.prepend(storedPost(body, id, *desk, QJsonObject{}));
            return DevReply::json(QJsonObject{{deskKey("id"), id}});
        }
        // A body without an id reads as -1, so it cannot match a record whose own id is missing,
        // which reads as 0 in the loop.
        const qint64 id = body.value(deskKey("id")).toInteger(-1);
        for (QJsonObject &post : desk->posts) {
            if (post.value(deskKey("id")).toInteger() == id) {
                // The old record serves as the base, and storedPost copies it before changing
                // anything, so the element can be read and assigned in one step. The post keeps
                // its place in the list.
                post = storedPost(body, id, *desk, post);
                return DevReply::json(QJsonObject{{deskKey("id"), id}});
            }
        }
        return DevReply::failure(QStringLiteral("مطلب پیدا نشد."));
    };
    api.addStaffAction(deskKey("Post/Create"), {1025}, [save](const RecordedRequest &request) { return save(request, false); });
    api.addStaffAction(deskKey("Post/Update"), {1026}, [save](const RecordedRequest &request) { return save(request, true); });

    api.addStaffAction(deskKey("Post/Delete"), {1027}, [desk, constApi](const RecordedRequest &request) {
        const qint64 id = request.jsonBody().value(deskKey("id")).toInteger(-1);
        QMutexLocker lock(&constApi->stateLock());
        for (qsizetype i = 0; i < desk->posts.size(); ++i) {
            if (desk->posts.at(i).value(deskKey("id")).toInteger() == id) {
                // Removing shifts the later posts down, so the loop must not go on; the return
                // below ends it.
                desk->posts.removeAt(i);
                return DevReply::json(true);
            }
        }
        // An unknown post is not deleted: the client must not report success.
        return DevReply::json(false);
    });

    api.addStaffAction(deskKey("Post/GetBotPublishTargets"), {1050}, [desk, constApi](const RecordedRequest &) {
        QMutexLocker lock(&constApi->stateLock());
        return DevReply::json(desk->targets);
    });
    return true;
}

} // namespace korvath::devserver
