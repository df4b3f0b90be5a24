// The article page against the stand-in server: loading, the visit, likes, the body, sharing.
#include "news/article_page.h"
#include "test_main.h"
#include "test_paths.h"

#include "core/kit/app_fonts.h"
#include "core/channel/channel_names.h"
#include "core/kit/chip.h"
#include "core/kit/error_feedback.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "core/channel/method_channel.h"
#include "core/kit/network_artwork.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/net/portal_links.h"
#include "core/kit/request_state.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "news/aparat_embed.h"
#include "news/article_body_view.h"
#include "news/article_comments.h"
#include "news/category_page.h"
#include "news/home_ranked_list.h"
#include "news/selectable_text.h"
#include "sample_api.h"

#include "await_task.h"
#include "memory_preferences.h"
#include "painted_text.h"
#include "portal_fixture.h"
#include "shown_widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

// QTest columns and QFETCH carry their values through the metatype system, so the optional like
// state has to be declared here, at global scope, before a data function names it in addColumn.
Q_DECLARE_METATYPE(std::optional<korvath::ArticleLikeState>)

namespace {

// The same path constants register the replies and count the requests, so a route and the checks
// on it cannot drift apart.
const QString detailsPath = PortalFixture::api(u"Post/GetPostDetails"_s);
const QString visitPath = PortalFixture::api(u"Post/IncreaseVisitCount"_s);
const QString likePath = PortalFixture::api(u"Post/IncreaseLikeCount"_s);
const QString commentsPath = PortalFixture::api(u"Comment/GetComments"_s);
// The id is shared by post(), openPage() and stored(). A test that needs another article has to
// build its own page, as snapshots() does.
constexpr qint64 articleId = 501;

// Two tests expect this same text: a pending mark found when the page opens and a reply lost on
// the way must read alike to the user.
const QString uncertainNotice = u"نتیجهٔ پسند قبلی قطعی نیست؛ برای جلوگیری از تکرار، دوباره ارسال نمی‌شود."_s;

// One body that holds a case for each rule of the reader. The SECRET markers sit in elements whose
// text must not reach the screen, and the last paragraph holds two pictures whose addresses are
// refused. What should remain is three runs of text, one picture and one video, the five pieces
// counted in showsThePost().
QString body()
{
    return u"<h2>تیتر میانی</h2>"
           "<p>متن <img src=\"files/cms/news/in-body.jpg\" alt=\"تصویر متن\"> ادامه</p>"
           "<iframe src=\"https://www.aparat.example/video/video/embed/videohash/AbC123/vt/frame\"></iframe>"
           "<iframe src=\"https://ads.example/frame\">SECRET-FRAME</iframe>"
           "<script>SECRET-SCRIPT</script><style>SECRET-STYLE{}</style><ins>SECRET-AD</ins>"
           "<ul><li>یک</li><li>دو</li></ul>"
           "<p><img src=\"javascript:alert(1)\"><img src=\"http://plain.example/x.jpg\"></p>"_s;
}

// A full post in which each list mixes good entries with malformed ones. Of the six related
// entries, the article itself, the id sent as text, the id 4.5 and the bare string must drop out,
// which leaves 2 and 5. The title holds a Latin digit and markup on purpose: the digit is to be
// shown in Persian and the tags as plain characters.
QJsonObject post(qint64 id = articleId)
{
    return QJsonObject{
        {u"id"_s, id},
        {u"title"_s, u"پیروزی ۲ بر 1 <b>تاروان</b>"_s},
        {u"lead"_s, u"لید خبر"_s},
        {u"imageUrl"_s, u"files/cms/news/main.jpg"_s},
        {u"content"_s, body()},
        {u"publishDate"_s, u"2026-12-13T11:30:00"_s},
        {u"createdByName"_s, u"مهسا"_s},
        {u"likeCount"_s, 12},
        {u"postCategories"_s, QJsonArray{QJsonObject{{u"id"_s, 11}, {u"title"_s, u"گزارش مسابقه"_s}}, u"x"_s}},
        {u"source"_s, u"روابط عمومی"_s},
        {u"contentAuthors"_s, QJsonArray{QJsonObject{{u"authorName"_s, u"علی"_s}}, QJsonObject()}},
        {u"postHashtags"_s, QJsonArray{QJsonObject{{u"title"_s, u"تاروان"_s}}, 7}},
        {u"relatedPosts"_s, QJsonArray{QJsonObject{{u"id"_s, id}, {u"title"_s, u"خودش"_s}},
                                       QJsonObject{{u"id"_s, 2}, {u"title"_s, u"دو"_s}},
                                       QJsonObject{{u"id"_s, u"3"_s}, {u"title"_s, u"متنی"_s}},
                                       QJsonObject{{u"id"_s, 4.5}, {u"title"_s, u"کسری"_s}}, u"x"_s,
                                       QJsonObject{{u"id"_s, 5}, {u"title"_s, u"پنج"_s}}}},
        {u"commentStatus"_s, true},
    };
}

// Collects the texts below root, every TextBlock first and then every SelectableText, so the list
// is not in screen order when both kinds are present. Hidden widgets count too, and root's own
// text is not included.
QStringList shownTexts(const QWidget *root)
{
    QStringList result;
    for (const TextBlock *block : root->findChildren<TextBlock *>())
        result.append(block->text());
    for (const SelectableText *text : root->findChildren<SelectableText *>())
        result.append(text->toPlainText());
    return result;
}

// The host's system services, answered as a test wants.
struct HostServices
{
    // Missing stands for a host that does not know the method at all, which a caller hears as "not
    // implemented" rather than as an error with a code.
    enum class Answer { Success, Error, Missing };
    Answer share = Answer::Success;
    Answer openLink = Answer::Success;
    // The session calls return before this list is reached, so its size counts what the page
    // itself asked of the host.
    QList<QPair<QString, QVariant>> calls;

    // Session storage answers as the fixture's own host does; "share" and "openLink" as asked.
    void serve(PortalFixture &fixture)
    {
        // The channel object ends with this function. The tests depend on the handler staying with
        // the fixture's messenger after that.
        MethodChannel channel(QString::fromLatin1(sessionChannelName), &fixture.messenger);
        PortalFixture *host = &fixture;
        // The handler holds plain pointers to this object and to the fixture, so both have to stay
        // at their addresses as long as a page can still call the host.
        channel.setMethodCallHandler([this, host](const MethodCall &call, const MethodResult &result) {
            if (call.method == u"read"_s) {
                // A null value tells the client that no session is stored, which is the signed-out
                // case.
                result.success(host->storedSession ? QVariant(*host->storedSession) : QVariant());
                return;
            }
            if (call.method == u"write"_s) {
                host->storedSession = call.arguments.toString();
                result.success();
                return;
            }
            if (call.method == u"clear"_s) {
                host->storedSession.reset();
                result.success();
                return;
            }
            calls.append({call.method, call.arguments});
            // The answer is looked up at the time of the call, so a test may set share or openLink
            // after init() has run. A method with any other name is answered as missing.
            const Answer answer = call.method == u"share"_s ? share : call.method == u"openLink"_s ? openLink : Answer::Missing;
            switch (answer) {
            case Answer::Success:
                result.success();
                break;
            case Answer::Error:
                result.error(u"SHARE_UNAVAILABLE"_s, u"Windows share UI unavailable"_s);
                break;
            case Answer::Missing:
                result.notImplemented();
                break;
            }
        });
    }
};

} // namespace

