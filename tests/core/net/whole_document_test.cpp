// A downloaded document is whole when both its ends are there: the ZIP container's end records
// agree with it, the PDF's trailer closes it.
#include "core/net/whole_document.h"

#include "dev_spreadsheet.h"
#include "test_main.h"
#include "whole_files.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;

class WholeDocumentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void zip_data();
    void zip();
    void pdf_data();
    void pdf();
};

void WholeDocumentTest::zip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");
    const auto changed = [](const ZipFile &zip, qsizetype at, quint64 value, int width) {
        QByteArray bytes = zip.bytes;
        putLittle(bytes, at, value, width);
        return bytes;
    };
    const ZipFile plain = zipFile();
    const qsizetype end = plain.endAt;
    QTest::newRow("whole") << plain.bytes << true;
    QTest::newRow("a workbook as the stand-in writes it")
        << devserver::spreadsheetBytes("sheet", [](lxw_worksheet *) {}) << true;
    QTest::newRow("with a comment") << zipFile("made here").bytes << true;
    QTest::newRow("ZIP64 end records") << zipFile({}, true).bytes << true;
    QTest::newRow("one byte short") << plain.bytes.chopped(1) << false;
    QTest::newRow("cut halfway") << plain.bytes.left(plain.bytes.size() / 2) << false;
    QTest::newRow("a comment cut short") << zipFile("made here").bytes.chopped(3) << false;
    QTest::newRow("only its first bytes") << QByteArray("PK\x03\x04") << false;
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("a byte after the end") << plain.bytes + 'x' << false;
    QTest::newRow("no local header first") << QByteArray("XX") + plain.bytes.mid(2) << false;
    QTest::newRow("a second disk") << changed(plain, end + 4, 1, 2) << false;
    QTest::newRow("fewer entries here than in all") << changed(plain, end + 8, 0, 2) << false;
    QTest::newRow("no entries") << changed(plain, end + 8, 0, 2).replace(end + 10, 2, little(0, 2)) << false;
    QTest::newRow("a directory larger than its room") << changed(plain, end + 12, quint64(end - plain.directoryAt + 1), 4) << false;
    QTest::newRow("a directory that starts elsewhere") << changed(plain, end + 16, quint64(plain.directoryAt - 1), 4) << false;
    QTest::newRow("a directory past the end record") << changed(plain, end + 16, quint64(end + 1), 4) << false;
    QTest::newRow("an entry's local header elsewhere") << changed(plain, plain.directoryAt + 42, 1, 4) << false;
    QTest::newRow("an entry's local header past the directory") << changed(plain, plain.directoryAt + 42, quint64(end), 4) << false;
    const ZipFile wide = zipFile({}, true);
    QTest::newRow("ZIP64: a locator pointing elsewhere") << changed(wide, wide.locatorAt + 8, 0, 8) << false;
    QTest::newRow("ZIP64: a locator past itself") << changed(wide, wide.locatorAt + 8, quint64(wide.locatorAt), 8) << false;
    QTest::newRow("ZIP64: a record of another size") << changed(wide, wide.zip64EndAt + 4, 40, 8) << false;
    QTest::newRow("ZIP64: its directory elsewhere") << changed(wide, wide.zip64EndAt + 48, 1, 8) << false;
    QTest::newRow("ZIP64: without its locator")
        << QByteArray(wide.bytes).replace(wide.locatorAt, 4, "XXXX") << false;
}

void WholeDocumentTest::zip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    QCOMPARE(wholeZip(bytes), whole);
}

void WholeDocumentTest::pdf_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");
    const PdfFile plain = pdfFile();
    const QByteArray closing = "startxref\n" + QByteArray::number(plain.tableAt) + "\n%%EOF\n";
    const qsizetype closesAt = plain.bytes.size() - closing.size();
    const auto closedWith = [&plain, closesAt](const QByteArray &last) -> QByteArray { return plain.bytes.left(closesAt) + last; };
    QByteArray written;
    {
        QBuffer buffer(&written);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(QPoint(40, 40), QStringLiteral("گزارش"));
    }
    QTest::newRow("whole") << plain.bytes << true;
    QTest::newRow("as Qt writes one") << written << true;
    QTest::newRow("line ends after its marker") << plain.bytes + "\r\n \r\n" << true;
    QTest::newRow("no line end after its marker") << plain.bytes.chopped(1) << true;
    QTest::newRow("a cross-reference stream") << closedWith("startxref\n9\n%%EOF") << true;
    QTest::newRow("without its marker's last letter") << plain.bytes.chopped(2) << false;
    QTest::newRow("cut halfway") << plain.bytes.left(plain.bytes.size() / 2) << false;
    QTest::newRow("only its first bytes") << QByteArray("%PDF-1.7") << false;
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("text after its marker") << plain.bytes + "trailing" << false;
    QTest::newRow("line ends to its last kilobyte") << plain.bytes + QByteArray(1023, '\n') << true;
    QTest::newRow("line ends past its last kilobyte") << plain.bytes + QByteArray(1024, '\n') << false;
    QTest::newRow("not a PDF at its start") << QByteArray("%PDX-") + plain.bytes.mid(5) << false;
    QTest::newRow("no startxref") << closedWith("%%EOF\n") << false;
    QTest::newRow("no offset") << closedWith("startxref\n%%EOF\n") << false;
    QTest::newRow("text between the offset and the marker") << closedWith("startxref\n" + QByteArray::number(plain.tableAt) + " x\n%%EOF\n") << false;
    QTest::newRow("an offset at its own digits") << closedWith("startxref\n" + QByteArray::number(closesAt + 10) + "\n%%EOF\n") << false;
    QTest::newRow("an offset past the end") << closedWith("startxref\n999999\n%%EOF\n") << false;
    QTest::newRow("an offset at no table") << closedWith("startxref\n3\n%%EOF\n") << false;
    QTest::newRow("an offset of 19 digits") << closedWith("startxref\n0000000000000000009\n%%EOF\n") << false;
}

void WholeDocumentTest::pdf()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    QCOMPARE(wholePdf(bytes), whole);
}

KORVATH_TEST_MAIN(WholeDocumentTest)
#include "whole_document_test.moc"
