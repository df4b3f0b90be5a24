#include "dev_frame_socket.h"

#include <QCryptographicHash>
#include <QSslSocket>

#include <cstring>
#include <sys/socket.h>

namespace korvath::devserver {

namespace {

constexpr int frameText = 0x1;
constexpr int frameBinary = 0x2;
constexpr int frameClose = 0x8;
constexpr int framePing = 0x9;
constexpr int framePong = 0xA;
// A client frame larger than this ends the connection: the stand-in never needs one.
constexpr quint64 frameMostBytes = 64 * 1024 * 1024;

QByteArray frameHeaderValue(const QByteArray &head, QByteArrayView name)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

void unmask(char *data, qsizetype size, const char key[4])
{
    quint64 wide = 0;
    for (int i = 0; i < 8; ++i)
        reinterpret_cast<char *>(&wide)[i] = key[i % 4];
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 block;
        std::memcpy(&block, data + i, 8);
        block ^= wide;
        std::memcpy(data + i, &block, 8);
    }
    for (; i < size; ++i)
        data[i] = char(data[i] ^ key[i % 4]);
}

} // namespace

DevFrameSocket::DevFrameSocket(QSslSocket *socket, QObject *parent) : DevPeerSocket(parent), m_socket(socket)
{
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, &DevFrameSocket::onReadable);
    connect(socket, &QSslSocket::bytesWritten, this, &DevPeerSocket::written);
    connect(socket, &QSslSocket::encryptedBytesWritten, this, &DevPeerSocket::written);
    connect(socket, &QSslSocket::disconnected, this, &DevFrameSocket::onWireEnded);
    onReadable();
}

DevFrameSocket::~DevFrameSocket() = default;

QByteArray DevFrameSocket::serverFrame(int opcode, QByteArrayView payload, bool final)
{
    QByteArray frame;
    frame.reserve(payload.size() + 10);
    frame.append(char((final ? 0x80 : 0) | (opcode & 0x0F)));
    const quint64 length = quint64(payload.size());
    if (length < 126) {
        frame.append(char(length));
    } else if (length <= 0xFFFF) {
        frame.append(char(126));
        frame.append(char(length >> 8));
        frame.append(char(length & 0xFF));
    } else {
        frame.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((length >> shift) & 0xFF));
    }
    frame.append(payload.data(), payload.size());
    return frame;
}

bool DevFrameSocket::isOpen() const
{
    return m_socket && m_upgraded && !m_ended;
}

qint64 DevFrameSocket::pendingBytes() const
{
    return m_socket ? m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() : 0;
}

void DevFrameSocket::sendText(const QByteArray &utf8)
{
    sendRaw(serverFrame(frameText, utf8));
}

void DevFrameSocket::sendBinary(const QByteArray &bytes)
{
    sendRaw(serverFrame(frameBinary, bytes));
}

void DevFrameSocket::sendPing(const QByteArray &payload)
{
    sendRaw(serverFrame(framePing, payload));
}

void DevFrameSocket::sendClose(const QByteArray &payload)
{
    if (m_closeSent)
        return;
    m_closeSent = true;
    sendRaw(serverFrame(frameClose, payload));
}

void DevFrameSocket::close()
{
    const char normal[2] = {char(0x03), char(0xE8)};
    sendClose(QByteArray(normal, 2));
}

void DevFrameSocket::sendRaw(const QByteArray &bytes)
{
    if (m_socket && !m_ended)
        m_socket->write(bytes);
}

void DevFrameSocket::endWire(bool reset)
{
    if (!m_socket)
        return;
    if (reset) {
        // A zero linger time makes the close a reset.
        m_socket->flush();
        const linger hard{1, 0};
        ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        m_socket->abort();
        onWireEnded();
        return;
    }
    m_socket->disconnectFromHost();
}

void DevFrameSocket::abort()
{
    if (m_socket)
        m_socket->abort();
    onWireEnded();
}

