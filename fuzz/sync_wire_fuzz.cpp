// Any bytes as what a channel-sync peer sends: the first byte picks the reader, the rest is fed
// to it in pieces whose sizes come from the input too.
//   0: the WebSocket frame reader (server to client). Invariants: it never reads past what it
//      was given; once it reports a fault it stays failed and adds nothing; message events
//      nest (data and end only inside a started message, no start inside one); a control
//      payload is at most 125 bytes; the data it hands on never exceeds the bytes fed; every
//      Close it hands on is empty or carries a code that may appear on the wire (1000–1003,
//      1007–1014, 3000–4999) and a UTF-8 reason; a fault is answered with 1002, or 1007
//      for a reason that is not UTF-8.
//   1: the proxy's CONNECT reply head. Invariants: a complete head ends with CR LF CR LF, is at
//      most 8,192 bytes and contains that sequence nowhere earlier; head plus leftover is what
//      was fed; a refused head is over the cap; the tunnel is granted only for a status line
//      of HTTP/1.0 or 1.1 with 200.
//   2: a control message. Invariants: it yields an id of exactly 36 hexadecimal digits and
//      hyphens or throws SyncError "INVALID_RESPONSE" or RelayFailure, nothing else.
#include "channel_sync/relay_wire.h"
#include "channel_sync/web_socket_frames.h"
#include "core/net/sync_error.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void fuzzFrames(QByteArrayView input, QByteArrayView sizes)
{
    korvath::WebSocketFrameReader reader;
    bool inMessage = false;
    bool failed = false;
    qsizetype offset = 0;
    qsizetype step = 0;
    qint64 data = 0;
    while (offset < input.size()) {
        const qsizetype size = qMin<qsizetype>(input.size() - offset, sizes.isEmpty() ? 7 : 1 + quint8(sizes[step++ % sizes.size()]));
        QList<korvath::WebSocketEvent> events;
        const bool sound = reader.feed(input.sliced(offset, size), events);
        offset += size;
        if (failed) {
            check(!sound && events.isEmpty());
            continue;
        }
        for (const auto &event : events) {
            switch (event.kind) {
            case korvath::WebSocketEvent::MessageStarted:
                check(!inMessage);
                inMessage = true;
                break;
            case korvath::WebSocketEvent::MessageData:
                check(inMessage && !event.payload.isEmpty());
                data += event.payload.size();
                break;
            case korvath::WebSocketEvent::MessageEnded:
                check(inMessage);
                inMessage = false;
                break;
            case korvath::WebSocketEvent::Close:
                check(event.payload.size() <= 125);
                check(korvath::webSocketCloseAllowed(event.payload));
                if (event.payload.size() >= 2) {
                    const int code = quint8(event.payload[0]) << 8 | quint8(event.payload[1]);
                    check((code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014)
                          || (code >= 3000 && code <= 4999));
                }
                break;
            default:
                check(event.payload.size() <= 125);
                break;
            }
        }
        check(data <= offset);
        failed = !sound;
        check(reader.failed() == failed);
        if (failed)
            check(reader.faultCloseCode() == 1002 || reader.faultCloseCode() == 1007);
    }
}

void fuzzHead(QByteArrayView input, QByteArrayView sizes)
{
    korvath::HttpHeadReader head(8192);
    QByteArray fed;
    qsizetype offset = 0;
    qsizetype step = 0;
    while (offset < input.size() && head.state() == korvath::HttpHeadReader::State::Reading) {
        const qsizetype size = qMin<qsizetype>(input.size() - offset, sizes.isEmpty() ? 13 : 1 + quint8(sizes[step++ % sizes.size()]) * 8);
        fed += input.sliced(offset, size).toByteArray();
        head.feed(input.sliced(offset, size));
        offset += size;
    }
    switch (head.state()) {
    case korvath::HttpHeadReader::State::Complete: {
        const QByteArray &text = head.head();
        check(text.size() <= 8192 && text.endsWith("\r\n\r\n"));
        check(text.indexOf("\r\n\r\n") == text.size() - 4);
        check(QByteArray(text + head.leftover()) == fed);
        if (korvath::proxyGrantsTunnel(head.statusLine()))
            check(head.statusLine().startsWith("HTTP/1.1 200") || head.statusLine().startsWith("HTTP/1.0 200"));
        break;
    }
    case korvath::HttpHeadReader::State::TooLarge:
        check(fed.size() > 8192);
        break;
    case korvath::HttpHeadReader::State::Reading:
        check(!fed.contains("\r\n\r\n") || fed.indexOf("\r\n\r\n") + 4 > 8192);
        break;
    }
}

void fuzzControl(QByteArrayView input)
{
    static const QRegularExpression id(QRegularExpression::anchoredPattern(QStringLiteral("[a-fA-F0-9-]{36}")));
    try {
        const QString connectionId = korvath::controlConnectionId(input.toByteArray());
        check(id.match(connectionId).hasMatch());
    } catch (const korvath::SyncError &error) {
        check(error.code() == QStringLiteral("INVALID_RESPONSE"));
    } catch (const korvath::RelayFailure &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const auto *bytes = reinterpret_cast<const char *>(data);
    const int mode = quint8(bytes[0]) % 3;
    const int sizeBytes = quint8(bytes[1]) % 16;
    const QByteArrayView rest(bytes + 2, qsizetype(size) - 2);
    const QByteArrayView sizes = rest.first(qMin<qsizetype>(sizeBytes, rest.size()));
    const QByteArrayView input = rest.sliced(sizes.size());
    if (mode == 0)
        fuzzFrames(input, sizes);
    else if (mode == 1)
        fuzzHead(input, sizes);
    else
        fuzzControl(input);
    return 0;
}
