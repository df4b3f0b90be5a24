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
    QString requestId() const { return m_requestId; }
    ValueMap values() const { return m_values; }

    QCoro::Task<> submit();

    ContentFields *form() const { return m_form; }
    QAbstractButton *submitButton() const { return m_submit; }
    QAbstractButton *cancelButton() const { return m_cancel; }

    static QString startFailureText(); // "اقدام آغاز نشد؛ دوباره تلاش کنید."

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    GovernanceSection m_section;
    QJsonObject m_record;
    QString m_action;
    QString m_requestId;
    ValueMap m_values;

    ContentFields *m_form = nullptr;
    QAbstractButton *m_submit = nullptr;
    QAbstractButton *m_cancel = nullptr;
};

} // namespace korvath
