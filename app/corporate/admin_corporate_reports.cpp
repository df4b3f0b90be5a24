/*
 * Shows a financial summary for a chosen range above a paged list of fixed reports, and a second
 * page with the details of one such report. Each load of the list page fetches the summary and the
 * list together; the summary it leaves in m_summary is what the export reads its range from, and
 * without it neither export nor generation starts. Generating a report or returning from the
 * detail page reloads the list. The detail page keeps one reply in m_detail and draws either its
 * internal or its publishable figures from it, so switching between them needs no request.
 */
#include "corporate/admin_corporate_reports.h"

#include "admin_console/admin_fact.h"
#include "admin_console/answer_spot.h"
#include "admin_console/content_fields.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/display_text.h"
#include "core/text/persian_format.h"
#include "corporate/corporate_command_page.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_financial_summary.h"
#include "corporate/corporate_page_parts.h"
#include "corporate/corporate_page_replies.h"
#include "corporate/corporate_private_files.h"
#include "corporate/corporate_resource.h"
#include "corporate/corporate_scoped_action.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Used both for the list's shape and for the query in pageRead(), so the paging and the request
// agree on the size.
constexpr int reportsPageSize = 10;

// Neither date is required, so the range may be left open or empty.
const QList<ContentField> &reportsRangeFields()
{
    static const QList<ContentField> fields{
        ContentField{.key = u"from"_s, .label = u"از تاریخ"_s, .kind = u"dateOnly"_s},
        ContentField{.key = u"to"_s, .label = u"تا تاریخ"_s, .kind = u"dateOnly"_s},
    };
    return fields;
}

// The summary and a page of fixed reports: both requests go out together and are awaited
// together; the first failure is the load's.
QCoro::Task<QJsonValue> reportsSummaryAndList(PortalClient *client, CorporateQuery range, CorporateQuery list)
{
    // Both calls are made before the first co_await, which lets the requests overlap. An empty
    // range is passed as no query at all.
    QCoro::Task<QJsonValue> summary = client->read(corporate::endpoints::financialReport,
                                                   range.isEmpty() ? std::nullopt : std::optional<QueryItems>(range));
    QCoro::Task<QJsonValue> page = client->read(corporate::endpoints::reportSnapshots, list);
    // A failure is kept rather than thrown at once, so the list request is awaited to its end even
    // when the summary fails.
    std::exception_ptr failure;
    QJsonValue summaryData;
    QJsonValue listData;
    try {
        summaryData = co_await summary;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        listData = co_await page;
    } catch (...) {
        // If both fail, the summary's failure is the one reported, even when the list failed
        // earlier in time.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    // The order is a contract with readPage(), which takes the summary at index 0 and the list at
    // index 1.
    co_return QJsonArray{summaryData, listData};
}

} // namespace

// The widget is built once from the given object and has no way to update. Callers show other
// figures by putting a new one in its place.
CorporateFinancialSummary::CorporateFinancialSummary(const QJsonObject &summary, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const FinancialSummaryCard &card : financialSummaryCards(summary)) {
        auto *surface = new CardSurface;
        surface->column()->addWidget(new SectionHeading(card.heading));
        for (const CorporateFact &fact : card.facts)
            surface->column()->addWidget(new AdminFact(fact.label, fact.value));
        // This is the card's own flag and not an alternative to the facts, so a card can show
        // facts and this text together.
        if (card.empty)
            surface->column()->addWidget(new TextBlock(u"اطلاعاتی در این بازه ثبت نشده است."_s));
        for (const FinancialSummaryRow &row : card.rows) {
            surface->column()->addWidget(corporateTitle(row.title, currentTheme().titleSmall));
            for (const CorporateFact &fact : row.facts)
                surface->column()->addWidget(new AdminFact(fact.label, fact.value));
            surface->column()->addSpacing(12);
        }
        column->addWidget(surface);
    }
}

AdminCorporateReportsPage::AdminCorporateReportsPage(PortalClient *client, QWidget *parent)
    : CorporateListPage(client, u"گزارش‌های مالی"_s,
                         CorporateListShape{.pageSize = reportsPageSize,
                                           .failureText = u"گزارش کامل دریافت نشد. بازه و دسترسی را بررسی کنید."_s,
                                           .emptyText = u"گزارش ثابتی ثبت نشده است."_s},
                         parent)
{
    // Called here because virtual calls made in a base constructor would not reach this class's
    // overrides.
    start();
}

