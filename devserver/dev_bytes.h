#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace korvath::devserver {

// A long byte stream that throughput tests can regenerate anywhere: one fixed pseudo-random
// mebibyte repeated, so that a lost, doubled or reordered piece changes its digest.
class DevBytePattern
{
public:
    static constexpr qsizetype blockSize = 1024 * 1024;

    // The repeated block.
    static const QByteArray &block();
    // The next `size` bytes of the stream from `offset` on, at most one block's worth, without
    // copying: they point into the block.
    static QByteArrayView piece(qint64 offset, qsizetype size);
};

// SHA-256 over pieces as they arrive.
class DevDigest
{
public:
    DevDigest();
    ~DevDigest();
    DevDigest(const DevDigest &) = delete;
    DevDigest &operator=(const DevDigest &) = delete;

    void add(QByteArrayView bytes);
    // The digest of everything added; the object starts over afterwards.
    QByteArray result();
    qint64 bytes() const { return m_bytes; }

    // The digest of the pattern's first `size` bytes.
    static QByteArray ofPattern(qint64 size);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    qint64 m_bytes = 0;
};

} // namespace korvath::devserver
