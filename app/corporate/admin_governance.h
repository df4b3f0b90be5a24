#pragma once

#include "admin_console/console_page.h"
#include "corporate/corporate_list_page.h"
#include "corporate/corporate_resource.h"
#include "corporate/governance_rules.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class TextBlock;

// The eleven registers: the five governance registers (board terms, appointments,
// elections, meetings, resolutions) and then the six finance registers (accounts, finance
// entries, payments, projects, engagements, budgets), in that order.
const QList<GovernanceSection> &governanceRegisters();

// The register of a route table key: the segment after "/panel/corporate/" that the
// console's governanceSection answers for a route ("board-terms" … "budgets"); else null.
const GovernanceSection *governanceSectionOfKey(const QString &routeKey);
// The register the console's route table opens for a route (exactly one of the eleven
// routes; no trailing slash); else null.
const GovernanceSection *governanceSectionOfRoute(const QString &route);

// The roles of appointments and election candidates, 1 "مدیرعامل" to 13 "همکار".
const QList<QPair<qint64, QString>> &governanceRoles();

// Registers the eleven registers' list pages on their routes.
void registerGovernancePages();

// The list of one register, a page of 20 at a time, filtered by state and date range, with
// the actions each record's state and the viewer's permissions allow; the engagements
// register also generates the monthly payroll.
class AdminGovernancePage : public CorporateListPage
{
    Q_OBJECT

public:
    static constexpr int pageSize = CorporateListShape::registerPageSize;

    AdminGovernancePage(PortalClient *client, GovernanceSection section, QWidget *parent = nullptr);

    qint64 permission() const override { return m_section.viewPermission; }
    const GovernanceSection &section() const { return m_section; }

    int pageNumber() const { return page(); }
    qint64 totalCount() const { return total(); }
    std::optional<int> stateFilter() const { return m_stateFilter; }
    QString fromText() const { return m_from; }
    QString toText() const { return m_to; }
    bool filtersActive() const;

    // The filter sheet over copies of the filters; applied (page 1, a load) when confirmed
    // with a range whose end is not before its start.
    QCoro::Task<> openFilters();
    // The draft editor (none: a new draft); the list loads again once it is gone.
    QCoro::Task<> edit(std::optional<QJsonObject> row);
    // The action page of "confirm", "publish", "change" or "disclosure"; the list loads again
    // once it is gone.
    QCoro::Task<> action(QJsonObject row, QString name);
    QCoro::Task<> history(QJsonObject row);
    QCoro::Task<> payroll();

    // The actions a row offers the viewer now, in order.
    QList<GovernanceRowAction> rowActions(const QJsonObject &row);

    QAbstractButton *newButton() const { return m_new; }
    QAbstractButton *payrollButton() const { return m_payroll; }
    QAbstractButton *filterButton() const { return m_filter; }
    QAbstractButton *refreshButton() const { return m_refresh; }
    TextBlock *countLine() const { return m_count; }

    static QString failureText();    // "فهرست دریافت نشد. دوباره تلاش کنید."
    static QString emptyText();      // "رکوردی در این بازه وجود ندارد."
    static QString rangeErrorText(); // "تاریخ پایان باید پس از تاریخ آغاز باشد."

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    std::function<QCoro::Task<QJsonValue>()> pageRead() override;
    ListPage readPage(const QJsonValue &data) override;
    QWidget *rowCard(const QJsonObject &row) override;

private:
    GovernanceSection m_section;
    std::optional<int> m_stateFilter;
    QString m_from;
    QString m_to;

    QAbstractButton *m_new = nullptr;
    QAbstractButton *m_payroll = nullptr;
    QAbstractButton *m_filter = nullptr;
    QAbstractButton *m_refresh = nullptr;
    TextBlock *m_count = nullptr;
};

} // namespace korvath
