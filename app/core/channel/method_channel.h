#pragma once

#include "core/channel/binary_messenger.h"
#include "core/channel/method_codec.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>

namespace korvath {

// The other side answered with an error.
class PlatformException : public std::exception
{
public:
    PlatformException(QString code, QString message, QVariant details = {});
    const char *what() const noexcept override;

    QString code;
    QString message;
    QVariant details;

private:
    QByteArray m_what;
};

// The other side does not implement the method.
class MissingPluginException : public std::exception
{
public:
    explicit MissingPluginException(QString method);
    const char *what() const noexcept override;

    QString method;

private:
    QByteArray m_what;
};

// The answer to one incoming call. Copies share one answer: the first one given is sent and
// the rest are ignored; a call left unanswered when the last copy goes is answered with the
// error "NO_REPLY", so every call gets exactly one reply.
class MethodResult
{
public:
    explicit MethodResult(BinaryReply reply);

    void success(const QVariant &value = {}) const;
    void error(const QString &code, const QString &message, const QVariant &details = {}) const;
    void notImplemented() const;
    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

using MethodCallHandler = std::function<void(const MethodCall &call, const MethodResult &result)>;

// A named method channel over a binary messenger. The application calls the host with
// invokeMethod; the host answers through setMethodCallHandler.
//
// A message of more than bulkBytes (a file to save) is encoded, and decoded, on a worker
// thread: copying it takes frames. Such a call leaves once it is encoded, so calls made
// meanwhile may arrive first, and the channel must outlive its encoding; the host still hands
// the calls it receives to its handler in arrival order, those behind one being decoded
// waiting for it.
class MethodChannel
{
public:
    static constexpr qint64 bulkBytes = 1024 * 1024;

    MethodChannel(QString name, BinaryMessenger *messenger);

    const QString &name() const { return m_name; }

    // Completes with the success value; throws PlatformException for an error reply (and for
    // a reply that cannot be decoded) and MissingPluginException for "not implemented".
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    QString m_name;
    BinaryMessenger *m_messenger;
};

} // namespace korvath
