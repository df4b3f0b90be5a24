/*
 * Turns a server's WebSocket byte stream into events and builds the client's side of the protocol:
 * masked frames, the close payload check and the handshake's accept value. The reader alternates
 * between gathering a header and consuming a payload; startFrame checks each complete header and
 * sets up the state that feed then counts down. Input may be split at any byte, since partial
 * headers and control payloads are kept between calls. Data payloads go out in pieces, while
 * control payloads are collected whole.
 */
#include "channel_sync/web_socket_frames.h"

#include <QCryptographicHash>
#include <QStringDecoder>

#include <cstring>

namespace korvath {

namespace {

constexpr int opContinuation = 0x0;
constexpr int opText = 0x1;
constexpr int opBinary = 0x2;
constexpr int opClose = 0x8;
constexpr int opPing = 0x9;
constexpr int opPong = 0xA;

// How many header bytes a frame needs, known once its first two bytes are in.
int frameHeaderLength(quint8 second)
{
    // The low seven bits hold the length, or 126 or 127 to announce 2 or 8 more length bytes; a
    // mask adds 4. A second byte of 0x7E thus needs 2 + 2 = 4.
    const int length = second & 0x7F;
    return 2 + (length == 126 ? 2 : length == 127 ? 8 : 0) + ((second & 0x80) ? 4 : 0);
}

} // namespace

// Events completed before a fault stay in the list even though the call returns false, so a caller
// can still handle them.
bool WebSocketFrameReader::feed(QByteArrayView bytes, QList<WebSocketEvent> &events)
{
    if (m_failed)
        return false;
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        if (!m_inFrame) {
            // Gather the header; its length is known from its second byte on.
            const int wanted = m_header.size() < 2 ? 2 : frameHeaderLength(quint8(m_header.at(1)));
            // Takes no more than the header lacks. With a 126 length the first round takes 2 bytes
            // and the next 2 more, so payload bytes never land in the header.
            const qsizetype take = qMin<qsizetype>(wanted - m_header.size(), bytes.size() - offset);
            m_header.append(bytes.data() + offset, take);
            offset += take;
            if (m_header.size() < 2 || m_header.size() < frameHeaderLength(quint8(m_header.at(1))))
                continue;
            if (!startFrame(events)) {
                m_failed = true;
                return false;
            }
            if (m_inFrame)
                continue;
            // An empty frame ends at once; startFrame has said what it meant.
            continue;
        }
        // Compared as unsigned 64-bit because a frame may announce nearly 2^63 bytes; the result
        // is bounded by the input and so fits qsizetype.
        const qsizetype take = qsizetype(qMin<quint64>(m_remaining, quint64(bytes.size() - offset)));
        const QByteArrayView piece = bytes.sliced(offset, take);
        offset += take;
        m_remaining -= quint64(take);
        const bool control = m_opcode >= 0x8;
        if (control) {
            m_control.append(piece.data(), piece.size());
        } else if (take > 0) {
            events.append({WebSocketEvent::MessageData, false, piece.toByteArray()});
        }
        if (m_remaining > 0)
            continue;
        m_inFrame = false;
        if (control) {
            const auto kind = m_opcode == opClose ? WebSocketEvent::Close
                              : m_opcode == opPing ? WebSocketEvent::Ping
                                                   : WebSocketEvent::Pong;
            // Checked only once the whole payload is in; a refusal also leaves the code to answer
            // with in m_faultCode.
            if (kind == WebSocketEvent::Close && !webSocketCloseAllowed(m_control, &m_faultCode)) {
                m_failed = true;
                return false;
            }
            events.append({kind, false, m_control});
            m_control.clear();
        } else if (m_final) {
            m_inMessage = false;
            events.append({WebSocketEvent::MessageEnded, false, {}});
        }
    }
    return true;
}

