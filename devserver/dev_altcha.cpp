/*
 * Issues proof-of-work challenges and checks the answers by running one key derivation on both
 * sides. A challenge is built from the key of a randomly picked counter and shows only the first
 * hex digits of that key. Checking derives the key again from the nonce, salt and counter that the
 * answer carries. No state is kept between the two steps.
 */
#include "dev_altcha.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <openssl/evp.h>

namespace korvath::devserver {

namespace {

QString randomHex(int bytes)
{
    QByteArray data(bytes, '\0');
    for (char &c : data)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(data.toHex());
}

// The counter follows the nonce as four big-endian bytes, so counter 5 appends 00 00 00 05. A
// solver has to use the same layout, 1000 iterations and 32-byte length, or its keys differ from
// these.
QByteArray derive(const QByteArray &nonce, quint32 counter, const QByteArray &salt)
{
    QByteArray password = nonce;
    for (int shift : {24, 16, 8, 0})
        password.append(char((counter >> shift) & 0xff));
    QByteArray key(32, '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                      int(salt.size()), 1000, EVP_sha256(), 32, reinterpret_cast<unsigned char *>(key.data()));
    return key;
}

} // namespace

QJsonObject DevAltcha::challenge(const QString &purpose, int prefixLength, const QDateTime &expiresAt)
{
    const QString nonce = randomHex(16);
    const QString salt = randomHex(16);
    // A prefix that some counter below 512 reaches: take it from a random counter's key.
    const quint32 counter = QRandomGenerator::global()->bounded(64);
    // Nonce and salt travel as hex text but enter the derivation as raw bytes, 16 each; verify()
    // decodes them the same way.
    const QByteArray key = derive(QByteArray::fromHex(nonce.toLatin1()), counter, QByteArray::fromHex(salt.toLatin1()));
    // One digit matches about one counter in 16, so a solver may find a different counter from the
    // one picked here. verify() accepts that too, since it compares keys and not counters.
    const QString prefix = QString::fromLatin1(key.toHex().left(prefixLength));
    return QJsonObject{
        {QStringLiteral("parameters"),
         QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("PBKDF2/SHA-256")},
                     {QStringLiteral("cost"), 1000},
                     {QStringLiteral("keyLength"), 32},
                     {QStringLiteral("data"), QJsonObject{{QStringLiteral("purpose"), purpose}}},
                     {QStringLiteral("expiresAt"), expiresAt.toSecsSinceEpoch()},
                     {QStringLiteral("nonce"), nonce},
                     {QStringLiteral("salt"), salt},
                     {QStringLiteral("keyPrefix"), prefix}}}};
}

QString DevAltcha::challengeText(const QString &purpose, int prefixLength)
{
    return QString::fromUtf8(QJsonDocument(challenge(purpose, prefixLength)).toJson(QJsonDocument::Compact));
}

bool DevAltcha::verify(const QString &altchaToken, const QString &purpose)
{
    const auto decoded = QByteArray::fromBase64Encoding(altchaToken.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    // Text that is not JSON gives an empty object. Its expiresAt then reads as 0, which the expiry
    // check refuses.
    const QJsonObject answer = QJsonDocument::fromJson(*decoded).object();
    const QJsonObject parameters = answer.value(QStringLiteral("challenge")).toObject().value(QStringLiteral("parameters")).toObject();
    const QJsonObject solution = answer.value(QStringLiteral("solution")).toObject();
    if (parameters.value(QStringLiteral("data")).toObject().value(QStringLiteral("purpose")).toString() != purpose)
        return false;
    if (qint64(parameters.value(QStringLiteral("expiresAt")).toDouble()) * 1000 <= QDateTime::currentMSecsSinceEpoch())
        return false;
    const double counter = solution.value(QStringLiteral("counter")).toDouble(-1);
    // A missing counter reads as -1 and is refused, and 3.5 fails because it converts to 3. The
    // range is tested first because converting a double that does not fit quint32 is undefined.
    if (counter < 0 || counter > 511 || counter != double(quint32(counter)))
        return false;
    const QByteArray key = derive(QByteArray::fromHex(parameters.value(QStringLiteral("nonce")).toString().toLatin1()),
                                  quint32(counter), QByteArray::fromHex(parameters.value(QStringLiteral("salt")).toString().toLatin1()));
    const QString hex = QString::fromLatin1(key.toHex());
    return hex == solution.value(QStringLiteral("derivedKey")).toString()
        && hex.startsWith(parameters.value(QStringLiteral("keyPrefix")).toString().toLower());
}

} // namespace korvath::devserver
