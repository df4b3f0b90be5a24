#include "admin_console/content_report_page.h"

#include "admin_console/action_answer.h"
#include "admin_console/answer_spot.h"
#include "admin_console/content_resource.h"
#include "admin_console/list_pager.h"
#include "admin_console/list_reply.h"
#include "admin_console/page_closing.h"
#include "admin_console/report_facts.h"
#include "admin_console/reply_values.h"
#include "core/kit/card_surface.h"
#include "core/kit/kit_buttons.h"
#include "core/net/permissions.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"

#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

ContentReportPage::ContentReportPage(PortalClient *client, const QString &title, const ContentReport &report, qint64 permission,
                                     const QueryItems &query, QWidget *parent)
    : ConsolePage(client, title, parent), m_report(report), m_permission(permission),
      m_query(query)
{
    setRetry([this] { load(); });
    start();
}

QString ContentReportPage::queryValue(const QString &key) const
{
    for (const auto &[name, value] : m_query) {
        if (name == key)
            return value;
    }
    return {};
}

bool ContentReportPage::paged() const
{
    return std::any_of(m_query.cbegin(), m_query.cend(),
                       [](const auto &item) { return item.first == u"pageIndex"_s || item.first == u"page"_s; });
}

QueryItems ContentReportPage::pageQuery() const
{
    QueryItems query = m_query;
    for (auto &[name, value] : query) {
        if (name == u"pageIndex"_s)
            value = QString::number(m_pageIndex);
        else if (name == u"page"_s)
            value = QString::number(m_pageIndex + 1);
    }
    return query;
}

void ContentReportPage::load()
{
    QPointer<PortalClient> client(api());
    const Endpoint report = m_report.endpoint;
    const QueryItems query = pageQuery();
    runLoad(
        [client, report, query]() -> QCoro::Task<QJsonValue> {
            if (!client)
                throw PortalFailure(invalidReplyText());
            co_return co_await client->read(report, query);
        },
        [this](const QJsonValue &reply) { apply(reply); }, u"گزارش دریافت نشد."_s, false);
}

void ContentReportPage::apply(const QJsonValue &reply)
{
    // Rows the page acts on must all be objects; anything else is a failed read.
    if (m_report.listsRows)
        contentRows(reply);
    // A report without a count, or with one that is none, has no next page.
    m_total = listCount(reply.toObject().value(u"totalCount"_s)).value_or(0);
    m_reply = reply;
}

QAbstractButton *ContentReportPage::previousButton() const
{
    return m_pager->previousButton();
}

QAbstractButton *ContentReportPage::nextButton() const
{
    return m_pager->nextButton();
}

void ContentReportPage::previousPage()
{
    if (m_pageIndex < 1)
        return;
    --m_pageIndex;
    load();
}

void ContentReportPage::nextPage()
{
    if (!listHasNext(m_pageIndex + 1, pageSize, m_total))
        return;
    ++m_pageIndex;
    load();
}

QWidget *ContentReportPage::createBody()
{
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);

    auto *pdf = new TonalButton(u"PDF"_s);
    pdf->setIconName(u"round/picture_as_pdf"_s);
    auto *sheet = new TonalButton(u"Excel"_s);
    sheet->setIconName(u"round/table_chart"_s);
    m_pdf = pdf;
    m_spreadsheet = sheet;
    // The export is answered by its buttons, not above the report.
    AnswerSpot *exports = makeAnswerSpot();
    exports->addLine({pdf, sheet});
    addToAnswerSpot(exports, pdf, [this] { exportReport(pdfFormat); });
    addToAnswerSpot(exports, sheet, [this] { exportReport(spreadsheetFormat); });
    m_exports = exports;
    m_column->addWidget(m_exports);

    m_pager = new ListPager(PagerLook::withoutNumber());
    connect(m_pager, &ListPager::previousRequested, this, &ContentReportPage::previousPage);
    connect(m_pager, &ListPager::nextRequested, this, &ContentReportPage::nextPage);
    m_column->addWidget(m_pager);
    return body;
}

void ContentReportPage::refreshBody()
{
    const bool busy = isBusy();
    m_exports->setVisible(m_report.exports && allows(Permission::surveyReportExport));
    m_pdf->setEnabled(!busy);
    m_spreadsheet->setEnabled(!busy);
    m_pager->setVisible(paged());
    m_pager->showPage(m_pageIndex + 1, pageSize, m_total);

    // The facts are made again only when the reply or the row buttons' state changed.
    const bool contentBusy = busy || isUncertain();
    if (m_content && m_shownReply == m_reply && m_contentBusy == contentBusy)
        return;
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_shownReply = m_reply;
    m_contentBusy = contentBusy;
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_report.listsRows) {
        QList<QJsonObject> rows;
        try {
            rows = m_reply.isUndefined() || m_reply.isNull() ? QList<QJsonObject>() : contentRows(m_reply);
        } catch (const PortalFailure &) {
            // A load that kept such a reply failed; nothing to show.
        }
        for (const QJsonObject &row : std::as_const(rows))
            column->addWidget(rowCard(row));
    } else {
        for (QWidget *fact : reportFacts(m_reply))
            column->addWidget(fact);
    }
    m_column->insertWidget(m_column->indexOf(m_pager), m_content);
    // Shown now, not a turn later as the layout would: the list keeps its height, and its place.
    m_content->show();
}

QWidget *ContentReportPage::rowCard(const QJsonObject &row)
{
    auto *card = new CardSurface;
    for (QWidget *fact : reportFacts(row))
        card->column()->addWidget(fact);
    if (m_report.rowDetails && allows(Permission::surveyResponses)) {
        auto *detail = new TonalButton(u"جزئیات پاسخ"_s);
        detail->setIconName(u"round/description"_s);
        connect(detail, &QAbstractButton::clicked, this, [this, row] { responseDetail(row); });
        card->column()->addWidget(detail);
    }
    if (m_report.deletesRows && allows(Permission::formSubmissionsDelete)) {
        auto *remove = new TonalButton(u"حذف پاسخ"_s);
        remove->setIconName(u"round/delete"_s);
        remove->setEnabled(!isBusy() && !isUncertain());
        // Answered in the row.
        const QString key = jsonTextForm(row.value(u"id"_s));
        actAtRow(remove, key, [this, row] { deleteSubmission(row); });
        card->column()->addWidget(remove);
        card->column()->addWidget(makeRowAnswer(key));
    }
    return card;
}

void ContentReportPage::responseDetail(const QJsonObject &row)
{
    if (!m_report.rowDetails || !allows(Permission::surveyResponses))
        return;
    const QString text = replyValueText(row.value(u"id"_s));
    pushAndWait(this,
                new ContentReportPage(api(), u"جزئیات پاسخ"_s, admin_console::reports::surveyResponseDetail,
                                      Permission::surveyResponses, {{u"id"_s, text}}),
                u"/panel/report/detail"_s);
}

} // namespace korvath
