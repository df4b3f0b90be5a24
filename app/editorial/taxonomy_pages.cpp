#include "editorial/taxonomy_pages.h"

#include "core/text/json_values.h"
#include "editorial/admin_category_editor.h"
#include "editorial/editorial_rows.h"
#include "editorial/hashtag_editor.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

TaxonomyListSpec categorySpec()
{
    TaxonomyListSpec spec;
    spec.listPermission = 1016;
    spec.createPermission = 1017;
    spec.editPermission = 1018;
    spec.deletePermission = 1019;
    spec.listAction = u"Category/GetAll"_s;
    spec.deleteAction = u"Category/Delete"_s;
    spec.route = u"/panel/base-info/category/edit"_s;
    spec.title = u"دسته‌بندی‌های مطالب"_s;
    spec.searchLabel = u"جست‌وجوی دسته‌بندی"_s;
    spec.newLabel = u"دسته‌بندی جدید"_s;
    spec.loadingText = u"در حال دریافت دسته‌بندی‌ها…"_s;
    spec.deletingText = u"در حال حذف دسته‌بندی…"_s;
    spec.emptyText = u"دسته‌بندیی پیدا نشد."_s;
    spec.loadFailedText = u"فهرست دسته‌بندی‌ها دریافت نشد. دوباره تلاش کنید."_s;
    spec.deleteFailedText = u"حذف دسته‌بندی تأیید نشد؛ فهرست را دوباره بررسی کنید."_s;
    spec.deleteTitle = u"حذف دسته‌بندی"_s;
    spec.deleteQuestion = u"دسته‌بندی "_s;
    spec.deleteButton = u"حذف دسته‌بندی"_s;
    spec.editTooltip = u"ویرایش دسته‌بندی"_s;
    spec.deleteTooltip = u"حذف دسته‌بندی"_s;
    spec.rowIcon = u"round/folder"_s;
    spec.deleteInErrorColour = true;
    spec.readReply = &AdminCategoriesPage::readReply;
    spec.rowFacts = [](const QJsonObject &row) {
        QList<std::pair<QString, QString>> facts;
        for (const auto &[key, label] : {std::pair{u"categoryTypeTitle"_s, u"نوع دسته‌بندی"_s},
                                         std::pair{u"parentTitle"_s, u"دستهٔ والد"_s}}) {
            const QJsonValue value = row.value(key);
            if (!value.isUndefined() && !value.isNull())
                facts.append({label, jsonTextForm(value)});
        }
        return facts;
    };
    spec.editor = [](PortalClient *client, std::optional<qint64> id, const QString &owner) -> TaxonomyEditorPage * {
        return new AdminCategoryEditor(client, id, owner);
    };
    return spec;
}

TaxonomyListSpec hashtagSpec()
{
    TaxonomyListSpec spec;
    spec.listPermission = 1020;
    spec.createPermission = 1021;
    spec.editPermission = 1022;
    spec.deletePermission = 1023;
    spec.listAction = u"Hashtag/GetAll"_s;
    spec.deleteAction = u"Hashtag/Delete"_s;
    spec.route = u"/panel/base-info/hashtag/edit"_s;
    spec.title = u"برچسب‌های مطالب"_s;
    spec.searchLabel = u"جست‌وجوی برچسب"_s;
    spec.newLabel = u"برچسب جدید"_s;
    spec.loadingText = u"در حال دریافت برچسب‌ها…"_s;
    spec.deletingText = u"در حال حذف برچسب…"_s;
    spec.emptyText = u"برچسبی پیدا نشد."_s;
    spec.loadFailedText = u"فهرست برچسب‌ها دریافت نشد. دوباره تلاش کنید."_s;
    spec.deleteFailedText = u"حذف برچسب تأیید نشد؛ فهرست را دوباره بررسی کنید."_s;
    spec.deleteTitle = u"حذف برچسب"_s;
    spec.deleteQuestion = u"برچسب "_s;
    spec.deleteButton = u"حذف برچسب"_s;
    spec.editTooltip = u"ویرایش برچسب"_s;
    spec.deleteTooltip = u"حذف برچسب"_s;
    spec.rowIcon = u"round/tag"_s;
    spec.readReply = &AdminHashtagsPage::readReply;
    spec.editor = [](PortalClient *client, std::optional<qint64> id, const QString &owner) -> TaxonomyEditorPage * {
        return new HashtagEditor(client, id, owner);
    };
    return spec;
}

} // namespace

AdminCategoriesPage::AdminCategoriesPage(PortalClient *client, QWidget *parent)
    : TaxonomyListPage(client, categorySpec(), parent)
{
}

std::pair<QList<QJsonObject>, qint64> AdminCategoriesPage::readReply(const QJsonValue &reply, int pageIndex)
{
    return categoryListReply(reply, pageIndex);
}

AdminHashtagsPage::AdminHashtagsPage(PortalClient *client, QWidget *parent)
    : TaxonomyListPage(client, hashtagSpec(), parent)
{
}

std::pair<QList<QJsonObject>, qint64> AdminHashtagsPage::readReply(const QJsonValue &reply, int)
{
    return hashtagListReply(reply);
}

} // namespace korvath
