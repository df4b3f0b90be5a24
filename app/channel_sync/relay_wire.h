#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <stdexcept>

namespace korvath {

// A failure of the sockets or of what a peer sent that has no channel-sync code of its own
// (a refused handshake, a broken frame, a lost keep-alive): the generic text covers it.
class RelayFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads an HTTP reply head (status line and headers up to the first CR LF CR LF) from a byte
// stream, refusing a head longer than the cap; what follows the head is kept apart.
class HttpHeadReader
{
public:
    enum class State { Reading, Complete, TooLarge };

    explicit HttpHeadReader(qsizetype cap = 8192) : m_cap(cap) {}

    State feed(QByteArrayView bytes);
    State state() const { return m_state; }
    const QByteArray &head() const { return m_head; }
    // Bytes of the chunk that completed the head which follow it.
    const QByteArray &leftover() const { return m_leftover; }
    // The first line, without its line end, read as ASCII.
    QByteArray statusLine() const;
    // A header's value (case-insensitive name), trimmed; empty when absent.
    QByteArray header(QByteArrayView name) const;

private:
    qsizetype m_cap;
    State m_state = State::Reading;
    QByteArray m_head;
    QByteArray m_leftover;
};

// Whether a proxy's CONNECT reply grants the tunnel: HTTP/1.0 or 1.1, status 200, then a space
// or the end of the line.
bool proxyGrantsTunnel(const QByteArray &statusLine);

// The "connectionId" of a control message. Throws SyncError "INVALID_RESPONSE" for a message
// over 256 characters or an id that is not 36 hexadecimal digits and hyphens, and
// RelayFailure for one that is not UTF-8 JSON of an object with a text id.
QString controlConnectionId(const QByteArray &utf8);

// Whether an operation id from the server may name a socket path: letters, digits and
// hyphens, 1 to 64 of them.
bool isSafeOperationId(const QString &id);

} // namespace korvath
