#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace korvath {

// What a server's WebSocket stream (RFC 6455) carries, read piece by piece: message payloads
// are handed on as they arrive, never collected, so a large binary message costs no memory.
struct WebSocketEvent
{
    enum Kind {
        MessageStarted, // binary tells which kind
        MessageData,    // a piece of the current message's payload
        MessageEnded,
        Ping,           // payload: what the pong must echo
        Pong,
        Close,          // payload: the status code and reason, possibly empty
    };

    Kind kind;
    bool binary = false;
    QByteArray payload;
};

// Parses what a server sends to a client. A protocol fault (a masked frame, reserved bits or
// opcodes, a fragmented or oversized control frame, a continuation outside a message, a new
// message inside one, a 64-bit length with its top bit set, a one-byte close payload, a close
// code that may not appear on the wire, a close reason that is not UTF-8) stops the reader for
// good.
class WebSocketFrameReader
{
public:
    // Appends the events that the bytes complete; false (and nothing more, ever) on a fault.
    bool feed(QByteArrayView bytes, QList<WebSocketEvent> &events);

    bool failed() const { return m_failed; }
    bool inMessage() const { return m_inMessage; }
    // Part of a frame has been read and the rest has not.
    bool inFrame() const { return m_inFrame || !m_header.isEmpty(); }
    // The close code to answer a fault with: 1007 for a reason that is not UTF-8, else 1002.
    quint16 faultCloseCode() const { return m_faultCode; }

private:
    bool startFrame(QList<WebSocketEvent> &events);

    QByteArray m_header;       // the current frame's header, until complete
    quint64 m_remaining = 0;   // payload bytes of the current frame still to come
    bool m_inFrame = false;
    bool m_final = false;
    int m_opcode = 0;
    bool m_inMessage = false;  // a data message has started and not ended
    QByteArray m_control;      // the payload of a control frame, at most 125 bytes
    bool m_failed = false;
    quint16 m_faultCode = 1002;
};

// Whether a Close frame's payload may come from a peer: empty, or a status code that may appear
// on the wire (1000–1003, 1007–1014, 3000–4999) followed by a UTF-8 reason. Sets code to
// 1007 when only the reason is at fault, 1002 otherwise.
bool webSocketCloseAllowed(QByteArrayView payload, quint16 *faultCode = nullptr);

// Frames a client's message: final, masked with the key, as RFC 6455 requires of clients.
QByteArray webSocketClientFrame(int opcode, QByteArrayView payload, quint32 maskKey);

// The Sec-WebSocket-Accept value the server must answer for a key.
QByteArray webSocketAcceptFor(const QByteArray &key);

} // namespace korvath
