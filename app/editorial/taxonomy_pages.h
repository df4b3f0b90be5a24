#pragma once

#include "editorial/taxonomy_list_page.h"

namespace korvath {

// The site's post categories: endpoints::categories (a bare array, the total on its first
// row), the category permissions, the category editor.
class AdminCategoriesPage : public TaxonomyListPage
{
    Q_OBJECT

public:
    explicit AdminCategoriesPage(PortalClient *client, QWidget *parent = nullptr);

    // The rows and the total count a reply gives on a page index; throws for the wrong shape.
    static std::pair<QList<QJsonObject>, qint64> readReply(const QJsonValue &reply, int pageIndex);
};

// The site's post hashtags: endpoints::hashtags ({"items", "totalCount"}), the hashtag
// permissions, the hashtag editor.
class AdminHashtagsPage : public TaxonomyListPage
{
    Q_OBJECT

public:
    explicit AdminHashtagsPage(PortalClient *client, QWidget *parent = nullptr);

    static std::pair<QList<QJsonObject>, qint64> readReply(const QJsonValue &reply, int pageIndex);
};

} // namespace korvath
