/*
 * Makes the ids that mark a request: random bytes are drawn first, then marked as a version-4 UUID
 * and written as text. The second step is a function of its own and gives the same text for the
 * same bytes.
 */
#include "core/net/request_id.h"

#include <QRandomGenerator>

namespace korvath {

QString requestIdFromBytes(const std::array<std::uint8_t, 16> &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::array<std::uint8_t, 16> marked = bytes;
    // For example 0xAB becomes 0x4B here, and 0xFF in byte 8 becomes 0xBF.
    marked[6] = std::uint8_t((marked[6] & 0x0F) | 0x40);
    marked[8] = std::uint8_t((marked[8] & 0x3F) | 0x80);
    QString text;
    // 32 digits and 4 dashes.
    text.reserve(36);
    for (std::size_t i = 0; i < marked.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += QLatin1Char('-');
        text += QLatin1Char(digits[marked[i] >> 4]);
        text += QLatin1Char(digits[marked[i] & 0x0F]);
    }
    return text;
}

QString newRequestId()
{
    // The system generator reads the operating system's secure source (getrandom).
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    std::array<std::uint8_t, 16> bytes{};
    // Each word gives four bytes, lowest first: byte 5 is bits 8 to 15 of words[1].
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(words[i / 4] >> (8 * (i % 4)));
    return requestIdFromBytes(bytes);
}

} // namespace korvath
