#pragma once

#include "core/net/portal_client.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

namespace korvath {

class LoopbackCallbackServer;
class ProviderTicketWait;

// Signs in through Google or Yahoo in the system browser: a PKCE verifier and its S256
// challenge, a random state that is both the callback path and the answer page's script
// nonce, a loopback server on 127.0.0.1 for the browser's callback, a ticket accepted once,
// and its exchange for a session. One flow serves one run; cancel() ends it at once from any
// state. Held by shared pointer: a run keeps its flow alive until it ends, whoever let go.
class NativeSocialLoginFlow : public QObject, public SocialLoginFlow, public std::enable_shared_from_this<NativeSocialLoginFlow>
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds ticketWait{600};

    NativeSocialLoginFlow();
    ~NativeSocialLoginFlow() override;

    QCoro::Task<QJsonObject> run(PortalClient *client, QString provider, int platform) override;
    void cancel();

    bool started() const { return m_started; }
    bool cancelled() const { return m_cancelled; }
    // The loopback server's port while a run holds it, else 0.
    quint16 port() const;

    // 32 secure random bytes in Base64url without padding: 43 characters.
    static QString randomText();
    // SHA-256 of the verifier's bytes in Base64url without padding.
    static QString codeChallenge(const QString &verifier);
    // The provider's sign-in address is acceptable: https, the provider's host and port, no
    // user information.
    static bool trustedAuthorizationUrl(const QUrl &url, const QString &provider);

Q_SIGNALS:
    // The loopback server is listening (tests use the port).
    void listening(quint16 port);

private:
    QCoro::Task<QJsonObject> runSteps(QPointer<PortalClient> client, QString provider, int platform);
    void closeServer();

    LoopbackCallbackServer *m_server = nullptr;
    ProviderTicketWait *m_wait = nullptr;
    bool m_started = false;
    bool m_cancelled = false;
};

} // namespace korvath
