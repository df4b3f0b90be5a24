#pragma once

#include "dev_gzip.h"
#include "dev_reply.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>

namespace korvath::test {

// The ways a downloaded file reaches the client short of itself. Each reply is a 200 of the
// file's type; all but the last declare the whole file's length.
enum class CutDownload {
    // Compressed though it was not asked for, the connection closed halfway: Qt reports no
    // error for a compressed body cut short.
    GzipHalfway,
    // As stored, the connection closed halfway.
    PlainHalfway,
    // In chunks that end properly after half the file, under the whole file's length.
    ChunkedShort,
    // Half the file, sent whole with its own length: the host itself holds a cut file.
    HalfAFileWhole,
};

inline QList<QPair<const char *, CutDownload>> cutDownloads()
{
    return {{"gzip, closed halfway", CutDownload::GzipHalfway},
            {"as stored, closed halfway", CutDownload::PlainHalfway},
            {"chunks short of the declared length", CutDownload::ChunkedShort},
            {"half a file, sent whole", CutDownload::HalfAFileWhole}};
}

inline devserver::DevReply cutDownload(CutDownload cut, const QByteArray &file, const QByteArray &type)
{
    using devserver::DevReply;
    const QByteArray half = file.left(file.size() / 2);
    switch (cut) {
    case CutDownload::GzipHalfway: {
        DevReply reply = DevReply::raw(200, file, type).gzipped();
        return reply.withDropAfter(reply.body.size() / 2);
    }
    case CutDownload::PlainHalfway:
        return DevReply::raw(200, file, type).withDropAfter(half.size());
    case CutDownload::ChunkedShort: {
        DevReply reply = DevReply::raw(200, QByteArray::number(half.size(), 16) + "\r\n" + half + "\r\n0\r\n\r\n", type)
                             .withHeader("Transfer-Encoding", "chunked");
        reply.declaredLength = file.size();
        return reply;
    }
    case CutDownload::HalfAFileWhole:
        return DevReply::raw(200, half, type);
    }
    Q_UNREACHABLE();
    return DevReply();
}

} // namespace korvath::test

Q_DECLARE_METATYPE(korvath::test::CutDownload)
