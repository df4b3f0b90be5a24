#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace korvath {

class ClockTimer;

// One HTTP exchange with the portal, with the client's three time limits (opening, reply
// start, pause between body pieces) on the application clock and a cap on the body that is
// enforced while reading.
class HttpExchange : public QObject
{
    Q_OBJECT

public:
    enum class Failure {
        None,
        TimedOut,
        Tls,
        TooLarge,
        Transport,
        Aborted,
    };

    struct Limits
    {
        int openMs = 15000;
        int replyStartMs = 25000;
        int idleMs = 25000;
        qint64 cap = 2097152;
        // The request's body or the reply's is a private file: the exchange zeroes every copy
        // of it that it makes or holds when it lets go of it, and the reply's body grows
        // without leaving a copy behind.
        bool wipe = false;
    };

    HttpExchange(QNetworkAccessManager *network, const QNetworkRequest &request, QByteArray method, QByteArray body,
                 Limits limits, QObject *parent = nullptr);
    ~HttpExchange() override;

    // Hands every piece of the body to the sink instead of keeping it (a download written to
    // disk as it arrives); the cap still bounds the total. A sink that answers false ends the
    // exchange as Aborted. Set before start().
    void setBodySink(std::function<bool(const QByteArray &piece)> sink);

    void start();
    // Stops the exchange; it ends as Aborted unless it had already ended.
    void abort();

    // Complete when the status and headers have arrived, or the exchange ended without them.
    QCoro::Task<> untilHeaders();
    // Complete when the exchange has ended.
    QCoro::Task<> untilFinished();

    bool headersReceived() const { return m_headersReceived; }
    bool finished() const { return m_finished; }
    Failure failure() const { return m_failure; }
    // Whether any byte of the request may have left the machine: false means the server
    // cannot have seen it (refused, unresolved, TLS, or ended while its connection was still
    // being opened).
    bool mayHaveBeenSent() const;
    int status() const { return m_status; }
    QByteArray mimeType() const; // content type without parameters, lower case
    // A reply header (case-insensitive name); empty when absent.
    QByteArray rawHeader(QByteArrayView name) const;
    const QByteArray &body() const { return m_body; }
    // The length the reply declared for its body; none when it declared none.
    std::optional<qint64> contentLength() const { return m_contentLength; }

Q_SIGNALS:
    void progressed();

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onConnecting();
    void onConnected();
    void onSent();
    void onOpenLimit();
    void fail(Failure failure);
    void end();
    void release(QNetworkReply *reply);
    bool readPrivately();

    QNetworkAccessManager *m_network;
    QNetworkRequest m_request;
    QByteArray m_method;
    QByteArray m_payload;
    Limits m_limits;
    QPointer<QNetworkReply> m_reply;
    ClockTimer *m_openTimer;
    ClockTimer *m_replyTimer;
    ClockTimer *m_idleTimer;

    bool m_connecting = false; // a new connection is being opened for this request
    bool m_connected = false;
    bool m_sent = false;        // bytes of the request are known to have gone out
    bool m_unsent = false;      // the request is known not to have gone out
    bool m_headersReceived = false;
    bool m_finished = false;
    Failure m_failure = Failure::None;
    int m_status = 0;
    QByteArray m_contentType;
    QList<QNetworkReply::RawHeaderPair> m_headers;
    QByteArray m_body;
    std::function<bool(const QByteArray &piece)> m_sink;
    qint64 m_streamed = 0;
    std::optional<qint64> m_contentLength;
};

} // namespace korvath
