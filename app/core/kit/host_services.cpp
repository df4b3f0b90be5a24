#include "core/kit/host_services.h"

#include "core/channel/session_channel.h"
#include "core/state/work_under_way.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace korvath {

using namespace Qt::StringLiterals;

QCoro::Task<bool> saveFileThroughHost(QByteArray bytes, QString fileName, QString mimeType)
{
    QVariantMap request;
    request.insert(u"bytes"_s, bytes);
    request.insert(u"filename"_s, fileName);
    request.insert(u"mime"_s, mimeType);
    const QString method = u"saveFile"_s;
    const QVariant argument(request);
    // What a page waits for while the save dialog stands.
    const WorkUnderWay::Scope underWay;
    const QVariant answer = co_await sessionChannel().invokeMethod(method, argument);
    // Anything but a plain true is no saved file.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<QVariant> pickThroughHost(HostPick kind)
{
    // Not a coroutine: the answer goes straight to the caller, no copy of it stays here.
    return sessionChannel().invokeMethod(kind == HostPick::Image ? u"pickImage"_s : u"pickDocument"_s, QVariant());
}

std::optional<QString> loopbackProxyAnswer(const QVariant &answer)
{
    if (answer.typeId() != QMetaType::QString)
        return std::nullopt;
    // Anchored at the very end: "$" would let a trailing line end through.
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(u"127\\.0\\.0\\.1:([0-9]{1,5})"_s));
    const QRegularExpressionMatch match = shape.match(answer.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const int port = match.captured(1).toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return answer.toString();
}

QCoro::Task<std::optional<QString>> localNetworkProxy()
{
    QVariant answer;
    try {
        const QString method = u"localNetworkProxy"_s;
        answer = co_await sessionChannel().invokeMethod(method);
    } catch (...) {
        // A channel error or a host without the method: no proxy.
        co_return std::nullopt;
    }
    co_return loopbackProxyAnswer(answer);
}

} // namespace korvath