// Each test runs between init() and cleanup() with a server, client, preferences and host of its
// own, so request counts start at zero and no like mark carries over. A test changes the default
// replies or the stored values first, then opens a page, then waits on a signal or a condition
// before it checks.
class ArticlePageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Layout direction, fonts and the metatype belong to the whole process, so they are set once,
    // before the first page is built.
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        registerAppFonts();
        qRegisterMetaType<std::optional<ArticleLikeState>>();
    }
    void init()
    {
        // The fixture comes first because the lines below use its server and messenger.
        m_fixture = std::make_unique<PortalFixture>();
        AppConfig config = AppConfig::current();
        // The hosts match the first frame in body(), which is what makes that frame count as a
        // video while the one from ads.example is dropped. The other settings are kept by editing
        // a copy of the current configuration.
        config.videoHost = u"aparat.example"_s;
        config.videoHostWww = u"www.aparat.example"_s;
        AppConfig::setCurrent(config);
        m_preferences = std::make_unique<MemoryPreferences>();
        // The scope is given a bare pointer to the preferences, so it must be built after them and
        // released before them.
        m_scope = std::make_unique<SharedPreferencesScope>(m_preferences.get());
        m_host.serve(*m_fixture);
        // Standing replies for a working server. A test overrides one by calling reply() for the
        // same path again, or puts a single answer in front of it with replyOnce().
        server().reply("GET", detailsPath, DevReply::json(post()));
        server().reply("POST", visitPath, DevReply::json(true));
        server().reply("POST", likePath, DevReply::json(true));
        server().reply("POST", commentsPath, DevReply::json(QJsonArray()));
    }
    void cleanup()
    {
        // The theme belongs to a singleton, and a failed check leaves a test early. Resetting it
        // here keeps a dark run from colouring the next test.
        ThemeController::instance().setMode(ThemeMode::Light);
        // The pages go first, since they were built on the fixture's client and work with the
        // preferences. The scope then goes before the preferences it points to, and the fixture
        // goes last.
        m_navigators.clear();
        m_scope.reset();
        m_preferences.reset();
        // Assigning in place clears the recorded calls and the chosen answers but keeps the
        // address that the handler captured in serve().
        m_host = HostServices();
        m_fixture.reset();
    }

    void showsThePost();
    void optionalParts_data();
    void optionalParts();
    void failureRetryAndASingleVisit();
    void laterFailureFallsBack();
    void likeStateAtStart_data();
    void likeStateAtStart();
    void likeOutcomes_data();
    void likeOutcomes();
    void twoPagesSendOneLike();
    void likeCountWholeWhenItComesLate_data();
    void likeCountWholeWhenItComesLate();
    void likeKeepsTheReaderInPlace_data();
    void likeKeepsTheReaderInPlace();
    void listEndsClearOfTheBottomBar();
    void shareKeepsTheReaderInPlace();
    void shareAndCopy_data();
    void shareAndCopy();
    void actionButtonsLayout_data();
    void actionButtonsLayout();
    void categoryChipOpensTheArchive();
    void videoButtonOpensTheVideoPage();
    void aCutBodySaysSoAndOffersTheSite();
    void bodyTextIsSelectedNotTabbed();
    void snapshots();

private:
    devserver::DevServer &server() { return m_fixture->server; }

    // A page on a navigator of its own, shown at the size of a small window.
    ArticlePage *openPage(int width = 460, int height = 740)
    {
        // The navigator is kept in m_navigators until cleanup(), so the returned page stays valid
        // for the whole test. Several pages can be open at once, and back() is the one opened
        // last.
        auto navigator = std::make_unique<PageNavigator>();
        auto *page = new ArticlePage(m_fixture->client.get(), articleId);
        navigator->setRoot(page, u"/article"_s);
        navigator->resize(width, height);
        navigator->show();
        m_navigators.push_back(std::move(navigator));
        return page;
    }
    static bool waitSettled(ArticlePage *page)
    {
        // The spy sees only what is emitted after it is made, so this has to be called while the
        // load is still running. That holds right after openPage(), because the reply needs the
        // event loop to arrive. Use waitShown() when the page may already be done.
        QSignalSpy settled(page, &ArticlePage::settled);
        return settled.wait(waitCapMs);
    }
    static bool waitShown(ArticlePage *page)
    {
        // Both conditions are needed: during a reload the old post stays in place, so article()
        // alone would be true before the new one has come. A load that fails never satisfies this,
        // and the wait then runs out.
        return waitUntil([page] { return page->article().has_value() && !page->isLoading(); });
    }
    // The post on screen with every picture arrived or failed, and the layouts that follow
    // their sizes run: from then on nothing moves by itself.
    static bool waitSettledLayout(ArticlePage *page)
    {
        // The pictures are looked up again at each poll, because a reload builds the post anew
        // with new widgets. A failed picture counts as done.
        const auto picturesDone = [page] {
            for (const NetworkArtwork *artwork : page->findChildren<NetworkArtwork *>()) {
                if (artwork->state() == NetworkArtwork::State::Loading)
                    return false;
            }
            return true;
        };
        // The order matters: before the post is built there are no pictures, and the picture check
        // would pass on an empty list.
        if (!waitShown(page) || !waitUntil(picturesDone))
            return false;
        settleLayouts();
        return true;
    }
    static void like(ArticlePage *page)
    {
        // wait() answers only to an emission that comes after it starts, so this helper suits
        // likes that end through the event loop. likeOutcomes() looks at the count first, because
        // a like that sends no request may end within the click.
        QSignalSpy finished(page, &ArticlePage::likeFinished);
        page->likeButton()->click();
        // QVERIFY returns from this helper alone, which is why the helper is void. After a failure
        // here the calling test still runs on to its own next check.
        QVERIFY(finished.wait(waitCapMs));
    }
    std::optional<QString> stored() const
    {
        // Reads the raw journal value past the store, to see what would be found after a restart.
        // No entry gives nullopt, which differs from an entry holding an empty string.
        const auto found = m_preferences->values.constFind(NativeArticleLikeStore::key(articleId));
        if (found == m_preferences->values.constEnd())
            return std::nullopt;
        return *found;
    }

    // Members are destroyed in reverse order, which keeps the navigators and their pages ahead of
    // the scope, the scope ahead of the preferences, and the fixture behind them all. Keep this
    // order when adding a member.
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<MemoryPreferences> m_preferences;
    std::unique_ptr<SharedPreferencesScope> m_scope;
    std::vector<std::unique_ptr<PageNavigator>> m_navigators;
    HostServices m_host;
};

