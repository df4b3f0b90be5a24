#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "admin_console/console_page.h"
#include "corporate/corporate_list_page.h"
#include "corporate/corporate_metric_fields.h"
#include "corporate/corporate_scoped_action.h"
#include "core/net/permissions.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class Chip;
class ContentFields;
class CollapsibleSection;
class CardSurface;
class TextBlock;

// "/panel/corporate/metrics": the audience figures of the club's media, the latest observation
// of every source and the content produced in a chosen range. Its three reads start together.
class AdminCorporateMetricsPage : public CorporateListPage
{
    Q_OBJECT

public:
    static constexpr int pageSize = CorporateListShape::registerPageSize;

    explicit AdminCorporateMetricsPage(PortalClient *client, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::metricsView; }

    int pageNumber() const { return page(); }
    qint64 totalCount() const { return total(); }
    // The range form's values ("from", "to").
    ValueMap range() const { return m_range; }
    const QList<QJsonObject> &records() const { return rows(); }
    const QList<QJsonObject> &observations() const { return m_observations; }
    const QList<QJsonObject> &production() const { return m_production; }

    // The pager and the range button.
    void showRange();
    // Opens the record page (none: a new record) and loads again once it is gone.
    QCoro::Task<> openRecord(std::optional<QJsonObject> record);
    // Opens the action page of a state change and loads again once it is gone.
    QCoro::Task<> changeState(QJsonObject record, MetricOperation operation);

    // The state buttons a record card offers, in order.
    QList<MetricOperation> operationsFor(const QJsonObject &record);

    QAbstractButton *newButton() const { return m_new; }
    CollapsibleSection *observationSection() const { return m_observationSection; }
    ContentFields *rangeForm() const { return m_rangeForm; }
    QAbstractButton *showButton() const { return m_show; }
    QWidget *productionSection() const { return m_productionSection; }
    QWidget *recordList() const { return rowList(); }

    static QString failureText(); // "آمار کامل دریافت نشد. دوباره تلاش کنید."
    static QString emptyText();   // "آماری برای این بازه ثبت نشده است."

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    // Also drops the observations and the production.
    std::function<QCoro::Task<QJsonValue>()> pageRead() override;
    ListPage readPage(const QJsonValue &data) override;
    QWidget *rowCard(const QJsonObject &record) override;
    // The observations and the production.
    void drawBesideRows() override;

private:
    ValueMap m_range;
    QList<QJsonObject> m_observations;
    QList<QJsonObject> m_production;

    QAbstractButton *m_new = nullptr;
    CollapsibleSection *m_observationSection = nullptr;
    QVBoxLayout *m_observationColumn = nullptr;
    ContentFields *m_rangeForm = nullptr;
    QAbstractButton *m_show = nullptr;
    QWidget *m_productionSection = nullptr;
    QVBoxLayout *m_productionColumn = nullptr;
};

} // namespace korvath
