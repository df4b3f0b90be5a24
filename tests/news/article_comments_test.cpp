// The comment block of an article against the stand-in server.
#include "news/article_comments.h"
#include "test_main.h"
#include "test_paths.h"

#include "core/kit/data_section.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/length_limit.h"
#include "core/kit/page_navigator.h"
#include "core/net/portal_client.h"
#include "core/kit/text_block.h"
#include "sample_api.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "shown_widgets.h"

#include <QClipboard>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

namespace {

const QString listPath = PortalFixture::api(u"Comment/GetComments"_s);
const QString proofPath = PortalFixture::api(u"Altcha/Create"_s);
const QString createPath = PortalFixture::api(u"Comment/Create"_s);

// Builds one comment in the server's shape. The replies member is present even when there are
// none; listShapes covers malformed ones.
QJsonObject comment(const QString &author, const QString &text, QJsonArray replies = {})
{
    return QJsonObject{{u"authorName"_s, author}, {u"content"_s, text}, {u"replies"_s, replies}};
}

// A comment with replies nested `depth` levels below it, one per level.
QJsonObject chain(int depth)
{
    // Built from the innermost outwards, because a JSON object is copied into its parent and must
    // be complete by then. chain(2) makes level 2, wraps it in level 1 and that in level 0, so
    // chain(n) holds n + 1 comments.
    QJsonObject current = comment(u"سطح %1"_s.arg(depth), u"متن"_s);
    for (int level = depth - 1; level >= 0; --level)
        current = comment(u"سطح %1"_s.arg(level), u"متن"_s, QJsonArray{current});
    return current;
}

// Walks the whole tree of replies and returns the largest depth found; a comment without replies
// returns its own.
int deepest(const CommentView *view)
{
    int result = view->depth();
    for (const CommentView *reply : view->replies())
        result = qMax(result, deepest(reply));
    return result;
}

// Searches at all depths, so the texts of nested replies are included. Callers look for whole
// strings in the result, not for parts of them.
QStringList texts(const QWidget *root)
{
    QStringList result;
    for (const TextBlock *block : root->findChildren<TextBlock *>())
        result.append(block->text());
    return result;
}

} // namespace

class ArticleCommentsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application lays itself out right to left.
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }
    // Runs before each test and each data row. These defaults let a block load one comment and
    // complete a send; a test overrides a path with reply() for good or with replyOnce() for a
    // single request.
    void init()
    {
        m_fixture = std::make_unique<PortalFixture>();
        server().reply("POST", listPath, DevReply::json(QJsonArray{comment(u"سارا"_s, u"عالی بود"_s)}));
        server().reply("POST", proofPath, DevReply::json(QJsonObject{{u"challenge"_s, u"c-1"_s}, {u"salt"_s, u"s"_s}}));
        server().reply("POST", createPath, DevReply::json(true));
    }
    // Runs after the test function has returned, when the blocks held in its local variables are
    // already gone, so they do not outlive the client they point to.
    void cleanup() { m_fixture.reset(); }

    void validation_data();
    void validation();
    void nestingStopsAtSevenLevels();
    void listShapes_data();
    void listShapes();
    void sendsAndReloadsTheListOnce_data();
    void sendsAndReloadsTheListOnce();
    void failedSendKeepsTheForm_data();
    void failedSendKeepsTheForm();
    void unknownOutcomeLocksTheForm();
    void startsWithTheMembersNameAndEmail();
    void aLongNameStartsCutWhole_data();
    void aLongNameStartsCutWhole();
    void demoServerTakesAComment();
    void sendingKeepsTheReaderInPlace();
    void aPasteCutToTheLimitIsSaid_data();
    void aPasteCutToTheLimitIsSaid();

