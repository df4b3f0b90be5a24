// The readers and checks behind the documents, reports, rules and messages pages: what a reply
// must hold to be shown, what a request carries.
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"
#include "corporate/corporate_page_replies.h"
#include "test_main.h"
#include "whole_files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// The text is wrapped in brackets before parsing so that a bare value such as "true" or "null" can
// be read as well as an object or a list. If the text does not parse, the array is empty and
// first() gives an undefined value instead of failing, so a typo in a row would look like a
// refused reply.
QJsonValue repliesJson(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]");
    return document.array().first();
}

// Turns a reader's outcome into one string a row can compare: empty when the step returns, the
// user message when it throws PortalFailure. Other exception types pass through and fail the test.
QString repliesFailure(const std::function<void()> &step)
{
    try {
        step();
    } catch (const PortalFailure &failure) {
        // A failure with an unknown outcome gets its own marker, so it cannot pass for the plain
        // refusal message a test expects.
        return failure.outcomeUnknown() ? u"(outcome unknown)"_s : failure.userMessage();
    }
    return QString();
}

// Joins the pairs in the order they are held and without percent-encoding, so a comparison pins
// both the order and the raw values. An empty query gives an empty string.
QString repliesQuery(const CorporateQuery &query)
{
    QStringList parts;
    for (const auto &[key, value] : query)
        parts.append(key + u'=' + value);
    return parts.join(u'&');
}

} // namespace

class CorporateRepliesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void downloadCheck_data();
    void downloadCheck();
    void uploadMetadata_data();
    void uploadMetadata();
    void uploadReceipt_data();
    void uploadReceipt();
    void reportDetail_data();
    void reportDetail();
    void reportRangeAndExport();
    void policyRecord_data();
    void policyRecord();
    void fiscalStart_data();
    void fiscalStart();
    void duplicateRules_data();
    void duplicateRules();
    void messageDetail_data();
    void messageDetail();
    void messagesQuery_data();
    void messagesQuery();
};

void CorporateRepliesTest::downloadCheck_data()
{
    // Digest and size are taken from these 22 unaltered bytes, so each row changes just one side
    // of the comparison.
    const QByteArray bytes("%PDF-1.7 private paper");
    const QString digest = documentDigest(bytes);
    QTest::addColumn<QByteArray>("bytes");
    // The column holds a JSON value, not a number, so that one row can give the size as text.
    QTest::addColumn<QJsonValue>("size");
    QTest::addColumn<QString>("sha256");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << bytes << QJsonValue(bytes.size()) << digest << true;
    // The digest is matched without regard to case.
    QTest::newRow("digest in capitals") << bytes << QJsonValue(bytes.size()) << digest.toUpper() << true;
    QTest::newRow("one byte more") << bytes + 'x' << QJsonValue(bytes.size()) << digest << false;
    QTest::newRow("one byte less") << bytes.chopped(1) << QJsonValue(bytes.size()) << digest << false;
    // The length stays at 22, so only the digest can tell this row apart. The copy is needed
    // because replace() works in place.
    QTest::newRow("one byte changed") << QByteArray(bytes).replace(0, 1, "&") << QJsonValue(bytes.size()) << digest << false;
    QTest::newRow("size as text") << bytes << QJsonValue(QString::number(bytes.size())) << digest << false;
    QTest::newRow("no digest") << bytes << QJsonValue(bytes.size()) << QString() << false;
}

void CorporateRepliesTest::downloadCheck()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QJsonValue, size);
    QFETCH(QString, sha256);
    QFETCH(bool, matches);
    QJsonObject data{{u"sizeBytes"_s, size}};
    // An empty column value leaves the key out altogether, so the "no digest" row tests a record
    // without sha256: a matching size alone is not enough.
    if (!sha256.isEmpty())
        data.insert(u"sha256"_s, sha256);
    QCOMPARE(documentDownloadMatches(bytes, QJsonObject{{u"data"_s, data}}), matches);
    // The digest is lower-case hexadecimal of SHA-256.
    QCOMPARE(documentDigest("abc"), u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
}

