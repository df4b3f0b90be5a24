#include "corporate/corporate_metric_editor.h"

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
#include "core/kit/focus.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_page_parts.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_resource.h"

#include <QDate>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <exception>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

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

} // namespace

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

QString CorporateMetricEditor::kindTitle()
{
    return u"تغییر نوع آمار"_s;
}

QString CorporateMetricEditor::kindQuestion()
{
    return u"تغییرات ذخیره\u200cنشده از دست می\u200cرود. نوع آمار تغییر کند؟"_s;
}

CorporateMetricEditor::CorporateMetricEditor(PortalClient *client, std::optional<QJsonObject> record, QWidget *parent)
    : CorporateMutation(client, u"ثبت و ویرایش آمار"_s, parent), m_record(std::move(record))
{
    if (m_record) {
        m_id = replyValueText(m_record->value(u"id"_s));
        const QJsonValue data = m_record->value(u"data"_s);
        m_data = ValueMap::fromJson(data.toObject());
        m_monthly = data.toObject().value(u"basis"_s) == QJsonValue(u"monthly-manual"_s);
    } else {
        m_id = corporateRequestId();
    }
    start();
}

bool CorporateMetricEditor::isEditable()
{
    if (!allows(Permission::metricsSave) || isBusy() || isUncertain())
        return false;
    if (!m_record)
        return true;
    // A row whose data is not an object is shown, never saved over.
    if (!m_record->value(u"data"_s).isObject())
        return false;
    const QJsonValue basis = m_record->value(u"data"_s).toObject().value(u"basis"_s);
    if (basis != QJsonValue(u"daily-manual"_s) && basis != QJsonValue(u"monthly-manual"_s))
        return false;
    return metricState(*m_record) != 3 || allows(Permission::recordsPublish);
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

QCoro::Task<> CorporateMetricEditor::chooseKind(bool monthly)
{
    // A clicked chip ticks itself: the chips show the kind in use until it changes, the
    // question included, and the chip of the kind in use changes nothing.
    rebuild();
    if (monthly == m_monthly || !isNew() || !isEditable())
        co_return;
    if (m_form && m_form->editSnapshot() != m_formStart) {
        QPointer<CorporateMetricEditor> self(this);
        const bool drop = co_await confirm(kindTitle(), kindQuestion());
        if (!self)
            co_return;
        if (!drop || monthly == m_monthly) {
            rebuild();
            co_return;
        }
    }
    setMonthly(monthly);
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
        connect(m_daily, &QAbstractButton::clicked, this, [this] { chooseKind(false); });
        connect(m_monthlyChip, &QAbstractButton::clicked, this, [this] { chooseKind(true); });
        m_column->addWidget(kinds);
    } else {
        const QJsonObject data = m_record->value(u"data"_s).toObject();
        const bool observed = data.value(u"basis"_s) == QJsonValue(u"daily-observation"_s);
        auto *card = new CardSurface;
        card->column()->addWidget(new AdminFact(u"نوع آمار"_s, observed ? u"مشاهدهٔ خودکار"_s
                                                            : m_monthly ? u"دستی ماهانه"_s
                                                                        : u"دستی روزانه"_s));
        card->column()->addWidget(replyFact(u"منبع"_s, data.value(u"source"_s)));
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
    const bool first = !m_form;
    if (m_form) {
        place = m_column->indexOf(m_form);
        m_form->hide();
        m_form->deleteLater();
    }
    // A new kind starts a new form, still compared with the first one: a kind changed is an
    // edit, and back at the first kind with nothing typed it is none.
    m_form = new ContentFields(api(), metricFields(m_monthly), m_data, isEditable(), editsChanged());
    trackEdits(m_form, !first);
    m_formStart = m_form->editSnapshot();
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
    showMainButton(editable, allows(Permission::metricsSave));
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
            showRefusal();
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
        showRefusal();
        refuseAt(m_form->refuse(QLatin1String(metricKeys().front().key), noMetricError()));
        return std::nullopt;
    }
    return data;
}

bool CorporateMetricEditor::maySubmit()
{
    return allows(Permission::metricsView) && allows(Permission::metricsSave) && !isBusy();
}

QCoro::Task<std::optional<CorporateWrite>> CorporateMetricEditor::prepareWrite()
{
    if (!isEditable() || !m_form)
        co_return std::nullopt;
    if (!formPasses(m_form))
        co_return std::nullopt;
    std::optional<OrderedJson> data = buildRequestData([this] { return bodyData(); }, startFailureText());
    if (!data)
        co_return std::nullopt;
    co_return CorporateWrite{.permission = Permission::metricsSave,
                             .endpoint = corporate::endpoints::saveMetric,
                             .action = u"metrics.save"_s,
                             .body = [this, data = std::move(*data)](const std::optional<QString> &token) {
                                 return saveBody(data, token.value_or(QString()));
                             },
                             .startFailure = startFailureText()};
}

OrderedJson CorporateMetricEditor::saveBody(const OrderedJson &data, const QString &token) const
{
    // A version that is not a text goes as an empty one.
    const QJsonValue version = m_record ? m_record->value(u"version"_s) : QJsonValue();
    return corporateDraftSave(m_id.toStdString(), version.isString() ? version.toString().toStdString() : std::string(),
                              requestId(), token, m_record && metricState(*m_record) > 1, data);
}

} // namespace korvath