private:
    // Usable between init() and cleanup() only, while the fixture exists.
    devserver::DevServer &server() { return m_fixture->server; }
    // Returns a shown block for entity 77, the number the request checks expect. The list may
    // still be loading, so a test that looks at it calls waitLoaded first.
    std::unique_ptr<ArticleComments> block()
    {
        auto comments = std::make_unique<ArticleComments>(m_fixture->client.get(), 77);
        comments->resize(400, 900);
        comments->show();
        return comments;
    }
    static void waitLoaded(ArticleComments &comments)
    {
        // A failed load ends the wait as well, so callers that care check the phase themselves.
        // QVERIFY leaves just this helper on a timeout, and the calling test goes on with the
        // failure recorded.
        QVERIFY(waitUntil([&] { return comments.list()->phase() != DataSection::Phase::Waiting; }));
    }
    // Sets the values exactly as given, blanks included, so that tests can see where trimming
    // happens.
    static void fill(ArticleComments &comments, const QString &name, const QString &email, const QString &text)
    {
        comments.nameField()->setText(name);
        comments.emailField()->setText(email);
        comments.contentField()->setPlainText(text);
    }
    // For a form that passes validation: an invalid one does not start sending and fails the check
    // after the click. The signal comes after refused and lost sends too, so the outcome has to be
    // read from the notice. The reload of the list may still be running on return.
    static void sendAndWait(ArticleComments &comments)
    {
        // The spy exists before the click so that the signal cannot be missed.
        QSignalSpy finished(&comments, &ArticleComments::sendFinished);
        comments.sendButton()->click();
        QVERIFY(comments.isSending());
        QVERIFY(finished.wait(waitCapMs));
    }

    // A new fixture means a new server, so request counts start from zero in every test and row.
    std::unique_ptr<PortalFixture> m_fixture;
};

void ArticleCommentsTest::validation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("content");
    // An empty error column means that the field is accepted.
    QTest::addColumn<QString>("nameError");
    QTest::addColumn<QString>("emailError");
    QTest::addColumn<QString>("contentError");
    const QString noName = u"نام را وارد کنید."_s;
    const QString badEmail = u"ایمیل معتبر وارد کنید."_s;
    const QString noText = u"دیدگاه را بنویسید."_s;
    QTest::newRow("all good") << u"علی"_s << u"ali@site.ir"_s << u"سلام"_s << QString() << QString() << QString();
    QTest::newRow("blanks only") << u"   "_s << u"a@b.c"_s << u" \n\t "_s << noName << QString() << noText;
    QTest::newRow("no dot after the at sign") << u"علی"_s << u"ali@site"_s << u"x"_s << QString() << badEmail << QString();
    QTest::newRow("dot but nothing after it") << u"علی"_s << u"ali@site."_s << u"x"_s << QString() << badEmail << QString();
    QTest::newRow("two at signs") << u"علی"_s << u"a@b@c.d"_s << u"x"_s << QString() << badEmail << QString();
    QTest::newRow("blank inside") << u"علی"_s << u"a b@c.d"_s << u"x"_s << QString() << badEmail << QString();
    // Blanks around an address are accepted, while the row above refuses one within it.
    QTest::newRow("surrounding blanks are trimmed") << u" علی "_s << u"  a@b.co  "_s << u"x"_s << QString() << QString()
                                                    << QString();
    QTest::newRow("empty email") << u"علی"_s << QString() << u"x"_s << QString() << badEmail << QString();
}

void ArticleCommentsTest::validation()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, content);
    QFETCH(QString, nameError);
    QFETCH(QString, emailError);
    QFETCH(QString, contentError);
    // The three check functions are tried on their own first, so a wrong rule shows up here before
    // the form comes into play.
    QCOMPARE(commentNameError(name), nameError);
    QCOMPARE(commentEmailError(email), emailError);
    QCOMPARE(commentContentError(content), contentError);

    // The form shows the same messages when the reader sends, and sends nothing on a failure.
    auto comments = block();
    waitLoaded(*comments);
    fill(*comments, name, email, content);
    // Wrong values alone show no message; the messages wait for the reader to send.
    QVERIFY(comments->nameError().isEmpty());
    comments->send();
    QCOMPARE(comments->nameError(), nameError);
    QCOMPARE(comments->emailError(), emailError);
    QCOMPARE(comments->contentError(), contentError);
    const bool valid = nameError.isEmpty() && emailError.isEmpty() && contentError.isEmpty();
    // Sending starts within the call to send(), so it can be read at once. In the valid rows the
    // test ends here and the block is destroyed with its send still running.
    QCOMPARE(comments->isSending(), valid);
    // No request for a proof means that validation comes before any traffic. A valid form does ask
    // for one, so the count is checked for failures alone.
    if (!valid)
        QCOMPARE(server().requestCount(proofPath), 0);
}