// The first checks run before the event loop gets a turn, so the request cannot have been answered
// yet and the loading state is certain to be seen.
void ArticlePageTest::showsThePost()
{
    ArticlePage *page = openPage();
    QVERIFY(page->requestState());
    QVERIFY(page->requestState()->isLoading());
    // The first load has nothing else to show, so its state takes the expanded form. A retry after
    // a failure does not, see failureRetryAndASingleVisit().
    QVERIFY(page->requestState()->isExpanded());
    QVERIFY(waitShown(page));
    QVERIFY(!page->requestState());

    const QStringList texts = shownTexts(page->content());
    // The Latin 1 of the title comes out as a Persian digit, and the b tags stay visible as text,
    // which shows that a title is not read as markup.
    QVERIFY(texts.contains(u"پیروزی ۲ بر ۱ <b>تاروان</b>"_s));
    QVERIFY(texts.contains(u"نویسنده: مهسا"_s));
    QVERIFY(texts.contains(u"لید خبر"_s));
    QVERIFY(texts.contains(u"منبع: روابط عمومی"_s));
    QVERIFY(texts.contains(u"نویسنده: علی"_s));
    // The second author entry is an empty object. It still gets its line, with nothing after the
    // label.
    QVERIFY(texts.contains(u"نویسنده: "_s));
    for (const QString &text : texts)
        QVERIFY2(!text.contains(u"SECRET"_s), qPrintable(text));

    // The body: one video button for the player, the foreign frame gone; pictures only with an address.
    QCOMPARE(page->body()->findChildren<AparatEmbed *>().size(), 1);
    QVERIFY(page->body()->findChildren<AparatEmbed *>().first()->button());
    // Of the three pictures in body() the one with a relative address remains. The javascript
    // address and the plain http one are dropped.
    QCOMPARE(page->body()->findChildren<ArticlePicture *>().size(), 1);
    // Text runs are broken by the picture and the video that stand between them.
    QCOMPARE(shownTexts(page->body()), (QStringList{u"تیتر میانی"_s, u"متن  ادامه"_s, u"یکدو"_s}));
    // Three runs of text, one picture and one video make five. The refused frame, the script, the
    // style, the ad and the paragraph with the two refused pictures leave no piece behind.
    QCOMPARE(page->body()->pieces().size(), 5);
    // The main picture and the body picture.
    QCOMPARE(page->content()->findChildren<ArticlePicture *>().size(), 2);

    QStringList chips;
    for (const Chip *chip : page->content()->findChildren<Chip *>())
        chips.append(chip->text());
    // The bare string among the categories and the number among the hashtags are skipped, and a
    // hashtag gets its # from the page.
    QCOMPARE(chips, (QStringList{u"گزارش مسابقه"_s, u"#تاروان"_s}));
    auto *related = page->content()->findChild<HomeRankedList *>();
    QVERIFY(related);
    // Six entries were sent and two are left, in the order the server gave them: 2, then 5.
    QCOMPARE(related->visibleRows().size(), 2);
    QCOMPARE(related->visibleRows().at(0)->article().id, 2);
    QCOMPARE(related->visibleRows().at(1)->article().id, 5);
    QVERIFY(page->comments());
    QCOMPARE(page->comments()->articleId(), articleId);

    const auto request = server().requestsTo(detailsPath).first();
    QCOMPARE(request.query.queryItemValue(u"id"_s), QString::number(articleId));
    QCOMPARE(request.query.queryItemValue(u"platform"_s), u"2"_s);
    // Nobody is signed in here. The signed-in counterpart is checked in
    // failureRetryAndASingleVisit().
    QVERIFY(!request.hasHeader("Authorization"));
}

void ArticlePageTest::optionalParts_data()
{
    QTest::addColumn<QJsonValue>("commentStatus");
    QTest::addColumn<QJsonValue>("related");
    QTest::addColumn<bool>("comments");
    QTest::addColumn<bool>("relatedShown");
    // The rows must stream exactly the type the column was declared with, so the arrays are
    // wrapped in QJsonValue here.
    const QJsonValue onlyItself(QJsonArray{QJsonObject{{u"id"_s, articleId}}});
    const QJsonValue another(QJsonArray{QJsonObject{{u"id"_s, 9}, {u"title"_s, u"نه"_s}}});
    // Comments open for the Boolean true and for nothing else tried here: a missing key, false,
    // the text "true" and the number 1 all keep them closed. The related list is a valid one in
    // these rows, so the two rules are tested apart.
    QTest::newRow("comment status missing") << QJsonValue(QJsonValue::Undefined) << another << false << true;
    QTest::newRow("comment status false") << QJsonValue(false) << another << false << true;
    QTest::newRow("comment status as text") << QJsonValue(u"true"_s) << another << false << true;
    QTest::newRow("comment status as number") << QJsonValue(1) << another << false << true;
    // Once the article itself is taken out nothing is left, and then the heading must go along
    // with the list.
    QTest::newRow("related holds only this article") << QJsonValue(true) << onlyItself << true << false;
    QTest::newRow("related is not a list") << QJsonValue(true) << QJsonValue(u"x"_s) << true << false;
}

void ArticlePageTest::optionalParts()
{
    QFETCH(QJsonValue, commentStatus);
    QFETCH(QJsonValue, related);
    QFETCH(bool, comments);
    QFETCH(bool, relatedShown);
    QJsonObject object = post();
    // The key is removed first, so that the Undefined row really sends a post without it.
    object.remove(u"commentStatus"_s);
    if (!commentStatus.isUndefined())
        object.insert(u"commentStatus"_s, commentStatus);
    object.insert(u"relatedPosts"_s, related);
    // This replaces the standing reply from init(), so it has to come before the page opens and
    // asks for the post.
    server().reply("GET", detailsPath, DevReply::json(object));
    ArticlePage *page = openPage();
    QVERIFY(waitShown(page));
    QCOMPARE(page->comments() != nullptr, comments);
    QCOMPARE(page->content()->findChild<HomeRankedList *>() != nullptr, relatedShown);
    QCOMPARE(shownTexts(page->content()).contains(u"مطالب مرتبط"_s), relatedShown);
    if (!comments)
        QCOMPARE(server().requestCount(commentsPath), 0);
}

void ArticlePageTest::failureRetryAndASingleVisit()
{
    // Signing in first is what gives the later header checks their meaning: the post is asked for
    // with the session, the visit is reported without it.
    m_fixture->signIn();
    // The single failure is used up by the first load, and the retry then meets the standing reply
    // from init().
    server().replyOnce("GET", detailsPath, DevReply::failure(u"مطلب در دسترس نیست."_s));
    ArticlePage *page = openPage();
    QVERIFY(waitSettled(page));
    QVERIFY(page->requestState());
    QVERIFY(!page->requestState()->isLoading());
    QCOMPARE(page->requestState()->message(), u"مطلب در دسترس نیست."_s);
    // A failed load counts as loaded once, so the flag says that a load has ended, not that a post
    // has arrived. The visit waits for a post that is really shown.
    QVERIFY(page->loadedOnce());
    QVERIFY(!page->visitCounted());

    page->requestState()->retryButton()->click();
    QVERIFY(page->requestState());
    QVERIFY(page->requestState()->isLoading());
    // After the first load has ended, a new one shows the state in its smaller form.
    QVERIFY(!page->requestState()->isExpanded());
    QVERIFY(waitShown(page));
    QVERIFY(waitUntil([&] { return server().requestCount(visitPath) == 1; }));
    const auto visit = server().requestsTo(visitPath).first();
    QCOMPARE(visit.jsonBody(), (QJsonObject{{u"id"_s, articleId}}));
    QVERIFY(!visit.hasHeader("Authorization"));
    QVERIFY(server().requestsTo(detailsPath).last().hasHeader("Authorization"));

    // A like reloads the post; the visit is not reported again.
    like(page);
    QVERIFY(waitShown(page));
    // Three requests: the load that failed, the retry, and the reload after the accepted like.
    QCOMPARE(server().requestCount(detailsPath), 3);
    // A repeated visit report would take a moment to reach the server. Without this pause the
    // count would be read too early to catch it.
    QTest::qWait(100);
    QCOMPARE(server().requestCount(visitPath), 1);
}

