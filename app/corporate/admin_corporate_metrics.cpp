#include "corporate/admin_corporate_metrics.h"

#include "admin_console/admin_fact.h"
#include "admin_console/collapsible_section.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/flow_layout.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_metric_editor.h"
#include "corporate/corporate_page_parts.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_resource.h"

#include <QDate>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QPointer>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <exception>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The register's own state labels (not those of the governance registers).
QString metricStateLabel(const QJsonValue &state)
{
    const double number = state.toDouble(-1);
    if (state.isDouble() && number == 1)
        return u"پیش‌نویس"_s;
    if (state.isDouble() && number == 2)
        return u"تأییدشده"_s;
    if (state.isDouble() && number == 3)
        return u"منتشرشده"_s;
    return u"نامشخص"_s;
}

QString metricNumberText(const QJsonValue &value)
{
    if (value.isNull())
        return u"—"_s;
    if (value.isDouble())
        return persianNumber(value.toDouble());
    return persianNumber(replyValueText(value));
}

QString metricDateText(const QJsonValue &value)
{
    return persianDateValue(replyValueText(value));
}

// Cuts a range value before its "T"; none when empty.
std::optional<QString> metricRangeDay(const ValueMap &range, const QString &key)
{
    const QJsonValue value = range.value(key).scalar();
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    const QString text = value.toString();
    const qsizetype t = text.indexOf(u'T');
    return t < 0 ? text : text.left(t);
}

CardSurface *metricObservationCard(const QJsonObject &row)
{
    auto *card = new CardSurface;
    card->column()->addWidget(new SectionHeading(metricChannelLabel(row.value(u"channel"_s))));
    card->column()->addWidget(new AdminFact(u"وضعیت منبع"_s, row.value(u"available"_s) == QJsonValue(true)
                                                                     ? u"داده موجود است"_s
                                                                     : u"داده در دسترس نیست"_s));
    for (const MetricKey &metric : metricKeys()) {
        const QString key = QLatin1String(metric.key);
        if (row.contains(key))
            card->column()->addWidget(new AdminFact(metric.label, metricNumberText(row.value(key)), true));
    }
    if (row.contains(u"observedUtc"_s))
        card->column()->addWidget(new AdminFact(u"زمان مشاهده"_s, replyDate(row.value(u"observedUtc"_s))));
    if (row.contains(u"sourceUpdatedUtc"_s))
        card->column()->addWidget(new AdminFact(u"به‌روزرسانی منبع"_s, replyDate(row.value(u"sourceUpdatedUtc"_s))));
    return card;
}

QString metricOperationLabel(MetricOperation operation)
{
    switch (operation) {
    case MetricOperation::Confirm:
        return u"تأیید آمار"_s;
    case MetricOperation::Publish:
        return u"انتشار آمار"_s;
    case MetricOperation::Withdraw:
        return u"توقف انتشار"_s;
    case MetricOperation::Revise:
        return u"بازگشت به پیش‌نویس"_s;
    }
    return {};
}

} // namespace

// ---- the register page ----

QString AdminCorporateMetricsPage::failureText()
{
    return u"آمار کامل دریافت نشد. دوباره تلاش کنید."_s;
}

QString AdminCorporateMetricsPage::emptyText()
{
    return u"آماری برای این بازه ثبت نشده است."_s;
}

AdminCorporateMetricsPage::AdminCorporateMetricsPage(PortalClient *client, QWidget *parent)
    : CorporateListPage(client, u"شاخص‌ها و آمار رسانه"_s,
                         CorporateListShape::forRegister(failureText(), emptyText()), parent)
{
    start();
}