void ArticleCommentsTest::nestingStopsAtSevenLevels()
{
    // chain(8) holds nine levels, 0 to 8. Levels 0 to 6 are to be shown and 7 and 8 left out. The
    // second comment has no replies.
    server().reply("POST", listPath, DevReply::json(QJsonArray{chain(8), comment(u"تنها"_s, u"بی پاسخ"_s)}));
    auto comments = block();
    waitLoaded(*comments);
    // Replies are CommentViews as well, so a search at all depths would count them among the top
    // comments.
    const QList<CommentView *> top = comments->list()->current()->findChildren<CommentView *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(top.size(), 2);
    QCOMPARE(deepest(top.first()), CommentView::maxDepth);
    const QStringList shown = texts(top.first());
    QVERIFY(shown.contains(u"سطح 6"_s));
    QVERIFY(!shown.contains(u"سطح 7"_s));
    // Each level is indented on its start side (the right) relative to its parent.
    const CommentView *reply = top.first()->replies().first();
    const CommentView *replyOfReply = reply->replies().first();
    // With right-to-left layout a view starts at its right edge, so this x gets smaller as the
    // indent grows. If the top text started at 380 and the indent were 16, the next levels would
    // start at 364 and 348.
    auto startEdge = [&](const QWidget *view) { return view->mapTo(comments.get(), QPoint(view->width(), 0)).x(); };
    // A reply's own box spans its parent's column; its content starts one indent further in.
    const QWidget *firstText = top.first()->findChild<TextBlock *>();
    const QWidget *replyText = reply->findChild<TextBlock *>();
    const QWidget *deeperText = replyOfReply->findChild<TextBlock *>();
    // Layouts settle in the event loop, so the first comparison polls until the positions are
    // final.
    QVERIFY(waitUntil([&] { return startEdge(replyText) == startEdge(firstText) - CommentView::indent; }));
    QCOMPARE(startEdge(deeperText), startEdge(firstText) - 2 * CommentView::indent);
}

void ArticleCommentsTest::listShapes_data()
{
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<int>("comments"); // -1: the failure view
    QTest::addColumn<bool>("emptyNote");
    QTest::newRow("empty list") << QJsonValue(QJsonArray()) << 0 << true;
    // A null answer counts as an empty list and not as a failure.
    QTest::newRow("null") << QJsonValue() << 0 << true;
    QTest::newRow("in order") << QJsonValue(QJsonArray{comment(u"a"_s, u"1"_s), comment(u"b"_s, u"2"_s)}) << 2 << false;
    // Of the four items, the number, the string and the inner array are skipped, which leaves one
    // comment.
    QTest::newRow("items that are not comments are passed over")
        << QJsonValue(QJsonArray{1, u"x"_s, comment(u"a"_s, u"1"_s), QJsonArray()}) << 1 << false;
    // This comment also lacks its content and is still shown. Replies of the wrong type count as
    // none.
    QTest::newRow("replies that are not a list") << QJsonValue(QJsonArray{QJsonObject{{u"authorName"_s, u"a"_s},
                                                                                       {u"replies"_s, u"none"_s}}})
                                                 << 1 << false;
    // The array inside the object is not looked for; the load fails as a whole.
    QTest::newRow("an object instead of a list") << QJsonValue(QJsonObject{{u"items"_s, QJsonArray()}}) << -1 << false;
}

