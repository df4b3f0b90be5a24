#include "corporate/asset_photo_bytes.h"

#include <QRegularExpression>

namespace korvath {

using namespace Qt::StringLiterals;

std::optional<QByteArray> assetPhotoBytes(const QJsonValue &value)
{
    static const QString prefix = u"data:image/jpeg;base64,"_s;
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() > 720000 || !text.startsWith(prefix))
        return std::nullopt;
    // Only the alphabet and the final padding, to the text's very end.
    static const QRegularExpression base64(uR"(\A[A-Za-z0-9+/]*={0,2}\z)"_s);
    const QString encoded = text.mid(text.indexOf(u',') + 1);
    if (!base64.match(encoded).hasMatch() || encoded.size() % 4 != 0)
        return std::nullopt;
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > 524288)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace korvath
