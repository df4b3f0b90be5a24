/*
 * Parses the raw bytes a client sends to the sign-in callback and takes the ticket out of them.
 * readCallbackHead gets the bytes received so far, looks for the blank line, splits the head into
 * lines, lets readRequestLine take the first one apart and checks the headers in turn.
 * callbackTicket then compares a complete request with the expected host and path. Neither keeps
 * state between calls, so the caller passes the whole buffer again once more bytes have arrived.
 */
#include "account/callback_request.h"

namespace korvath {

namespace {

bool isHeaderToken(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

bool isVisibleTarget(char c)
{
    // Bytes from 0x80 up fail whether char is signed or not: negative values miss the first bound,
    // positive ones the second.
    return c > 0x20 && c < 0x7f;
}

bool isFieldValue(char c)
{
    // The cast makes bytes from 0x80 up count as 128 to 255, so they pass, while NUL, CR, LF and
    // DEL are refused.
    const unsigned char u = static_cast<unsigned char>(c);
    return c == '\t' || (u >= 0x20 && u != 0x7f);
}

bool isBase64UrlCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

QByteArray trimmedFieldValue(QByteArray value)
{
    while (!value.isEmpty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove(0, 1);
    while (!value.isEmpty() && (value.back() == ' ' || value.back() == '\t'))
        value.chop(1);
    return value;
}

bool readRequestLine(const QByteArray &line, CallbackRequest *request)
{
    const qsizetype first = line.indexOf(' ');
    if (first <= 0)
        return false;
    const qsizetype second = line.indexOf(' ', first + 1);
    // A missing second space gives -1 and an empty target gives first + 1; both stop here, as does
    // a third space. In "GET /a HTTP/1.1" first is 3 and second is 6, so the target is the 2 bytes
    // from offset 4.
    if (second <= first + 1 || line.indexOf(' ', second + 1) >= 0)
        return false;
    const QByteArray method = line.left(first);
    const QByteArray target = line.mid(first + 1, second - first - 1);
    const QByteArray version = line.mid(second + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return false;
    for (const char c : method) {
        if (!isHeaderToken(c))
            return false;
    }
    for (const char c : target) {
        if (!isVisibleTarget(c))
            return false;
    }
    // Written only after every check, so a refused line leaves the request untouched.
    request->method = method;
    request->target = target;
    return true;
}

} // namespace

CallbackHead readCallbackHead(const QByteArray &buffer, qsizetype limit)
{
    CallbackHead head;
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        // A bare line feed is never part of a head this reader accepts.
        const qsizetype lastCr = buffer.size() > 0 && buffer.back() == '\r' ? buffer.size() - 1 : buffer.size();
        const QByteArray seen = buffer.left(lastCr);
        // Refuses a bad head early instead of waiting for its blank line; with nothing wrong the
        // status stays Incomplete.
        for (qsizetype i = 0; i < seen.size(); ++i) {
            if (seen.at(i) == '\n' && (i == 0 || seen.at(i - 1) != '\r'))
                head.status = CallbackHead::Status::Invalid;
            if (seen.at(i) == '\0')
                head.status = CallbackHead::Status::Invalid;
        }
        if (buffer.size() > limit)
            head.status = CallbackHead::Status::Invalid;
        return head;
    }
    // The closing CR LF CR LF counts too: with a limit of 8192 it may start at offset 8188 at the
    // latest.
    if (end + 4 > limit) {
        head.status = CallbackHead::Status::Invalid;
        return head;
    }
    // Preset so that each early return below reports a refusal.
    head.status = CallbackHead::Status::Invalid;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // The last line is exempt, as its CR LF was cut off together with the blank line.
        if (!lines.at(i).endsWith('\r'))
            return head;
    }
    QList<QByteArray> clean;
    for (qsizetype i = 0; i < lines.size(); ++i)
        clean.append(i + 1 < lines.size() ? lines.at(i).chopped(1) : lines.at(i));
    for (const QByteArray &line : std::as_const(clean)) {
        if (line.contains('\r'))
            return head;
    }
    CallbackRequest request;
    if (clean.isEmpty() || !readRequestLine(clean.first(), &request))
        return head;
    for (qsizetype i = 1; i < clean.size(); ++i) {
        const QByteArray &line = clean.at(i);
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon or with an empty name. A folded line that does hold a
        // colon fails the token check below, because its name starts with a blank.
        if (colon <= 0)
            return head;
        const QByteArray name = line.left(colon);
        for (const char c : name) {
            if (!isHeaderToken(c))
                return head;
        }
        const QByteArray value = line.mid(colon + 1);
        for (const char c : value) {
            if (!isFieldValue(c))
                return head;
        }
        // Header names compare without case, so "HOST" and "host" both land in hosts.
        const QByteArray lower = name.toLower();
        const QByteArray trimmed = trimmedFieldValue(value);
        if (lower == "host")
            request.hosts.append(trimmed);
        // The callback is a plain GET: a request that announces a body is not one.
        if (lower == "transfer-encoding" || (lower == "content-length" && trimmed != "0"))
            return head;
    }
    head.request = request;
    head.status = CallbackHead::Status::Complete;
    return head;
}

std::optional<QString> callbackTicket(const CallbackRequest &request, const QByteArray &host, const QByteArray &path)
{
    // The host must match byte for byte, case and port included.
    if (request.method != "GET" || request.hosts.size() != 1 || request.hosts.first() != host)
        return std::nullopt;
    const qsizetype question = request.target.indexOf('?');
    if (question < 0 || request.target.left(question) != path)
        return std::nullopt;
    const QByteArray query = request.target.mid(question + 1);
    static const QByteArray name = "ticket=";
    if (!query.startsWith(name))
        return std::nullopt;
    const QByteArray ticket = query.mid(name.size());
    // A further parameter such as "&x=1" stays part of the ticket here and fails on the length or
    // on the '&'.
    if (ticket.size() != 43)
        return std::nullopt;
    for (const char c : ticket) {
        if (!isBase64UrlCharacter(c))
            return std::nullopt;
    }
    return QString::fromLatin1(ticket);
}

} // namespace korvath