void ArticleCommentsTest::listShapes()
{
    QFETCH(QJsonValue, reply);
    QFETCH(int, comments);
    QFETCH(bool, emptyNote);
    // Set before the block is made, because the block asks for the list by itself.
    server().reply("POST", listPath, DevReply::json(reply));
    auto view = block();
    waitLoaded(*view);
    const auto seen = server().requestsTo(listPath).first();
    // The article goes out as entity type 1 with the number given to the block.
    QCOMPARE(seen.jsonBody(), (QJsonObject{{u"entityTypeId"_s, 1}, {u"entityId"_s, 77}}));
    QVERIFY(!seen.hasHeader("Authorization"));
    // A failed load has no comments to count, so the test ends with the phase check.
    if (comments < 0) {
        QCOMPARE(view->list()->phase(), DataSection::Phase::Failed);
        return;
    }
    QCOMPARE(view->list()->phase(), DataSection::Phase::Loaded);
    QCOMPARE(view->list()->current()->findChildren<CommentView *>(Qt::FindDirectChildrenOnly).size(), comments);
    QCOMPARE(texts(view->list()->current()).contains(u"هنوز دیدگاهی منتشر نشده است."_s), emptyNote);
}

void ArticleCommentsTest::sendsAndReloadsTheListOnce_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("signed out") << false;
    QTest::newRow("signed in") << true;
}

void ArticleCommentsTest::sendsAndReloadsTheListOnce()
{
    QFETCH(bool, signedIn);
    // Signed in before the block exists, so that its first list request is already made as a
    // member. The loop over the list requests below shows that it still carries no Authorization.
    if (signedIn)
        m_fixture->signIn();
    auto comments = block();
    waitLoaded(*comments);
    QCOMPARE(server().requestCount(listPath), 1);
    // The blanks around the values are deliberate: they must be missing from the request, while
    // the name and email fields keep them as typed.
    fill(*comments, u"  مریم  "_s, u" m@site.ir "_s, u"  نظر من  "_s);
    sendAndWait(*comments);

    QVERIFY(!comments->isSending());
    QCOMPARE(comments->notice(), u"دیدگاه شما دریافت شد و پس از تأیید نمایش داده می‌شود."_s);
    // The comment's text is cleared after success; name and email stay for the next comment.
    QCOMPARE(comments->contentField()->toPlainText(), QString());
    QCOMPARE(comments->nameField()->text(), u"  مریم  "_s);
    QCOMPARE(comments->emailField()->text(), u" m@site.ir "_s);
    // Goes up by one with each successful send in this test: 1 here, 2 after the second comment.
    QCOMPARE(comments->revision(), 1);
    // The count is awaited before the phase, since the phase could still be Loaded from the first
    // load and waitLoaded would then return too early.
    QVERIFY(waitUntil([&] { return server().requestCount(listPath) == 2; }));
    waitLoaded(*comments);
    // Checked again after the load so that a second reload would show.
    QCOMPARE(server().requestCount(listPath), 2);

    const auto proof = server().requestsTo(proofPath);
    QCOMPARE(proof.size(), 1);
    // The proof is requested with an empty object and without Authorization, even for a member.
    QCOMPARE(proof.first().jsonBody(), QJsonObject());
    QVERIFY(!proof.first().hasHeader("Authorization"));
    const auto created = server().requestsTo(createPath);
    QCOMPARE(created.size(), 1);
    // The parsed object does not keep the order of its members, so these checks are about values.
    // The order is checked on the raw bytes further down.
    const QJsonObject body = created.first().jsonBody();
    QCOMPARE(body.value(u"entityId"_s).toInteger(), 77);
    QCOMPARE(body.value(u"entityTypeId"_s).toInt(), 1);
    QCOMPARE(body.value(u"authorName"_s).toString(), u"مریم"_s);
    QCOMPARE(body.value(u"authorEmail"_s).toString(), u"m@site.ir"_s);
    QCOMPARE(body.value(u"content"_s).toString(), u"نظر من"_s);
    // The proof's answer goes back exactly as it came.
    QCOMPARE(body.value(u"altchaToken"_s), QJsonValue(QJsonObject{{u"challenge"_s, u"c-1"_s}, {u"salt"_s, u"s"_s}}));
    // The members in the agreed order, the proof's answer among them as it came.
    QCOMPARE(created.first().body,
             QByteArray(R"({"entityId":77,"entityTypeId":1,"authorName":"مریم","authorEmail":"m@site.ir",)"
                        R"("content":"نظر من","altchaToken":{"challenge":"c-1","salt":"s"}})"));
    // Of the three kinds of request in this flow, the comment itself is the one that tells the
    // server who is signed in.
    QCOMPARE(created.first().hasHeader("Authorization"), signedIn);
    for (const auto &request : server().requestsTo(listPath))
        QVERIFY(!request.hasHeader("Authorization"));

    // A second comment asks for a new proof.
    comments->contentField()->setPlainText(u"دوباره"_s);
    // Passes validation although only the text was filled in, because name and email outlived the
    // first send.
    sendAndWait(*comments);
    QCOMPARE(server().requestCount(proofPath), 2);
    QCOMPARE(comments->revision(), 2);
}

