#pragma once

#include "admin_console/console_page.h"
#include "admin_console/content_report.h"
#include "core/net/portal_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class ListPager;

// The options of one survey report export.
struct ReportExportOptions
{
    int reportType = 3;   // 1 participants, 2 answers, 3 the whole report
    bool includeCharts = true;
    int chartType = 1;    // 1 bar, 2 pie, 3 doughnut
};

// Any read-only report of the server as labelled facts, paged when its query has "pageIndex"
// (sent from 0) or "page" (sent from 1). What else it offers its report's description says:
// rows as cards, an export as PDF or spreadsheet, a row's details, a row's deletion after a
// proof of work. The corporate area reuses it for its change history.
class ContentReportPage : public ConsolePage
{
    Q_OBJECT

public:
    ContentReportPage(PortalClient *client, const QString &title, const ContentReport &report, qint64 permission,
                      const QueryItems &query, QWidget *parent = nullptr);

    static constexpr int pageSize = 20;
    static constexpr int pdfFormat = 1;
    static constexpr int spreadsheetFormat = 2;

    qint64 permission() const override { return m_permission; }
    // The action of the report.
    QString path() const { return m_report.endpoint.actionText(); }
    QueryItems query() const { return m_query; }
    // The query of the current page's read.
    QueryItems pageQuery() const;

    void load() override;
    void previousPage();
    void nextPage();
    QCoro::Task<> exportReport(int format);
    void responseDetail(const QJsonObject &row);
    QCoro::Task<> deleteSubmission(QJsonObject row);

    // Whether exported bytes are a whole file of the format: a PDF or a ZIP container whose
    // ends are there (whole_document.h), not only its first bytes.
    static bool exportBytesValid(const QByteArray &bytes, int format);
    // The file name of an export, none unless the survey id is digits.
    static std::optional<QString> exportFileName(const QString &surveyId, int format);

    QJsonValue reply() const { return m_reply; }
    int pageIndex() const { return m_pageIndex; }
    qint64 totalCount() const { return m_total; }
    bool paged() const;
    QAbstractButton *previousButton() const;
    QAbstractButton *nextButton() const;
    QAbstractButton *pdfButton() const { return m_pdf; }
    QAbstractButton *spreadsheetButton() const { return m_spreadsheet; }
    // What the body shows now (facts, headings, cards).
    QWidget *content() const { return m_content; }

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    QString queryValue(const QString &key) const;
    void apply(const QJsonValue &reply);
    QWidget *rowCard(const QJsonObject &row);

    // The report it reads.
    ContentReport m_report;
    qint64 m_permission;
    QueryItems m_query;
    QJsonValue m_reply;
    int m_pageIndex = 0;
    qint64 m_total = 0;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_exports = nullptr;
    QAbstractButton *m_pdf = nullptr;
    QAbstractButton *m_spreadsheet = nullptr;
    QWidget *m_content = nullptr;
    ListPager *m_pager = nullptr;
    QJsonValue m_shownReply;
    bool m_contentBusy = false;
};

// The export options sheet, starting from the defaults; none when closed without "دریافت گزارش".
QCoro::Task<std::optional<ReportExportOptions>> chooseReportExport(QWidget *context);

} // namespace korvath
