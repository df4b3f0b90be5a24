/*
 * Seals and opens byte blobs through OpenSSL's EVP interface, and clears secrets from memory.
 * seal() draws a nonce with randomBytes() and builds the whole blob in one buffer; open() walks
 * the same layout and returns the plaintext only once the tag has matched. Both run their cipher
 * calls as one && chain, so the first failure stops the rest and gives nothing. No state is kept
 * between calls.
 */
#include "host/platform/sealed_box.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace korvath {

namespace {

// Frees the context on every way out of seal() and open(), including the early returns.
struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

auto bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

auto bytes(QByteArray &data)
{
    // data() detaches a shared buffer first, so writes through this pointer do not reach other
    // copies.
    return reinterpret_cast<unsigned char *>(data.data());
}

} // namespace

// data() would detach a shared buffer and clean the fresh copy, leaving the secret in the old one;
// hence constData() with a cast. OPENSSL_cleanse() is used because a compiler may drop a plain
// memset() on memory that is about to be released.
void wipe(QByteArray &bytes)
{
    // Shared copies see the zeros too: they hold the same secret and are done with it.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(const_cast<char *>(bytes.constData()), size_t(bytes.size()));
    bytes.clear();
}

void wipe(QString &text)
{
    if (!text.isEmpty())
        OPENSSL_cleanse(const_cast<QChar *>(text.constData()), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

std::optional<QByteArray> SealedBox::randomBytes(int count)
{
    QByteArray random(count, Qt::Uninitialized);
    if (RAND_bytes(bytes(random), count) != 1)
        return std::nullopt;
    return random;
}

std::optional<QByteArray> SealedBox::seal(const QByteArray &key, const QByteArray &plain)
{
    if (key.size() != keySize)
        return std::nullopt;
    // Drawn anew for each message: GCM loses its protection when a nonce repeats under the same
    // key.
    const auto nonce = randomBytes(nonceSize);
    if (!nonce)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        return std::nullopt;

    // With 100 plain bytes the blob has 129: the format at 0, the nonce at 1 to 12, the ciphertext
    // at 13 to 112 and the tag at 113 to 128.
    QByteArray sealed(overhead + plain.size(), Qt::Uninitialized);
    sealed[0] = format;
    std::copy(nonce->cbegin(), nonce->cend(), sealed.begin() + 1);
    unsigned char *out = bytes(sealed) + 1 + nonceSize;
    int written = 0;
    int finalWritten = 0;
    // The nonce length must be set before the key and nonce go in. The update with a null output
    // authenticates the format byte without encrypting it; its count in written is overwritten by
    // the next update. The tag exists only after the final call.
    const bool ok = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(*nonce)) == 1
        && EVP_EncryptUpdate(context.get(), nullptr, &written, bytes(sealed), 1) == 1
        && EVP_EncryptUpdate(context.get(), out, &written, bytes(plain), int(plain.size())) == 1
        && EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) == 1
        && written + finalWritten == plain.size()
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, out + plain.size()) == 1;
    if (!ok)
        return std::nullopt;
    return sealed;
}

std::optional<QByteArray> SealedBox::open(const QByteArray &key, const QByteArray &sealed)
{
    // The shortest blob accepted is 29 bytes, an empty plaintext. The size test comes first so
    // that at(0) has a byte to read.
    if (key.size() != keySize || sealed.size() < overhead || sealed.at(0) != format)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        return std::nullopt;

    const int length = int(sealed.size()) - overhead;
    const unsigned char *nonce = bytes(sealed) + 1;
    const unsigned char *cipherText = nonce + nonceSize;
    QByteArray tag = sealed.right(tagSize);
    QByteArray plain(length, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    // The final call compares the tag, so the tag has to be set before it, and what the update
    // wrote to plain is unverified until then.
    const bool ok = EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), nonce) == 1
        && EVP_DecryptUpdate(context.get(), nullptr, &written, bytes(sealed), 1) == 1
        && EVP_DecryptUpdate(context.get(), bytes(plain), &written, cipherText, length) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, bytes(tag)) == 1
        && EVP_DecryptFinal_ex(context.get(), bytes(plain) + written, &finalWritten) == 1
        && written + finalWritten == length;
    if (!ok) {
        // Unauthenticated output is never handed out, not even as zeros.
        wipe(plain);
        return std::nullopt;
    }
    return plain;
}

} // namespace korvath
