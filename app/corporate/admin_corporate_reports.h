#pragma once

#include "core/net/permissions.h"
#include "admin_console/content_value.h"
#include "admin_console/console_page.h"
#include "corporate/corporate_list_page.h"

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
class TextBlock;

// The read-only view of one computed financial summary: a column of cards. Holds no state and
// sends nothing.
class CorporateFinancialSummary : public QWidget
{
    Q_OBJECT

public:
    explicit CorporateFinancialSummary(const QJsonObject &summary, QWidget *parent = nullptr);
};

// The financial reports: the live summary of a chosen range, its spreadsheet, fixed reports
// generated from it and their list, ten a page.
class AdminCorporateReportsPage : public CorporateListPage
{
    Q_OBJECT

public:
    explicit AdminCorporateReportsPage(PortalClient *client, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::reportsView; }

    // Saves the loaded summary's range as "korvath-corporate-finance.xlsx".
    QCoro::Task<> exportSummary();
    // Opens the command page that freezes a fixed report; reloads once it closes.
    QCoro::Task<> generate();
    // Opens one fixed report; reloads once it closes.
    QCoro::Task<> openReport(QString id);

    ValueMap range() const { return m_range; }
    std::optional<QJsonObject> summary() const { return m_summary; }

    ContentFields *rangeForm() const { return m_rangeForm; }
    QAbstractButton *showButton() const { return m_show; }
    QAbstractButton *exportButton() const { return m_export; }
    QAbstractButton *generateButton() const { return m_generate; }
    // The "جزئیات گزارش" buttons, one per row in order.
    QList<QAbstractButton *> detailButtons() const { return m_details; }

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    // Loads the summary and the current page of fixed reports together; drops the summary.
    std::function<QCoro::Task<QJsonValue>()> pageRead() override;
    ListPage readPage(const QJsonValue &data) override;
    QWidget *rowCard(const QJsonObject &row) override;
    // The summary.
    void drawBesideRows() override;

private:
    ValueMap m_range;
    std::optional<QJsonObject> m_summary;

    QVBoxLayout *m_column = nullptr;
    ContentFields *m_rangeForm = nullptr;
    QAbstractButton *m_show = nullptr;
    QWidget *m_summaryHolder = nullptr;
    QAbstractButton *m_export = nullptr;
    QAbstractButton *m_generate = nullptr;
    QList<QAbstractButton *> m_details;
};

// One fixed report: its facts, its internal computation or the publishable preview, and
// publishing or withdrawing it.
class CorporateReportDetailPage : public ConsolePage
{
    Q_OBJECT

public:
    CorporateReportDetailPage(PortalClient *client, QString id, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::reportsView; }

    QCoro::Task<> reload();
    // Publishes (state 2) or withdraws (state 3) through the scoped action page; reloads after.
    QCoro::Task<> change();
    void setPreview(bool preview);

    QString reportId() const { return m_id; }
    std::optional<QJsonObject> detail() const { return m_detail; }
    bool preview() const { return m_preview; }

    Chip *internalChip() const { return m_internal; }
    Chip *previewChip() const { return m_public; }
    QAbstractButton *changeButton() const { return m_change; }
    QWidget *summaryView() const { return m_summaryView; }

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    void load() override;

private:
    void fillDetail();
    void fillSummary();

    QString m_id;
    std::optional<QJsonObject> m_detail;
    bool m_preview = false;
    bool m_detailStale = true;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_card = nullptr;
    Chip *m_internal = nullptr;
    Chip *m_public = nullptr;
    QWidget *m_summaryView = nullptr;
    QAbstractButton *m_change = nullptr;
};

} // namespace korvath
