#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "corporate/corporate_mutation.h"
#include "corporate/corporate_resource.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;

namespace korvath {

class ContentFields;

// One state action on one version of a record: confirm it, publish it, change its state or
// change what the shareholders' area may show of it.
class GovernanceActionPage : public CorporateMutation
{
    Q_OBJECT

public:
    GovernanceActionPage(PortalClient *client, GovernanceSection section, QJsonObject record, QString action,
                         QWidget *parent = nullptr);

    qint64 permission() const override;
    const GovernanceSection &section() const { return m_section; }
    QString action() const { return m_action; }
    ValueMap values() const { return m_values; }

    QCoro::Task<> submit() { co_await submitWrite(); }

    // The record acted on: its caption, state and what the action concerns.
    QWidget *recordCard() const { return m_recordCard; }
    ContentFields *form() const { return m_form; }
    QAbstractButton *submitButton() const { return footerMainButton(); }
    QAbstractButton *cancelButton() const { return footerBackButton(); }

    static QString startFailureText(); // "اقدام آغاز نشد؛ دوباره تلاش کنید."

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    QCoro::Task<std::optional<CorporateWrite>> prepareWrite() override;

private:
    GovernanceSection m_section;
    QJsonObject m_record;
    QString m_action;
    ValueMap m_values;

    QWidget *m_recordCard = nullptr;
    ContentFields *m_form = nullptr;
};

} // namespace korvath