DevFrameLog DevFrameSocket::log() const
{
    QMutexLocker lock(&m_logLock);
    return m_log;
}

void DevFrameSocket::onReadable()
{
    if (!m_socket)
        return;
    if (!m_upgraded && !readUpgrade())
        return;
    m_buffer += m_socket->readAll();
    readFrames();
}

bool DevFrameSocket::readUpgrade()
{
    const QByteArray peeked = m_socket->peek(16384);
    const qsizetype end = peeked.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QByteArray head = m_socket->read(end + 4);
    const QByteArray target = head.left(head.indexOf("\r\n")).split(' ').value(1);
    const qsizetype query = target.indexOf('?');
    m_path = QString::fromLatin1(query < 0 ? target : target.left(query));
    const QByteArray key = frameHeaderValue(head, "sec-websocket-key");
    const QByteArray accept = QCryptographicHash::hash(QByteArray(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"), QCryptographicHash::Sha1).toBase64();
    m_socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
                    + accept + "\r\n\r\n");
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_upgraded = true;
    return true;
}

void DevFrameSocket::readFrames()
{
    qsizetype offset = 0;
    while (m_buffer.size() - offset >= 2) {
        const auto *head = reinterpret_cast<const quint8 *>(m_buffer.constData() + offset);
        const bool final = head[0] & 0x80;
        const int opcode = head[0] & 0x0F;
        const bool masked = head[1] & 0x80;
        quint64 length = head[1] & 0x7F;
        qsizetype headerLength = 2;
        if (length == 126) {
            if (m_buffer.size() - offset < 4)
                break;
            length = quint64(head[2]) << 8 | head[3];
            headerLength = 4;
        } else if (length == 127) {
            if (m_buffer.size() - offset < 10)
                break;
            length = 0;
            for (int i = 2; i < 10; ++i)
                length = length << 8 | head[i];
            headerLength = 10;
        }
        // A client must mask every frame.
        if (!masked || length > frameMostBytes) {
            abort();
            return;
        }
        if (quint64(m_buffer.size() - offset) < quint64(headerLength) + 4 + length)
            break;
        char key[4];
        std::memcpy(key, m_buffer.constData() + offset + headerLength, 4);
        QByteArray payload = m_buffer.mid(offset + headerLength + 4, qsizetype(length));
        unmask(payload.data(), payload.size(), key);
        offset += headerLength + 4 + qsizetype(length);
        QPointer<DevFrameSocket> self(this);
        onFrame(opcode, final, std::move(payload));
        if (!self || m_ended)
            return;
    }
    m_buffer.remove(0, offset);
}

void DevFrameSocket::onFrame(int opcode, bool final, QByteArray payload)
{
    switch (opcode) {
    case framePing:
        if (m_answerPings) {
            sendRaw(serverFrame(framePong, payload));
            QMutexLocker lock(&m_logLock);
            ++m_log.pingsAnswered;
        }
        return;
    case framePong: {
        QMutexLocker lock(&m_logLock);
        m_log.pongs.append(payload);
        return;
    }
    case frameClose: {
        {
            QMutexLocker lock(&m_logLock);
            m_log.clientClose = payload;
        }
        // Answered by a Close with the same code; the server closes TCP first.
        sendClose(payload.left(2));
        if (m_socket)
            m_socket->disconnectFromHost();
        return;
    }
    default:
        break;
    }
    if (opcode != 0)
        m_messageOpcode = opcode;
    m_message += payload;
    if (!final)
        return;
    const QByteArray message = std::exchange(m_message, {});
    if (m_messageOpcode == frameText)
        Q_EMIT textReceived(message);
    else
        Q_EMIT binaryReceived(message);
}

void DevFrameSocket::onWireEnded()
{
    if (m_ended)
        return;
    m_ended = true;
    {
        QMutexLocker lock(&m_logLock);
        m_log.ended = true;
        m_log.closedAfterClientClose = m_log.clientClose.has_value();
    }
    Q_EMIT disconnected();
}

} // namespace korvath::devserver