void ArticlePageTest::laterFailureFallsBack()
{
    ArticlePage *page = openPage();
    QVERIFY(waitShown(page));
    // Queued after the first load has ended, so it is the reload caused by the accepted like that
    // meets the failure.
    server().replyOnce("GET", detailsPath, DevReply::failure(u"دوباره نشد."_s));
    QSignalSpy settled(page, &ArticlePage::settled);
    like(page);
    // While the new request runs the post stays on screen.
    QVERIFY(page->article());
    QVERIFY(settled.wait(waitCapMs));
    // When the reload fails, the post gives way to the error message.
    QVERIFY(!page->article());
    QVERIFY(page->requestState());
    QCOMPARE(page->requestState()->message(), u"دوباره نشد."_s);
    page->requestState()->retryButton()->click();
    QVERIFY(waitShown(page));
    // The like was accepted before the reload failed, so its state must survive both the failure
    // and the retry.
    QCOMPARE(page->likeState(), std::optional(ArticleLikeState::Confirmed));
}

void ArticlePageTest::likeStateAtStart_data()
{
    // Two values are signals to the test and not journal contents: the empty one leaves the
    // journal without an entry, and "!" makes reading it fail.
    QTest::addColumn<QString>("storedValue"); // "" nothing, "!" unreadable
    QTest::addColumn<std::optional<ArticleLikeState>>("state");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("notice");
    QTest::newRow("nothing stored") << QString() << std::optional(ArticleLikeState::Available) << u"پسندیدن ۱۲"_s
                                    << u"round/favorite_border"_s << true << QString();
    // A pending mark at the start means an earlier like was begun and its outcome was never
    // learned. The page must not offer to send it again, since the server may already have counted
    // it.
    QTest::newRow("pending from before") << u"pending"_s << std::optional(ArticleLikeState::Uncertain)
                                         << u"پسندیدن ۱۲"_s << u"round/hourglass_empty"_s << false << uncertainNotice;
    QTest::newRow("confirmed") << u"confirmed"_s << std::optional(ArticleLikeState::Confirmed) << u"پسندیده‌اید ۱۲"_s
                               << u"round/favorite"_s << false << QString();
    // Without a readable journal the page cannot tell whether a like was already sent. There is no
    // state at all, and the button stays off instead of being treated as available.
    QTest::newRow("journal unreadable") << u"!"_s << std::optional<ArticleLikeState>() << u"پسندیدن ۱۲"_s
                                        << u"round/favorite_border"_s << false
                                        << u"وضعیت پسند قبلی از حافظهٔ دستگاه خوانده نشد؛ صفحه را دوباره باز کنید."_s;
}

void ArticlePageTest::likeStateAtStart()
{
    QFETCH(QString, storedValue);
    QFETCH(std::optional<ArticleLikeState>, state);
    QFETCH(QString, label);
    QFETCH(QString, icon);
    QFETCH(bool, enabled);
    QFETCH(QString, notice);
    // The journal is prepared before the page is opened, because the page takes its starting state
    // from it.
    if (storedValue == u"!"_s)
        m_preferences->failReads = true;
    else if (!storedValue.isEmpty())
        m_preferences->values.insert(NativeArticleLikeStore::key(articleId), storedValue);

    ArticlePage *page = openPage();
    QVERIFY(waitShown(page));
    QCOMPARE(page->likeState(), state);
    QCOMPARE(page->likeButton()->text(), label);
    QCOMPARE(page->likeButton()->iconName(), icon);
    QCOMPARE(page->likeButton()->isEnabled(), enabled);
    QCOMPARE(page->notice(), notice);
    // The notice widget exists just when there is a text to show, so without a notice the pointer
    // is null.
    QCOMPARE(page->noticeView() != nullptr, !notice.isEmpty());
    if (page->noticeView()) {
        QCOMPARE(page->noticeView()->title(), u"عملیات انجام نشد"_s);
        QCOMPARE(page->noticeView()->message(), notice);
    }

    // Pressing where the button refuses (or calling the action directly) sends nothing.
    page->like();
    // With an enabled button the direct call above has already started a like, and this click must
    // not start a second one. With a disabled button the click does nothing and the direct call
    // has to refuse by itself.
    page->likeButton()->click();
    // The one request may take a while to arrive on a busy machine; none follows it.
    if (enabled)
        KORVATH_TRY_COMPARE(server().requestCount(likePath), 1);
    // For the rows that expect no request there is nothing to wait for, so the test gives a wrong
    // one time to arrive.
    QTest::qWait(100);
    QCOMPARE(server().requestCount(likePath), enabled ? 1 : 0);
}

void ArticlePageTest::likeOutcomes_data()
{
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<bool>("refusePending");
    QTest::addColumn<std::optional<ArticleLikeState>>("state");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("detailRequests");
    QTest::addColumn<int>("likeRequests");

    // An accepted like asks for the post again to get the new count, which makes two detail
    // requests: the opening load and the reload.
    QTest::newRow("accepted") << DevReply::json(true) << false << std::optional(ArticleLikeState::Confirmed)
                              << u"confirmed"_s << false << QString() << 2 << 1;
    // A clear refusal means the like was not counted, so the mark is taken out of the journal, the
    // button works again, and no reload is needed.
    QTest::newRow("refused by the server") << DevReply::failure(u"امکان پسند نیست."_s) << false
                                           << std::optional(ArticleLikeState::Available) << QString() << true
                                           << u"امکان پسند نیست."_s << 1 << 1;
    // The connection breaks inside the reply, so the page cannot know whether the like was
    // counted. The pending mark stays, the button stays off, and the reload brings whatever count
    // the server now has.
    QTest::newRow("lost mid-reply") << DevReply::json(true).withDropAfter(4) << false
                                    << std::optional(ArticleLikeState::Uncertain) << u"pending"_s << false
                                    << uncertainNotice << 2 << 1;
    // The mark has to be written before the like is sent. If it cannot be written nothing goes
    // out, hence no like requests and just the opening detail request: a like without a mark could
    // be sent twice after a restart.
    QTest::newRow("journal cannot be written") << DevReply::json(true) << true << std::optional<ArticleLikeState>()
                                               << QString() << false
                                               << u"ذخیرهٔ وضعیت پسند روی دستگاه انجام نشد؛ صفحه را دوباره باز کنید."_s
                                               << 1 << 0;
}

