#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "core/net/permissions.h"
#include "corporate/corporate_mutation.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class ContentFields;

// The rule fields of the company's policy record: the fiscal start and the attachment rules.
const QList<ContentField> &corporatePolicyFields();

// The company's rules and fiscal calendar: one versioned record, shown to rulesView and changed
// by rulesSave through the corporate write discipline (token "policies.save", a frozen request resent
// unchanged after an unknown outcome, a receipt naming the record and its new version).
class AdminCorporatePolicyPage : public CorporateMutation
{
    Q_OBJECT

public:
    explicit AdminCorporatePolicyPage(PortalClient *client, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::rulesView; }

    QCoro::Task<> reload();
    QCoro::Task<> save();

    std::optional<QJsonObject> record() const { return m_record; }
    std::optional<ValueMap> values() const { return m_values; }

    ContentFields *form() const { return m_form; }
    QAbstractButton *saveButton() const { return footerMainButton(); }
    QAbstractButton *reloadButton() const { return m_reload; }

    static QString introText();
    static QString confirmText();

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    void load() override;
    bool maySubmit() override;
    QCoro::Task<std::optional<CorporateWrite>> prepareWrite() override;
    QCoro::Task<> writeConfirmed(bool followedUp) override;

private:
    void fillForm();
    void holdRetry();
    // A check of the page's refused the rules: its text, shown at the field it concerns.
    void refuse(const QString &key, const QString &text);

    std::optional<QJsonObject> m_record;
    std::optional<ValueMap> m_values;
    bool m_formStale = true;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_formHolder = nullptr;
    ContentFields *m_form = nullptr;
    QAbstractButton *m_reload = nullptr;
};

} // namespace korvath