void ArticleCommentsTest::failedSendKeepsTheForm_data()
{
    QTest::addColumn<QString>("failingPath");
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<QString>("notice");
    // The server's own message is expected as the notice, word for word.
    QTest::newRow("proof refused") << proofPath << DevReply::failure(u"تأیید امنیتی ساخته نشد."_s)
                                   << u"تأیید امنیتی ساخته نشد."_s;
    QTest::newRow("comment refused") << createPath << DevReply::failure(u"دیدگاه پذیرفته نشد."_s)
                                     << u"دیدگاه پذیرفته نشد."_s;
    // Losing the proof's answer is an ordinary failure, since no comment has gone out yet. Losing
    // the answer to the comment itself is another matter, see unknownOutcomeLocksTheForm.
    QTest::newRow("proof lost on the way") << proofPath << DevReply::json(true).withDropAfter(3)
                                           << u"ارتباط با سایت برقرار نشد؛ اتصال شبکه را بررسی کنید."_s;
}

void ArticleCommentsTest::failedSendKeepsTheForm()
{
    QFETCH(QString, failingPath);
    QFETCH(DevReply, reply);
    QFETCH(QString, notice);
    // Fails a single request; after that the answer from init() is back, which lets the second
    // send succeed.
    server().replyOnce("POST", failingPath, reply);
    auto comments = block();
    waitLoaded(*comments);
    QVERIFY(!PageNavigator::hasUnsavedChanges(comments.get()));
    fill(*comments, u"رضا"_s, u"r@site.ir"_s, u"متن"_s);
    // What is typed would be lost by leaving the article.
    KORVATH_TRY_VERIFY(PageNavigator::hasUnsavedChanges(comments.get()));
    sendAndWait(*comments);
    QCOMPARE(comments->notice(), notice);
    QVERIFY(!comments->isLocked());
    QCOMPARE(comments->contentField()->toPlainText(), u"متن"_s);
    QVERIFY(comments->sendButton()->isEnabled());
    QVERIFY(comments->contentField()->isEnabled());
    // The list is not loaded again after a failure, so the first load remains the only one.
    QCOMPARE(server().requestCount(listPath), 1);
    // Not sent: still to lose.
    QCoreApplication::processEvents();
    QVERIFY(PageNavigator::hasUnsavedChanges(comments.get()));

    // The reader sends again by hand, and it goes through: nothing is left to lose, though the
    // name and email stay.
    sendAndWait(*comments);
    QCOMPARE(comments->notice(), u"دیدگاه شما دریافت شد و پس از تأیید نمایش داده می‌شود."_s);
    QCoreApplication::processEvents();
    QCOMPARE(comments->nameField()->text(), u"رضا"_s);
    QVERIFY(!PageNavigator::hasUnsavedChanges(comments.get()));
}

