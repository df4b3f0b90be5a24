/*
 * Checks what arrives on a relay connection before other code acts on it: HTTP reply heads, a
 * proxy's status line, control messages and operation ids. HttpHeadReader is fed chunks until its
 * state leaves Reading, after which its lines can be looked up; the free functions keep no state.
 * Bad control messages are reported by exception, while the two yes-or-no checks just return
 * false.
 */
#include "channel_sync/relay_wire.h"

#include "core/net/sync_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace korvath {

// Once the state is Complete or TooLarge, further bytes are ignored, so the caller has to take
// later data from the stream itself and not from leftover().
HttpHeadReader::State HttpHeadReader::feed(QByteArrayView bytes)
{
    if (m_state != State::Reading)
        return m_state;
    // Look for the blank line from where the head may already hold its first part.
    const qsizetype from = qMax<qsizetype>(0, m_head.size() - 3);
    m_head.append(bytes.data(), bytes.size());
    const qsizetype end = m_head.indexOf("\r\n\r\n", from);
    // The cap counts the four closing bytes but not what follows them. With a cap of 8192, a blank
    // line found at 8188 completes the head, and one at 8189 makes it 8193 long and too large.
    if (end >= 0 && end + 4 <= m_cap) {
        m_leftover = m_head.mid(end + 4);
        m_head.truncate(end + 4);
        m_state = State::Complete;
    } else if (m_head.size() > m_cap) {
        m_state = State::TooLarge;
        m_head.clear();
    }
    return m_state;
}

QByteArray HttpHeadReader::statusLine() const
{
    const qsizetype end = m_head.indexOf("\r\n");
    return end < 0 ? m_head : m_head.left(end);
}

QByteArray HttpHeadReader::header(QByteArrayView name) const
{
    qsizetype start = m_head.indexOf("\r\n");
    while (start >= 0) {
        start += 2;
        const qsizetype end = m_head.indexOf("\r\n", start);
        // An empty line ends the headers, and a missing line end gives -1; both stop the search.
        if (end <= start)
            break;
        const QByteArrayView line = QByteArrayView(m_head).sliced(start, end - start);
        const qsizetype colon = line.indexOf(':');
        // The first header of that name wins when it is repeated.
        if (colon > 0 && line.first(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.sliced(colon + 1).trimmed().toByteArray();
        start = end;
    }
    return {};
}

bool proxyGrantsTunnel(const QByteArray &statusLine)
{
    // \z matches only at the very end, whereas $ would also accept a trailing newline. "HTTP/1.1
    // 2000" fails, as neither a space nor the end follows the 200.
    static const QRegularExpression granted(u"^HTTP/1\\.[01] 200(?: |\\z)"_s);
    return granted.match(QString::fromLatin1(statusLine)).hasMatch();
}

QString controlConnectionId(const QByteArray &utf8)
{
    // Stateless makes a sequence cut off at the end an error instead of holding it for a next
    // call. The decoding runs when the result becomes a QString, so hasError() has to be asked
    // after that.
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(utf8);
    if (decode.hasError())
        throw RelayFailure("control message is not UTF-8");
    if (text.size() > 256)
        throw SyncError(u"INVALID_RESPONSE"_s);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw RelayFailure("control message is not a JSON object");
    const QJsonValue id = document.object().value(u"connectionId"_s);
    if (!id.isString())
        throw RelayFailure("control message has no connection id");
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[a-fA-F0-9-]{36}"_s));
    const QString connectionId = id.toString();
    if (!pattern.match(connectionId).hasMatch())
        throw SyncError(u"INVALID_RESPONSE"_s);
    return connectionId;
}

bool isSafeOperationId(const QString &id)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[A-Za-z0-9-]{1,64}"_s));
    return pattern.match(id).hasMatch();
}

} // namespace korvath