void ArticlePageTest::likeOutcomes()
{
    QFETCH(DevReply, reply);
    QFETCH(bool, refusePending);
    QFETCH(std::optional<ArticleLikeState>, state);
    QFETCH(QString, storedAfter);
    QFETCH(bool, enabled);
    QFETCH(QString, notice);
    QFETCH(int, detailRequests);
    QFETCH(int, likeRequests);
    server().reply("POST", likePath, reply);
    // Refuses every write, whatever its key or value. Reading still works, so the page starts out
    // as available.
    if (refusePending)
        m_preferences->refuseWrite = [](const QString &, const QString &) { return true; };
    QJsonObject after = post();
    after.insert(u"likeCount"_s, 13);
    // The first load gets a count of 12 and each later one 13, so the digits on the button tell
    // which of the replies is on screen.
    server().replyOnce("GET", detailsPath, DevReply::json(post()));
    server().reply("GET", detailsPath, DevReply::json(after));

    ArticlePage *page = openPage();
    QVERIFY(waitShown(page));
    QVERIFY(page->likeButton()->isEnabled());
    QSignalSpy finished(page, &ArticlePage::likeFinished);
    page->likeButton()->click();
    // When the journal refuses the write no request is sent, and the like may be over by the time
    // click() returns. These checks therefore apply just to the rows that do send one.
    if (likeRequests > 0) {
        // While the request runs the button cannot be pressed again.
        QVERIFY(page->isLiking());
        QVERIFY(!page->likeButton()->isEnabled());
    }
    // The count is looked at first because wait() would miss a signal that was already emitted
    // during the click.
    QVERIFY(finished.count() == 1 || finished.wait(waitCapMs));
    QVERIFY(!page->isLiking());
    // The end of a like does not mean that its reload has ended. The number of detail requests and
    // the loading flag together say that the page is at rest.
    QVERIFY(waitUntil([&] { return server().requestCount(detailsPath) == detailRequests && !page->isLoading(); }));
    QVERIFY(waitShown(page));

    QCOMPARE(page->likeState(), state);
    // A missing entry and an empty one are treated alike here. The empty text in the rows stands
    // for "no entry".
    QCOMPARE(stored().value_or(QString()), storedAfter);
    QCOMPARE(page->likeButton()->isEnabled(), enabled);
    QCOMPARE(page->notice(), notice);
    QCOMPARE(server().requestCount(likePath), likeRequests);
    // A state that came back brings the server's count with a fresh request.
    QCOMPARE(page->likeButton()->text().endsWith(detailRequests == 2 ? u"۱۳"_s : u"۱۲"_s), true);
    // first() must not be called on an empty list, so the request is examined just in the rows
    // that sent one.
    if (likeRequests > 0) {
        const auto request = server().requestsTo(likePath).first();
        QCOMPARE(request.jsonBody(), (QJsonObject{{u"id"_s, articleId}}));
        QVERIFY(!request.hasHeader("Authorization"));
    }
}

void ArticlePageTest::twoPagesSendOneLike()
{
    // The gate holds the reply back, so both presses surely fall within the time when the one like
    // is still unanswered.
    server().reply("POST", likePath, DevReply::json(true).withGate(u"like"_s));
    ArticlePage *first = openPage();
    ArticlePage *second = openPage();
    QVERIFY(waitShown(first));
    QVERIFY(waitShown(second));
    QSignalSpy firstDone(first, &ArticlePage::likeFinished);
    QSignalSpy secondDone(second, &ArticlePage::likeFinished);
    first->likeButton()->click();
    // The second page still shows the like as available when it is pressed. It must share the
    // outcome of the like under way: it finishes too and ends as confirmed, without a request of
    // its own.
    second->likeButton()->click();
    QVERIFY(waitUntil([&] { return server().requestCount(likePath) == 1; }));
    server().releaseGate(u"like"_s);
    QVERIFY(firstDone.count() == 1 || firstDone.wait(waitCapMs));
    QVERIFY(secondDone.count() == 1 || secondDone.wait(waitCapMs));
    QCOMPARE(first->likeState(), std::optional(ArticleLikeState::Confirmed));
    QCOMPARE(second->likeState(), std::optional(ArticleLikeState::Confirmed));
    // Gives a second request time to show up, after which the count must still be one.
    QTest::qWait(100);
    QCOMPARE(server().requestCount(likePath), 1);
}

void ArticlePageTest::likeCountWholeWhenItComesLate_data()
{
    QTest::addColumn<bool>("afterLike");
    QTest::addColumn<bool>("dark");
    // Both moments are tried in each theme, which makes four rows.
    for (const bool dark : {false, true}) {
        const char *theme = dark ? "dark" : "light";
        QTest::addRow("%s: a fresh article's post comes late", theme) << false << dark;
        QTest::addRow("%s: the count after a like comes late", theme) << true << dark;
    }
}

// The like button shows its whole label and count where the information row put it: when the
// post arrives after the page was built, when the label turns to "liked" on the row already laid
// out, and when the new count arrives with the post built anew.
void ArticlePageTest::likeCountWholeWhenItComesLate()
{
    QFETCH(bool, afterLike);
    QFETCH(bool, dark);
    ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
    // The page is asked for its button at each call, because a rebuilt post has a new one. QVERIFY
    // and QCOMPARE leave just this lambda when they fail, not the test.
    const auto showsWhole = [](ArticlePage *page, const QString &shown) {
        ArticleLikeButton *button = page->likeButton();
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->text(), shown);
        QVERIFY2(button->width() >= button->sizeHint().width(),
                 qPrintable(u"%1 wide for a hint of %2"_s.arg(button->width()).arg(button->sizeHint().width())));
        // Enough width does not prove that the text was drawn in full, so the painted text is
        // compared as well. An empty result means that nothing was cut.
        const QString cut = notWhole(paintedTexts(button), shown);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    };
    QJsonObject first = post();
    // Going from 999 to 1000 adds a digit, so the label needs more room than the row was first
    // laid out for.
    first.insert(u"likeCount"_s, afterLike ? 999 : 637);
    QJsonObject later = post();
    later.insert(u"likeCount"_s, 1000);
    if (afterLike) {
        server().replyOnce("GET", detailsPath, DevReply::json(first));
        // The first reply goes out at once and the reload is held at the gate, which leaves time
        // to look at the old row with its new label.
        server().reply("GET", detailsPath, DevReply::json(later).withGate(u"details"_s));
    } else {
        server().reply("GET", detailsPath, DevReply::json(first).withGate(u"details"_s));
    }

    ArticlePage *page = openPage();
    if (afterLike) {
        QVERIFY(waitShown(page));
        settleLayouts();
        showsWhole(page, u"پسندیدن ۹۹۹"_s);
        // The button can turn enabled later than the post appears. Clicking it while disabled
        // would do nothing, and like() would wait in vain.
        KORVATH_TRY_VERIFY(page->likeButton()->isEnabled());
        like(page);
        // The post is asked for anew and held; the row already laid out shows the new label.
        KORVATH_TRY_COMPARE(server().requestCount(detailsPath), 2);
        settleLayouts();
        // The label follows the like state at once, while the number stays at 999 until the server
        // has sent its own.
        showsWhole(page, u"پسندیده‌اید ۹۹۹"_s);
    } else {
        KORVATH_TRY_COMPARE(server().requestCount(detailsPath), 1);
        QVERIFY(page->requestState());
    }
    server().releaseGate(u"details"_s);
    const QString shown = afterLike ? u"پسندیده‌اید ۱۰۰۰"_s : u"پسندیدن ۶۳۷"_s;
    // The text is part of the condition because the reload replaces the row: the wait ends when
    // the button with the new label is in place.
    KORVATH_TRY_VERIFY(!page->isLoading() && page->likeButton() && page->likeButton()->text() == shown);
    settleLayouts();
    showsWhole(page, shown);
}

