#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "admin_console/console_page.h"
#include "core/net/permissions.h"
#include "corporate/corporate_metric_fields.h"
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
class CollapsibleSection;
class CardSurface;
class TextBlock;

// "ثبت و ویرایش آمار": one metric record typed by hand, daily or monthly, saved as a draft
// through the corporate write discipline. An automatic observation is shown read-only.
class CorporateMetricEditor : public CorporateMutation
{
    Q_OBJECT

public:
    CorporateMetricEditor(PortalClient *client, std::optional<QJsonObject> record, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::metricsView; }

    QString id() const { return m_id; }
    bool isMonthly() const { return m_monthly; }
    bool isNew() const { return !m_record.has_value(); }
    // The value map the form edits.
    ValueMap values() const { return m_data; }
    bool isEditable();

    // The kind of a new record: empties the map, so the form starts again from its defaults.
    // Another kind than the first form's counts as an edit.
    void setMonthly(bool monthly);
    // The kind chips: with something typed in the form the kind changes only once the user
    // confirms the question that says it goes.
    QCoro::Task<> chooseKind(bool monthly);
    static QString kindTitle();         // "تغییر نوع آمار"
    static QString kindQuestion();      // "تغییرات ذخیره‌نشده از دست می‌رود. نوع آمار تغییر کند؟"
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
    // The form as it was made, before anything was typed.
    QByteArray m_formStart;
};

} // namespace korvath