std::function<QCoro::Task<QJsonValue>()> AdminCorporateMetricsPage::pageRead()
{
    m_observations.clear();
    m_production.clear();
    const std::optional<QString> from = metricRangeDay(m_range, u"from"_s);
    const std::optional<QString> to = metricRangeDay(m_range, u"to"_s);
    QueryItems query{{u"page"_s, QString::number(page())}, {u"pageSize"_s, QString::number(pageSize)}};
    if (from)
        query.append({u"from"_s, *from});
    if (to)
        query.append({u"to"_s, *to});
    QPointer<PortalClient> client = api();
    return [client, query, from, to]() -> QCoro::Task<QJsonValue> {
        if (!client)
            throw std::runtime_error("no client");
        // The two or three reads go out together and are awaited together.
        auto page = client->read(corporate::endpoints::metrics, query);
        auto latest = client->read(corporate::endpoints::latestObservation);
        std::optional<QCoro::Task<QJsonValue>> produced;
        if (from && to)
            produced = client->read(corporate::endpoints::metricProduction, QueryItems{{u"from"_s, *from}, {u"to"_s, *to}});
        std::exception_ptr failure;
        QJsonObject all;
        try {
            all.insert(u"page"_s, co_await page);
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            all.insert(u"latest"_s, co_await latest);
        } catch (...) {
            failure = std::current_exception();
        }
        if (produced) {
            try {
                all.insert(u"produced"_s, co_await *produced);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        co_return all;
    };
}

ListPage AdminCorporateMetricsPage::readPage(const QJsonValue &data)
{
    const QJsonObject all = data.toObject();
    ListPage page = readListReply(all.value(u"page"_s));
    QList<QJsonObject> latest = replyRows(all.value(u"latest"_s));
    QList<QJsonObject> produced = all.contains(u"produced"_s) ? replyRows(all.value(u"produced"_s)) : QList<QJsonObject>();
    m_observations = std::move(latest);
    m_production = std::move(produced);
    return page;
}

void AdminCorporateMetricsPage::showRange()
{
    setPage(1);
    reload();
}

QCoro::Task<> AdminCorporateMetricsPage::openRecord(std::optional<QJsonObject> record)
{
    if (!allows(permission()) || isBusy() || (!record && !allows(Permission::metricsSave)))
        co_return;
    QPointer<AdminCorporateMetricsPage> self(this);
    QWidget *editor = new CorporateMetricEditor(api(), std::move(record));
    co_await pushAndWait(this, editor, QStringLiteral("/panel/corporate/metrics/record"));
    if (self && allows(permission()))
        self->reload();
}

QList<MetricOperation> AdminCorporateMetricsPage::operationsFor(const QJsonObject &record)
{
    QList<MetricOperation> offered;
    const int state = metricState(record);
    if (state == 1 && allows(Permission::metricsSave))
        offered.append(MetricOperation::Confirm);
    if (state == 2 && allows(Permission::recordsPublish))
        offered.append(MetricOperation::Publish);
    if (state == 3 && allows(Permission::recordsPublish))
        offered.append(MetricOperation::Withdraw);
    const QJsonValue basis = record.value(u"data"_s).toObject().value(u"basis"_s);
    if ((state == 2 || state == 3) && allows(Permission::metricsSave) && (state != 3 || allows(Permission::recordsPublish))
        && basis != QJsonValue(u"daily-observation"_s))
        offered.append(MetricOperation::Revise);
    return offered;
}

QCoro::Task<> AdminCorporateMetricsPage::changeState(QJsonObject record, MetricOperation operation)
{
    const bool publishing = operation == MetricOperation::Publish || operation == MetricOperation::Withdraw;
    if (!allows(publishing ? Permission::recordsPublish : Permission::metricsSave))
        co_return;
    QPointer<AdminCorporateMetricsPage> self(this);
    CorporateScopedActionShape shape = metricOperationAction(record, operation);
    co_await CorporateScopedAction::run(this, api(), std::move(shape));
    if (self && allows(permission()))
        self->reload();
}

QWidget *AdminCorporateMetricsPage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *add = new FilledButton(u"ثبت آمار دستی"_s);
    add->setIconName(u"round/add"_s);
    m_new = add;
    connect(add, &QAbstractButton::clicked, this, [this] { openRecord(std::nullopt); });
    column->addWidget(add);

    auto *observationTitle = new TextBlock(u"آخرین مشاهدهٔ منابع"_s);
    observationTitle->setTextStyle(currentTheme().titleSmall);
    auto *observationArea = new QWidget;
    m_observationColumn = new QVBoxLayout(observationArea);
    m_observationColumn->setContentsMargins(0, 0, 0, 0);
    m_observationSection = new CollapsibleSection(observationTitle, {observationArea}, false);
    column->addWidget(m_observationSection);

    auto *range = new CardSurface;
    range->column()->addWidget(new SectionHeading(u"بازهٔ سوابق و تولید"_s));
    m_rangeForm = new ContentFields(api(),
                                    {ContentField{.key = u"from"_s, .label = u"از تاریخ"_s, .kind = u"dateOnly"_s},
                                     ContentField{.key = u"to"_s, .label = u"تا تاریخ"_s, .kind = u"dateOnly"_s}},
                                    m_range, true);
    range->column()->addWidget(m_rangeForm);
    auto *show = new TonalButton(u"نمایش آمار"_s);
    m_show = show;
    connect(show, &QAbstractButton::clicked, this, &AdminCorporateMetricsPage::showRange);
    range->column()->addWidget(show);
    column->addWidget(range);

    m_productionSection = new QWidget;
    m_productionColumn = new QVBoxLayout(m_productionSection);
    m_productionColumn->setContentsMargins(0, 0, 0, 0);
    m_productionColumn->setSpacing(0);
    column->addWidget(m_productionSection);

    column->addWidget(new SectionHeading(u"سوابق ثبت‌شده"_s));
    column->addWidget(createRowList());
    column->addWidget(createPager());
    return body;
}

void AdminCorporateMetricsPage::refreshBody()
{
    m_new->setVisible(allows(Permission::metricsSave));
    m_new->setEnabled(!isBusy());
    m_show->setEnabled(!isBusy());
    refreshList();
}

void AdminCorporateMetricsPage::drawBesideRows()
{
    emptyLayout(m_observationColumn);
    for (const QJsonObject &row : std::as_const(m_observations))
        m_observationColumn->addWidget(metricObservationCard(row));

    emptyLayout(m_productionColumn);
    m_productionSection->setVisible(!m_production.isEmpty());
    if (!m_production.isEmpty()) {
        m_productionColumn->addWidget(new SectionHeading(u"تولید محتوا در بازه"_s));
        for (const QJsonObject &row : std::as_const(m_production))
            m_productionColumn->addWidget(metricObservationCard(row));
    }
}

QWidget *AdminCorporateMetricsPage::rowCard(const QJsonObject &record)
{
    const QJsonObject data = record.value(u"data"_s).toObject();
    auto *card = new CardSurface;
    card->column()->addWidget(new SectionHeading(metricChannelLabel(data.value(u"channel"_s))));
    const QJsonValue source = data.value(u"source"_s);
    card->column()->addWidget(new AdminFact(u"منبع"_s, source.isString() && !source.toString().isEmpty() ? source.toString() : u"—"_s));
    card->column()->addWidget(new AdminFact(u"بازه"_s, metricDateText(data.value(u"from"_s)) + u" تا "_s + metricDateText(data.value(u"to"_s))));
    card->column()->addWidget(new AdminFact(u"وضعیت"_s, metricStateLabel(record.value(u"state"_s))));
    for (const MetricKey &metric : metricKeys()) {
        const QJsonValue value = data.value(QLatin1String(metric.key));
        if (!value.isUndefined() && !value.isNull())
            card->column()->addWidget(new AdminFact(metric.label, metricNumberText(value), true));
    }
    auto *details = new TonalButton(u"جزئیات آمار"_s);
    details->setObjectName(u"metricDetails"_s);
    connect(details, &QAbstractButton::clicked, this, [this, record] { openRecord(record); });
    card->column()->addWidget(rowButton(details));
    for (const MetricOperation operation : operationsFor(record)) {
        card->column()->addSpacing(12);
        auto *button = new OutlinedButton(metricOperationLabel(operation));
        button->setObjectName(u"metricOperation"_s);
        button->setProperty("metricOperation", int(operation));
        connect(button, &QAbstractButton::clicked, this, [this, record, operation] { changeState(record, operation); });
        card->column()->addWidget(rowButton(button));
    }
    return card;
}

} // namespace korvath
