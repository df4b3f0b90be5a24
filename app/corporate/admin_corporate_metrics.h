#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "admin_console/console_page.h"
#include "corporate/corporate_list_state.h"
#include "corporate/corporate_mutation.h"
#include "corporate/corporate_scoped_action.h"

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
class SecurityExpansion;
class CardSurface;
class TextBlock;

// The record form of a media metric: the monthly form (Instagram or YouTube, a Solar year and
// month, no metric required) or the daily one (any channel but the site, a day, the followers
// required).
QList<ContentField> metricFields(bool monthly);

// The label of a channel code of the metrics register; "رسانه" for a missing or unlisted one.
QString metricChannelLabel(const QJsonValue &code);

// "/panel/corporate/metrics": the audience figures of the club's media, the latest observation
// of every source and the content produced in a chosen range. Its three reads start together.
class AdminCorporateMetricsPage : public CorporateListState
{
    Q_OBJECT

public:
    static constexpr int pageSize = CorporateListSpec::registerPageSize;

    explicit AdminCorporateMetricsPage(PortalClient *client, QWidget *parent = nullptr);

    qint64 permission() const override { return 1125; }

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
    SecurityExpansion *observationSection() const { return m_observationSection; }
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
    SecurityExpansion *m_observationSection = nullptr;
    QVBoxLayout *m_observationColumn = nullptr;
    ContentFields *m_rangeForm = nullptr;
    QAbstractButton *m_show = nullptr;
    QWidget *m_productionSection = nullptr;
    QVBoxLayout *m_productionColumn = nullptr;
};

// "ثبت و ویرایش آمار": one metric record typed by hand, daily or monthly, saved as a draft
// through the corporate write discipline. An automatic observation is shown read-only.
class CorporateMetricEditor : public CorporateMutation
{
    Q_OBJECT

public:
    CorporateMetricEditor(PortalClient *client, std::optional<QJsonObject> record, QWidget *parent = nullptr);

    qint64 permission() const override { return 1125; }

    QString id() const { return m_id; }
    bool isMonthly() const { return m_monthly; }
    bool isNew() const { return !m_record.has_value(); }
    // The value map the form edits.
    ValueMap values() const { return m_data; }
    bool isEditable();

    // The kind of a new record: empties the map, so the form starts again from its defaults.
    void setMonthly(bool monthly);
    QCoro::Task<> save() { co_await submitWrite(); }

    Chip *dailyChip() const { return m_daily; }
    Chip *monthlyChip() const { return m_monthlyChip; }
    ContentFields *form() const { return m_form; }
    QWidget *readOnlyLine() const { return m_readOnlyLine; }
    QAbstractButton *saveButton() const { return footerMainButton(); }
    QAbstractButton *backButton() const { return footerBackButton(); }

    static QString yearError();         // "سال شمسی معتبر وارد کنید."
    static QString noMetricError();     // "حداقل یک شاخص وارد کنید."
    static QString startFailureText();  // "ذخیره آغاز نشد."

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    bool maySubmit() override;
    QCoro::Task<std::optional<CorporateWrite>> prepareWrite() override;

private:
    void buildForm();
    // The record's data as sent; none (with the error shown, also at the field it concerns)
    // when a check refuses it.
    std::optional<OrderedJson> bodyData();
    OrderedJson saveBody(const OrderedJson &data, const QString &token) const;

    std::optional<QJsonObject> m_record;
    QString m_id;
    ValueMap m_data;
    bool m_monthly = false;

    QVBoxLayout *m_column = nullptr;
    Chip *m_daily = nullptr;
    Chip *m_monthlyChip = nullptr;
    QWidget *m_readOnlyLine = nullptr;
    ContentFields *m_form = nullptr;
};

} // namespace korvath
