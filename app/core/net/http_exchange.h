#pragma once

#include "core/state/abandon_scope.h"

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

// One HTTP exchange with the portal, with the client's time limits (opening, reply start,
// pause between body pieces, the body's pace and length) on the application clock and a cap
// on the body that is enforced while reading.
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
        // A success whose body is not the whole file as it is stored (see Limits::whole).
        NotWhole,
    };

    struct Limits
    {
        int openMs = 15000;
        int replyStartMs = 25000;
        int idleMs = 25000;
        qint64 cap = 2097152;
        // In each window of the idle limit's length after the headers, the body brings at
        // least this many bytes a second or ends: a body that trickles in to keep the idle
        // limit from firing still ends. 4 KiB/s is far below a link that still works (a poor
        // mobile one brings tens of KiB a second). 0 sets no floor, for a stream that speaks
        // only when something happens.
        qint64 minimumRate = 4096;
        // The whole body arrives within this after the headers; 0 sets no bound.
        int bodyMs = 0;
        // The request's body or the reply's is a private file: the exchange zeroes every copy
        // of it that it makes or holds when it lets go of it, and the reply's body grows
        // without leaving a copy behind.
        bool wipe = false;
        // The body is a file, wanted whole and as it is stored. It is asked for unencoded
        // ("Accept-Encoding: identity", unless the request names an encoding itself): Qt
        // inflates only what it asked for, on this thread, and reports no error for a
        // compressed body cut short. A success that says it is encoded anyway fails at its
        // headers, before any of its body is read, and one whose body differs in length from
        // the length it declared fails when it ends; both as NotWhole.
        bool whole = false;
    };

    HttpExchange(QNetworkAccessManager *network, const QNetworkRequest &request, QByteArray method, QByteArray body,
                 Limits limits, QObject *parent = nullptr);
    ~HttpExchange() override;

    // Hands every piece of the body to the sink instead of keeping it (a download written to
    // disk as it arrives); the cap still bounds the total. A sink that answers false ends the
    // exchange as Aborted. Set before start().
    void setBodySink(std::function<bool(const QByteArray &piece)> sink);
    // Sends the request with no body at all, not even an empty one, so it carries no
    // Content-Length: a plain fetch, as pictures have always gone out. Set before start().
    void sendWithoutBody() { m_withoutBody = true; }

    void start();
    // Stops the exchange; it ends as Aborted unless it had already ended.
    void abort();
    // Aborts the exchange when the scope is abandoned (before it starts, when the scope was
    // abandoned already); the tie goes with the handle. A null scope ties nothing.
    [[nodiscard]] AbandonScope::Enlistment abortedWith(const std::shared_ptr<AbandonScope> &scope);

    // Complete when the status and headers have arrived, or the exchange ended without them.
    QCoro::Task<> untilHeaders();
    // Complete when the exchange has ended.
    QCoro::Task<> untilFinished();

    bool headersReceived() const { return m_headersReceived; }
    bool finished() const { return m_finished; }
    // Opening a connection of its own, which Qt says a moment after it starts.
    bool opening() const { return m_connecting && !m_connected && !m_finished; }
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
    void onRateWindow();
    qint64 received() const { return m_sink ? m_streamed : qint64(m_body.size()); }
    void fail(Failure failure);
    void end();
    void release(QNetworkReply *reply);
    bool readPrivately();
    // Whether the reply says its body is encoded (compressed).
    bool encoded() const;

    QNetworkAccessManager *m_network;
    QNetworkRequest m_request;
    QByteArray m_method;
    QByteArray m_payload;
    Limits m_limits;
    QPointer<QNetworkReply> m_reply;
    ClockTimer *m_openTimer;
    ClockTimer *m_replyTimer;
    ClockTimer *m_idleTimer;
    ClockTimer *m_rateTimer;
    ClockTimer *m_bodyTimer;
    qint64 m_windowStart = 0; // bytes of the body received when the current rate window began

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
    bool m_withoutBody = false;
    qint64 m_streamed = 0;
    std::optional<qint64> m_contentLength;
};

} // namespace korvath
