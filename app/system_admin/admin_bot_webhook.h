#pragma once

#include "admin_console/console_page.h"
#include "core/net/permissions.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class AdminFact;
class AnswerSpot;

// The incoming connection of one messenger bot: whether the server registered a webhook for
// it, whether it points at this system, whether a webhook secret is stored and how many events
// wait at the messenger. botsView shows it; botsSave as well lets the webhook be registered or
// removed.
class AdminBotWebhookPage : public ConsolePage
{
    Q_OBJECT

public:
    AdminBotWebhookPage(PortalClient *client, QString botKey, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::botsView; }
    QString botKey() const { return m_botKey; }

    void load() override;
    // The load, awaitable.
    QCoro::Task<> reload();
    // Registers this system's address as the webhook, or removes the webhook.
    QCoro::Task<> change(bool remove);

    // The last status read; none at start, while a load runs and after a failed one.
    std::optional<QJsonObject> info() const { return m_info; }

    QList<AdminFact *> facts() const { return m_facts; }
    // Null while not offered (no status read, or no botsSave).
    QAbstractButton *registerButton() const;
    QAbstractButton *removeButton() const;
    QAbstractButton *refreshButton() const { return m_refresh; }

    static QString loadFailedText();   // "وضعیت وب‌هوک دریافت نشد. …"
    static QString changeFailedText(); // "تغییر وب‌هوک انجام نشد. …"
    static QString changeUnknownText(); // "نتیجه مشخص نیست؛ …"

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    void placeStatus();

    QString m_botKey;
    std::optional<QJsonObject> m_info;
    // A new version whenever the status is dropped or read; the one the shown facts were made from.
    int m_infoVersion = 0;
    int m_shownVersion = -1;

    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_status;
    QList<AdminFact *> m_facts;
    // The change buttons with their answer.
    AnswerSpot *m_changes = nullptr;
    QAbstractButton *m_register = nullptr;
    QAbstractButton *m_remove = nullptr;
    QAbstractButton *m_refresh = nullptr;
};

} // namespace korvath