std::function<QCoro::Task<QJsonValue>()> AdminCorporateReportsPage::pageRead()
{
    // Dropped before the read, so export and generation stay disabled until a new summary has
    // arrived, also when the load fails.
    m_summary.reset();
    // The range is taken as it stands at this moment, so turning a page uses it just as the show
    // button does.
    const QueryItems range = reportRangeQuery(m_range.toJson());
    const QueryItems listQuery{{u"page"_s, QString::number(page())}, {u"pageSize"_s, QString::number(reportsPageSize)}};
    PortalClient *client = api();
    return [client, range, listQuery] { return reportsSummaryAndList(client, range, listQuery); };
}

ListPage AdminCorporateReportsPage::readPage(const QJsonValue &data)
{
    const QJsonObject summary = replyObject(data.toArray().at(0));
    ListPage list = readListReply(data.toArray().at(1));
    // Stored last: if reading the list throws, no summary is left standing beside a failed list.
    m_summary = summary;
    return list;
}

QCoro::Task<> AdminCorporateReportsPage::exportSummary()
{
    if (!allows(Permission::reportsExport) || isBusy() || !m_summary)
        co_return;
    QPointer<AdminCorporateReportsPage> self(this);
    beginAction();
    // The range comes from the summary on screen, not from the form. If the user has changed the
    // dates since without reloading, the file still covers the period shown.
    const QueryItems query{{u"from"_s, replyValueText(m_summary->value(u"from"_s))},
                           {u"to"_s, replyValueText(m_summary->value(u"to"_s))}};
    bool failed = false;
    bool saved = false;
    try {
        QByteArray bytes = co_await api()->downloadResource(corporate::endpoints::financialExport, query);
        // The page may be gone, or a permission withdrawn, by the time the bytes arrive. They are
        // then dropped without a message, and a page that still exists is freed from its busy
        // state.
        if (!self || !allows(permission()) || !allows(Permission::reportsExport)) {
            if (self) {
                setBusy(false);
                rebuild();
            }
            co_return;
        }
        // Throwing here leads into the same catch as a failed download, so both end in one message
        // and one retry.
        if (!reportExportAccepted(bytes))
            throw PortalFailure(u"خروجی گزارش دریافت نشد."_s);
        saved = co_await saveCorporateFile(std::move(bytes), u"finance"_s,
                                           u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s);
    } catch (...) {
        failed = true;
    }
    // Saving the file is a second wait, so the page has to be tested again before any member is
    // used.
    if (!self)
        co_return;
    if (allows(permission())) {
        // There are three outcomes: a failure offers the export again, a saved file gets a notice,
        // and a save that returned false without throwing leaves no message.
        if (failed) {
            setError(u"خروجی گزارش دریافت نشد."_s);
            offerReadAgain([this] { exportSummary(); });
        } else if (saved)
            setNotice(u"گزارش ذخیره شد."_s);
    }
    setBusy(false);
    rebuild();
}

QCoro::Task<> AdminCorporateReportsPage::generate()
{
    if (!allows(Permission::financeConfirm) || isBusy() || !m_summary)
        co_return;
    QPointer<AdminCorporateReportsPage> self(this);
    co_await CorporateCommandPage::run(this, api(), generateReportCommand());
    // The result of the command is not looked at; the list is read again in either case.
    if (self && allows(permission()))
        co_await reload();
}

QCoro::Task<> AdminCorporateReportsPage::openReport(QString id)
{
    if (!allows(permission()) || isBusy())
        co_return;
    QPointer<AdminCorporateReportsPage> self(this);
    co_await pushAndWait(this, new CorporateReportDetailPage(api(), std::move(id)), u"/panel/corporate/reports/detail"_s);
    // The report's publication state can be changed on the detail page, and the row shows that
    // state, so the list is read again on return.
    if (self && allows(permission()))
        co_await reload();
}

QWidget *AdminCorporateReportsPage::createBody()
{
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto *rangeCard = new CardSurface;
    rangeCard->column()->addWidget(new SectionHeading(u"بازهٔ گزارش"_s));
    m_rangeForm = new ContentFields(api(), reportsRangeFields(), m_range, true);
    rangeCard->column()->addWidget(m_rangeForm);
    auto *show = new FilledButton(u"نمایش گزارش"_s);
    show->setIconName(u"round/search"_s);
    m_show = show;
    connect(show, &QAbstractButton::clicked, this, [this] { reload(); });
    rangeCard->column()->addWidget(show);
    m_column->addWidget(rangeCard);

    // Stays empty until drawBesideRows() fills it, which keeps the summary's place above the
    // buttons.
    m_summaryHolder = corporateHolder();
    m_column->addWidget(m_summaryHolder);
    auto *exportButton = new TonalButton(u"دریافت فایل اکسل"_s);
    exportButton->setIconName(u"round/download"_s);
    m_export = exportButton;
    // Far down the page: its answer stands by it, not at the top.
    m_column->addWidget(makeAnswerSpot(exportButton, [this] { exportSummary(); }));
    m_column->addSpacing(12);
    auto *generateButton = new FilledButton(u"تولید گزارش ثابت"_s);
    m_generate = generateButton;
    connect(generateButton, &QAbstractButton::clicked, this, [this] { generate(); });
    m_column->addWidget(generateButton);
    m_column->addSpacing(20);
    m_column->addWidget(new SectionHeading(u"گزارش‌های ثبت‌شده"_s));
    m_column->addWidget(createRowList());
    m_column->addWidget(createPager());
    return body;
}

