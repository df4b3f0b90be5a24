/*
 * Converts calls and replies between Qt values and bytes, with validation on both sides. Encoding
 * checks the whole value first, turns nullptr values into invalid variants and then writes through
 * a QDataStream. Decoding goes through Reader, which checks the stream after each read and accepts
 * the same types and nesting depth as the encoder. A call is a method name followed by its
 * arguments; a reply starts with a tag byte, except "not implemented", which is an empty message.
 */
#include "core/channel/method_codec.h"

#include <QIODevice>
#include <QMetaType>
#include <QVariantMap>

#include <stdexcept>

namespace korvath {

namespace {

// The first byte of a non-empty reply. Both ends must agree on these values, and calls carry no
// such byte.
constexpr quint8 successTag = 0;
constexpr quint8 errorTag = 1;

bool isAllowed(const QVariant &value, int depth)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QVariantMap: {
        // The outermost map has depth 0, so 32 maps inside one another pass and a 33rd is refused.
        // Reader::readValue applies the same limit, so what is accepted here can also be decoded.
        if (depth >= MethodCodec::maxDepth)
            return false;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!isAllowed(it.value(), depth + 1))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// Nulls travel as the invalid QVariant whatever their source type.
QVariant normalized(const QVariant &value)
{
    if (value.typeId() == QMetaType::Nullptr)
        return QVariant();
    if (value.typeId() == QMetaType::QVariantMap) {
        // Works on a copy and descends into it, so a nullptr deep inside a map is converted too
        // and the caller's value stays unchanged.
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = normalized(it.value());
        return map;
    }
    return value;
}

void requireChannelValue(const QVariant &value)
{
    if (!MethodCodec::isChannelValue(value))
        throw std::invalid_argument("value cannot cross the method channel");
}

// Fixes the stream version before anything is written. Reader sets the same one; a mismatch could
// change the layout of the values.
template<typename Write>
QByteArray encoded(Write write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(MethodCodec::streamVersion);
    write(out);
    return bytes;
}

// Reads one message front to back. QDataStream keeps its error status after a failed read, so each
// method checks it before handing out a value that might be only a default.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_in(bytes)
    {
        m_in.setVersion(MethodCodec::streamVersion);
    }

    bool ok() const { return m_in.status() == QDataStream::Ok; }
    bool atEnd() const { return m_in.atEnd(); }
    qint64 remaining() const { return m_in.device()->bytesAvailable(); }

    std::optional<QString> readString()
    {
        QString text;
        m_in >> text;
        if (!ok())
            return std::nullopt;
        return text;
    }

    std::optional<quint8> readTag()
    {
        quint8 tag = 0;
        m_in >> tag;
        if (!ok())
            return std::nullopt;
        return tag;
    }

    // The layout QVariant's own stream operator writes: type id, null flag, payload.
    std::optional<QVariant> readValue(int depth)
    {
        // An int of 7 takes nine bytes: four for the type id, one for the null flag and four for
        // the number. The null flag is read to move past it and does not affect the result.
        quint32 type = 0;
        qint8 isNull = 0;
        m_in >> type >> isNull;
        if (!ok())
            return std::nullopt;
        switch (type) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return QVariant();
        case QMetaType::Bool: {
            qint8 flag = 0;
            m_in >> flag;
            // Other byte values are refused, not treated as true, so a bool has just two accepted
            // encodings.
            if (!ok() || (flag != 0 && flag != 1))
                return std::nullopt;
            return QVariant(flag == 1);
        }
        case QMetaType::Int: {
            qint32 number = 0;
            m_in >> number;
            if (!ok())
                return std::nullopt;
            return QVariant(number);
        }
        case QMetaType::QString: {
            auto text = readString();
            if (!text)
                return std::nullopt;
            return QVariant(*text);
        }
        case QMetaType::QByteArray: {
            QByteArray data;
            m_in >> data;
            if (!ok())
                return std::nullopt;
            return QVariant(data);
        }
        case QMetaType::QVariantMap: {
            if (depth >= MethodCodec::maxDepth)
                return std::nullopt;
            quint32 count = 0;
            // The count comes from the message, so it is compared with the bytes left before the
            // loop starts: 1000 entries need at least 9000 bytes and fail if 100 remain. Widening
            // to qint64 first keeps the product from wrapping round.
            m_in >> count;
            // Each entry needs at least a key length, a type id and a null flag.
            if (!ok() || qint64(count) * 9 > remaining())
                return std::nullopt;
            // A key that occurs twice is not an error: insert replaces the earlier item, so the
            // last one counts.
            QVariantMap map;
            for (quint32 i = 0; i < count; ++i) {
                auto key = readString();
                if (!key)
                    return std::nullopt;
                auto item = readValue(depth + 1);
                if (!item)
                    return std::nullopt;
                map.insert(*key, *item);
            }
            return QVariant(map);
        }
        default:
            return std::nullopt;
        }
    }

private:
    QDataStream m_in;
};

} // namespace

