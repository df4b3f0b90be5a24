#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace korvath {

struct SyncClientHooks;

// Hands out a current access token for the sync connections; fails with SyncError.
using AccessTokenProvider = std::function<QCoro::Task<QString>()>;

// The channel-sync client: the server's sync API and its WebSockets, with a byte relay to the
// Telegram Bot API.
class SyncClient : public QObject
{
    Q_OBJECT

public:
    // Throws SyncError "CONFIGURATION_REQUIRED" when the base address is not a bare https origin.
    SyncClient(const QString &baseAddress, AccessTokenProvider tokenProvider, QObject *parent = nullptr);
    ~SyncClient() override;

    const QUrl &baseUri() const { return m_baseUri; }
    bool isDisconnected() const { return m_disconnected; }

    // Marks the client disconnected and closes everything it holds open.
    QCoro::Task<> disconnect();

private:
    QUrl m_baseUri;
    AccessTokenProvider m_tokenProvider;
    QNetworkAccessManager *m_network;
    bool m_disconnected = false;
};

// What the composition root gives PortalClient so that it builds its three clients from here.
SyncClientHooks syncClientHooks();

} // namespace korvath