void ArticlePageTest::likeKeepsTheReaderInPlace_data()
{
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<bool>("reloads");
    QTest::newRow("accepted: the post is built anew") << DevReply::json(true) << true;
    QTest::newRow("refused: the button comes back") << DevReply::failure(u"نشد."_s) << false;
}

// Pressing like must not throw the reader down the page: neither the button losing its
// focus while it is disabled nor the post being built anew may hand the focus to the comment
// form, which the list would scroll to.
void ArticlePageTest::likeKeepsTheReaderInPlace()
{
    QFETCH(DevReply, reply);
    QFETCH(bool, reloads);
    server().reply("POST", likePath, reply);
    ArticlePage *page = openPage();
    QWidget *window = page->window();
    // A widget reports focus only in the active window, so without this the focus checks below
    // would say nothing.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window, waitCapMs));
    QVERIFY(waitShown(page));
    QVERIFY(waitUntil([&] { return page->likeButton()->isEnabled(); }));
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    // The list's range follows its layout, which settles after the page shows.
    KORVATH_TRY_VERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);

    // click() does not move the focus as a real mouse press can, so the focus is set by hand
    // first.
    page->likeButton()->setFocus(Qt::MouseFocusReason);
    QVERIFY(page->likeButton()->hasFocus());
    like(page);
    if (reloads)
        QVERIFY(waitUntil([&] { return server().requestCount(detailsPath) == 2 && !page->isLoading(); }));
    // Pictures that are still loading can change the height of the page. The position is judged
    // after they have come to rest.
    QVERIFY(waitSettledLayout(page));
    // The list started at the top, so a jump to the comment form would show here as a value above
    // zero.
    QCOMPARE(bar->value(), 0);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(!focus || !page->comments() || !page->comments()->isAncestorOf(focus));
    // A button that can be pressed again keeps the focus.
    if (page->likeButton()->isEnabled())
        QVERIFY(page->likeButton()->hasFocus() || focus == page->scrollArea());
}

void ArticlePageTest::listEndsClearOfTheBottomBar()
{
    // Under the shell the bottom bar covers the last 80 of the content, but the shell ends the
    // content where the bar begins: the page leaves no room of its own for the bar.
    QWidget shell;
    // The chrome belongs to the shell and is not used directly. Its being there, with its 80 of
    // covered height, is the condition under test.
    auto *chrome = new PortalPageChrome(&shell, [] {}, 80);
    Q_UNUSED(chrome);
    auto *layout = new QVBoxLayout(&shell);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new ArticlePage(m_fixture->client.get(), articleId);
    // The layout makes the page a child of the shell, which is a local of this function, so the
    // page is gone before cleanup() releases the client.
    layout->addWidget(page);
    shell.resize(460, 740);
    shell.show();
    QVERIFY(waitShown(page));
    const QMargins margins = page->scrollArea()->widget()->layout()->contentsMargins();
    // The bottom is 14 and not 94: adding the 80 of the bar here would leave an empty strip, since
    // the shell has already taken it off.
    QCOMPARE(margins, QMargins(14, 14, 14, 14));

    // Scrolled to the end, the comment form's send button is inside the page's own bottom.
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    KORVATH_TRY_VERIFY(bar->maximum() > 0);
    QWidget *send = page->comments()->sendButton();
    // Scrolls to the end again at each try, because the range can still grow while the layouts
    // settle. The result is the button's lower edge measured in the page, so on a page 740 high it
    // may be at most 726.
    const auto sendBottom = [&] {
        bar->setValue(bar->maximum());
        return send->mapTo(page, QPoint(0, send->height())).y();
    };
    KORVATH_TRY_VERIFY2(sendBottom() <= page->height() - 14, qPrintable(QString::number(sendBottom())));

    // Outside the shell the list keeps 14 on every side too.
    ArticlePage *alone = openPage();
    QVERIFY(waitShown(alone));
    QCOMPARE(alone->scrollArea()->widget()->layout()->contentsMargins().bottom(), 14);
}

void ArticlePageTest::shareAndCopy_data()
{
    // The answer travels as an int, since the enum of the local struct is not declared as a
    // metatype. shareAndCopy() turns it back.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("notice");
    QTest::newRow("host shares") << int(HostServices::Answer::Success) << false;
    QTest::newRow("host refuses") << int(HostServices::Answer::Error) << true;
    QTest::newRow("host has no such method") << int(HostServices::Answer::Missing) << true;
}

void ArticlePageTest::shareAndCopy()
{
    QFETCH(int, answer);
    QFETCH(bool, notice);
    m_host.share = HostServices::Answer(answer);
    ArticlePage *page = openPage();
    QVERIFY(waitShown(page));
    // The expected link is built from the title as the server sent it, with its Latin digit and
    // its tags, not from the text shown on the page.
    const QString link = publicPostLink(u"https://www.korvath.example"_s, articleId, post().value(u"title"_s).toString());
    QCOMPARE(page->link(), link);

    QSignalSpy shared(page, &ArticlePage::shareFinished);
    page->shareButton()->click();
    QVERIFY(shared.wait(waitCapMs));
    // One press makes one call. The session calls made while the page loads are not recorded, so
    // they cannot disturb this number.
    QCOMPARE(m_host.calls.size(), 1);
    QCOMPARE(m_host.calls.first().first, u"share"_s);
    QCOMPARE(m_host.calls.first().second, QVariant(link));
    QCOMPARE(page->notice(),
             notice ? u"اشتراک‌گذاری در این دستگاه در دسترس نیست؛ از کپی پیوند استفاده کنید."_s : QString());

    // Copying works either way.
    QGuiApplication::clipboard()->clear();
    // The clipboard was emptied just before, so the text found below can come from this press
    // alone.
    page->copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), link);
    SnackBarHost *host = SnackBarHost::find(page);
    QVERIFY(host);
    QVERIFY(host->isShowing());
    QCOMPARE(host->message(), u"پیوند مطلب کپی شد."_s);
    // The snack bar runs on the fixture's clock, so its whole display time passes without real
    // waiting.
    m_fixture->clock.advance(SnackBarHost::displayTime);
    QVERIFY(!host->isShowing());
}

