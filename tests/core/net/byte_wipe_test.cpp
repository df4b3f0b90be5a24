// Private bytes in the network client, against the stand-in server: every copy the client
// makes of an upload's body or of a download is zeroed when it lets go of it, and a holder
// that shares a buffer leaves the zeroing to the last one. What no test here can see are Qt's
// own buffers on the way (the reply's read buffer, the pieces its network thread copies, the
// TLS records), which the client never holds.
#include "core/net/byte_wipe.h"
#include "core/net/core_endpoints.h"
#include "core/net/multipart_body.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QtTest>

#include <algorithm>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

struct WipedBuffer
{
    const char *data;
    qsizetype size;
    bool zero;
};

// Every buffer zeroed, as the wipe saw it before it was freed.
QList<WipedBuffer> wipedBuffers;

void watchWipes(const char *data, qsizetype size)
{
    wipedBuffers.append({data, size, std::all_of(data, data + size, [](char c) { return c == 0; })});
}

bool wipedWhole(qsizetype size)
{
    return std::any_of(wipedBuffers.cbegin(), wipedBuffers.cend(), [size](const WipedBuffer &buffer) {
        return buffer.size == size && buffer.zero;
    });
}

// A document's bytes that say what they are: a PDF head, then a pattern.
QByteArray privateDocument(qsizetype size)
{
    QByteArray bytes("%PDF-1.7\n");
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes.append(char('a' + bytes.size() % 26));
    return bytes;
}

} // namespace

class ByteWipeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        wipedBuffers.clear();
        wipeWatch() = watchWipes;
        m_fixture = std::make_unique<PortalFixture>();
    }
    void cleanup()
    {
        m_fixture.reset();
        wipeWatch() = nullptr;
    }

    void theLastHolderZeroesWhereTheBytesLie();
    void aMultipartBodyIsOneBufferOfItsSize();
    void anUploadedBodyIsZeroedOnceSent();
    void downloadsLeaveNoCopyBehind_data();
    void downloadsLeaveNoCopyBehind();

private:
    std::unique_ptr<PortalFixture> m_fixture;
};

void ByteWipeTest::theLastHolderZeroesWhereTheBytesLie()
{
    QByteArray first = privateDocument(64);
    QByteArray second = first;
    const char *where = first.constData();
    // A holder that shares the buffer lets go of it and makes no copy of its own.
    wipeBytes(first);
    QVERIFY(first.isEmpty());
    QVERIFY(wipedBuffers.isEmpty());
    QCOMPARE(second, privateDocument(64));
    // The last holder zeroes the buffer itself, its whole room included.
    second.truncate(10);
    wipeBytes(second);
    QVERIFY(second.isEmpty());
    QCOMPARE(wipedBuffers.size(), 1);
    QVERIFY(wipedBuffers.first().data == where);
    QVERIFY(wipedBuffers.first().zero);
}

// A body that grew while it was written would have left its earlier buffer, holding the parts
// written so far, to the allocator unzeroed.
void ByteWipeTest::aMultipartBodyIsOneBufferOfItsSize()
{
    const MultipartBody body = corporateDocumentBody(u"b-1"_s, "{}", privateDocument(300000), u"pdf"_s, "application/pdf");
    const QByteArray sent = body.bytes();
    QVERIFY(sent.contains(privateDocument(300000)));
    QCOMPARE(sent.capacity(), sent.size());
}

void ByteWipeTest::anUploadedBodyIsZeroedOnceSent()
{
    m_fixture->signIn();
    const QString upload = PortalFixture::api(u"ProfileImage/Upload"_s);
    m_fixture->server.reply("POST", upload, DevReply::json(true));
    QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + privateDocument(200000);
    test::await(m_fixture->client->uploadProfileImage(picture));
    const QByteArray sent = m_fixture->server.requestsTo(upload).last().body;
    QVERIFY(sent.contains(picture));
    wipeBytes(picture);
    // The body the client wrote and handed to Qt, zeroed once its reply has gone.
    KORVATH_TRY_VERIFY(wipedWhole(sent.size()));
    for (const WipedBuffer &buffer : std::as_const(wipedBuffers))
        QVERIFY(buffer.zero);
}

void ByteWipeTest::downloadsLeaveNoCopyBehind_data()
{
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("grows"); // read without a declared length: the body moves as it grows
    const QByteArray document = privateDocument(1500000);
    QTest::newRow("declared length") << DevReply::raw(200, document, "application/pdf") << true << false;
    DevReply undeclared = DevReply::raw(200, document, "application/pdf");
    undeclared.omitContentLength = true;
    // A pause after the first part: the client has read it before the rest comes, so the body
    // must grow, however Qt would otherwise batch the reads of a loopback socket.
    undeclared.withStall(65536, 200);
    QTest::newRow("no declared length") << undeclared << true << true;
    QTest::newRow("refused by its type") << DevReply::raw(200, document, "text/html") << false << false;
}

void ByteWipeTest::downloadsLeaveNoCopyBehind()
{
    QFETCH(DevReply, reply);
    QFETCH(bool, accepted);
    QFETCH(bool, grows);
    m_fixture->signIn();
    m_fixture->server.reply("GET", PortalFixture::api(u"CorporateDocument/Download"_s), reply);
    QByteArray received;
    try {
        received = test::await(m_fixture->client->downloadResource(core::endpoints::corporateDocument, QueryItems{{u"id"_s, u"d-1"_s}}));
    } catch (const PortalFailure &) {
    }
    QCOMPARE(received.isEmpty(), !accepted);
    if (!accepted) {
        // What arrived before the type was refused is zeroed with the exchange.
        QVERIFY(wipedWhole(reply.body.size()));
        return;
    }
    QCOMPARE(received, reply.body);
    // Each buffer the body moved out of was zeroed; none holds the whole document.
    QCOMPARE(!wipedBuffers.isEmpty(), grows);
    for (const WipedBuffer &buffer : std::as_const(wipedBuffers))
        QVERIFY(buffer.zero && buffer.size < reply.body.size());
    // The caller's copy is the only one left: its wipe zeroes the document where it lies.
    const char *where = received.constData();
    wipedBuffers.clear();
    wipeBytes(received);
    QCOMPARE(wipedBuffers.size(), 1);
    QVERIFY(wipedBuffers.first().data == where);
    QCOMPARE(wipedBuffers.first().size, reply.body.size());
}

KORVATH_TEST_MAIN(ByteWipeTest)
#include "byte_wipe_test.moc"
