#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <memory>

namespace korvath::devserver {

class DevEventStream;

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One scripted HTTP reply, including the ways a test may want it to misbehave.
struct DevReply
{
    int status = 200;
    HeaderList headers;
    QByteArray body;
    bool omitContentLength = false; // body ends when the connection closes
    qint64 declaredLength = -1;     // a Content-Length other than the body's own (a lying server)

    int delayMs = 0;                // wait before the status line
    QString gate;                   // hold before the status line until the gate is released

    qint64 stallAfter = -1;         // body bytes sent before a stall
    int stallMs = -1;               // length of the stall; -1 holds until the client goes away
    QString stallGate;              // when set, the stall lasts until this gate is released

    bool dropBeforeHeaders = false; // close the connection without answering
    qint64 dropAfter = -1;          // close the connection after this many body bytes

    // A server that holds the client with a reply that keeps coming: a piece every this many
    // ms of real time, until it is all out or the client goes away.
    int headTrickleMs = -1;         // the status line and headers, a byte at a time
    int trickleMs = -1;             // the body, after the whole head
    int tricklePiece = 1;           // bytes of the body in each piece

    // After the head and the body, the connection stays open for what the stream sends.
    std::shared_ptr<DevEventStream> events;

    // The body goes exactly as written, whatever the request asks: a host that never
    // compresses. A reply shaped on the wire (stalled, cut, trickled, with a length of its own,
    // a stream) goes as written too; any other is compressed when the request asks for gzip.
    bool asWritten = false;

    static DevReply json(const QJsonValue &data);             // {"success": true, "data": ...}
    static DevReply envelope(const QJsonObject &envelope);
    static DevReply failure(const QString &message);          // {"success": false, "errors": [{"message"}]}
    static DevReply raw(int status, const QByteArray &body, const QByteArray &contentType);
    static DevReply empty(int status);
    // A valid success envelope whose body is exactly `bytes` long (at least 64).
    static DevReply ofSize(qint64 bytes);
    static DevReply dropped();
    // "200" with a gzip body (said by "Content-Encoding: gzip", whatever was asked) that
    // inflates to `inflated` zero bytes: a compression bomb of about a thousandth its size.
    static DevReply inflatingTo(qint64 inflated, const QByteArray &contentType);
    // "200 text/event-stream" whose body is fed by the stream (the body given goes first).
    static DevReply eventStream(std::shared_ptr<DevEventStream> stream, const QByteArray &first = {},
                                const QByteArray &contentType = "text/event-stream; charset=utf-8");

    DevReply &withStatus(int code);
    DevReply &withHeader(const QByteArray &name, const QByteArray &value);
    DevReply &withDelay(int ms);
    DevReply &withGate(const QString &name);
    DevReply &withStall(qint64 afterBytes, int ms = -1);
    DevReply &withStallUntil(qint64 afterBytes, const QString &gate);
    DevReply &withDropAfter(qint64 bodyBytes);
    DevReply &withHeadTrickle(int msPerByte);
    DevReply &withTrickle(int msPerPiece, int bytesPerPiece = 1);
    // The body as gzip, said by "Content-Encoding: gzip" whatever the client asked for.
    DevReply &gzipped();
    DevReply &writtenAsIs();

    // Whether the server may compress it for a request that asks for gzip: it has a body, is
    // not encoded already, and is not shaped on the wire.
    bool compressible() const;
};

} // namespace korvath::devserver

Q_DECLARE_METATYPE(korvath::devserver::DevReply)