bool WebSocketFrameReader::startFrame(QList<WebSocketEvent> &events)
{
    const auto first = quint8(m_header.at(0));
    const auto second = quint8(m_header.at(1));
    const bool final = first & 0x80;
    const int opcode = first & 0x0F;
    if ((first & 0x70) != 0 || (second & 0x80) != 0)
        return false; // reserved bits, or a server frame that is masked
    quint64 length = second & 0x7F;
    if (length == 126) {
        // Big-endian: the bytes 0x01 0x2C give 256 + 44 = 300.
        length = (quint64(quint8(m_header.at(2))) << 8) | quint8(m_header.at(3));
    } else if (length == 127) {
        length = 0;
        for (int i = 2; i < 10; ++i)
            length = (length << 8) | quint8(m_header.at(i));
        if (length >> 63)
            return false;
    }
    // Cleared only after the length has been read from it; inFrame takes a non-empty header for a
    // frame still in progress.
    m_header.clear();

    switch (opcode) {
    case opClose:
    case opPing:
    case opPong:
        // The limit of 125 also rules out both extended length forms. Control frames leave
        // m_inMessage alone, so they may arrive between the fragments of a message.
        if (!final || length > 125)
            return false;
        m_control.clear();
        break;
    case opText:
    case opBinary:
        if (m_inMessage)
            return false;
        m_inMessage = true;
        events.append({WebSocketEvent::MessageStarted, opcode == opBinary, {}});
        break;
    case opContinuation:
        if (!m_inMessage)
            return false;
        break;
    default:
        return false;
    }
    m_opcode = opcode;
    m_final = final;
    m_remaining = length;
    // Without payload, feed would never reach its end-of-frame step for this frame, so the closing
    // events are emitted here instead.
    m_inFrame = length > 0;
    if (!m_inFrame) {
        if (opcode >= 0x8) {
            if (opcode == opClose)
                events.append({WebSocketEvent::Close, false, {}});
            else
                events.append({opcode == opPing ? WebSocketEvent::Ping : WebSocketEvent::Pong, false, {}});
        } else if (final) {
            m_inMessage = false;
            events.append({WebSocketEvent::MessageEnded, false, {}});
        }
    }
    return true;
}

bool webSocketCloseAllowed(QByteArrayView payload, quint16 *faultCode)
{
    // Set before the checks, so it is written for accepted payloads too; only a bad reason changes
    // it to 1007.
    if (faultCode)
        *faultCode = 1002;
    if (payload.isEmpty())
        return true;
    if (payload.size() < 2)
        return false;
    // The code is big-endian: 0x03 0xE8 gives 768 + 232 = 1000.
    const quint16 code = quint16(quint8(payload[0]) << 8 | quint8(payload[1]));
    // 1004 is reserved, 1005, 1006 and 1015 only stand for what a peer saw, 1016–2999 belong to
    // the protocol's future, 3000–3999 are registered and 4000–4999 private; nothing lies beyond.
    const bool known = (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
    if (!known)
        return false;
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so hasError means something only after this
    // otherwise unused string is built.
    const QString reason = decode(payload.sliced(2));
    Q_UNUSED(reason);
    if (decode.hasError()) {
        if (faultCode)
            *faultCode = 1007;
        return false;
    }
    return true;
}

QByteArray webSocketClientFrame(int opcode, QByteArrayView payload, quint32 maskKey)
{
    const qsizetype length = payload.size();
    QByteArray frame;
    // 14 is the longest header: 2 bytes, 8 of extended length and 4 of mask key.
    frame.reserve(length + 14);
    frame.append(char(0x80 | (opcode & 0x0F)));
    // Uses the shortest length form that fits: 125 goes in the second byte itself, 300 as 126
    // followed by 0x01 0x2C.
    if (length < 126) {
        frame.append(char(0x80 | length));
    } else if (length <= 0xFFFF) {
        frame.append(char(0x80 | 126));
        frame.append(char((length >> 8) & 0xFF));
        frame.append(char(length & 0xFF));
    } else {
        frame.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(length) >> shift) & 0xFF));
    }
    const char key[4] = {char(maskKey >> 24), char(maskKey >> 16), char(maskKey >> 8), char(maskKey)};
    frame.append(key, 4);
    const qsizetype start = frame.size();
    frame.resize(start + length);
    char *out = frame.data() + start;
    const char *in = payload.data();
    // Eight bytes at a time: the relay masks every byte it sends.
    quint64 wide = 0;
    // Repeats the key byte by byte in memory, so the wide XOR gives the same bytes on either
    // endianness.
    for (int i = 0; i < 8; ++i)
        reinterpret_cast<char *>(&wide)[i] = key[i % 4];
    qsizetype i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 block;
        std::memcpy(&block, in + i, 8);
        block ^= wide;
        std::memcpy(out + i, &block, 8);
    }
    // The index goes on from a multiple of 8, so the key stays in step: for 11 bytes, one block
    // covers 0 to 7 and bytes 8, 9 and 10 use key bytes 0, 1 and 2.
    for (; i < length; ++i)
        out[i] = char(in[i] ^ key[i % 4]);
    return frame;
}

QByteArray webSocketAcceptFor(const QByteArray &key)
{
    // Hashes the key text exactly as given, without decoding its base64 first.
    return QCryptographicHash::hash(QByteArray(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"), QCryptographicHash::Sha1).toBase64();
}

} // namespace korvath
