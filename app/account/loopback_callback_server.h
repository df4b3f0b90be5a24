#pragma once

#include "account/callback_request.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace korvath {

class ClockTimer;

// The short-lived HTTP server that receives the provider sign-in callback: 127.0.0.1 only, a
// port the system picks, a few connections at a time, each read within a deadline and capped
// in size, answered once and closed. What counts as the valid callback is the caller's to say.
class LoopbackCallbackServer : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype headLimit = 8192;
    static constexpr int maxConnections = 8;
    static constexpr std::chrono::seconds readDeadline{10};

    struct Answer
    {
        int status = 400;
        QByteArray body;
    };

    // Answers a complete request; the server writes the answer with the shared headers.
    using Handler = std::function<Answer(const CallbackRequest &request)>;

    // `nonce` goes into every answer's Content-Security-Policy.
    LoopbackCallbackServer(QByteArray nonce, Handler handler, QObject *parent = nullptr);
    ~LoopbackCallbackServer() override;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    bool listen();
    quint16 port() const;
    bool isListening() const;
    // Stops listening and drops every open connection at once.
    void close();
    int openConnections() const { return int(m_connections.size()); }

    // The full answer as written: status line, the shared headers and the body.
    static QByteArray answerBytes(const Answer &answer, const QByteArray &nonce);

Q_SIGNALS:
    // The listening socket failed; no callback can come any more.
    void failed();

private:
    struct Connection
    {
        QByteArray buffer;
        ClockTimer *deadline = nullptr;
        bool answered = false;
    };

    void accept();
    void read(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Answer &answer);
    void drop(QTcpSocket *socket);

    QByteArray m_nonce;
    Handler m_handler;
    QTcpServer *m_server;
    QHash<QTcpSocket *, Connection> m_connections;
};

} // namespace korvath
