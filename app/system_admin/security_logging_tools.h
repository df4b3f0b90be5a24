#pragma once

#include "admin_console/console_page.h"
#include "core/net/permissions.h"

#include <QCoroTask>
#include <QJsonObject>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class AdminFact;
class FormTextField;
class SelectionOption;
class TextBlock;

// The health of the server's event logging and the clean-up of old events (fullAccess only). After
// a clean-up whose outcome is unknown the button stays off until the page is opened anew.
class SecurityLoggingTools : public ConsolePage
{
    Q_OBJECT

public:
    explicit SecurityLoggingTools(PortalClient *client, QWidget *parent = nullptr);
    ~SecurityLoggingTools() override;

    qint64 permission() const override { return Permission::fullAccess; }
    void load() override;
    QCoro::Task<> clear();

    const std::optional<QJsonObject> &health() const { return m_health; }
    bool clearsAll() const { return m_clearAll; }

    TextBlock *headline() const { return m_headline; }
    QList<AdminFact *> facts() const { return m_facts; }
    FormTextField *retentionField() const { return m_retention; }
    SelectionOption *clearAllOption() const { return m_clearAllOption; }
    QAbstractButton *clearButton() const { return footerMainButton(); }

    static QString refusedPeriodText(); // "مدت نگهداری باید بین ۱ و ۳۶۵۰ روز باشد."

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    void showHealth();
    // The period or the choice to clear all changed: a refused period is no longer what stands.
    void dropRefusal();

    std::optional<QJsonObject> m_health;
    bool m_healthStale = false;
    bool m_clearAll = false;
    // Set for the rest of the page's life once a clean-up's outcome is unknown.
    bool m_clearUnknown = false;

    FormTextField *m_retention = nullptr;
    QWidget *m_healthCard = nullptr;
    QVBoxLayout *m_healthColumn = nullptr;
    TextBlock *m_headline = nullptr;
    QList<AdminFact *> m_facts;
    SelectionOption *m_clearAllOption = nullptr;
};

} // namespace korvath