// The first two flags are what the form holds, the last two what must be sent. Kind 1 forces
// internalOnly to true, and an internal document is sent as unpublished whatever the form says:
// false and true go in for kind 1, true and false come out.
void CorporateRepliesTest::uploadMetadata_data()
{
    QTest::addColumn<int>("documentKind");
    QTest::addColumn<bool>("internalOnly");
    QTest::addColumn<bool>("published");
    QTest::addColumn<bool>("sentInternal");
    QTest::addColumn<bool>("sentPublished");
    QTest::newRow("identity paper is always internal") << 1 << false << true << true << false;
    QTest::newRow("financial, published") << 2 << false << true << false << true;
    QTest::newRow("internal is never published") << 3 << true << true << true << false;
    QTest::newRow("other, kept back") << 3 << false << false << false << false;
}

void CorporateRepliesTest::uploadMetadata()
{
    QFETCH(int, documentKind);
    QFETCH(bool, internalOnly);
    QFETCH(bool, published);
    QFETCH(bool, sentInternal);
    QFETCH(bool, sentPublished);
    OrderedJson values = OrderedJson::object();
    values["title"] = "سند";
    values["occurredOn"] = "2024-05-01";
    values["documentKind"] = documentKind;
    values["internalOnly"] = internalOnly;
    values["published"] = published;
    // These eight bytes are where sizeBytes 8 in the expected text comes from.
    const PickedPrivateFile file{QByteArray("%PDF-1.4"), u"scan.pdf"_s, u"application/pdf"_s};
    const OrderedJson metadata = documentUploadMetadata(4, u"m-7"_s, values, u"r-1"_s, u"t-1"_s, file, documentDigest(file.bytes));
    // Comparing the whole text pins key order as well as values. The date moves to the top level
    // while the title goes into data, and internalOnly appears in both places, which is why %1 is
    // used twice. The form gives no disclosure details beyond published, so the names and amounts
    // stay hidden and the summary is empty.
    QCOMPARE(QString::fromUtf8(orderedJsonText(metadata)),
             uR"({"ownerKind":4,"ownerId":"m-7","occurredOn":"2024-05-01","requestId":"r-1","altchaToken":"t-1",)"
             uR"("internalOnly":%1,"data":{"title":"سند","fileName":"scan.pdf","contentType":"application/pdf",)"
             uR"("sizeBytes":8,"sha256":"%2","documentKind":%3,"internalOnly":%1,)"
             uR"("disclosure":{"published":%4,"showName":false,"showAmount":false,"publicSummary":""}}})"_s
                 .arg(sentInternal ? u"true"_s : u"false"_s, documentDigest(file.bytes), QString::number(documentKind),
                      sentPublished ? u"true"_s : u"false"_s));
}

// A receipt counts only if it repeats the request's id and carries a version that is a string. An
// empty version still passes; a missing or numeric one does not.
void CorporateRepliesTest::uploadReceipt_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("complete");
    QTest::newRow("id and version") << QByteArray(R"({"id":"r-1","version":"v2"})") << true;
    QTest::newRow("empty version") << QByteArray(R"({"id":"r-1","version":""})") << true;
    QTest::newRow("no version") << QByteArray(R"({"id":"r-1"})") << false;
    QTest::newRow("version a number") << QByteArray(R"({"id":"r-1","version":2})") << false;
    QTest::newRow("another id") << QByteArray(R"({"id":"r-2","version":"v"})") << false;
    QTest::newRow("true") << QByteArray("true") << false;
}

void CorporateRepliesTest::uploadReceipt()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, complete);
    QCOMPARE(documentReceiptComplete(repliesJson(reply), u"r-1"_s), complete);
}

void CorporateRepliesTest::reportDetail_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("its own") << QByteArray(R"({"row":{"id":"s-1","state":2},"sourcesCurrent":true})") << true;
    QTest::newRow("another id") << QByteArray(R"({"row":{"id":"s-2"}})") << false;
    // The right id at the top level does not help: it is read from inside "row".
    QTest::newRow("no row") << QByteArray(R"({"id":"s-1"})") << false;
    QTest::newRow("row no object") << QByteArray(R"({"row":"s-1"})") << false;
    QTest::newRow("a list") << QByteArray(R"([{"row":{"id":"s-1"}}])") << false;
}

