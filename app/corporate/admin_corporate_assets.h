#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "admin_console/console_page.h"
#include "core/net/permissions.h"
#include "corporate/corporate_asset_fields.h"
#include "corporate/corporate_list_page.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class Chip;
class ContentFields;
class TextBlock;


// "/panel/corporate/assets": the company's equipment, searched by exact asset number and
// filtered by category, condition and publication.
class AdminCorporateAssetsPage : public CorporateListPage
{
    Q_OBJECT

public:
    static constexpr int pageSize = CorporateListShape::registerPageSize;

    explicit AdminCorporateAssetsPage(PortalClient *client, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::assetsView; }

    int pageNumber() const { return page(); }
    qint64 totalCount() const { return total(); }
    ValueMap filters() const { return m_filters; }

    void search();
    // The filter sheet over a copy of the filters; applied (page 1, a load) when confirmed.
    QCoro::Task<> openFilters();
    QCoro::Task<> openAsset(std::optional<QJsonObject> row);
    QCoro::Task<> deleteAsset(QJsonObject row);

    QAbstractButton *newButton() const { return m_new; }
    ContentFields *searchForm() const { return m_searchForm; }
    QAbstractButton *searchButton() const { return m_search; }
    QAbstractButton *filterButton() const { return m_filter; }
    TextBlock *countLine() const { return m_count; }

    static QString failureText(); // "فهرست اموال دریافت نشد."
    static QString emptyText();   // "اموالی با این مشخصات پیدا نشد."

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    std::function<QCoro::Task<QJsonValue>()> pageRead() override;
    ListPage readPage(const QJsonValue &data) override;
    QWidget *rowCard(const QJsonObject &row) override;

private:
    ValueMap m_filters;

    QAbstractButton *m_new = nullptr;
    ContentFields *m_searchForm = nullptr;
    QAbstractButton *m_search = nullptr;
    QAbstractButton *m_filter = nullptr;
    TextBlock *m_count = nullptr;
};

} // namespace korvath
