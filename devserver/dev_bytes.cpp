/*
 * Produces a repeatable byte stream and hashes streams piece by piece, so two ends can compare
 * digests without keeping the data. Pieces are views into one shared block, and the digest object
 * is ready for new input after construction and after each result.
 */
#include "dev_bytes.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

namespace korvath::devserver {

const QByteArray &DevBytePattern::block()
{
    static const QByteArray bytes = [] {
        QByteArray filled(blockSize, Qt::Uninitialized);
        QRandomGenerator generator(20260131);
        // fillRange counts 32-bit words, hence the division by 4. The fixed seed gives the same
        // block on every run.
        generator.fillRange(reinterpret_cast<quint32 *>(filled.data()), blockSize / 4);
        return filled;
    }();
    return bytes;
}

// A piece stops at the block's end: offset 1,048,570 with size 10 gives 6 bytes. Callers must
// therefore advance by the returned size, as ofPattern() does.
QByteArrayView DevBytePattern::piece(qint64 offset, qsizetype size)
{
    const qsizetype start = qsizetype(offset % blockSize);
    return QByteArrayView(block()).sliced(start, qMin(size, blockSize - start));
}

struct DevDigest::Context
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
};

DevDigest::DevDigest() : m_context(std::make_unique<Context>())
{
    EVP_DigestInit_ex(m_context->context, EVP_sha256(), nullptr);
}

DevDigest::~DevDigest() = default;

void DevDigest::add(QByteArrayView bytes)
{
    EVP_DigestUpdate(m_context->context, bytes.data(), size_t(bytes.size()));
    m_bytes += bytes.size();
}

QByteArray DevDigest::result()
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->context, reinterpret_cast<unsigned char *>(digest.data()), &length);
    digest.truncate(int(length));
    // A finalised context takes no more input until it is initialised again.
    EVP_DigestInit_ex(m_context->context, EVP_sha256(), nullptr);
    m_bytes = 0;
    return digest;
}

QByteArray DevDigest::ofPattern(qint64 size)
{
    DevDigest digest;
    for (qint64 offset = 0; offset < size;) {
        const QByteArrayView piece = DevBytePattern::piece(offset, qsizetype(qMin<qint64>(size - offset, DevBytePattern::blockSize)));
        digest.add(piece);
        offset += piece.size();
    }
    return digest.result();
}

} // namespace korvath::devserver