void CorporateRepliesTest::reportDetail()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    // Each refused shape must give the same user message, and an accepted reply must not throw;
    // the returned value is not looked at here.
    QCOMPARE(repliesFailure([&] { reportDetailReply(repliesJson(reply), u"s-1"_s); }),
             accepted ? QString() : u"جزئیات گزارش دریافت نشد."_s);
}

void CorporateRepliesTest::reportRangeAndExport()
{
    QCOMPARE(repliesQuery(reportRangeQuery(QJsonObject())), QString());
    // An empty or null limit is left out of the query, not sent as a blank value.
    QCOMPARE(repliesQuery(reportRangeQuery(QJsonObject{{u"from"_s, u""_s}, {u"to"_s, QJsonValue::Null}})), QString());
    // A full timestamp is cut to its date, so 2024-03-20T00:00:00.000Z is sent as 2024-03-20.
    QCOMPARE(repliesQuery(reportRangeQuery(QJsonObject{{u"from"_s, u"2024-03-20T00:00:00.000Z"_s}, {u"to"_s, u"2024-06-20"_s}})),
             u"from=2024-03-20&to=2024-06-20"_s);
    // A ZIP container, whole: its first bytes are not enough.
    QVERIFY(reportExportAccepted(test::zipFile().bytes));
    // Losing only the last byte is enough for a refusal, so the end of the archive is checked too.
    QVERIFY(!reportExportAccepted(test::zipFile().bytes.chopped(1)));
    QVERIFY(!reportExportAccepted("PK\x03\x04"));
    QVERIFY(!reportExportAccepted("PK\x03"));
    QVERIFY(!reportExportAccepted("%PDF-1.7"));
    QVERIFY(!reportExportAccepted(QByteArray()));
}

// Both id and version must be strings and data must be an object; an empty object is enough.
void CorporateRepliesTest::policyRecord_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("record") << QByteArray(R"({"id":"p","version":"v","data":{}})") << true;
    QTest::newRow("id a number") << QByteArray(R"({"id":1,"version":"v","data":{}})") << false;
    QTest::newRow("no version") << QByteArray(R"({"id":"p","data":{}})") << false;
    QTest::newRow("data a list") << QByteArray(R"({"id":"p","version":"v","data":[]})") << false;
    QTest::newRow("null") << QByteArray("null") << false;
}

void CorporateRepliesTest::policyRecord()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    QCOMPARE(repliesFailure([&] { policyRecordReply(repliesJson(reply)); }), accepted ? QString() : u"نسخهٔ معتبر دریافت نشد."_s);
}

// The limits are those of the Solar Hijri calendar: 31 days in months 1 to 6, 30 from month 7, and
// 29 in month 12, whose 30th day exists only in leap years. The rows sit on either side of these
// limits, and a missing, null or text value is refused.
void CorporateRepliesTest::fiscalStart_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("valid");
    QTest::newRow("12/30") << QByteArray(R"({"fiscalStartMonth":12,"fiscalStartDay":30})") << false;
    QTest::newRow("12/29") << QByteArray(R"({"fiscalStartMonth":12,"fiscalStartDay":29})") << true;
    QTest::newRow("7/31") << QByteArray(R"({"fiscalStartMonth":7,"fiscalStartDay":31})") << false;
    QTest::newRow("7/30") << QByteArray(R"({"fiscalStartMonth":7,"fiscalStartDay":30})") << true;
    QTest::newRow("6/31") << QByteArray(R"({"fiscalStartMonth":6,"fiscalStartDay":31})") << true;
    QTest::newRow("1/1") << QByteArray(R"({"fiscalStartMonth":1,"fiscalStartDay":1})") << true;
    QTest::newRow("day 0") << QByteArray(R"({"fiscalStartMonth":1,"fiscalStartDay":0})") << false;
    QTest::newRow("month 13") << QByteArray(R"({"fiscalStartMonth":13,"fiscalStartDay":1})") << false;
    QTest::newRow("no day") << QByteArray(R"({"fiscalStartMonth":1,"fiscalStartDay":null})") << false;
    QTest::newRow("no month") << QByteArray(R"({"fiscalStartDay":1})") << false;
    QTest::newRow("day as text") << QByteArray(R"({"fiscalStartMonth":1,"fiscalStartDay":"1"})") << false;
}

