#include "dev_reply.h"

#include "dev_event_stream.h"
#include "dev_gzip.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace korvath::devserver {

namespace {
const QByteArray jsonType = QByteArrayLiteral("application/json; charset=utf-8");
}

DevReply DevReply::envelope(const QJsonObject &envelope)
{
    return raw(200, QJsonDocument(envelope).toJson(QJsonDocument::Compact), jsonType);
}

DevReply DevReply::json(const QJsonValue &data)
{
    return envelope(QJsonObject{{QStringLiteral("success"), true},
                                {QStringLiteral("data"), data},
                                {QStringLiteral("errors"), QJsonArray()}});
}

DevReply DevReply::failure(const QString &message)
{
    return envelope(QJsonObject{
        {QStringLiteral("success"), false},
        {QStringLiteral("data"), QJsonValue::Null},
        {QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}});
}

DevReply DevReply::raw(int status, const QByteArray &body, const QByteArray &contentType)
{
    DevReply reply;
    reply.status = status;
    reply.body = body;
    if (!contentType.isEmpty())
        reply.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    return reply;
}

DevReply DevReply::empty(int status)
{
    return raw(status, QByteArray(), QByteArray());
}

DevReply DevReply::ofSize(qint64 bytes)
{
    const QByteArray head = R"({"success":true,"data":")";
    const QByteArray tail = R"(","errors":[]})";
    const qint64 fill = qMax<qint64>(0, bytes - head.size() - tail.size());
    return raw(200, head + QByteArray(fill, 'x') + tail, jsonType);
}

DevReply DevReply::inflatingTo(qint64 inflated, const QByteArray &contentType)
{
    return raw(200, gzipOfZeros(inflated), contentType).withHeader("Content-Encoding", "gzip");
}

DevReply DevReply::dropped()
{
    DevReply reply;
    reply.dropBeforeHeaders = true;
    return reply;
}

DevReply &DevReply::withStatus(int code)
{
    status = code;
    return *this;
}

DevReply DevReply::eventStream(std::shared_ptr<DevEventStream> stream, const QByteArray &first,
                               const QByteArray &contentType)
{
    DevReply reply = raw(200, first, contentType);
    reply.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache")});
    reply.events = std::move(stream);
    return reply;
}

DevReply &DevReply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

DevReply &DevReply::withDelay(int ms)
{
    delayMs = ms;
    return *this;
}

DevReply &DevReply::withGate(const QString &name)
{
    gate = name;
    return *this;
}

DevReply &DevReply::withStall(qint64 afterBytes, int ms)
{
    stallAfter = afterBytes;
    stallMs = ms;
    return *this;
}

DevReply &DevReply::withStallUntil(qint64 afterBytes, const QString &gate)
{
    stallAfter = afterBytes;
    stallMs = -1;
    stallGate = gate;
    return *this;
}

DevReply &DevReply::withDropAfter(qint64 bodyBytes)
{
    dropAfter = bodyBytes;
    return *this;
}

DevReply &DevReply::withHeadTrickle(int msPerByte)
{
    headTrickleMs = msPerByte;
    return *this;
}

DevReply &DevReply::withTrickle(int msPerPiece, int bytesPerPiece)
{
    trickleMs = msPerPiece;
    tricklePiece = bytesPerPiece;
    return *this;
}

DevReply &DevReply::gzipped()
{
    body = devserver::gzipped(body);
    return withHeader("Content-Encoding", "gzip");
}

DevReply &DevReply::writtenAsIs()
{
    asWritten = true;
    return *this;
}

bool DevReply::compressible() const
{
    const bool shaped = stallAfter >= 0 || dropAfter >= 0 || dropBeforeHeaders || trickleMs > 0 || headTrickleMs > 0
        || declaredLength >= 0 || omitContentLength || events;
    const bool encoded = std::any_of(headers.cbegin(), headers.cend(), [](const auto &header) {
        return header.first.compare("Content-Encoding", Qt::CaseInsensitive) == 0;
    });
    return !asWritten && !shaped && !encoded && !body.isEmpty();
}

} // namespace korvath::devserver
