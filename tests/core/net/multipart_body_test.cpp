/*
 * Pins down, byte for byte, what MultipartBody and the builders on top of it produce, which input
 * they refuse by throwing std::invalid_argument, and what becomes of the parts' memory. The layout
 * tests compare bytes() with a literal; the refusal tests then check that a failed call left no
 * trace in the body. The boundary tests take a string from uploadBoundary or requestBoundary under
 * a fake clock and feed it back into a body, so generator and validator are held to agree.
 */
#include "core/net/byte_wipe.h"
#include "core/net/multipart_body.h"
#include "core/net/upload_rules.h"

#include "fake_clock.h"
#include "test_main.h"

#include <QCryptographicHash>
#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace korvath;

// The expected bodies are written out by hand from the form-data rules, CR LF spelled out.
class MultipartBodyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void profileImageBody();
    void cmsImageBody();
    void corporateDocumentBody();
    void textPartAlone();
    // Qt Test runs a slot once per row of the slot named the same plus "_data", so the two names
    // must change together.
    void refusesForgedHeaders_data();
    void refusesForgedHeaders();
    void refusesTextHoldingBoundary();
    void boundaryCharacters_data();
    void boundaryCharacters();
    void uploadBoundaryFromClock();
    void requestBoundaryFromTheRequest();
    void partsAreZeroedWhenTheBodyGoes();
};

namespace {

// What the zeroing saw of each buffer, copied before it was freed.
QList<QByteArray> multipartWiped;

} // namespace

void MultipartBodyTest::partsAreZeroedWhenTheBodyGoes()
{
    multipartWiped.clear();
    // The lambda captures nothing and reaches the list at namespace scope. It has to copy the
    // bytes, as the pointer is of no use once the buffer is freed.
    wipeWatch() = [](const char *data, qsizetype size) { multipartWiped.append(QByteArray(data, size)); };
    {
        // The korvath:: is needed: this class has a slot of the same name without parameters,
        // which would hide the builder in unqualified lookup.
        MultipartBody body = korvath::corporateDocumentBody(u"b-1"_s, "{}", "%PDF-secret", u"pdf"_s, "application/pdf");
        // Moving hands the parts over without wiping them; the copy bytes() gives is the caller's.
        MultipartBody moved = std::move(body);
        const QByteArray sent = moved.bytes();
        QVERIFY(sent.contains("%PDF-secret"));
        QVERIFY(multipartWiped.isEmpty());
        // The parts go back into the object declared first. At the closing brace moved is
        // destroyed before body, so the count of 2 below also shows that a moved-from body reports
        // no buffer of its own.
        body = std::move(moved);
        QVERIFY(multipartWiped.isEmpty());
        QVERIFY(body.bytes().contains("%PDF-secret"));
    }
    // Unhooked only after the block, since the wipes happen in the destructors at its closing
    // brace, and before wipeBytes is called directly below.
    wipeWatch() = nullptr;
    // The metadata part and the file part, each all zeros by the time it was let go.
    QCOMPARE(multipartWiped.size(), 2);
    for (const QByteArray &part : std::as_const(multipartWiped)) {
        // Without this an empty buffer would pass the next comparison trivially, as zero bytes
        // equal zero bytes.
        QVERIFY(part.size() > 0);
        QCOMPARE(part, QByteArray(part.size(), '\0'));
    }

    // A wipe of a buffer another holder still shares lets go of it and leaves that copy alone.
    QByteArray held("private bytes");
    // QByteArray shares its buffer on copy, so both names point at the same bytes here; zeroing in
    // place would destroy other as well.
    const QByteArray other = held;
    wipeBytes(held);
    QVERIFY(held.isEmpty());
    QCOMPARE(other, QByteArray("private bytes"));
}

void MultipartBodyTest::profileImageBody()
{
    // The literal macro takes the length from the array, so the NUL inside survives where a plain
    // char pointer would stop at it. The bytes also hold a delimiter-like line for a different
    // boundary, which must pass through unrefused and unaltered.
    const QByteArray picture = QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\r\n--vesk-other\r\nend");
    const MultipartBody body = korvath::profileImageBody(u"vesk-profile-1700000000123000"_s, picture);

    const QByteArray expected = QByteArrayLiteral(
        "--vesk-profile-1700000000123000\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"profile-image\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n"
        "\x89PNG\r\n\x1a\n\0\r\n--vesk-other\r\nend"
        "\r\n"
        "--vesk-profile-1700000000123000--\r\n");
    QCOMPARE(body.bytes(), expected);
    QCOMPARE(body.contentType(), QByteArray("multipart/form-data; boundary=vesk-profile-1700000000123000"));
}