void ArticleCommentsTest::unknownOutcomeLocksTheForm()
{
    // The comment reaches the server but its answer is lost, so the form cannot tell whether it
    // was stored. Sending again could post it twice, which is why the form locks instead of
    // inviting another try.
    server().replyOnce("POST", createPath, DevReply::json(true).withDropAfter(3));
    auto comments = block();
    waitLoaded(*comments);
    fill(*comments, u"رضا"_s, u"r@site.ir"_s, u"متن"_s);
    sendAndWait(*comments);
    QVERIFY(comments->isLocked());
    QVERIFY(comments->notice().contains(u"روشن نیست"_s));
    // The text stays in the disabled field, so what was written is not lost from view.
    QCOMPARE(comments->contentField()->toPlainText(), u"متن"_s);
    QVERIFY(!comments->sendButton()->isEnabled());
    QVERIFY(!comments->nameField()->isEnabled());
    QVERIFY(!comments->emailField()->isEnabled());
    QVERIFY(!comments->contentField()->isEnabled());

    const int created = server().requestCount(createPath);
    // Called directly because the disabled button would swallow a click: the lock has to hold in
    // send() itself.
    comments->send();
    QVERIFY(!comments->isSending());
    // There is no event to wait for when nothing should happen, so this gives an unwanted request
    // time to arrive.
    QTest::qWait(50);
    QCOMPARE(server().requestCount(createPath), created);
    QCOMPARE(server().requestCount(proofPath), 1);

    // A block made anew (the page opened again) is usable.
    auto fresh = block();
    QVERIFY(!fresh->isLocked());
    QVERIFY(fresh->sendButton()->isEnabled());
}

void ArticleCommentsTest::startsWithTheMembersNameAndEmail()
{
    {
        auto signedOut = block();
        QCOMPARE(signedOut->nameField()->text(), QString());
        QCOMPARE(signedOut->emailField()->text(), QString());
    }
    // The profile must be ready before signing in, because the block made right afterwards is read
    // without waiting.
    server().replyOnce("GET", PortalFixture::api(u"Authentication/GetProfile"_s),
                       DevReply::json(QJsonObject{{u"userName"_s, u"reader"_s},
                                                  {u"displayName"_s, u"خواننده"_s},
                                                  {u"email"_s, u"reader@site.ir"_s}}));
    m_fixture->signIn();
    auto signedIn = block();
    // The display name is used and not the user name "reader".
    QCOMPARE(signedIn->nameField()->text(), u"خواننده"_s);
    QCOMPARE(signedIn->emailField()->text(), u"reader@site.ir"_s);
    // The address reads left to right although the application is laid out the other way.
    QCOMPARE(signedIn->emailField()->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(signedIn->nameField()->maxLength(), 100);
    QCOMPARE(signedIn->emailField()->maxLength(), 250);
    // The limit holds for text set from code as well: 2,100 characters go in and 2,000 remain.
    signedIn->contentField()->setPlainText(QString(2100, u'ب'));
    QCOMPARE(signedIn->contentField()->toPlainText().size(), 2000);
}

void ArticleCommentsTest::aLongNameStartsCutWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("shownEmail");
    // One short of the name's limit of 100, so whatever follows decides what happens at the edge.
    const QString letters(99, u'ن');
    const QString address = QString(244, u'a') + u"@s.ir"_s; // 249 units
    // The emoji takes two units, 99 + 2 = 101, and a plain cut at 100 would keep half of it. The
    // whole emoji goes, leaving 99.
    QTest::newRow("an emoji across the name's limit") << letters + u"\U0001F600"_s << u"m@site.ir"_s << letters << u"m@site.ir"_s;
    // A flag is two symbols of two units each, 98 + 4 = 102. A cut at 100 would leave one of the
    // two symbols, so both go.
    QTest::newRow("a flag across the name's limit")
        << letters.left(98) + u"\U0001F1EE\U0001F1F7"_s << u"m@site.ir"_s << letters.left(98) << u"m@site.ir"_s;
    // The non-joiner would be the 100th unit with nothing after it to act on, so it is dropped
    // too.
    QTest::newRow("a non-joiner at the name's limit") << letters + u"\u200C\u0647\u0627"_s << u"m@site.ir"_s << letters
                                                      << u"m@site.ir"_s;
    // The letter is unit 250 and its accent unit 251. Cutting at the limit of 250 would keep the
    // letter without its accent, so both go and 249 remain.
    QTest::newRow("an accent across the e-mail's limit")
        << u"مریم"_s << address + u"e\u0301"_s << u"مریم"_s << address;
}

