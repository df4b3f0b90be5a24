#include "dev_gzip.h"

#include <QHash>
#include <QMutex>

#include <zlib.h>

#include <functional>
#include <stdexcept>

namespace korvath::devserver {

namespace {

// Deflates into a gzip body the pieces `next` gives, until it gives an empty one.
QByteArray gzipOf(const std::function<QByteArrayView()> &next)
{
    z_stream stream{};
    // 15 bits of window, plus 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    QByteArray out;
    char room[64 * 1024];
    int flush = Z_NO_FLUSH;
    do {
        const QByteArrayView piece = next();
        flush = piece.isEmpty() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data()));
        stream.avail_in = uInt(piece.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(room);
            stream.avail_out = sizeof room;
            deflate(&stream, flush);
            out.append(room, qsizetype(sizeof room - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

} // namespace

QByteArray gzipped(QByteArrayView bytes)
{
    bool given = false;
    return gzipOf([&] {
        const QByteArrayView piece = given ? QByteArrayView() : bytes;
        given = true;
        return piece;
    });
}

QByteArray gzipOfZeros(qint64 inflated)
{
    static QMutex lock;
    static QHash<qint64, QByteArray> made;
    QMutexLocker locked(&lock);
    auto body = made.find(inflated);
    if (body == made.end()) {
        const QByteArray zeros(1024 * 1024, '\0');
        qint64 left = qMax<qint64>(0, inflated);
        body = made.insert(inflated, gzipOf([&] {
                               const qint64 piece = qMin<qint64>(left, zeros.size());
                               left -= piece;
                               return QByteArrayView(zeros).first(qsizetype(piece));
                           }));
    }
    return *body;
}

} // namespace korvath::devserver
