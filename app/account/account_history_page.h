#pragma once

#include "account/account_replies.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvath {

class AccountBinding;
class AccountBoundary;
class FocusHints;
class PortalClient;

// "ورود و خروج‌های من": the first 20 sign-in events of the member's history, in the server's
// order. Loaded once, for the account that was signed in when it first showed; again only
// from the retry after a failure.
class AccountHistoryPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int shownEvents = 20;

    explicit AccountHistoryPage(PortalClient *client, QWidget *parent = nullptr);

    bool owns() const;
    // The events, or a failure with its text.
    QCoro::Task<QList<QJsonObject>> load();
    // The events as shown once loaded.
    QList<AccountHistoryEntry> entries() const { return m_entries; }
    QString failureText() const { return m_failure.value_or(QString()); }
    bool isLoading() const { return m_loading; }
    AccountBoundary *boundary() const { return m_boundary; }

private:
    QWidget *buildBody();
    QCoro::Task<> run();
    void showState();

    QPointer<PortalClient> m_client;
    AccountBinding *m_account;
    AccountBoundary *m_boundary;
    QPointer<QWidget> m_body;
    FocusHints *m_hints = nullptr;
    bool m_started = false;
    bool m_loading = false;
    std::optional<QList<QJsonObject>> m_events;
    std::optional<QString> m_failure;
    QList<AccountHistoryEntry> m_entries;
};

} // namespace korvath
