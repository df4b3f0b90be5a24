// Any bytes as a downloaded document, checked whole as a ZIP container and as a PDF.
// Invariants:
// - neither check crashes or reads outside the bytes (the sanitiser's part);
// - a whole ZIP opens with a local header ("PK\3\4"), holds at least a local header, a central
//   directory entry and an end record (98 bytes), and an end record ("PK\5\6") starts within
//   its last 65,557 bytes;
// - a whole ZIP with one end record in its tail is no longer whole once any of its last 64
//   bytes are cut off: its end record's comment no longer reaches the end;
// - a whole PDF opens with "%PDF-" and ends, past at most 1,024 bytes of blanks, with "%%EOF";
//   a line end added after it keeps it whole while its blanks stay within those 1,024, and it
//   is no longer whole without its last byte that is not blank.
#include "core/net/whole_document.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool blank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}

void checkZip(const QByteArray &bytes)
{
    if (!korvath::wholeZip(bytes))
        return;
    check(bytes.startsWith("PK\x03\x04"));
    check(bytes.size() >= 30 + 46 + 22);
    const qsizetype tail = qMax<qsizetype>(0, bytes.size() - 65557);
    const qsizetype last = bytes.lastIndexOf("PK\x05\x06");
    check(last >= tail);
    if (bytes.mid(tail).count("PK\x05\x06") != 1)
        return;
    for (qsizetype cut = 1; cut <= 64 && cut < bytes.size(); ++cut)
        check(!korvath::wholeZip(QByteArrayView(bytes).first(bytes.size() - cut)));
}

void checkPdf(const QByteArray &bytes)
{
    if (!korvath::wholePdf(bytes))
        return;
    check(bytes.startsWith("%PDF-"));
    qsizetype end = bytes.size();
    while (end > 0 && blank(bytes.at(end - 1)))
        --end;
    check(bytes.size() - end <= 1024);
    check(QByteArrayView(bytes).first(end).endsWith("%%EOF"));
    if (bytes.size() - end + 2 <= 1024)
        check(korvath::wholePdf(QByteArray(bytes + "\r\n")));
    check(!korvath::wholePdf(QByteArrayView(bytes).first(end - 1)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input, so that the sanitiser sees any read past it.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkZip(bytes);
    checkPdf(bytes);
    return 0;
}
