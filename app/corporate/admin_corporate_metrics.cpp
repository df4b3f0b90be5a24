#include "corporate/admin_corporate_metrics.h"

#include "admin_console/admin_fact.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/security_expansion.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "corporate/corporate_page_parts.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_resource.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/flow_layout.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"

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

struct MetricKey
{
    const char *key;
    QString label;
};

const std::array<MetricKey, 9> &metricKeys()
{
    static const std::array<MetricKey, 9> keys{{
        {"contentCount", u"تعداد محتوا"_s},
        {"views", u"بازدید"_s},
        {"likes", u"پسند"_s},
        {"comments", u"دیدگاه"_s},
        {"shares", u"بازنشر"_s},
        {"replies", u"پاسخ"_s},
        {"followersAtEnd", u"تعداد دنبال‌کنندگان"_s},
        {"uniqueAudience", u"مخاطب یکتا"_s},
        {"producedSeconds", u"مدت تولید به ثانیه"_s},
    }};
    return keys;
}

const QList<QPair<qint64, QString>> &metricChannels()
{
    static const QList<QPair<qint64, QString>> channels{
        {1, u"سایت"_s},   {2, u"آپارات"_s}, {3, u"اینستاگرام"_s}, {4, u"یوتیوب"_s},          {5, u"تلگرام"_s},
        {6, u"بله"_s},    {7, u"روبیکا"_s}, {8, u"ایکس"_s},       {9, u"سایر رسانه‌ها"_s},
    };
    return channels;
}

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

int metricState(const QJsonObject &record)
{
    const QJsonValue state = record.value(u"state"_s);
    const double number = state.toDouble(0);
    return state.isDouble() && number == std::trunc(number) && std::abs(number) < 1e6 ? int(number) : 0;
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
    return value.isString() ? persianDateValue(value.toString()) : persianDateValue(replyValueText(value));
}

// The first and the last Gregorian day of a Solar month; none outside the years 1300 to 1600.
std::optional<std::pair<QDate, QDate>> metricSolarMonthDays(qint64 year, qint64 month)
{
    if (year < 1300 || year > 1600 || month < 1 || month > 12)
        return std::nullopt;
    // The Solar year starts in March of Gregorian year + 621; walk from 1 March.
    const QDate start(int(year) + 621, 3, 1);
    const qint64 startCount = persian_detail::solarDayCount(start.year(), 3, 1);
    std::optional<QDate> first;
    std::optional<QDate> last;
    for (int offset = 0; offset < 400; ++offset) {
        const auto solar = persian_detail::solarFromDayCount(startCount + offset);
        const bool inside = solar.year == year && solar.monthIndex == month - 1;
        if (inside && !first)
            first = start.addDays(offset);
        if (inside)
            last = start.addDays(offset);
        if (!inside && first)
            break;
    }
    if (!first || !last)
        return std::nullopt;
    return std::pair{*first, *last};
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

QString metricChannelLabel(const QJsonValue &code)
{
    const double number = code.toDouble(0);
    if (code.isDouble()) {
        for (const auto &[value, label] : metricChannels()) {
            if (number == double(value))
                return label;
        }
    }
    return u"رسانه"_s;
}

QList<ContentField> metricFields(bool monthly)
{
    QList<ContentField> fields;
    ContentField channel{.key = u"channel"_s, .label = u"رسانه"_s, .kind = u"choice"_s};
    for (const auto &choice : metricChannels()) {
        if (monthly ? (choice.first == 3 || choice.first == 4) : choice.first != 1)
            channel.choices.append(choice);
    }
    channel.defaultValue = monthly ? 3 : 2;
    fields.append(channel);
    if (monthly) {
        fields.append(ContentField{.key = u"year"_s, .label = u"سال شمسی"_s, .kind = u"number"_s, .required = true, .maxLength = 4});
        ContentField month{.key = u"month"_s, .label = u"ماه شمسی"_s, .kind = u"choice"_s, .required = true};
        for (qsizetype index = 0; index < qsizetype(solarMonthNames().size()); ++index)
            month.choices.append({index + 1, solarMonthNames().at(index)});
        fields.append(month);
    } else {
        fields.append(ContentField{.key = u"from"_s, .label = u"روز مشاهده"_s, .kind = u"dateOnly"_s, .required = true});
    }
    fields.append(ContentField{.key = u"source"_s, .label = u"منبع آمار"_s, .required = true, .maxLength = 200});
    for (const MetricKey &metric : metricKeys()) {
        const QString key = QLatin1String(metric.key);
        fields.append(ContentField{.key = key,
                                   .label = metric.label,
                                   .kind = u"money"_s,
                                   .required = !monthly && key == u"followersAtEnd"_s,
                                   .maxLength = 18});
    }
    fields.append(ContentField{.key = u"notes"_s, .label = u"یادداشت داخلی"_s, .kind = u"long"_s, .maxLength = 10000});
    fields.append(disclosureField());
    return fields;
}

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
    : CorporateListState(client, u"شاخص‌ها و آمار رسانه"_s,
                         CorporateListSpec::forRegister(failureText(), emptyText()), parent)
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
        auto page = client->read(u"Corporate/GetMetrics"_s, true, std::nullopt, query);
        auto latest = client->read(u"Corporate/MetricObservation"_s, true);
        std::optional<QCoro::Task<QJsonValue>> produced;
        if (from && to)
            produced = client->read(u"Corporate/MetricProduction"_s, true, std::nullopt, QueryItems{{u"from"_s, *from}, {u"to"_s, *to}});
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
    if (!allows(permission()) || isBusy() || (!record && !allows(1126)))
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
    if (state == 1 && allows(1126))
        offered.append(MetricOperation::Confirm);
    if (state == 2 && allows(1124))
        offered.append(MetricOperation::Publish);
    if (state == 3 && allows(1124))
        offered.append(MetricOperation::Withdraw);
    const QJsonValue basis = record.value(u"data"_s).toObject().value(u"basis"_s);
    if ((state == 2 || state == 3) && allows(1126) && (state != 3 || allows(1124)) && basis != QJsonValue(u"daily-observation"_s))
        offered.append(MetricOperation::Revise);
    return offered;
}

