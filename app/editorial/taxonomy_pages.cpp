/*
 * Fills in the shared list page for categories and for hashtags. Each factory function returns a
 * shape with the permissions, endpoints, texts and callbacks, and each page class hands its shape
 * to the base constructor. The behaviour stays in the base page, which calls readReply for a
 * reply, rowFacts for a row and editor to open a record.
 */
#include "editorial/taxonomy_pages.h"

#include "core/net/permissions.h"
#include "core/text/json_values.h"
#include "editorial/admin_category_editor.h"
#include "editorial/editorial_endpoints.h"
#include "editorial/editorial_rows.h"
#include "editorial/hashtag_editor.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

TaxonomyListShape categoryShape()
{
    // The four permissions have no default in the struct, so a shape must set them before the base
    // page tests them. The two endpoints default to null, and load() and remove() dereference them
    // without a test.
    TaxonomyListShape shape;
    shape.listPermission = Permission::categoriesView;
    shape.createPermission = Permission::categoriesAdd;
    shape.editPermission = Permission::categoriesEdit;
    shape.deletePermission = Permission::categoriesDelete;
    shape.list = &editorial::endpoints::categories;
    shape.remove = &editorial::endpoints::deleteCategory;
    shape.route = u"/panel/base-info/category/edit"_s;
    shape.title = u"دسته‌بندی‌های مطالب"_s;
    shape.searchLabel = u"جست‌وجوی دسته‌بندی"_s;
    shape.newLabel = u"دسته‌بندی جدید"_s;
    shape.loadingText = u"در حال دریافت دسته‌بندی‌ها…"_s;
    shape.deletingText = u"در حال حذف دسته‌بندی…"_s;
    shape.emptyText = u"دسته‌بندیی پیدا نشد."_s;
    shape.loadFailedText = u"فهرست دسته‌بندی‌ها دریافت نشد. دوباره تلاش کنید."_s;
    shape.deleteFailedText = u"حذف دسته‌بندی تأیید نشد؛ فهرست را دوباره بررسی کنید."_s;
    shape.deleteTitle = u"حذف دسته‌بندی"_s;
    // Ends with a space, because remove() appends the quoted title and the closing words straight
    // after it.
    shape.deleteQuestion = u"دسته‌بندی "_s;
    shape.deleteButton = u"حذف دسته‌بندی"_s;
    shape.editTooltip = u"ویرایش دسته‌بندی"_s;
    shape.deleteTooltip = u"حذف دسته‌بندی"_s;
    shape.rowIcon = u"round/folder"_s;
    shape.deleteInErrorColour = true;
    shape.readReply = &AdminCategoriesPage::readReply;
    shape.rowFacts = [](const QJsonObject &row) {
        QList<std::pair<QString, QString>> facts;
        for (const auto &[key, label] : {std::pair{u"categoryTypeTitle"_s, u"نوع دسته‌بندی"_s},
                                         std::pair{u"parentTitle"_s, u"دستهٔ والد"_s}}) {
            const QJsonValue value = row.value(key);
            // A missing or null value gives no fact at all: a category with a null parentTitle
            // shows just its type, with no empty line for the parent.
            if (!value.isUndefined() && !value.isNull())
                facts.append({label, jsonTextForm(value)});
        }
        return facts;
    };
    shape.editor = [](PortalClient *client, std::optional<qint64> id, const std::optional<QString> &owner) -> TaxonomyEditorPage * {
        return new AdminCategoryEditor(client, id, owner);
    };
    return shape;
}

TaxonomyListShape hashtagShape()
{
    TaxonomyListShape shape;
    shape.listPermission = Permission::hashtagsView;
    shape.createPermission = Permission::hashtagsAdd;
    shape.editPermission = Permission::hashtagsEdit;
    shape.deletePermission = Permission::hashtagsDelete;
    shape.list = &editorial::endpoints::hashtags;
    shape.remove = &editorial::endpoints::deleteHashtag;
    shape.route = u"/panel/base-info/hashtag/edit"_s;
    shape.title = u"برچسب‌های مطالب"_s;
    shape.searchLabel = u"جست‌وجوی برچسب"_s;
    shape.newLabel = u"برچسب جدید"_s;
    shape.loadingText = u"در حال دریافت برچسب‌ها…"_s;
    shape.deletingText = u"در حال حذف برچسب…"_s;
    shape.emptyText = u"برچسبی پیدا نشد."_s;
    shape.loadFailedText = u"فهرست برچسب‌ها دریافت نشد. دوباره تلاش کنید."_s;
    shape.deleteFailedText = u"حذف برچسب تأیید نشد؛ فهرست را دوباره بررسی کنید."_s;
    shape.deleteTitle = u"حذف برچسب"_s;
    shape.deleteQuestion = u"برچسب "_s;
    shape.deleteButton = u"حذف برچسب"_s;
    shape.editTooltip = u"ویرایش برچسب"_s;
    shape.deleteTooltip = u"حذف برچسب"_s;
    shape.rowIcon = u"round/tag"_s;
    // No rowFacts is set for hashtags: rowCard() tests for an empty function and then shows the
    // title alone. deleteInErrorColour likewise keeps its default, false.
    shape.readReply = &AdminHashtagsPage::readReply;
    shape.editor = [](PortalClient *client, std::optional<qint64> id, const std::optional<QString> &owner) -> TaxonomyEditorPage * {
        return new HashtagEditor(client, id, owner);
    };
    return shape;
}

} // namespace

AdminCategoriesPage::AdminCategoriesPage(PortalClient *client, QWidget *parent)
    : TaxonomyListPage(client, categoryShape(), parent)
{
}

// Has to be static: categoryShape() takes its address while the base constructor's arguments are
// being evaluated, before there is a page object to call it on.
std::pair<QList<QJsonObject>, qint64> AdminCategoriesPage::readReply(const QJsonValue &reply, int pageIndex)
{
    return categoryListReply(reply, pageIndex);
}

AdminHashtagsPage::AdminHashtagsPage(PortalClient *client, QWidget *parent)
    : TaxonomyListPage(client, hashtagShape(), parent)
{
}

// The index is not used, but the parameter stays so that the function fits the shape's readReply
// callback.
std::pair<QList<QJsonObject>, qint64> AdminHashtagsPage::readReply(const QJsonValue &reply, int)
{
    return hashtagListReply(reply);
}

} // namespace korvath