void MultipartBodyTest::cmsImageBody()
{
    const QByteArray picture = QByteArrayLiteral("RIFF\0\0\0\0WEBP");
    const MultipartBody body = korvath::cmsImageBody(u"vesk-1700000000123000"_s, u"/files/cms/اخبار"_s, picture,
                                                     u"webp"_s, "image/webp");

    // The path goes out as UTF-8 without a Content-Type line, and the file is named after the
    // boundary plus the extension passed in: vesk-1700000000123000 and webp give
    // vesk-1700000000123000.webp.
    const QByteArray expected = QByteArrayLiteral(
        "--vesk-1700000000123000\r\n"
        "Content-Disposition: form-data; name=\"path\"\r\n"
        "\r\n"
        "/files/cms/\xd8\xa7\xd8\xae\xd8\xa8\xd8\xa7\xd8\xb1"
        "\r\n"
        "--vesk-1700000000123000\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"vesk-1700000000123000.webp\"\r\n"
        "Content-Type: image/webp\r\n"
        "\r\n"
        "RIFF\0\0\0\0WEBP"
        "\r\n"
        "--vesk-1700000000123000--\r\n");
    QCOMPARE(body.bytes(), expected);
    QCOMPARE(body.contentType(), QByteArray("multipart/form-data; boundary=vesk-1700000000123000"));
}

void MultipartBodyTest::corporateDocumentBody()
{
    const QByteArray metadata = QByteArrayLiteral(
        "{\"data\":{\"contentType\":\"application/pdf\",\"title\":\"\xda\xaf\xd8\xb2\xd8\xa7\xd8\xb1\xd8\xb4\"}}");
    // Bare LFs and bytes that are not valid UTF-8 show that content is neither given new line
    // endings nor re-encoded. Its own last LF stays, followed by the CR LF that belongs to the
    // delimiter.
    const QByteArray document = QByteArrayLiteral("%PDF-1.7\n\xe2\xe3\xcf\xd3\n%%EOF\n");
    const MultipartBody body = korvath::corporateDocumentBody(u"vesk-document-1700000000123000"_s, metadata, document,
                                                              u"pdf"_s, "application/pdf");

    const QByteArray expected = QByteArrayLiteral(
        "--vesk-document-1700000000123000\r\n"
        "Content-Disposition: form-data; name=\"metadata\"\r\n"
        "Content-Type: application/json\r\n"
        "\r\n"
        "{\"data\":{\"contentType\":\"application/pdf\",\"title\":\"\xda\xaf\xd8\xb2\xd8\xa7\xd8\xb1\xd8\xb4\"}}"
        "\r\n"
        "--vesk-document-1700000000123000\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"document.pdf\"\r\n"
        "Content-Type: application/pdf\r\n"
        "\r\n"
        "%PDF-1.7\n\xe2\xe3\xcf\xd3\n%%EOF\n"
        "\r\n"
        "--vesk-document-1700000000123000--\r\n");
    QCOMPARE(body.bytes(), expected);
}

void MultipartBodyTest::textPartAlone()
{
    // An empty value still has its empty line; a name in Persian is written as UTF-8.
    MultipartBody body(u"b"_s);
    body.addText(u"نام"_s, QString());
    body.addText(u"n"_s, u"v"_s);
    // For the empty value the first lone CR LF ends the headers and the second, after zero bytes
    // of content, leads into the next delimiter.
    const QByteArray expected = QByteArrayLiteral(
        "--b\r\n"
        "Content-Disposition: form-data; name=\"\xd9\x86\xd8\xa7\xd9\x85\"\r\n"
        "\r\n"
        "\r\n"
        "--b\r\n"
        "Content-Disposition: form-data; name=\"n\"\r\n"
        "\r\n"
        "v"
        "\r\n"
        "--b--\r\n");
    QCOMPARE(body.bytes(), expected);
}

void MultipartBodyTest::refusesForgedHeaders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("content");

    const QString name = u"file"_s;
    const QString fileName = u"a.png"_s;
    const QByteArray type = "image/png";
    const QByteArray content = "x";

    // Each row spoils one argument and keeps the rest valid, so a throw can only come from that
    // one. Here the quote would close the name early and smuggle in a second filename parameter.
    QTest::newRow("quote in name") << u"file\"; filename=\"x"_s << fileName << type << content;
    QTest::newRow("cr in name") << u"fi\rle"_s << fileName << type << content;
    QTest::newRow("lf in name") << u"fi\nle"_s << fileName << type << content;
    QTest::newRow("quote in file name") << name << u"a\".png"_s << type << content;
    QTest::newRow("line break in file name") << name << u"a.png\r\nX-Evil: 1"_s << type << content;
    QTest::newRow("line break in content type") << name << fileName << QByteArray("image/png\r\nX-Evil: 1") << content;
    QTest::newRow("empty content type") << name << fileName << QByteArray() << content;
    QTest::newRow("content holds the delimiter") << name << fileName << type
                                                 << QByteArray("abc\r\n--bnd--\r\n");
    // No line break is needed in the content itself: the CR LF that ends the headers stands right
    // before it and would complete a delimiter line.
    QTest::newRow("content starts with the delimiter") << name << fileName << type << QByteArray("--bnd");
}

