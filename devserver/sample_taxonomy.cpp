// Demo behaviour of the category and hashtag administration: lists with search and pages
// (categories as a bare array with "totalCount" in their first row, hashtags as an object), one
// record, create, update and delete, the category types, the parent lookup and the hashtag
// lookup of the post editor. A parent that would make a cycle is refused.
#include "sample_editorial.h"

#include <cmath>

namespace korvath::devserver {

namespace {

QString taxonomyKey(const char *text)
{
    return QString::fromLatin1(text);
}

constexpr int largestTaxonomyPage = 100;

struct TaxonomyPage
{
    qint64 index = 0;
    qint64 count = 0;
    bool valid = false;
};

TaxonomyPage taxonomyPage(const RecordedRequest &request)
{
    TaxonomyPage page;
    page.index = deskQueryNumber(request, "pageIndex", -1);
    page.count = deskQueryNumber(request, "pageCount", -1);
    page.valid = page.index >= 0 && page.count >= 1 && page.count <= largestTaxonomyPage;
    return page;
}

QString typeTitle(const EditorialDesk &desk, qint64 typeId)
{
    for (const QJsonValue &type : desk.categoryTypes) {
        if (type.toObject().value(taxonomyKey("id")).toInteger() == typeId)
            return type.toObject().value(taxonomyKey("title")).toString();
    }
    return {};
}

QJsonObject categoryRecord(const EditorialDesk &desk, const EditorialDesk::Category &category)
{
    QJsonObject record{{taxonomyKey("id"), category.id},
                       {taxonomyKey("title"), category.title},
                       {taxonomyKey("order"), category.order},
                       {taxonomyKey("categoryTypeId"), category.typeId},
                       {taxonomyKey("parentId"), category.parentId ? QJsonValue(*category.parentId) : QJsonValue()},
                       {taxonomyKey("showInNav"), category.showInNav},
                       {taxonomyKey("image"), category.image}};
    if (category.parentId)
        record.insert(taxonomyKey("parent"), QJsonObject{{taxonomyKey("id"), *category.parentId},
                                                         {taxonomyKey("title"), desk.categoryTitle(*category.parentId)}});
    return record;
}

// Why a category body cannot be stored, or nothing; `self` is the id being updated.
std::optional<QString> categoryProblem(const QJsonObject &body, const EditorialDesk &desk, std::optional<qint64> self)
{
    if (body.value(taxonomyKey("title")).toString().trimmed().isEmpty())
        return QStringLiteral("عنوان دسته‌بندی الزامی است.");
    const QJsonValue type = body.value(taxonomyKey("categoryTypeId"));
    if (!type.isDouble() || typeTitle(desk, type.toInteger()).isEmpty())
        return QStringLiteral("نوع دسته‌بندی معتبر نیست.");
    const QJsonValue order = body.value(taxonomyKey("order"));
    if (!order.isDouble() || order.toDouble() != std::floor(order.toDouble()))
        return QStringLiteral("ترتیب نمایش معتبر نیست.");
    const QJsonValue parent = body.value(taxonomyKey("parentId"));
    if (parent.isNull())
        return std::nullopt;
    if (!parent.isDouble())
        return QStringLiteral("دستهٔ والد معتبر نیست.");
    const EditorialDesk::Category *parentCategory = desk.category(parent.toInteger());
    if (!parentCategory)
        return QStringLiteral("دستهٔ والد پیدا نشد.");
    if (parentCategory->typeId != type.toInteger())
        return QStringLiteral("دستهٔ والد از نوع دیگری است.");
    // A category cannot hang under itself or under one of its own descendants.
    if (self && desk.isAncestor(*self, parentCategory->id))
        return QStringLiteral("این والد دسته‌بندی را زیرمجموعهٔ خودش می‌کند.");
    return std::nullopt;
}

void applyCategory(EditorialDesk::Category &category, const QJsonObject &body)
{
    category.title = body.value(taxonomyKey("title")).toString().trimmed();
    category.typeId = body.value(taxonomyKey("categoryTypeId")).toInteger();
    category.parentId = body.value(taxonomyKey("parentId")).isDouble()
        ? std::optional<qint64>(body.value(taxonomyKey("parentId")).toInteger())
        : std::nullopt;
    category.order = body.value(taxonomyKey("order")).toInteger();
    category.showInNav = body.value(taxonomyKey("showInNav")).toBool();
    category.image = body.value(taxonomyKey("image")).toString();
}

bool hashtagTitleTaken(const EditorialDesk &desk, const QString &title, std::optional<qint64> self)
{
    QString wanted = title;
    wanted.remove(QChar(0x200C));
    for (const QJsonObject &hashtag : desk.hashtags) {
        QString existing = hashtag.value(taxonomyKey("title")).toString();
        existing.remove(QChar(0x200C));
        if (existing.compare(wanted, Qt::CaseInsensitive) == 0 && hashtag.value(taxonomyKey("id")).toInteger() != self.value_or(-1))
            return true;
    }
    return false;
}

} // namespace

bool installEditorialTaxonomySamples(SampleApi &api, const std::shared_ptr<EditorialDesk> &desk, QString *)
{
    const SampleApi *constApi = &api;

    api.addStaffAction(taxonomyKey("CategoryType/GetAll"), {1016, 1017, 1018}, [desk, constApi](const RecordedRequest &) {
        QMutexLocker lock(&constApi->stateLock());
        return DevReply::json(desk->categoryTypes);
    });

    api.addStaffAction(taxonomyKey("Category/GetAll"), {1016}, [desk, constApi](const RecordedRequest &request) {
        const TaxonomyPage page = taxonomyPage(request);
        if (!page.valid)
            return DevReply::failure(QStringLiteral("شمارهٔ صفحه معتبر نیست."));
        const QString title = request.query.queryItemValue(taxonomyKey("title"), QUrl::FullyDecoded);
        QMutexLocker lock(&constApi->stateLock());
        QList<const EditorialDesk::Category *> matching;
        for (const EditorialDesk::Category &category : desk->categories) {
            if (deskTextMatches(category.title, title))
                matching.append(&category);
        }
        QJsonArray rows;
        for (qsizetype i = page.index * page.count; i < matching.size() && rows.size() < page.count; ++i) {
            const EditorialDesk::Category &category = *matching.at(i);
            QJsonObject row{{taxonomyKey("id"), category.id},
                            {taxonomyKey("title"), category.title},
                            {taxonomyKey("categoryTypeTitle"), typeTitle(*desk, category.typeId)},
                            {taxonomyKey("parentTitle"), category.parentId ? QJsonValue(desk->categoryTitle(*category.parentId))
                                                                           : QJsonValue()}};
            // The total rides on the first row, as the real list does.
            if (rows.isEmpty())
                row.insert(taxonomyKey("totalCount"), matching.size());
            rows.append(row);
        }
        return DevReply::json(rows);
    });

    api.addStaffAction(taxonomyKey("Category/Get"), {1018}, [desk, constApi](const RecordedRequest &request) {
        const qint64 id = deskQueryNumber(request, "id", -1);
        QMutexLocker lock(&constApi->stateLock());
        const EditorialDesk::Category *category = desk->category(id);
        if (!category)
            return DevReply::failure(QStringLiteral("دسته‌بندی پیدا نشد."));
        return DevReply::json(categoryRecord(*desk, *category));
    });

    api.addStaffAction(taxonomyKey("Category/GetAllLookup"), {1017, 1018}, [desk, constApi](const RecordedRequest &request) {
        const TaxonomyPage page = taxonomyPage(request);
        const qint64 typeId = deskQueryNumber(request, "categoryTypeId", -1);
        if (!page.valid || typeId < 0)
            return DevReply::failure(QStringLiteral("درخواست فهرست معتبر نیست."));
        const QString title = request.query.queryItemValue(taxonomyKey("title"), QUrl::FullyDecoded);
        QMutexLocker lock(&constApi->stateLock());
        QJsonArray matching;
        for (const EditorialDesk::Category &category : desk->categories) {
            if (category.typeId != typeId || !deskTextMatches(category.title, title))
                continue;
            QJsonObject row{{taxonomyKey("id"), category.id}, {taxonomyKey("title"), category.title}};
            if (category.parentId)
                row.insert(taxonomyKey("parentTitle"), desk->categoryTitle(*category.parentId));
            matching.append(row);
        }
        QJsonArray rows;
        for (qsizetype i = page.index * page.count; i < matching.size() && rows.size() < page.count; ++i)
            rows.append(matching.at(i));
        return DevReply::json(rows);
    });

    auto saveCategory = [desk, constApi](const RecordedRequest &request, bool update) {
        const QJsonObject body = request.jsonBody();
        QMutexLocker lock(&constApi->stateLock());
        std::optional<qint64> self;
        if (update) {
            if (!body.value(taxonomyKey("id")).isDouble() || !desk->category(body.value(taxonomyKey("id")).toInteger()))
                return DevReply::failure(QStringLiteral("دسته‌بندی پیدا نشد."));
            self = body.value(taxonomyKey("id")).toInteger();
        }
        if (const std::optional<QString> problem = categoryProblem(body, *desk, self))
            return DevReply::failure(*problem);
        if (!update) {
            EditorialDesk::Category category;
            category.id = desk->nextCategory++;
            applyCategory(category, body);
            desk->categories.append(category);
            return DevReply::json(QJsonObject{{taxonomyKey("id"), category.id}});
        }
        for (EditorialDesk::Category &category : desk->categories) {
            if (category.id == *self)
                applyCategory(category, body);
        }
        return DevReply::json(QJsonObject{{taxonomyKey("id"), *self}});
    };
    api.addStaffAction(taxonomyKey("Category/Create"), {1017}, [saveCategory](const RecordedRequest &request) { return saveCategory(request, false); });
    api.addStaffAction(taxonomyKey("Category/Update"), {1018}, [saveCategory](const RecordedRequest &request) { return saveCategory(request, true); });

    api.addStaffAction(taxonomyKey("Category/Delete"), {1019}, [desk, constApi](const RecordedRequest &request) {
        const qint64 id = request.jsonBody().value(taxonomyKey("id")).toInteger(-1);
        QMutexLocker lock(&constApi->stateLock());
        // A category that others hang under is kept: the reply says it was not deleted.
        for (const EditorialDesk::Category &category : desk->categories) {
            if (category.parentId == id)
                return DevReply::json(false);
        }
        for (qsizetype i = 0; i < desk->categories.size(); ++i) {
            if (desk->categories.at(i).id == id) {
                desk->categories.removeAt(i);
                return DevReply::json(true);
            }
        }
        return DevReply::json(false);
    });

    api.addStaffAction(taxonomyKey("Hashtag/GetAll"), {1020}, [desk, constApi](const RecordedRequest &request) {
        const TaxonomyPage page = taxonomyPage(request);
        if (!page.valid)
            return DevReply::failure(QStringLiteral("شمارهٔ صفحه معتبر نیست."));
        const QString title = request.query.queryItemValue(taxonomyKey("title"), QUrl::FullyDecoded);
        QMutexLocker lock(&constApi->stateLock());
        QJsonArray matching;
        for (const QJsonObject &hashtag : desk->hashtags) {
            if (deskTextMatches(hashtag.value(taxonomyKey("title")).toString(), title))
                matching.append(hashtag);
        }
        QJsonArray items;
        for (qsizetype i = page.index * page.count; i < matching.size() && items.size() < page.count; ++i)
            items.append(matching.at(i));
        return DevReply::json(QJsonObject{{taxonomyKey("items"), items}, {taxonomyKey("totalCount"), matching.size()}});
    });

    // The post editor's lookup: "totalPages" in place of a count.
    api.addStaffAction(taxonomyKey("Hashtag/GetAllLookUp"), {1020, 1025, 1026}, [desk, constApi](const RecordedRequest &request) {
        const TaxonomyPage page = taxonomyPage(request);
        if (!page.valid)
            return DevReply::failure(QStringLiteral("شمارهٔ صفحه معتبر نیست."));
        const QString title = request.query.queryItemValue(taxonomyKey("title"), QUrl::FullyDecoded);
        QMutexLocker lock(&constApi->stateLock());
        QJsonArray matching;
        for (const QJsonObject &hashtag : desk->hashtags) {
            if (deskTextMatches(hashtag.value(taxonomyKey("title")).toString(), title))
                matching.append(hashtag);
        }
        QJsonArray items;
        for (qsizetype i = page.index * page.count; i < matching.size() && items.size() < page.count; ++i)
            items.append(matching.at(i));
        const qint64 pages = (matching.size() + page.count - 1) / page.count;
        return DevReply::json(QJsonObject{{taxonomyKey("items"), items}, {taxonomyKey("totalPages"), pages}});
    });

    api.addStaffAction(taxonomyKey("Hashtag/Get"), {1022}, [desk, constApi](const RecordedRequest &request) {
        const qint64 id = deskQueryNumber(request, "id", -1);
        QMutexLocker lock(&constApi->stateLock());
        for (const QJsonObject &hashtag : desk->hashtags) {
            if (hashtag.value(taxonomyKey("id")).toInteger() == id)
                return DevReply::json(hashtag);
        }
        return DevReply::failure(QStringLiteral("برچسب پیدا نشد."));
    });

    auto saveHashtag = [desk, constApi](const RecordedRequest &request, bool update) {
        const QJsonObject body = request.jsonBody();
        const QString title = body.value(taxonomyKey("title")).toString().trimmed();
        QMutexLocker lock(&constApi->stateLock());
        if (title.isEmpty())
            return DevReply::failure(QStringLiteral("عنوان برچسب الزامی است."));
        std::optional<qint64> self;
        if (update)
            self = body.value(taxonomyKey("id")).toInteger(-1);
        if (hashtagTitleTaken(*desk, title, self))
            return DevReply::failure(QStringLiteral("این برچسب پیش‌تر ثبت شده است."));
        if (!update) {
            const qint64 id = desk->nextHashtag++;
            desk->hashtags.prepend(QJsonObject{{taxonomyKey("id"), id}, {taxonomyKey("title"), title}});
            return DevReply::json(QJsonObject{{taxonomyKey("id"), id}});
        }
        for (QJsonObject &hashtag : desk->hashtags) {
            if (hashtag.value(taxonomyKey("id")).toInteger() == *self) {
                hashtag.insert(taxonomyKey("title"), title);
                return DevReply::json(QJsonObject{{taxonomyKey("id"), *self}});
            }
        }
        return DevReply::failure(QStringLiteral("برچسب پیدا نشد."));
    };
    api.addStaffAction(taxonomyKey("Hashtag/Create"), {1021}, [saveHashtag](const RecordedRequest &request) { return saveHashtag(request, false); });
    api.addStaffAction(taxonomyKey("Hashtag/Update"), {1022}, [saveHashtag](const RecordedRequest &request) { return saveHashtag(request, true); });

    api.addStaffAction(taxonomyKey("Hashtag/Delete"), {1023}, [desk, constApi](const RecordedRequest &request) {
        const qint64 id = request.jsonBody().value(taxonomyKey("id")).toInteger(-1);
        QMutexLocker lock(&constApi->stateLock());
        for (qsizetype i = 0; i < desk->hashtags.size(); ++i) {
            if (desk->hashtags.at(i).value(taxonomyKey("id")).toInteger() == id) {
                desk->hashtags.removeAt(i);
                return DevReply::json(true);
            }
        }
        return DevReply::json(false);
    });
    return true;
}

} // namespace korvath::devserver