// A share the desktop cannot do opens the notice under the information row, far above the
// share button: the reader's place stays put, and the notice is said where they look.
void ArticlePageTest::shareKeepsTheReaderInPlace()
{
    m_host.share = HostServices::Answer::Error;
    QJsonObject object = post();
    // Forty paragraphs make the page long enough for the share button to stand in the middle of
    // the view while the information row is out of sight.
    object.insert(u"content"_s, QString(u"<p>بندی از متن خبر که خواننده تا پایانش پیش رفته است.</p>"_s.repeated(40)));
    server().reply("GET", detailsPath, DevReply::json(object));
    ArticlePage *page = openPage();
    // The pictures above the button settle its place first: a picture that fails shrinks.
    QVERIFY(waitSettledLayout(page));
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    QWidget *viewport = page->scrollArea()->viewport();
    // The share button in the middle of the screen, the information row above it out of sight.
    const int shareAt = page->shareButton()->mapTo(page->scrollArea()->widget(), QPoint()).y();
    // With the button 2000 down the content and a viewport 740 high, this scrolls to 1630.
    bar->setValue(shareAt - viewport->height() / 2);
    // A scroll bar limits the value to its range. Equality proves that the page was long enough
    // for the wanted position.
    QCOMPARE(bar->value(), shareAt - viewport->height() / 2);
    // The lower edge of the like button lies above the top of the viewport, so a notice placed
    // near it cannot be seen from here.
    QVERIFY(page->likeButton()->mapTo(viewport, QPoint()).y() + page->likeButton()->height() < 0);
    const int before = page->shareButton()->mapTo(viewport, QPoint()).y();
    page->shareButton()->setFocus(Qt::MouseFocusReason);

    QSignalSpy shared(page, &ArticlePage::shareFinished);
    page->shareButton()->click();
    QVERIFY(shared.wait(waitCapMs));
    settleLayouts();
    QCOMPARE(page->notice(), u"اشتراک‌گذاری در این دستگاه در دسترس نیست؛ از کپی پیوند استفاده کنید."_s);
    // The position in the viewport is compared and not the scroll value: the notice adds height
    // above the button, so the value has to change for the button to stay where it was.
    QCOMPARE(page->shareButton()->mapTo(viewport, QPoint()).y(), before);
    SnackBarHost *host = SnackBarHost::find(page);
    QVERIFY(host && host->isShowing());
    // The notice itself is out of sight, so the snack bar repeats the same words inside the view.
    QCOMPARE(host->message(), page->notice());
}

void ArticlePageTest::actionButtonsLayout_data()
{
    // The rows stand on both sides of the two limits: the buttons share a line from a width of 320
    // and up to a text scale of 1.3. Width does not make up for scale, as the row with 1000 at
    // 1.31 shows.
    QTest::addColumn<int>("width");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("sideBySide");
    QTest::newRow("319 wide") << 319 << 1.0 << false;
    QTest::newRow("320 at scale 1.3") << 320 << 1.3 << true;
    QTest::newRow("320 at scale 1.31") << 320 << 1.31 << false;
    QTest::newRow("wide at scale 1.31") << 1000 << 1.31 << false;
}

void ArticlePageTest::actionButtonsLayout()
{
    QFETCH(int, width);
    QFETCH(qreal, scale);
    QFETCH(bool, sideBySide);
    QCOMPARE(ArticlePage::actionsSideBySide(width, scale), sideBySide);

    // On the page: the card offers the window's width less 2 × 14 and 2 × 18 of padding.
    ArticlePage *page = openPage(width + 2 * 14 + 2 * 18);
    QVERIFY(waitSettledLayout(page));
    // Equal tops mean one line. When the buttons are stacked, sharing stands above copying.
    const bool besides = page->shareButton()->y() == page->copyButton()->y();
    // The page is laid out at scale 1, whatever the row says. For 320 at 1.31 the window is 320 +
    // 28 + 36 = 384 wide and the buttons stand side by side, although the direct call above
    // answers false.
    QCOMPARE(besides, ArticlePage::actionsSideBySide(width, 1.0));
    if (!besides)
        QVERIFY(page->shareButton()->y() < page->copyButton()->y());
}

void ArticlePageTest::categoryChipOpensTheArchive()
{
    ArticlePage *page = openPage();
    QVERIFY(waitShown(page));
    Chip *category = nullptr;
    // The hashtag is a Chip as well, so the category is picked by its text and not by its place.
    for (Chip *chip : page->content()->findChildren<Chip *>()) {
        if (chip->text() == u"گزارش مسابقه"_s)
            category = chip;
    }
    QVERIFY(category);
    category->click();
    PageNavigator *navigator = m_navigators.back().get();
    // Two pages deep: the article stays underneath, and the archive opened on top of it within the
    // click.
    QCOMPARE(navigator->depth(), 2);
    auto *archive = qobject_cast<CategoryArchivePage *>(navigator->top());
    QVERIFY(archive);
    QCOMPARE(archive->category().id, 11);
    QCOMPARE(archive->category().title, u"گزارش مسابقه"_s);
    // A post names its categories by id and title alone, so the archive opens without
    // subcategories.
    QVERIFY(archive->category().children.isEmpty());
}

void ArticlePageTest::videoButtonOpensTheVideoPage()
{
    ArticlePage *page = openPage();
    QVERIFY(waitShown(page));
    AparatEmbed *video = page->body()->findChild<AparatEmbed *>();
    QVERIFY(video && video->button());
    video->button()->click();
    // The call to the host is not assumed to happen within the click, so the test waits until it
    // is recorded.
    QVERIFY(waitUntil([&] { return !m_host.calls.isEmpty(); }));
    QCOMPARE(m_host.calls.first().first, u"openLink"_s);
    // The id is taken from the frame's address in body() and put into the address of the ordinary
    // video page, on the www host that init() has set.
    QCOMPARE(m_host.calls.first().second, QVariant(u"https://www.aparat.example/v/AbC123"_s));
}

void ArticlePageTest::aCutBodySaysSoAndOffersTheSite()
{
    // Past what the client reads of a body: the page ends it with a line, not silently.
    QJsonObject object = post();
    // The 5000 open elements push the last word beyond the part that is read, while the first
    // paragraph comes early enough to be kept.
    object.insert(u"content"_s, QString(u"<p>آغاز</p>"_s + u"<div>"_s.repeated(5000) + u"پایان"_s));
    server().reply("GET", detailsPath, DevReply::json(object));
    ArticlePage *page = openPage();
    QVERIFY(waitShown(page));
    QVERIFY(shownTexts(page->body()).contains(u"آغاز"_s));
    QVERIFY(!shownTexts(page->body()).join(QString()).contains(u"پایان"_s));
    QWidget *cut = page->body()->findChild<QWidget *>(u"article-body-cut"_s);
    QVERIFY(cut);
    // The line has to close the body, after whatever could be read.
    QCOMPARE(page->body()->pieces().last(), cut);
    QVERIFY(shownTexts(cut).contains(u"ادامهٔ این مطلب در برنامه نمایش داده نمی‌شود."_s));
    auto *open = cut->findChild<QAbstractButton *>(u"article-body-cut-link"_s);
    QVERIFY(open);
    open->click();
    QVERIFY(waitUntil([&] { return !m_host.calls.isEmpty(); }));
    QCOMPARE(m_host.calls.first().first, u"openLink"_s);
    // The link contains the Persian title, so the host must receive it in percent-encoded form and
    // not as page->link() gives it.
    QCOMPARE(m_host.calls.first().second, QVariant(QUrl(page->link()).toString(QUrl::FullyEncoded)));

    // A whole body has no such line.
    server().reply("GET", detailsPath, DevReply::json(post()));
    ArticlePage *whole = openPage();
    QVERIFY(waitShown(whole));
    QVERIFY(!whole->body()->findChild<QWidget *>(u"article-body-cut"_s));
}