void MultipartBodyTest::refusesForgedHeaders()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, content);

    // A body without parts is just its closing delimiter, so the final comparison would catch a
    // part half written before the throw. Rows with a bad file name skip addPart, which would have
    // nothing left to refuse.
    MultipartBody body(u"bnd"_s);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, body.addFile(name, fileName, contentType, content));
    // A part without a file name is held to the same rules for everything else.
    if (fileName == u"a.png")
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, body.addPart(name, contentType, content));
    // Nothing was added by the refused calls.
    QCOMPARE(body.bytes(), QByteArray("--bnd--\r\n"));
}

void MultipartBodyTest::refusesTextHoldingBoundary()
{
    MultipartBody body(u"bnd"_s);
    // The delimiter is refused even in the middle of a line, where it could not act as one; with a
    // single hyphen the same text is accepted below.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, body.addText(u"path"_s, u"/files/cms/--bnd"_s));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, body.addText(u"pa\"th"_s, u"/files/cms"_s));
    body.addText(u"path"_s, u"/files/cms/-bnd"_s);
    QVERIFY(body.bytes().contains("/files/cms/-bnd\r\n--bnd--\r\n"));
}

void MultipartBodyTest::boundaryCharacters_data()
{
    QTest::addColumn<QString>("boundary");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("upload form") << u"vesk-document-1700000000123000"_s << true;
    // 70 characters is the longest boundary the multipart standard allows; the row with 71 tests
    // the other side of the limit.
    QTest::newRow("70 characters") << QString(70, u'a') << true;
    QTest::newRow("inner space and specials") << u"a b'()+_,-./:=?"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("71 characters") << QString(71, u'a') << false;
    // A space is refused for its place, not as a character: the accepted row above has one inside.
    QTest::newRow("trailing space") << u"abc "_s << false;
    QTest::newRow("quote") << u"a\"b"_s << false;
    QTest::newRow("semicolon") << u"a;b"_s << false;
    QTest::newRow("line break") << u"a\r\nb"_s << false;
    QTest::newRow("non-ascii") << u"مرز"_s << false;
}

void MultipartBodyTest::boundaryCharacters()
{
    QFETCH(QString, boundary);
    QFETCH(bool, accepted);

    if (accepted) {
        const MultipartBody body(boundary);
        QCOMPARE(body.contentType(), "multipart/form-data; boundary=" + boundary.toLatin1());
    } else {
        // Braces matter: with parentheses the statement would declare a new variable called
        // boundary instead of building a body from the fetched one.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MultipartBody{boundary});
    }
}

void MultipartBodyTest::uploadBoundaryFromClock()
{
    test::FakeClock clock(QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    test::FakeClock::Scope scope(clock);

    // The digits are the clock's time in microseconds: 1700000000123 ms becomes 1700000000123000,
    // and one millisecond more ends in 124000.
    QCOMPARE(uploadBoundary(kProfileBoundaryPrefix), u"vesk-profile-1700000000123000"_s);
    QCOMPARE(uploadBoundary(kCmsBoundaryPrefix), u"vesk-1700000000123000"_s);
    clock.advance(std::chrono::milliseconds(1));
    QCOMPARE(uploadBoundary(kDocumentBoundaryPrefix), u"vesk-document-1700000000124000"_s);

    // The boundaries are usable as they are.
    const MultipartBody body = korvath::profileImageBody(uploadBoundary(kProfileBoundaryPrefix), "x");
    QVERIFY(body.bytes().startsWith("--vesk-profile-1700000000124000\r\n"));
}

void MultipartBodyTest::requestBoundaryFromTheRequest()
{
    test::FakeClock clock(QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    test::FakeClock::Scope scope(clock);
    const QByteArray request = R"({"requestId":"r-1","altchaToken":"t-1"})";
    const QString boundary = requestBoundary(kDocumentBoundaryPrefix, request);
    // The prefix, then 40 digits of the request's SHA-256.
    QCOMPARE(boundary, u"vesk-document-"_s + QString::fromLatin1(QCryptographicHash::hash(request, QCryptographicHash::Sha256).toHex().left(40)));
    // The same request later: the same boundary. Another request: another.
    clock.advance(std::chrono::seconds(30));
    // Half a minute has passed on the fake clock, so a boundary that drew on the time would differ
    // here.
    QCOMPARE(requestBoundary(kDocumentBoundaryPrefix, request), boundary);
    QVERIFY(requestBoundary(kDocumentBoundaryPrefix, R"({"requestId":"r-2","altchaToken":"t-1"})") != boundary);
    // The digest is cut to fit the length limit: the 14 characters of the prefix plus 40 make 54,
    // while all 64 hex digits would make 78 and be refused.
    const MultipartBody body(boundary);
    QCOMPARE(body.contentType(), "multipart/form-data; boundary=" + boundary.toLatin1());
}

KORVATH_TEST_GUILESS_MAIN(MultipartBodyTest)
#include "multipart_body_test.moc"
