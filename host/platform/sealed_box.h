#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvath {

// AES-256-GCM with a random nonce per message. A sealed blob is
//     format (1 byte, 1) | nonce (12 bytes) | ciphertext (as long as the plaintext) | tag (16 bytes)
// and the format byte is authenticated with the rest.
class SealedBox
{
public:
    static constexpr int keySize = 32;
    static constexpr int nonceSize = 12;
    static constexpr int tagSize = 16;
    static constexpr char format = 1;
    static constexpr int overhead = 1 + nonceSize + tagSize;

    // Nothing when the key has the wrong size or the cipher fails.
    static std::optional<QByteArray> seal(const QByteArray &key, const QByteArray &plain);
    // Nothing when the key has the wrong size or the blob is not one sealed with this key.
    static std::optional<QByteArray> open(const QByteArray &key, const QByteArray &sealed);

    // Random bytes from the system's generator; nothing when it fails.
    static std::optional<QByteArray> randomBytes(int count);
};

// Overwrite a buffer with zeros in place, without detaching it, then release it.
void wipe(QByteArray &bytes);
void wipe(QString &text);

} // namespace korvath