// Going down the page with Tab: the body's paragraphs and the source line take no stop (they
// hold nothing that acts), the body's one link does, with its ring, as every other stop shows
// its ring or its own caret. A paragraph still selects with the mouse, and the keyboard copies
// what it selected.
void ArticlePageTest::bodyTextIsSelectedNotTabbed()
{
    ThemeController::instance();
    QJsonObject object = post();
    // No links in the text and a body that gets cut: the link to the site is then the one place in
    // the body where Tab may stop.
    object.insert(u"content"_s, QString(u"<p>پاراگراف نخست بدون پیوند</p><h2>میان‌تیتر</h2><p>پاراگراف دوم</p>"_s
                                        + u"<div>"_s.repeated(5000) + u"پایان"_s));
    server().reply("GET", detailsPath, DevReply::json(object));
    ArticlePage *page = openPage();
    QVERIFY(waitShown(page));
    settleLayouts();
    // Tab moves the focus only in an active window.
    QVERIFY(page->window()->isActiveWindow() || QTest::qWaitForWindowActive(page->window(), waitCapMs));
    auto *link = page->body()->findChild<QAbstractButton *>(u"article-body-cut-link"_s);
    QVERIFY(link);
    QList<SelectableText *> texts = page->findChildren<SelectableText *>();
    QVERIFY(texts.size() >= 2);

    page->setFocus(Qt::OtherFocusReason);
    QList<QWidget *> stops;
    QStringList faults;
    // Walks until a stop comes round again. The limit of 120 presses ends the walk if that does
    // not happen.
    for (int press = 0; press < 120; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        // The next press is sent to the focused widget, so losing the focus has to end the test
        // here.
        QVERIFY(now);
        if (stops.contains(now))
            break;
        stops.append(now);
        // Faults are gathered with the number, class and name of the stop, so one run reports all
        // of them and not just the first.
        const QString where = u"stop %1, %2 \"%3\": "_s.arg(stops.size()).arg(QString::fromLatin1(now->metaObject()->className()), now->objectName());
        if (qobject_cast<SelectableText *>(now))
            faults.append(where + u"text"_s);
        // Text fields show their own caret and need no ring. SelectableText is kept out of this
        // exception, so it cannot pass as an input field.
        const bool ownWay = qobject_cast<QLineEdit *>(now) || qobject_cast<QPlainTextEdit *>(now)
            || (qobject_cast<QTextEdit *>(now) && !qobject_cast<SelectableText *>(now));
        if (FocusMarks::markedControl() != now && !ownWay)
            faults.append(where + u"no ring"_s);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    QVERIFY(stops.contains(link));

    // Selected with the mouse (a word, by a double click) and copied with the keyboard.
    SelectableText *first = texts.first();
    QVERIFY(first->toPlainText().contains(u"پاراگراف نخست"_s));
    QTextCursor atWord(first->document());
    // Position 3 lies inside the first word, so the double click lands on letters and not on a
    // gap.
    atWord.setPosition(3);
    const QPoint on = first->cursorRect(atWord).center();
    QApplication::clipboard()->clear();
    // cursorRect() answers in viewport coordinates, so the click goes to the viewport and not to
    // the widget around it.
    QTest::mouseDClick(first->viewport(), Qt::LeftButton, {}, on);
    // The mouse may give a paragraph the focus that Tab does not, and the copy shortcut depends on
    // that.
    QCOMPARE(QApplication::focusWidget(), first);
    const QString selected = first->textCursor().selectedText();
    QVERIFY(!selected.isEmpty());
    QTest::keyClick(first, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), selected);
    QVERIFY(first->toPlainText().contains(selected));
}

// The page with the demo's sample content in both themes. With KORVATH_SNAPSHOT_DIR set the
// pictures are kept there for looking at.
void ArticlePageTest::snapshots()
{
    // The samples are placed in the fixture and not in a local, so they last as long as the server
    // that answers from them.
    devserver::SampleApi &samples = m_fixture->samples.emplace(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(samples.load(&error), qPrintable(error));
    // The replies set in init() are removed first, so that the pages are filled from the samples
    // alone.
    server().clearRoutes();
    samples.install(server());

    const QString folder = qEnvironmentVariable("KORVATH_SNAPSHOT_DIR");
    QList<QImage> tops;
    for (const bool dark : {false, true}) {
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        // openPage() is not used because the samples have an article of their own. The navigator
        // lives for one round, so each theme gets a page built from scratch.
        auto navigator = std::make_unique<PageNavigator>();
        auto *page = new ArticlePage(m_fixture->client.get(), 1001);
        navigator->setRoot(page);
        navigator->resize(460, 740);
        navigator->show();
        QVERIFY(waitSettledLayout(page));
        // Every picture stands at its proportions.
        for (const ArticlePicture *picture : page->findChildren<ArticlePicture *>()) {
            // Waiting for the layout also accepts failed pictures, so success has to be asked for
            // separately.
            QCOMPARE(picture->artwork()->state(), NetworkArtwork::State::Loaded);
            QCOMPARE(picture->height(), picture->heightForWidth(picture->width()));
            // Guards against a picture that keeps its proportions but has shrunk to almost
            // nothing.
            QVERIFY(picture->height() > 100);
        }
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        int part = 0;
        // Steps of 640 in a window 740 high let neighbouring pictures overlap. With a scroll range
        // of 1500 the offsets are 0, 640, 1280 and 1920. The last is held at 1500, so the end of
        // the page is included, and the loop stops after it.
        for (int offset = 0;; offset += 640) {
            bar->setValue(offset);
            settleLayouts();
            const QImage image = navigator->grab().toImage();
            // The top of the page is kept for each theme even when no folder is given, because the
            // comparison at the end needs both.
            if (offset == 0)
                tops.append(image);
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                image.save(QDir(folder).filePath(u"article-%1-%2.png"_s.arg(dark ? u"dark"_s : u"light"_s).arg(part)));
            }
            ++part;
            if (offset >= bar->maximum())
                break;
        }
        QVERIFY(page->comments());
        // The content must be more than two windows long, so that the sample really fills the
        // page.
        QVERIFY(bar->maximum() > 740);
    }
    ThemeController::instance().setMode(ThemeMode::Light);
    // The two themes really differ, and the dark one is darker where the card stands.
    QCOMPARE(tops.size(), 2);
    // The same point is read in both pictures, light first and dark second, as the loop took them.
    const QColor lightCard = tops[0].pixelColor(50, 250);
    const QColor darkCard = tops[1].pixelColor(50, 250);
    QVERIFY(darkCard.lightnessF() < lightCard.lightnessF());
}

// The class with Q_OBJECT is defined in a source file and not in a header, so the generated moc
// code has to be included after it.
KORVATH_TEST_MAIN(ArticlePageTest)
#include "article_page_test.moc"