void AdminCorporateReportsPage::refreshBody()
{
    refreshList();
    m_show->setEnabled(!isBusy());
    // Permission decides whether a button is seen, the summary and the busy state whether it can
    // be pressed. exportSummary() and generate() test the same conditions again.
    m_export->setVisible(allows(Permission::reportsExport));
    m_export->setEnabled(m_summary.has_value() && !isBusy());
    m_generate->setVisible(allows(Permission::financeConfirm));
    m_generate->setEnabled(m_summary.has_value() && !isBusy());
}

void AdminCorporateReportsPage::drawBesideRows()
{
    QList<QWidget *> summary;
    if (m_summary)
        summary.append(new CorporateFinancialSummary(*m_summary));
    corporateRefill(m_summaryHolder, summary);
    // rowCard() appends each new button to this list, so it has to be emptied before the rows are
    // drawn; clearing it afterwards would lose the current ones.
    m_details.clear();
}

QWidget *AdminCorporateReportsPage::rowCard(const QJsonObject &row)
{
    auto *card = new CardSurface;
    card->column()->addWidget(corporateTitle(replyValueText(row.value(u"title"_s)), currentTheme().titleSmall));
    card->column()->addWidget(new AdminFact(u"وضعیت"_s, corporatePaperStateLabel(row.value(u"state"_s))));
    card->column()->addWidget(new AdminFact(u"بازه"_s, persianDateValue(replyValueText(row.value(u"from"_s))) + u" تا "_s
                                                        + persianDateValue(replyValueText(row.value(u"to"_s)))));
    auto *open = new TonalButton(u"جزئیات گزارش"_s);
    // The id is copied into the click handler, because row is a reference that need not outlive
    // this call.
    const QString id = replyValueText(row.value(u"id"_s));
    connect(open, &QAbstractButton::clicked, this, [this, id] { openReport(id); });
    m_details.append(open);
    card->column()->addWidget(rowButton(open));
    return card;
}

CorporateReportDetailPage::CorporateReportDetailPage(PortalClient *client, QString id, QWidget *parent)
    : ConsolePage(client, u"جزئیات گزارش"_s, parent), m_id(std::move(id))
{
    setRetry([this] { reload(); });
    start();
}

void CorporateReportDetailPage::load()
{
    reload();
}

QCoro::Task<> CorporateReportDetailPage::reload()
{
    if (!allows(permission()))
        return corporateNoLoad();
    m_detail.reset();
    // The next redraw clears the old card and figures, so a failed read does not leave the former
    // report on screen.
    m_detailStale = true;
    PortalClient *client = api();
    const QString id = m_id;
    QPointer<CorporateReportDetailPage> self(this);
    return runLoad(
        [client, id] { return client->read(corporate::endpoints::reportSnapshot, QueryItems{{u"id"_s, id}}); },
        [self, id](const QJsonValue &data) {
            self->m_detail = reportDetailReply(data, id);
            self->m_detailStale = true;
        },
        u"جزئیات گزارش دریافت نشد."_s, false);
}

QCoro::Task<> CorporateReportDetailPage::change()
{
    if (!allows(Permission::recordsPublish) || !m_detail || isBusy())
        co_return;
    const QJsonObject row = m_detail->value(u"row"_s).toObject();
    const QJsonValue state = row.value(u"state"_s);
    // Only states 2 and 3 can be changed: 2 is offered publication, 3 the end of it. The
    // comparison is by type as well, so a state sent as the string "2" matches neither.
    if (state != QJsonValue(2) && state != QJsonValue(3))
        co_return;
    QPointer<CorporateReportDetailPage> self(this);
    // The flag is true for stopping: state 3 passes true, state 2 passes false.
    co_await CorporateScopedAction::run(this, api(), reportPublicationAction(row, state == QJsonValue(3)));
    if (self && allows(permission()))
        co_await reload();
}

