#pragma once

#include "vantra/vantra_vesk.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace korvath {

class AccountBinding;
class PortalClient;

// Sends a newly published short-news item to its Telegram targets at once, from this device:
// checks that Telegram is reachable, reads the targets, claims the item so it goes out
// automatically at most once, runs the "post-publish" operation on the client's own
// short-news relay and reports each step as one Persian sentence.
class VantraImmediateDispatch : public QObject
{
    Q_OBJECT

public:
    using Probe = std::function<QCoro::Task<bool>()>;

    // The client's dispatcher for its current session owner; a new owner gets a new one, and
    // its text starts empty. The table does not keep the client alive.
    static VantraImmediateDispatch *of(PortalClient *client);
    // The reachability test (HourlySync::telegramReachable unless a test sets another).
    static void setProbe(Probe probe);

    const QString &statusText() const { return m_statusText; }
    bool running() const { return m_running; }
    std::optional<QString> owner() const;

    // Completes when the dispatch has ended or was not begun; never fails.
    QCoro::Task<> start(VantraNews item, QJsonObject settings);

Q_SIGNALS:
    void statusTextChanged(const QString &text);

private:
    VantraImmediateDispatch(PortalClient *client, std::optional<QString> owner);

    QCoro::Task<> run(VantraNews item);
    bool ownerUnchanged() const;
    void setStatusText(const QString &text);

    QPointer<PortalClient> m_client;
    // The session owner it serves.
    AccountBinding *m_account;
    QString m_statusText;
    bool m_running = false;
    bool m_replaced = false;
};

} // namespace korvath