// A member's name or e-mail longer than the form's field starts cut to it, whole characters:
// no half of an emoji, no lone joiner, and what is sent is what the field shows.
void ArticleCommentsTest::aLongNameStartsCutWhole()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, shownName);
    QFETCH(QString, shownEmail);
    server().replyOnce("GET", PortalFixture::api(u"Authentication/GetProfile"_s),
                       DevReply::json(QJsonObject{{u"userName"_s, u"reader"_s}, {u"displayName"_s, name}, {u"email"_s, email}}));
    m_fixture->signIn();
    auto comments = block();
    waitLoaded(*comments);
    QCOMPARE(comments->nameField()->text(), shownName);
    QCOMPARE(comments->emailField()->text(), shownEmail);
    // Name and email are left untouched, so the request carries what the form started with.
    comments->contentField()->setPlainText(u"نظر من"_s);
    sendAndWait(*comments);
    const QJsonObject body = server().requestsTo(createPath).first().jsonBody();
    QCOMPARE(body.value(u"authorName"_s).toString(), shownName);
    QCOMPARE(body.value(u"authorEmail"_s).toString(), shownEmail);
}

// The demo's stand-in with its sample content: the article's comments, nested, and a comment
// sent through the whole proof round trip.
void ArticleCommentsTest::demoServerTakesAComment()
{
    // Kept in the fixture and not in a local variable, because the server goes on answering from
    // it after install().
    devserver::SampleApi &samples = m_fixture->samples.emplace(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(samples.load(&error), qPrintable(error));
    // Removes the answers set by init(), which would otherwise compete with the samples for the
    // same paths.
    server().clearRoutes();
    samples.install(server());

    // Made by hand because block() is tied to entity 77; this article is one the sample content
    // has comments for.
    ArticleComments comments(m_fixture->client.get(), 1001);
    comments.resize(400, 900);
    comments.show();
    waitLoaded(comments);
    QCOMPARE(comments.list()->phase(), DataSection::Phase::Loaded);
    const QList<CommentView *> top = comments.list()->current()->findChildren<CommentView *>(Qt::FindDirectChildrenOnly);
    // Lower bounds, so that the sample content can grow without breaking the test.
    QVERIFY(top.size() >= 2);
    QVERIFY(deepest(top.first()) >= 2);

    fill(comments, u"رضا"_s, u"reza@site.ir"_s, u"بازی خوبی بود"_s);
    sendAndWait(comments);
    QCOMPARE(comments.notice(), u"دیدگاه شما دریافت شد و پس از تأیید نمایش داده می‌شود."_s);
    QCOMPARE(server().requestCount(proofPath), 1);
    QCOMPARE(server().requestCount(createPath), 1);
}

// While a send runs the form is disabled; the focus must not wander to the next field of the
// window, which the page would scroll to, leaving the reader away from the outcome.
void ArticleCommentsTest::sendingKeepsTheReaderInPlace()
{
    QWidget window;
    auto *outer = new QVBoxLayout(&window);
    auto *scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // Owned by the content widget, and through it by the window on the stack, so it needs no smart
    // pointer.
    auto *comments = new ArticleComments(m_fixture->client.get(), 77, content);
    // A button made after the block (the post built anew above it comes later in the chain).
    auto *above = new QPushButton(u"بالا"_s, content);
    column->addWidget(above);
    // Far taller than the 500-pixel window, so the form cannot be seen without scrolling.
    column->addSpacing(1500);
    column->addWidget(comments);
    scroll->setWidget(content);
    window.resize(400, 500);
    window.show();
    window.activateWindow();
    // Focus is reported in an active window only, and the checks below rest on it.
    QVERIFY(QTest::qWaitForWindowActive(&window, waitCapMs));
    waitLoaded(*comments);

    fill(*comments, u"رضا"_s, u"r@site.ir"_s, u"متن"_s);
    QScrollBar *bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    const int bottom = bar->value();
    // Without room to scroll, the later comparison of the position would pass whatever happened.
    QVERIFY(bottom > 0);
    comments->sendButton()->setFocus(Qt::MouseFocusReason);
    QVERIFY(comments->sendButton()->hasFocus());
    QSignalSpy finished(comments, &ArticleComments::sendFinished);
    // Disabling the form takes the focus from the button at this moment, so focus and position are
    // checked at once and the focus again after the send is over.
    comments->send();
    QVERIFY(comments->isSending());
    QVERIFY(!above->hasFocus());
    QCOMPARE(bar->value(), bottom);
    QVERIFY(finished.wait(waitCapMs));
    QVERIFY(!above->hasFocus());
    // The list reloads above the form without pulling the page: the form stays in view.
    waitLoaded(*comments);
    settleLayouts();
    QWidget *send = comments->sendButton();
    // The button's place in the coordinates of the visible area. Containment means that the whole
    // button is in view, not just an edge of it.
    const QRect shown(send->mapTo(scroll->viewport(), QPoint(0, 0)), send->size());
    QVERIFY2(scroll->viewport()->rect().contains(shown),
             qPrintable(u"send button at %1, page at %2 of %3"_s.arg(shown.y()).arg(bar->value()).arg(bar->maximum())));
    // Once the reload is over, the list must not be held at a minimum height, or a shorter list
    // would leave a gap.
    QCOMPARE(comments->list()->minimumHeight(), 0);
    // The button is usable again and has its focus back.
    QVERIFY(comments->sendButton()->hasFocus());
}

void ArticleCommentsTest::aPasteCutToTheLimitIsSaid_data()
{
    // A key for choosing the input below, not the name of a member in the request.
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");
    QTest::newRow("the comment") << u"content"_s << 2000;
    QTest::newRow("the name") << u"name"_s << 100;
}

// 5,000 characters pasted into a field of the form: cut to its limit, and the field says so
// under it before anything is sent; what goes out is what the field shows.
void ArticleCommentsTest::aPasteCutToTheLimitIsSaid()
{
    QFETCH(QString, field);
    QFETCH(int, limit);
    auto comments = block();
    comments->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(comments.get(), waitCapMs));
    waitLoaded(*comments);
    // Fills the whole form first so that the two fields not under test pass validation when it is
    // sent.
    fill(*comments, u"رضا"_s, u"r@site.ir"_s, u"متن"_s);
    QWidget *input = field == u"name"_s ? static_cast<QWidget *>(comments->nameField()) : comments->contentField();
    // Emptied so that the field holds pasted text alone; the two kinds of input share no clear()
    // through QWidget.
    if (auto *line = qobject_cast<QLineEdit *>(input))
        line->clear();
    else
        comments->contentField()->clear();
    input->setFocus(Qt::OtherFocusReason);
    QGuiApplication::clipboard()->setText(QString(5000, u'ن'));
    // A real key press takes the widget's own paste route, which setText or setPlainText would
    // pass by.
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    const QString shown = field == u"name"_s ? comments->nameField()->text() : comments->contentField()->toPlainText();
    QCOMPARE(shown.size(), limit);
    // The limit object is found as a child of the input itself, so the note checked here belongs
    // to this field and not to its neighbour.
    auto *said = input->findChild<LengthLimit *>();
    QVERIFY(said);
    // Checked before the send, since the reader has to learn of the cut while the text can still
    // be changed.
    QVERIFY(said->note()->isVisibleTo(comments.get()));
    QCOMPARE(said->lineBlock()->text(), LengthLimit::cutText(limit));
    QVERIFY(said->lineBlock()->isVisibleTo(comments.get()));

    sendAndWait(*comments);
    const QJsonObject body = server().requestsTo(createPath).first().jsonBody();
    // Compares with the text read from the field after the paste, so the request must match what
    // the reader saw.
    QCOMPARE(body.value(field == u"name"_s ? u"authorName"_s : u"content"_s).toString(), shown);
}

KORVATH_TEST_MAIN(ArticleCommentsTest)
#include "article_comments_test.moc"