bool MethodCodec::isChannelValue(const QVariant &value)
{
    return isAllowed(value, 0);
}

// A map with the key "name" and a 10-byte array gives 2 * 4 + 10 = 18. Bools, ints, type ids and
// lengths count as nothing, so the encoded message is somewhat larger. There is no depth limit
// here, which is why invokeMethod calls isChannelValue first.
qint64 MethodCodec::bulkOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return qint64(sizeof(QChar)) * value.toString().size();
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    case QMetaType::QVariantMap: {
        qint64 bulk = 0;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            bulk += qint64(sizeof(QChar)) * it.key().size() + bulkOf(it.value());
        return bulk;
    }
    default:
        return 0;
    }
}

// An empty method name is refused here because decodeCall would reject the message at the other
// end.
QByteArray MethodCodec::encodeCall(const MethodCall &call)
{
    requireChannelValue(call.arguments);
    if (call.method.isEmpty())
        throw std::invalid_argument("method name is empty");
    return encoded([&](QDataStream &out) { out << call.method << normalized(call.arguments); });
}

// The value true becomes seven bytes: the tag 0, the type id in four, the null flag and the bool.
QByteArray MethodCodec::encodeSuccess(const QVariant &value)
{
    requireChannelValue(value);
    return encoded([&](QDataStream &out) { out << successTag << normalized(value); });
}

QByteArray MethodCodec::encodeError(const MethodError &error)
{
    requireChannelValue(error.details);
    return encoded([&](QDataStream &out) { out << errorTag << error.code << error.message << normalized(error.details); });
}

std::optional<MethodCall> MethodCodec::decodeCall(const QByteArray &message)
{
    Reader reader(message);
    auto method = reader.readString();
    if (!method || method->isEmpty())
        return std::nullopt;
    auto arguments = reader.readValue(0);
    // Bytes left over after the arguments make the whole message malformed, so a valid call has to
    // fill it exactly.
    if (!arguments || !reader.atEnd())
        return std::nullopt;
    return MethodCall{*method, *arguments};
}

std::optional<MethodReply> MethodCodec::decodeReply(const QByteArray &reply)
{
    MethodReply decoded;
    // Tested before reading the tag, which would fail on empty bytes and report a malformed reply.
    if (reply.isEmpty()) {
        decoded.kind = MethodReply::Kind::NotImplemented;
        return decoded;
    }
    Reader reader(reply);
    const auto tag = reader.readTag();
    if (!tag)
        return std::nullopt;
    if (*tag == successTag) {
        auto value = reader.readValue(0);
        if (!value || !reader.atEnd())
            return std::nullopt;
        decoded.kind = MethodReply::Kind::Success;
        decoded.value = *value;
        return decoded;
    }
    if (*tag == errorTag) {
        auto code = reader.readString();
        // Each part is read only if the one before it succeeded, so a failure at any point leaves
        // details empty and the single check below covers all three.
        auto message = code ? reader.readString() : std::nullopt;
        auto details = message ? reader.readValue(0) : std::nullopt;
        if (!details || !reader.atEnd())
            return std::nullopt;
        decoded.kind = MethodReply::Kind::Error;
        decoded.error = MethodError{*code, *message, *details};
        return decoded;
    }
    return std::nullopt;
}

} // namespace korvath