QCoro::Task<> AdminCorporateMetricsPage::changeState(QJsonObject record, MetricOperation operation)
{
    const bool publishing = operation == MetricOperation::Publish || operation == MetricOperation::Withdraw;
    if (!allows(publishing ? 1124 : 1126))
        co_return;
    QPointer<AdminCorporateMetricsPage> self(this);
    CorporateScopedActionSpec spec = metricOperationAction(record, operation);
    co_await CorporateScopedAction::run(this, api(), std::move(spec));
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
    m_observationSection = new SecurityExpansion(observationTitle, {observationArea}, false);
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
    m_new->setVisible(allows(1126));
    m_new->setEnabled(!isBusy());
    m_show->setEnabled(!isBusy());
    refreshList();
}

void AdminCorporateMetricsPage::drawBesideRows()
{
    clearCorporateColumn(m_observationColumn);
    for (const QJsonObject &row : std::as_const(m_observations))
        m_observationColumn->addWidget(metricObservationCard(row));

    clearCorporateColumn(m_productionColumn);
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

// ---- the record page ----

QString CorporateMetricEditor::yearError()
{
    return u"سال شمسی معتبر وارد کنید."_s;
}

QString CorporateMetricEditor::noMetricError()
{
    return u"حداقل یک شاخص وارد کنید."_s;
}

QString CorporateMetricEditor::startFailureText()
{
    return u"ذخیره آغاز نشد."_s;
}

CorporateMetricEditor::CorporateMetricEditor(PortalClient *client, std::optional<QJsonObject> record, QWidget *parent)
    : CorporateMutation(client, u"ثبت و ویرایش آمار"_s, parent), m_record(std::move(record))
{
    if (m_record) {
        m_id = replyValueText(m_record->value(u"id"_s));
        const QJsonValue data = m_record->value(u"data"_s);
        // A deep copy: the form never writes into the row the list holds.
        m_data = ValueMap::fromJson(QJsonDocument::fromJson(QJsonDocument(data.toObject()).toJson()).object());
        m_monthly = data.toObject().value(u"basis"_s) == QJsonValue(u"monthly-manual"_s);
    } else {
        m_id = corporateRequestId();
    }
    start();
}

bool CorporateMetricEditor::isEditable()
{
    if (!allows(1126) || isBusy() || isUncertain())
        return false;
    if (!m_record)
        return true;
    // A row whose data is not an object is shown, never saved over.
    if (!m_record->value(u"data"_s).isObject())
        return false;
    const QJsonValue basis = m_record->value(u"data"_s).toObject().value(u"basis"_s);
    if (basis != QJsonValue(u"daily-manual"_s) && basis != QJsonValue(u"monthly-manual"_s))
        return false;
    return metricState(*m_record) != 3 || allows(1124);
}

void CorporateMetricEditor::setMonthly(bool monthly)
{
    if (!isNew() || !isEditable())
        return;
    m_monthly = monthly;
    m_data = ValueMap();
    buildForm();
    rebuild();
}

QWidget *CorporateMetricEditor::createBody()
{
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    if (isNew()) {
        auto *kinds = new QWidget;
        auto *flow = new FlowLayout(kinds, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        m_daily = new Chip(u"روزانه"_s);
        m_monthlyChip = new Chip(u"ماهانه"_s);
        for (Chip *chip : {m_daily, m_monthlyChip}) {
            chip->setCheckable(true);
            flow->addWidget(chip);
        }
        connect(m_daily, &QAbstractButton::clicked, this, [this] { setMonthly(false); });
        connect(m_monthlyChip, &QAbstractButton::clicked, this, [this] { setMonthly(true); });
        m_column->addWidget(kinds);
    } else {
        const QJsonObject data = m_record->value(u"data"_s).toObject();
        const bool observed = data.value(u"basis"_s) == QJsonValue(u"daily-observation"_s);
        auto *card = new CardSurface;
        card->column()->addWidget(new AdminFact(u"نوع آمار"_s, observed ? u"مشاهدهٔ خودکار"_s
                                                            : m_monthly ? u"دستی ماهانه"_s
                                                                        : u"دستی روزانه"_s));
        card->column()->addWidget(securityFact(u"منبع"_s, data.value(u"source"_s)));
        if (observed) {
            auto *line = new TextBlock(u"مشاهدهٔ خودکار قابل ویرایش دستی نیست."_s);
            m_readOnlyLine = line;
            card->column()->addWidget(line);
        }
        m_column->addWidget(card);
    }
    m_column->addWidget(makeWriteFooter(u"ذخیرهٔ پیش‌نویس"_s, u"round/save"_s, EditorFooter::backText()));
    buildForm();
    return body;
}

void CorporateMetricEditor::buildForm()
{
    if (!m_column)
        return;
    int place = m_column->indexOf(footer());
    if (m_form) {
        place = m_column->indexOf(m_form);
        m_form->hide();
        m_form->deleteLater();
    }
    // A new kind starts a new form: what it shows now is the untouched state.
    m_form = makeTrackedForm(metricFields(m_monthly), m_data, isEditable());
    m_column->insertWidget(place, m_form);
}

void CorporateMetricEditor::refreshBody()
{
    const bool editable = isEditable();
    if (m_daily) {
        m_daily->setChecked(!m_monthly);
        m_monthlyChip->setChecked(m_monthly);
        m_daily->setEnabled(editable);
        m_monthlyChip->setEnabled(editable);
    }
    if (m_form && m_form->isFormEnabled() != editable)
        m_form->setFormEnabled(editable);
    showMainButton(editable, allows(1126));
}

std::optional<OrderedJson> CorporateMetricEditor::bodyData()
{
    OrderedJson data = governancePayload(metricFields(m_monthly), m_data);
    data["basis"] = m_monthly ? "monthly-manual" : "daily-manual";
    if (!data.contains("notes") || data["notes"].is_null())
        data["notes"] = "";
    bool anyMetric = false;
    for (const MetricKey &metric : metricKeys()) {
        if (data.contains(metric.key) && data[metric.key].is_string() && data[metric.key].get<std::string>().empty())
            data[metric.key] = nullptr;
        anyMetric = anyMetric || (data.contains(metric.key) && !data[metric.key].is_null());
    }
    if (m_monthly) {
        // A monthly record covers its Solar month, from its first day to its last.
        const qint64 year = data.contains("year") && data["year"].is_number_integer() ? data["year"].get<qint64>() : 0;
        const qint64 month = data.contains("month") && data["month"].is_number_integer() ? data["month"].get<qint64>() : 0;
        const auto days = metricSolarMonthDays(year, month);
        if (!days) {
            setError(yearError());
            refuseAt(m_form->refuse(u"year"_s, yearError()));
            return std::nullopt;
        }
        data["to"] = days->second.toString(Qt::ISODate).toStdString();
        data["from"] = days->first.toString(Qt::ISODate).toStdString();
    } else {
        if (data.contains("from") && data["from"].is_string())
            data["to"] = data["from"];
        else
            data["to"] = QDate::currentDate().toString(Qt::ISODate).toStdString();
        if (!data.contains("from") || data["from"].is_null())
            data["from"] = data["to"];
        data["year"] = 0;
        data["month"] = 0;
    }
    if (!anyMetric) {
        setError(noMetricError());
        refuseAt(m_form->refuse(QLatin1String(metricKeys().front().key), noMetricError()));
        return std::nullopt;
    }
    return data;
}

bool CorporateMetricEditor::maySubmit()
{
    return allows(1125) && allows(1126) && !isBusy();
}

QCoro::Task<std::optional<CorporateWrite>> CorporateMetricEditor::prepareWrite()
{
    if (!isEditable() || !m_form)
        co_return std::nullopt;
    if (!formPasses(m_form))
        co_return std::nullopt;
    std::optional<OrderedJson> data;
    try {
        data = bodyData();
    } catch (...) {
        setError(startFailureText());
        refuseAt(nullptr);
    }
    if (!data)
        co_return std::nullopt;
    co_return CorporateWrite{.permission = 1126,
                             .path = u"Corporate/SaveMetric"_s,
                             .action = u"metrics.save"_s,
                             .body = [this, data = std::move(*data)](const std::optional<QString> &token) {
                                 return saveBody(data, token.value_or(QString()));
                             },
                             .startFailure = startFailureText()};
}

OrderedJson CorporateMetricEditor::saveBody(const OrderedJson &data, const QString &token) const
{
    OrderedJson record = OrderedJson::object();
    record["id"] = m_id.toStdString();
    record["version"] = m_record ? replyValueText(m_record->value(u"version"_s)).toStdString() : std::string();
    if (m_record && !m_record->value(u"version"_s).isString())
        record["version"] = "";
    record["requestId"] = requestId().toStdString();
    record["altchaToken"] = token.toStdString();
    record["editConfirmed"] = m_record && metricState(*m_record) > 1;
    record["data"] = data;
    OrderedJson body = OrderedJson::object();
    body["record"] = std::move(record);
    return body;
}

} // namespace korvath