void CorporateReportDetailPage::setPreview(bool preview)
{
    // Only the summary changes; the facts above it stay as they are.
    const bool changed = m_preview != preview;
    m_preview = preview;
    // Set even if the choice is unchanged. A click on a checkable button toggles it, so pressing
    // the active chip would otherwise leave neither one checked. Before the card is built there
    // are no chips, and only the choice is remembered.
    if (m_internal && m_public) {
        m_internal->setChecked(!m_preview);
        m_public->setChecked(m_preview);
    }
    if (changed && m_detail)
        fillSummary();
}

// Needs m_detail to be set. A missing step on the way to the figures gives an empty object, not an
// error, and the summary is then built from that.
void CorporateReportDetailPage::fillSummary()
{
    const QJsonObject computation =
        m_detail->value(u"row"_s).toObject().value(u"data"_s).toObject().value(u"computation"_s).toObject();
    const QJsonObject shown = computation.value(m_preview ? u"publishable"_s : u"internal"_s).toObject();
    corporateRefill(m_summaryView, {new CorporateFinancialSummary(shown)});
}

QWidget *CorporateReportDetailPage::createBody()
{
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The card and the summary have separate holders, so setPreview() can replace the figures
    // without rebuilding the chips being clicked.
    m_card = corporateHolder();
    m_column->addWidget(m_card);
    m_summaryView = corporateHolder();
    m_column->addWidget(m_summaryView);
    auto *changeButton = new FilledButton;
    m_change = changeButton;
    connect(changeButton, &QAbstractButton::clicked, this, [this] { change(); });
    m_column->addWidget(changeButton);
    return body;
}

void CorporateReportDetailPage::refreshBody()
{
    if (m_detailStale)
        fillDetail();
    // Without a detail the row is empty and its state equals neither 2 nor 3, so the button stays
    // hidden.
    const QJsonObject row = m_detail ? m_detail->value(u"row"_s).toObject() : QJsonObject();
    const QJsonValue state = row.value(u"state"_s);
    const bool offered = m_detail && allows(Permission::recordsPublish) && (state == QJsonValue(2) || state == QJsonValue(3));
    m_change->setVisible(offered);
    m_change->setText(state == QJsonValue(3) ? u"توقف انتشار گزارش"_s : u"انتشار گزارش"_s);
    m_change->setEnabled(!isBusy());
}

void CorporateReportDetailPage::fillDetail()
{
    m_detailStale = false;
    // The chips belong to the card about to be replaced. Their pointers are cleared first so that
    // setPreview() cannot reach chips that are gone.
    m_internal = nullptr;
    m_public = nullptr;
    if (!m_detail) {
        corporateRefill(m_card, {});
        corporateRefill(m_summaryView, {});
        return;
    }
    const QJsonObject row = m_detail->value(u"row"_s).toObject();
    const QJsonObject data = row.value(u"data"_s).toObject();
    auto *card = new CardSurface;
    card->column()->addWidget(corporateTitle(replyValueText(data.value(u"title"_s)), currentTheme().titleSmall));
    // Only a true boolean counts as current; a missing value or one of another type shows the text
    // about changed sources.
    card->column()->addWidget(new AdminFact(u"تطابق منابع"_s, m_detail->value(u"sourcesCurrent"_s) == QJsonValue(true)
                                                                  ? u"منابع به‌روز هستند"_s
                                                                  : u"منابع پس از تولید این گزارش تغییر کرده‌اند"_s));
    if (const std::optional<QString> version = replyFactText(m_detail->value(u"reportVersion"_s)))
        card->column()->addWidget(new AdminFact(u"نسخهٔ محاسبه"_s, leftToRightValue(*version)));
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    m_internal = new Chip(u"نسخهٔ داخلی"_s);
    m_public = new Chip(u"پیش‌نمایش عمومی"_s);
    for (Chip *chip : {m_internal, m_public})
        chip->setCheckable(true);
    // The choice lives in m_preview, not in the chips, so it survives a reload of the report.
    m_internal->setChecked(!m_preview);
    m_public->setChecked(m_preview);
    connect(m_internal, &QAbstractButton::clicked, this, [this] { setPreview(false); });
    connect(m_public, &QAbstractButton::clicked, this, [this] { setPreview(true); });
    chipRow->addWidget(m_internal);
    chipRow->addWidget(m_public);
    chipRow->addStretch(1);
    card->column()->addWidget(chips);
    corporateRefill(m_card, {card});
    fillSummary();
}

} // namespace korvath
