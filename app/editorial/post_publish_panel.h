#pragma once

#include "editorial/editorial_rows.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvath {

class DataSection;
class KitButton;
class PortalClient;
class TextBlock;

// The colour of a messenger's tile.
QColor publishMessengerColour(const QString &messenger);

// Sends one published item to messenger targets the server offers: the editor picks targets,
// the panel starts the channel-sync operation "post-publish" on the client's channel-sync
// client and confirms the outcome from the server's status. News-post mode reads the targets
// of endpoints::postPublishTargets and sends with postsSend; short-news mode those of
// endpoints::shortNewsTargets with shortNewsSend. Bound to the account that opened it; once
// delivered or failed it stays as it is.
class PostPublishPanel : public QWidget
{
    Q_OBJECT

public:
    PostPublishPanel(bool shortNewsMode, PortalClient *client, const QJsonObject &item, QWidget *parent = nullptr);
    ~PostPublishPanel() override;

    static const QString &uncheckedAdvice(); // " پیش از تلاش دوباره، پیام‌ها را در مقصد بررسی کنید."

    bool owns() const;
    const QStringList &selectedKeys() const { return m_selected; }
    void setSelected(const QString &key, bool selected);
    bool sending() const { return m_sending; }
    bool delivered() const { return m_delivered; }
    bool failed() const { return m_failed; }
    const std::optional<QString> &message() const { return m_message; }

    DataSection *targets() const { return m_targets; }
    KitButton *sendButton() const { return m_send; }

    QCoro::Task<> send();

private:
    QWidget *buildTargets(const QJsonValue &reply);
    void refresh();
    void lifecycleChanged();

    bool m_shortNews;
    QPointer<PortalClient> m_client;
    QJsonObject m_item;
    QString m_owner;
    QStringList m_selected;
    bool m_sending = false;
    bool m_delivered = false;
    bool m_failed = false;
    std::optional<QString> m_message;

    QWidget *m_accountChanged;
    DataSection *m_targets;
    QWidget *m_messageHost;
    QPointer<QWidget> m_messageView;
    KitButton *m_send;
};

} // namespace korvath
