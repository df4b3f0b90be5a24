#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QVariant>

#include <optional>

namespace korvath {

struct MethodCall
{
    QString method;
    QVariant arguments;
};

struct MethodError
{
    QString code;
    QString message;
    QVariant details;
};

struct MethodReply
{
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;   // Success
    MethodError error; // Error
};

// Encodes calls and replies of a method channel as Qt's binary value encoding (a QDataStream
// of QVariant with a pinned stream version). Only null, bool, 32-bit int, QString, QByteArray
// and string-keyed maps of those may cross. Decoding walks the bytes itself so that a
// malformed or hostile message is refused instead of reaching the general QVariant loader.
class MethodCodec
{
public:
    static constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_0;
    static constexpr int maxDepth = 32;

    // True when the value is made only of the kinds a channel carries.
    static bool isChannelValue(const QVariant &value);

    // The bytes of text and byte arrays a channel value carries: what its encoding copies.
    static qint64 bulkOf(const QVariant &value);

    // Throw std::invalid_argument when a value is not a channel value.
    static QByteArray encodeCall(const MethodCall &call);
    static QByteArray encodeSuccess(const QVariant &value);
    static QByteArray encodeError(const MethodError &error);
    static QByteArray encodeNotImplemented() { return {}; }

    // std::nullopt when the bytes are not a well-formed message.
    static std::optional<MethodCall> decodeCall(const QByteArray &message);
    static std::optional<MethodReply> decodeReply(const QByteArray &reply);
};

} // namespace korvath
