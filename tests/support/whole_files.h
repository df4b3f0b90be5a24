#pragma once

#include <QByteArray>
#include <QtEndian>

namespace korvath::test {

// Small whole documents built byte by byte, with where their records lie, so that a test can
// break one field at a time.

// Writes `value` as a little-endian number of `width` bytes (2, 4 or 8) at `at`.
inline void putLittle(QByteArray &bytes, qsizetype at, quint64 value, int width)
{
    char *to = bytes.data() + at;
    if (width == 2)
        qToLittleEndian<quint16>(quint16(value), to);
    else if (width == 4)
        qToLittleEndian<quint32>(quint32(value), to);
    else
        qToLittleEndian<quint64>(value, to);
}

inline QByteArray little(quint64 value, int width)
{
    QByteArray bytes(width, '\0');
    putLittle(bytes, 0, value, width);
    return bytes;
}

// A ZIP container of one stored entry, "a.txt" holding "hello": its local header at 0, its
// central directory at `directoryAt`, its end record at `endAt` (before a comment, when given).
// With zip64, ZIP64's end record and locator stand before the end record, whose fields are
// then all past their room.
struct ZipFile
{
    QByteArray bytes;
    qsizetype directoryAt = 0;
    qsizetype zip64EndAt = -1;
    qsizetype locatorAt = -1;
    qsizetype endAt = 0;
};

inline ZipFile zipFile(const QByteArray &comment = {}, bool zip64 = false)
{
    const QByteArray name = "a.txt";
    const QByteArray data = "hello";
    ZipFile zip;
    QByteArray &out = zip.bytes;
    out += "PK\x03\x04" + little(20, 2) + little(0, 2) + little(0, 2) + little(0, 4) + little(0x3610A686, 4)
        + little(quint64(data.size()), 4) + little(quint64(data.size()), 4) + little(quint64(name.size()), 2) + little(0, 2)
        + name + data;
    zip.directoryAt = out.size();
    out += "PK\x01\x02" + little(20, 2) + little(20, 2) + little(0, 2) + little(0, 2) + little(0, 4) + little(0x3610A686, 4)
        + little(quint64(data.size()), 4) + little(quint64(data.size()), 4) + little(quint64(name.size()), 2) + little(0, 2)
        + little(0, 2) + little(0, 2) + little(0, 2) + little(0, 4) + little(0, 4) + name;
    const qsizetype directorySize = out.size() - zip.directoryAt;
    if (zip64) {
        zip.zip64EndAt = out.size();
        out += "PK\x06\x06" + little(44, 8) + little(45, 2) + little(45, 2) + little(0, 4) + little(0, 4) + little(1, 8)
            + little(1, 8) + little(quint64(directorySize), 8) + little(quint64(zip.directoryAt), 8);
        zip.locatorAt = out.size();
        out += "PK\x06\x07" + little(0, 4) + little(quint64(zip.zip64EndAt), 8) + little(1, 4);
    }
    zip.endAt = out.size();
    if (zip64)
        out += "PK\x05\x06" + little(0xFFFF, 2) + little(0xFFFF, 2) + little(0xFFFF, 2) + little(0xFFFF, 2)
            + little(0xFFFFFFFF, 4) + little(0xFFFFFFFF, 4);
    else
        out += "PK\x05\x06" + little(0, 2) + little(0, 2) + little(1, 2) + little(1, 2) + little(quint64(directorySize), 4)
            + little(quint64(zip.directoryAt), 4);
    out += little(quint64(comment.size()), 2) + comment;
    return zip;
}

// A PDF of one empty page tree whose trailer ends "startxref", the table's offset, "%%EOF" and
// a line end.
struct PdfFile
{
    QByteArray bytes;
    qsizetype tableAt = 0;
};

inline PdfFile pdfFile()
{
    PdfFile pdf;
    QByteArray &out = pdf.bytes;
    out = "%PDF-1.4\n";
    const qsizetype catalog = out.size();
    out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const qsizetype pages = out.size();
    out += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    pdf.tableAt = out.size();
    out += "xref\n0 3\n0000000000 65535 f \n" + QByteArray::number(catalog).rightJustified(10, '0') + " 00000 n \n"
        + QByteArray::number(pages).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(pdf.tableAt) + "\n%%EOF\n";
    return pdf;
}

} // namespace korvath::test