void CorporateRepliesTest::fiscalStart()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, valid);
    QCOMPARE(policyFiscalStartValid(OrderedJson::parse(data.toStdString())), valid);
}

void CorporateRepliesTest::duplicateRules_data()
{
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<bool>("duplicated");
    QTest::newRow("approval and publication") << QByteArray(R"([{"ownerKind":4,"stage":2,"documentKind":3},{"ownerKind":4,"stage":3,"documentKind":3}])") << false;
    // Rules are the same when ownerKind, stage and documentKind agree; a different minimumCount
    // does not set them apart.
    QTest::newRow("same three") << QByteArray(R"([{"ownerKind":4,"stage":2,"documentKind":3,"minimumCount":1},{"ownerKind":4,"stage":2,"documentKind":3,"minimumCount":2}])") << true;
    // A null stage and an absent one count as equal.
    QTest::newRow("both stages empty") << QByteArray(R"([{"ownerKind":4,"stage":null,"documentKind":3},{"ownerKind":4,"documentKind":3}])") << true;
    QTest::newRow("other kinds") << QByteArray(R"([{"ownerKind":4,"stage":2,"documentKind":3},{"ownerKind":5,"stage":2,"documentKind":3}])") << false;
    QTest::newRow("one rule") << QByteArray(R"([{"ownerKind":4}])") << false;
    QTest::newRow("none") << QByteArray("[]") << false;
}

void CorporateRepliesTest::duplicateRules()
{
    QFETCH(QByteArray, rules);
    QFETCH(bool, duplicated);
    OrderedJson data = OrderedJson::object();
    data["attachmentRules"] = OrderedJson::parse(rules.toStdString());
    QCOMPARE(policyRulesDuplicated(data), duplicated);
}

void CorporateRepliesTest::messageDetail_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("its own") << QByteArray(R"({"id":7,"subject":"s","body":"متن"})") << true;
    QTest::newRow("empty body") << QByteArray(R"({"id":7,"body":""})") << true;
    QTest::newRow("another id") << QByteArray(R"({"id":8,"body":"متن"})") << false;
    // The id must be the number 7; the text "7" is not converted.
    QTest::newRow("id as text") << QByteArray(R"({"id":"7","body":"متن"})") << false;
    QTest::newRow("no body") << QByteArray(R"({"id":7})") << false;
    QTest::newRow("body a list") << QByteArray(R"({"id":7,"body":["a"]})") << false;
}

void CorporateRepliesTest::messageDetail()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    QCOMPARE(repliesFailure([&] { messageDetailReply(repliesJson(reply), 7); }), accepted ? QString() : u"پیام معتبر دریافت نشد."_s);
}

void CorporateRepliesTest::messagesQuery_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("filter"); // -1 all, 0 unread, 1 read
    QTest::addColumn<QString>("query");
    QTest::newRow("all") << 1 << QString() << -1 << u"page=1&pageSize=20"_s;
    QTest::newRow("unread") << 2 << QString() << 0 << u"page=2&pageSize=20&isRead=false"_s;
    QTest::newRow("read") << 1 << QString() << 1 << u"page=1&pageSize=20&isRead=true"_s;
    // Spaces at both ends are cut before sending, and a search that is blank after that is left
    // out, as the next row shows.
    QTest::newRow("trimmed search") << 1 << u"  سود  "_s << -1 << u"page=1&pageSize=20&search=سود"_s;
    QTest::newRow("blank search") << 1 << u" \t "_s << -1 << u"page=1&pageSize=20"_s;
}

void CorporateRepliesTest::messagesQuery()
{
    QFETCH(int, page);
    QFETCH(QString, search);
    QFETCH(int, filter);
    QFETCH(QString, query);
    // Maps the column to three states: -1 becomes no filter, 0 becomes false and 1 becomes true,
    // so isRead appears only for the last two.
    const std::optional<bool> readFilter = filter < 0 ? std::nullopt : std::optional<bool>(filter == 1);
    // The namespace is needed because the plain name would find this slot, which takes no
    // arguments.
    QCOMPARE(repliesQuery(korvath::messagesQuery(page, search, readFilter)), query);
}

KORVATH_TEST_GUILESS_MAIN(CorporateRepliesTest)
#include "corporate_replies_test.moc"
