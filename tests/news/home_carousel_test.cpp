// The home slider: its slides, its measures, where its links lead and when it moves by itself;
// it holds still while the reader is at it, and a slide that goes takes no focus with it.
#include "news/home_carousel.h"

#include "core/state/app_lifecycle.h"
#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/state/motion.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

// Takes a QJsonValue rather than an int so a row can pass an id as a string or a fraction. The id
// goes into the object unchanged, while the title and the picture path use its text form, so
// urgentPost(2.5) keeps the number 2.5 and is titled with "2.5".
QJsonObject urgentPost(const QJsonValue &id)
{
    return QJsonObject{{u"id"_s, id},
                       {u"title"_s, u"خبر فوری %1"_s.arg(id.toVariant().toString())},
                       {u"lead"_s, u"خلاصه"_s},
                       {u"imageUrl"_s, u"files/cms/news/%1.jpg"_s.arg(id.toVariant().toString())}};
}

// Ids run from 1, so the slide at index i is the post with id i + 1. openingFollowsTheLink counts
// on this when card 0 leads to /article/1.
QList<QJsonObject> urgentPosts(int count)
{
    QList<QJsonObject> posts;
    for (int id = 1; id <= count; ++id)
        posts.append(urgentPost(id));
    return posts;
}

// Entries carry a link and no id, and their titles are worded differently from the posts', so a
// merged list of titles shows which source each slide came from.
QList<QJsonObject> entries(int count)
{
    QList<QJsonObject> list;
    for (int i = 1; i <= count; ++i)
        list.append(QJsonObject{{u"url"_s, u"files/cms/slider/%1.jpg"_s.arg(i)},
                                {u"title"_s, u"اسلاید %1"_s.arg(i)},
                                {u"link"_s, u"https://www.korvath.example/s/%1"_s.arg(i)}});
    return list;
}

// An empty list becomes an empty JSON array, which counts as an answer with nothing in it and not
// as a failed source.
QJsonArray array(const QList<QJsonObject> &objects)
{
    QJsonArray list;
    for (const QJsonObject &object : objects)
        list.append(object);
    return list;
}

} // namespace

// Qt Test runs init and cleanup around every test function and every data row, so each row gets
// its own fixture and window. The tests drive time through the fixture's clock, which is why
// intervals can be checked to the millisecond.
class HomeCarouselTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void slidesFromTheSources_data();
    void slidesFromTheSources();
    void linksResolveAgainstTheSite_data();
    void linksResolveAgainstTheSite();
    void layoutStacksBelowSevenHundredTwenty();

    void advancesEverySixSecondsAndWraps();
    void manualStepsStopTheAutoplay();
    void oneSlideHasNoControlsAndNoTimer();
    void reducedMotionHasNoTimerAndJumps();
    void tickWaitsUntilTheSliderIsSeen_data();
    void tickWaitsUntilTheSliderIsSeen();
    void bothSourcesFailingOffersARetry();
    void emptySourcesShowNothing();
    void preparedSourcesAreUsedOnce();
    void openingFollowsTheLink();
    void holdsStillWhileTheReaderIsAtIt_data();
    void holdsStillWhileTheReaderIsAtIt();
    void aSlideThatGoesTakesNoFocusWithIt_data();
    void aSlideThatGoesTakesNoFocusWithIt();
    void tabGoesFromTheSlideThroughTheControlsAndOn();
    void aClickOnTheSlideKeepsTheKeyboardsPlace_data();
    void aClickOnTheSlideKeepsTheKeyboardsPlace();

private:
    // Tab from the button above the slider: the keyboard's focus on the shown slide's button.
    QAbstractButton *tabToTheSlide(HomeCarousel *slider);
    // The shown slide's title, which takes no focus.
    static QWidget *shownTitle(HomeCarousel *slider);
    // Presses the shown slide's title and drags it a page towards the next slide, as a mouse does.
    void dragToTheNextSlide(HomeCarousel *slider);

    // The slider on the home page of a navigator, in a scrolling column.
    HomeCarousel *showSlider(Pending<SlideSources> prepared = {});
    // Call it before showSlider, which waits for the load to end, or before a press of the retry
    // button.
    void serveSources(const QList<QJsonObject> &urgent, const QList<QJsonObject> &sliders);

    // Declared ahead of the window so that it is destroyed after it: the slider inside the window
    // is built with a raw pointer to the fixture's client.
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
    // This and the pointers below refer to widgets inside m_window. They are set by showSlider and
    // must not be used once cleanup has destroyed the window.
    PageNavigator *m_navigator = nullptr;
    QScrollArea *m_scroll = nullptr;
    QAbstractButton *m_before = nullptr;
    QAbstractButton *m_after = nullptr;
};

void HomeCarouselTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    // cleanup leaves motion reduced, so it has to be switched on again here; with reduced motion
    // the slider has no timer and the autoplay tests could not run.
    Motion::instance().setReduced(false);
    AppLifecycle::instance().setState(LifecycleState::Resumed);
}

void HomeCarouselTest::cleanup()
{
    // The window goes first because its slider was handed the fixture's client.
    m_window.reset();
    m_fixture.reset();
    // Both settings live in process-wide singletons. Setting them here also covers a test that
    // changed them and then returned early from a failed check.
    Motion::instance().setReduced(true);
    AppLifecycle::instance().setState(LifecycleState::Resumed);
}

void HomeCarouselTest::serveSources(const QList<QJsonObject> &urgent, const QList<QJsonObject> &sliders)
{
    // The two sources differ in method as well as address: posts come by POST, slider entries by
    // GET. The retry tests call this a second time and rely on the newer replies taking the place
    // of the earlier ones.
    m_fixture->server.reply("POST", PortalFixture::api(u"Post/GetPostList"_s), DevReply::json(array(urgent)));
    m_fixture->server.reply("GET", PortalFixture::api(u"Slider/GetAllSiteSliders"_s), DevReply::json(array(sliders)));
}

// With no prepared pair the slider loads from the server; a ready pair is used instead of the
// first request. The waits in here only warn when they fail, because QVERIFY returns without a
// value and cannot stand in a function that returns a pointer. The caller's own checks then fail.
HomeCarousel *HomeCarouselTest::showSlider(Pending<SlideSources> prepared)
{
    m_window = std::make_unique<QWidget>();
    // At 460 px the slider is under the 720 px limit, so the widget tests see the stacked layout.
    m_window->resize(460, 740);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new PageNavigator;
    layout->addWidget(m_navigator);
    m_scroll = new QScrollArea;
    // The column follows the width of the viewport, so resizing the window also resizes the
    // slider; the row with a narrower window depends on it.
    m_scroll->setWidgetResizable(true);
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    // Stands directly before the slider in the tab order, so one Tab from it enters the slider.
    // m_after plays the same part on the other side.
    m_before = new TextButton(u"پیش از اسلایدر"_s);
    columnLayout->addWidget(m_before);
    auto *slider = new HomeCarousel(m_fixture->client.get(), prepared, u"carousel-0"_s);
    columnLayout->addWidget(slider);
    m_after = new TextButton(u"آخرین مطالب"_s);
    columnLayout->addWidget(m_after);
    // Room to scroll the slider out of sight.
    auto *below = new QWidget;
    // Far taller than the 740 px window, so scrolling to the maximum moves the slider fully above
    // the visible part.
    below->setFixedHeight(3000);
    columnLayout->addWidget(below);
    m_scroll->setWidget(column);
    m_navigator->setRoot(m_scroll, u"/"_s);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get(), waitCapMs))
        qWarning("window not exposed");
    if (!waitUntil([slider] { return !slider->isLoading(); }))
        qWarning("the slider did not load");
    // Lets posted layout and show events run before a test reads positions, visibility or focus.
    QCoreApplication::processEvents();
    return slider;
}

// An absent optional stands for a source that failed, an empty list for one that answered with
// nothing. Only two absent sources make the set failed; one answer, even an empty one, is enough
// to avoid it.
void HomeCarouselTest::slidesFromTheSources_data()
{
    QTest::addColumn<std::optional<QList<QJsonObject>>>("urgent");
    QTest::addColumn<std::optional<QList<QJsonObject>>>("sliders");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("failed");

    // Twenty posts are cut to the first sixteen, which leaves no place for the five entries: the
    // expected titles hold posts only.
    QStringList sixteen;
    for (int id = 1; id <= 16; ++id)
        sixteen.append(u"خبر فوری %1"_s.arg(id));
    QTest::newRow("twenty posts and five entries") << std::optional(urgentPosts(20)) << std::optional(entries(5)) << sixteen
                                                   << false;
    QTest::newRow("posts then entries")
        << std::optional(urgentPosts(2)) << std::optional(entries(2))
        << QStringList{u"خبر فوری 1"_s, u"خبر فوری 2"_s, u"اسلاید 1"_s, u"اسلاید 2"_s} << false;
    // Of these four only the number 3 is an integer id. The string "7", the fraction 2.5 and the
    // post with no id are dropped, and the other source failing does not make the set failed.
    QList<QJsonObject> mixed{urgentPost(u"7"_s), urgentPost(3), urgentPost(2.5), QJsonObject{{u"title"_s, u"بی‌شناسه"_s}}};
    QTest::newRow("posts without an integer id are skipped")
        << std::optional(mixed) << std::optional<QList<QJsonObject>>() << QStringList{u"خبر فوری 3"_s} << false;
    QTest::newRow("posts failing, entries empty")
        << std::optional<QList<QJsonObject>>() << std::optional(QList<QJsonObject>()) << QStringList() << false;
    QTest::newRow("both failing") << std::optional<QList<QJsonObject>>() << std::optional<QList<QJsonObject>>()
                                  << QStringList() << true;
}

void HomeCarouselTest::slidesFromTheSources()
{
    QFETCH(std::optional<QList<QJsonObject>>, urgent);
    QFETCH(std::optional<QList<QJsonObject>>, sliders);
    QFETCH(QStringList, titles);
    QFETCH(bool, failed);
    // Builds the set straight from values, with no widget or server, so the rules for merging are
    // tested apart from the loading.
    const SlideSet set = SlideSet::build(SlideSources{urgent, sliders});
    QStringList got;
    for (const QJsonObject &slide : set.slides)
        got.append(slide.value(u"title"_s).toString());
    QCOMPARE(got, titles);
    QCOMPARE(set.failed, failed);
}

// A link ends as one of three kinds: an article to open in the application, an address to open
// outside, or one to ignore. The article column is compared only for the first kind; the zeros in
// the other rows are fillers.
void HomeCarouselTest::linksResolveAgainstTheSite_data()
{
    QTest::addColumn<QString>("link");
    // The enum travels as an int, so the test table needs no metatype for it.
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("article");
    // The id is the part after "post", here 25; the slug behind it plays no part in the result.
    QTest::newRow("relative post with a slug") << u"/post/25/پیروزی-تاروان"_s << int(SlideTarget::Article) << qint64(25);
    QTest::newRow("relative without a slash") << u"post/9"_s << int(SlideTarget::Article) << qint64(9);
    QTest::newRow("the site's own address") << u"https://www.korvath.example/post/7/x"_s << int(SlideTarget::Article)
                                            << qint64(7);
    QTest::newRow("the site without www") << u"https://korvath.example/post/8"_s << int(SlideTarget::Article) << qint64(8);
    // 443 is the default port of https, so writing it out names the same site. Port 8443 further
    // down does not, and that link is ignored.
    QTest::newRow("port 443 written out") << u"https://www.korvath.example:443/post/4"_s << int(SlideTarget::Article)
                                          << qint64(4);
    // Read as leniently as every other link: blanks and stray characters do not spoil it.
    QTest::newRow("a blank in the slug") << u"/post/25/پیروزی تاروان"_s << int(SlideTarget::Article) << qint64(25);
    QTest::newRow("a full address with blanks") << u"https://www.korvath.example/post/31/گل اول ۱۴۰۳"_s
                                                << int(SlideTarget::Article) << qint64(31);
    QTest::newRow("a percent sign in the slug") << u"/post/12/۵۰%-پیروزی"_s << int(SlideTarget::Article) << qint64(12);
    // Zero is no valid article id, so the link is treated like any other page of the site and goes
    // outside.
    QTest::newRow("post zero") << u"/post/0/x"_s << int(SlideTarget::Outside) << qint64(0);
    QTest::newRow("post not a number") << u"/post/abc"_s << int(SlideTarget::Outside) << qint64(0);
    QTest::newRow("another page of the site") << u"/academy"_s << int(SlideTarget::Outside) << qint64(0);
    QTest::newRow("another host") << u"https://tickets.example/post/5"_s << int(SlideTarget::Outside) << qint64(0);
    // Without encryption the link is dropped altogether, though its path has the form of an
    // article. A foreign port or user information in the address has the same effect.
    QTest::newRow("unencrypted") << u"http://www.korvath.example/post/5"_s << int(SlideTarget::Ignored) << qint64(0);
    QTest::newRow("other port") << u"https://www.korvath.example:8443/post/5"_s << int(SlideTarget::Ignored) << qint64(0);
    QTest::newRow("user information") << u"https://a:b@www.korvath.example/post/5"_s << int(SlideTarget::Ignored)
                                      << qint64(0);
}

void HomeCarouselTest::linksResolveAgainstTheSite()
{
    QFETCH(QString, link);
    QFETCH(int, kind);
    QFETCH(qint64, article);
    const SlideTarget target = SlideTarget::resolve(link);
    QCOMPARE(int(target.kind), kind);
    if (kind == SlideTarget::Article)
        QCOMPARE(target.articleId, article);
    // Relative links must have been completed by now: "/academy" has to come out as a full https
    // address.
    if (kind == SlideTarget::Outside)
        QVERIFY(target.address.startsWith(u"https://"_s));
}

// Checks both sides of the limit, 719 and 720 px. The flag passed to make decides whether the
// caption counts: without it the height is the picture's alone.
void HomeCarouselTest::layoutStacksBelowSevenHundredTwenty()
{
    const Theme &theme = currentTheme();
    const SlideLayout narrow = SlideLayout::make(theme, true, 719);
    QVERIFY(!narrow.wide);
    QCOMPARE(narrow.descriptionHeight, 0.0);
    QCOMPARE(narrow.titleHeight, 90.0);
    QCOMPARE(narrow.labelHeight, 18.0);
    QCOMPARE(narrow.buttonHeight, 48.0);
    // The sum is 210: margins and gaps of 32, 8 and 14, plus the label's 18, the title's 90 and
    // the button's 48. The stacked form has no description, so neither it nor its gap is counted.
    QCOMPARE(narrow.captionHeight, 32.0 + 18 + 8 + 90 + 14 + 48);
    QCOMPARE(narrow.imageWidth, 719.0);
    QCOMPARE(narrow.imageHeight, 719.0 * 9 / 16);
    // Stacked, the two heights add up: 719 * 9 / 16 = 404.4375 for the picture and 210 for the
    // caption give 614.4375.
    QCOMPARE(narrow.height, narrow.imageHeight + narrow.captionHeight);

    const SlideLayout wide = SlideLayout::make(theme, true, 720);
    QVERIFY(wide.wide);
    QCOMPARE(wide.descriptionHeight, 14 * 1.6 * 2);
    // Side by side, the picture takes three fifths of the width: 720 * 0.6 = 432.
    QCOMPARE(wide.imageWidth, 432.0);
    // Two description lines of 14 * 1.6 add 44.8 and a further gap of 8, which makes 262.8. That
    // is more than the picture's own 432 * 9 / 16 = 243, so the caption sets the height in the
    // checks below.
    QCOMPARE(wide.captionHeight, 32.0 + 18 + 8 + 90 + 14 * 1.6 * 2 + 8 + 14 + 48);
    // Side by side: the taller of picture and caption, the picture stretched to it.
    QCOMPARE(wide.height, wide.captionHeight);
    QCOMPARE(wide.imageHeight, wide.height);

    const SlideLayout plain = SlideLayout::make(theme, false, 720);
    QCOMPARE(plain.descriptionHeight, 0.0);
    // With no caption to match, the picture keeps its 16:9 shape and the height is 243.
    QCOMPARE(plain.height, 432.0 * 9 / 16);
}

void HomeCarouselTest::advancesEverySixSecondsAndWraps()
{
    // Two posts and one entry give three slides, so the position below counts across both sources.
    serveSources(urgentPosts(2), entries(1));
    HomeCarousel *slider = showSlider();
    QCOMPARE(slider->slides().size(), 3);
    QVERIFY(slider->isTimerActive());
    QCOMPARE(slider->positionText(), u"۱ از ۳"_s);
    // One millisecond short of the interval nothing may move; the next millisecond completes 6000
    // and brings the step. The pair pins the interval from both sides.
    m_fixture->clock.advance(std::chrono::milliseconds(5999));
    QCOMPARE(slider->currentIndex(), 0);
    m_fixture->clock.advance(std::chrono::milliseconds(1));
    QCOMPARE(slider->currentIndex(), 1);
    QCOMPARE(slider->positionText(), u"۲ از ۳"_s);
    // The label writes the position in Latin digits, the visible text in Persian ones. Both count
    // from one, so index 1 reads as slide 2 of 3.
    QCOMPARE(slider->positionLabel(), u"اسلاید 2 از 3"_s);
    m_fixture->clock.advance(std::chrono::milliseconds(6000));
    QCOMPARE(slider->currentIndex(), 2);
    m_fixture->clock.advance(std::chrono::milliseconds(6000));
    QCOMPARE(slider->currentIndex(), 0);
    // Automatic steps leave the autoplay on.
    QVERIFY(slider->autoplay());
    QVERIFY(slider->isTimerActive());
    // The shown card slides into place over 320 ms.
    m_fixture->clock.advance(std::chrono::milliseconds(HomeCarousel::slideMs));
    QVERIFY(slider->card(0));
    QVERIFY(slider->card(0)->isVisible());
    QCOMPARE(slider->card(0)->x(), 0);
    // The card that was left is hidden once the movement has ended.
    QVERIFY(!slider->card(2)->isVisible());
}

// A step by hand turns the autoplay off for good, unlike focus or the pointer, which only hold it;
// it comes back through its own button.
void HomeCarouselTest::manualStepsStopTheAutoplay()
{
    serveSources(urgentPosts(4), {});
    HomeCarousel *slider = showSlider();
    QAbstractButton *previous = slider->previousButton();
    QVERIFY(previous);
    QCOMPARE(previous->toolTip(), u"اسلاید قبلی"_s);
    QCOMPARE(slider->nextButton()->toolTip(), u"اسلاید بعدی"_s);
    // The tooltip names what a press would do, so it offers to stop while the autoplay runs and to
    // resume once it is off.
    QCOMPARE(slider->autoplayButton()->toolTip(), u"توقف پخش خودکار"_s);
    // Stepping back from index 0 wraps to the last of the four slides, index 3; the next button
    // later wraps from 3 to 0.
    previous->click();
    QCOMPARE(slider->currentIndex(), 3);
    QVERIFY(!slider->autoplay());
    QVERIFY(!slider->isTimerActive());
    QCOMPARE(slider->autoplayButton()->toolTip(), u"ادامهٔ پخش خودکار"_s);
    // Two full intervals, so a timer left running would show as a changed index.
    m_fixture->clock.advance(std::chrono::milliseconds(12000));
    QCOMPARE(slider->currentIndex(), 3);
    slider->nextButton()->click();
    QCOMPARE(slider->currentIndex(), 0);
    // The autoplay button turns it back on.
    slider->autoplayButton()->click();
    QVERIFY(slider->autoplay());
    QVERIFY(slider->isTimerActive());
    m_fixture->clock.advance(std::chrono::milliseconds(6000));
    QCOMPARE(slider->currentIndex(), 1);
}

// With a single slide there is nowhere to move to, so the accessors for the controls return null
// and a caller has to allow for that.
void HomeCarouselTest::oneSlideHasNoControlsAndNoTimer()
{
    serveSources(urgentPosts(1), {});
    HomeCarousel *slider = showSlider();
    QCOMPARE(slider->slides().size(), 1);
    QVERIFY(!slider->previousButton());
    QVERIFY(!slider->nextButton());
    QVERIFY(!slider->autoplayButton());
    QVERIFY(!slider->isTimerActive());
    QVERIFY(slider->card(0));
}

void HomeCarouselTest::reducedMotionHasNoTimerAndJumps()
{
    // Set before the slider is built, so that it starts out without the autoplay. The steps by
    // hand stay available.
    Motion::instance().setReduced(true);
    serveSources(urgentPosts(3), {});
    HomeCarousel *slider = showSlider();
    QVERIFY(slider->previousButton());
    QVERIFY(!slider->autoplayButton());
    QVERIFY(!slider->isTimerActive());
    slider->nextButton()->click();
    QCOMPARE(slider->currentIndex(), 1);
    // No animation: the card stands in place at once.
    QCoreApplication::processEvents();
    QVERIFY(slider->card(1));
    // The clock has not been advanced, so a card still on its way would not be at 0 yet.
    QCOMPARE(slider->card(1)->x(), 0);
}

// Three ways of being out of sight, each undone at the end of the test in the way it was brought
// about.
void HomeCarouselTest::tickWaitsUntilTheSliderIsSeen_data()
{
    QTest::addColumn<QString>("condition");
    QTest::newRow("scrolled out of sight") << u"scrolled"_s;
    QTest::newRow("another page on top") << u"covered"_s;
    QTest::newRow("application in the background") << u"background"_s;
}

void HomeCarouselTest::tickWaitsUntilTheSliderIsSeen()
{
    QFETCH(QString, condition);
    serveSources(urgentPosts(3), {});
    HomeCarousel *slider = showSlider();
    if (condition == u"scrolled"_s) {
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QVERIFY(!slider->isOnScreen());
    } else if (condition == u"covered"_s) {
        m_navigator->push(new QWidget, u"/article/1"_s);
    } else {
        AppLifecycle::instance().setState(LifecycleState::Paused);
    }
    // Three intervals pass unseen, enough for a slider of three slides to go all the way round.
    // manualStepsStopTheAutoplay shows that a single step would be visible, so the check uses
    // index 0 only together with the step that follows.
    m_fixture->clock.advance(std::chrono::milliseconds(18000));
    QCOMPARE(slider->currentIndex(), 0);
    // Seen again, it moves on.
    if (condition == u"scrolled"_s)
        m_scroll->verticalScrollBar()->setValue(0);
    else if (condition == u"covered"_s)
        m_navigator->pop();
    else
        AppLifecycle::instance().setState(LifecycleState::Resumed);
    QCoreApplication::processEvents();
    QVERIFY(slider->isOnScreen());
    // One interval after coming back brings one step, to index 1: the intervals missed while
    // unseen are not made up for.
    m_fixture->clock.advance(std::chrono::milliseconds(6000));
    QCOMPARE(slider->currentIndex(), 1);
}

void HomeCarouselTest::bothSourcesFailingOffersARetry()
{
    // The sources fail in different ways: one answers with an error, the other with an object
    // where a list is expected. Both have to count as failures for the retry to appear.
    m_fixture->server.reply("POST", PortalFixture::api(u"Post/GetPostList"_s), DevReply::failure(u"نه"_s));
    m_fixture->server.reply("GET", PortalFixture::api(u"Slider/GetAllSiteSliders"_s),
                            DevReply::json(QJsonObject{{u"not"_s, u"a list"_s}}));
    HomeCarousel *slider = showSlider();
    QVERIFY(slider->hasFailed());
    QAbstractButton *retry = slider->retryButton();
    QVERIFY(retry);
    QCOMPARE(retry->text(), u"دریافت دوبارهٔ خبرهای برگزیده"_s);
    // The good replies have to be in place before the press, since the press starts the loading at
    // once, as the next check shows.
    serveSources(urgentPosts(2), {});
    retry->click();
    QVERIFY(slider->isLoading());
    KORVATH_TRY_VERIFY(!slider->isLoading());
    QCOMPARE(slider->slides().size(), 2);
    QVERIFY(!slider->retryButton());
    // One request from the first load and one from the retry: the retry asks both sources again.
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Slider/GetAllSiteSliders"_s)), 2);
}

// One source failed, yet the other answered, so there is no error to show and no retry. With no
// slides either, the slider shrinks to no height and leaves no gap in the page.
void HomeCarouselTest::emptySourcesShowNothing()
{
    m_fixture->server.reply("POST", PortalFixture::api(u"Post/GetPostList"_s), DevReply::failure(u"نه"_s));
    m_fixture->server.reply("GET", PortalFixture::api(u"Slider/GetAllSiteSliders"_s), DevReply::json(QJsonArray()));
    HomeCarousel *slider = showSlider();
    QVERIFY(!slider->hasFailed());
    QVERIFY(slider->slides().isEmpty());
    QVERIFY(!slider->retryButton());
    QVERIFY(!slider->previousButton());
    QCOMPARE(slider->height(), 0);
}

void HomeCarouselTest::preparedSourcesAreUsedOnce()
{
    // The prepared pair failed on both sides: the slider asks the server only on its retry.
    HomeCarousel *slider = showSlider(Pending<SlideSources>::ready(SlideSources{}));
    QVERIFY(slider->hasFailed());
    // A failed prepared pair still counts as the first answer, so no request goes out by itself.
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Slider/GetAllSiteSliders"_s)), 0);
    serveSources({}, entries(2));
    slider->retryButton()->click();
    KORVATH_TRY_VERIFY(!slider->isLoading());
    QCOMPARE(slider->slides().size(), 2);
    const auto asked = m_fixture->server.requestsTo(PortalFixture::api(u"Post/GetPostList"_s));
    QCOMPARE(asked.size(), 1);
    // The expected object stands in parentheses because the commas inside its braces would
    // otherwise split the macro's arguments.
    QCOMPARE(asked.first().jsonBody(), (QJsonObject{{u"priority"_s, 3}, {u"showLead"_s, true}}));
}

void HomeCarouselTest::openingFollowsTheLink()
{
    QStringList opened;
    // Plays the host's end of the channel and records each call as method and argument. The
    // handler holds a reference to the list, so the list is declared first and outlives it.
    MethodChannel host(QString::fromLatin1(sessionChannelName), &m_fixture->messenger);
    host.setMethodCallHandler([&opened](const MethodCall &call, const MethodResult &result) {
        opened.append(call.method + u' ' + call.arguments.toString());
        result.success();
    });
    serveSources(urgentPosts(2), {});
    HomeCarousel *slider = showSlider();
    // A post's slide opens its article through the slide's own button.
    auto *button = slider->card(0)->findChild<QAbstractButton *>(u"slide-open"_s);
    QVERIFY(button);
    button->click();
    QCOMPARE(m_navigator->topRoute(), u"/article/1"_s);
    m_navigator->pop();

    // An ignored link must neither open a page nor reach the host. The depth shows the first here;
    // the exact comparison of the recorded calls below shows the second.
    slider->open(u"http://www.korvath.example/post/3"_s);
    QCoreApplication::processEvents();
    QCOMPARE(m_navigator->depth(), 1);
    slider->open(u"https://tickets.example/buy"_s);
    KORVATH_TRY_COMPARE(opened, QStringList{u"openLink https://tickets.example/buy"_s});
    QCOMPARE(m_navigator->depth(), 1);
}

// Uses a real key press instead of setting the focus directly, so the focus arrives by the tab
// order and is marked as the keyboard's. Returns null if it lands anywhere but on a button inside
// the shown card.
QAbstractButton *HomeCarouselTest::tabToTheSlide(HomeCarousel *slider)
{
    m_before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(m_before, Qt::Key_Tab);
    auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    if (!button || !slider->card(slider->currentIndex())->isAncestorOf(button))
        return nullptr;
    return button;
}

// Finds the title by its text, as a card may hold other text blocks too. Null means there is no
// card or no block with that title.
QWidget *HomeCarouselTest::shownTitle(HomeCarousel *slider)
{
    QWidget *card = slider->card(slider->currentIndex());
    if (!card)
        return nullptr;
    const QString title = slider->slides().at(slider->currentIndex()).value(u"title"_s).toString();
    for (TextBlock *block : card->findChildren<TextBlock *>()) {
        if (block->text() == title)
            return block;
    }
    return nullptr;
}

void HomeCarouselTest::dragToTheNextSlide(HomeCarousel *slider)
{
    QWidget *title = shownTitle(slider);
    QVERIFY(title);
    const QPoint from(title->width() / 2, title->height() / 2);
    // Pages run to the left in right-to-left: the content follows the pointer to the right.
    const int dx = (slider->isRightToLeft() ? 1 : -1) * slider->width() * 3 / 4;
    // All points are in the title's own coordinates. In a slider 400 px wide the drag covers 300
    // px, three quarters of a page, in six moves of 50 px, so the slider sees a movement and not
    // one jump.
    QTest::mousePress(title, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(title, from + QPoint(dx * step / 6, 0));
    QTest::mouseRelease(title, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

void HomeCarouselTest::holdsStillWhileTheReaderIsAtIt_data()
{
    QTest::addColumn<QString>("reader");
    QTest::newRow("focus on the slide's button") << u"slide"_s;
    QTest::newRow("focus on the next button") << u"next"_s;
    QTest::newRow("pointer over the slider") << u"pointer"_s;
}

void HomeCarouselTest::holdsStillWhileTheReaderIsAtIt()
{
    QFETCH(QString, reader);
    serveSources(urgentPosts(3), {});
    HomeCarousel *slider = showSlider();
    QVERIFY(slider->isTimerActive());
    // Puts the focus outside the slider first, so in the pointer row the hold can come from the
    // pointer alone.
    m_before->setFocus(Qt::OtherFocusReason);
    if (reader == u"slide") {
        QVERIFY(tabToTheSlide(slider));
    } else if (reader == u"next") {
        slider->nextButton()->setFocus(Qt::TabFocusReason);
    } else {
        const QPointF at(10, 10);
        // The enter event is sent straight to the slider, so the test does not depend on where the
        // real cursor is.
        QEnterEvent enter(at, at, slider->mapToGlobal(at));
        QApplication::sendEvent(slider, &enter);
    }
    QVERIFY(slider->isHeld());
    for (int interval = 0; interval < 3; ++interval) {
        m_fixture->clock.advance(std::chrono::milliseconds(6000));
        QCOMPARE(slider->currentIndex(), 0);
    }
    // A hold, not a pause: the autoplay stays on.
    QVERIFY(slider->autoplay());
    QCOMPARE(slider->autoplayButton()->toolTip(), u"توقف پخش خودکار"_s);

    // Let go, it moves on a whole interval later.
    m_after->setFocus(Qt::TabFocusReason);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(slider, &leave);
    QVERIFY(!slider->isHeld());
    // The interval starts afresh on release: 5999 ms are not enough, although three whole
    // intervals went by during the hold.
    m_fixture->clock.advance(std::chrono::milliseconds(5999));
    QCOMPARE(slider->currentIndex(), 0);
    m_fixture->clock.advance(std::chrono::milliseconds(1));
    QCOMPARE(slider->currentIndex(), 1);
}

// In each row the focused control is hidden, rebuilt or removed while it has the focus. The focus
// must end on the button of the slide then shown.
void HomeCarouselTest::aSlideThatGoesTakesNoFocusWithIt_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("moved on as a drag ends") << u"drag"_s;
    QTest::newRow("a narrower window makes the cards again") << u"narrower"_s;
    QTest::newRow("motion reduced rebuilds the slider") << u"reduced"_s;
    QTest::newRow("a retry loads the slides") << u"retry"_s;
}

void HomeCarouselTest::aSlideThatGoesTakesNoFocusWithIt()
{
    QFETCH(QString, change);
    if (change == u"retry") {
        m_fixture->server.reply("POST", PortalFixture::api(u"Post/GetPostList"_s), DevReply::failure(u"نه"_s));
        m_fixture->server.reply("GET", PortalFixture::api(u"Slider/GetAllSiteSliders"_s), DevReply::failure(u"نه"_s));
    } else {
        serveSources(urgentPosts(3), {});
    }
    HomeCarousel *slider = showSlider();
    if (change == u"retry") {
        QVERIFY(slider->retryButton());
        m_before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(m_before, Qt::Key_Tab);
        // The failed slider offers the retry button as its first tab stop.
        QCOMPARE(QApplication::focusWidget(), slider->retryButton());
        serveSources(urgentPosts(3), {});
        // Pressed from the keyboard, so the focus is on the very button that goes away when the
        // slides arrive.
        QTest::keyClick(slider->retryButton(), Qt::Key_Space);
        KORVATH_TRY_VERIFY(!slider->isLoading());
    } else {
        QVERIFY(tabToTheSlide(slider));
        if (change == u"drag") {
            dragToTheNextSlide(slider);
            QCOMPARE(slider->currentIndex(), 1);
        } else if (change == u"narrower") {
            // 400 px is still below the 720 px limit, so the layout stays stacked and only the
            // card sizes change.
            m_window->resize(400, 740);
        } else {
            Motion::instance().setReduced(true);
        }
    }
    // Once the slide has come into place.
    m_fixture->clock.advance(std::chrono::milliseconds(HomeCarousel::slideMs));
    // The card is looked up again after the change, because a pointer taken earlier could belong
    // to a card that has been replaced.
    QWidget *shown = slider->card(slider->currentIndex());
    QVERIFY(shown && shown->isVisible());
    KORVATH_TRY_VERIFY(QApplication::focusWidget() && shown->isAncestorOf(QApplication::focusWidget()));
    QWidget *focused = QApplication::focusWidget();
    QCOMPARE(focused->objectName(), u"slide-open"_s);
    QVERIFY(focused->isVisible());
    // A press of the pointer takes the mark away until the next key.
    QCOMPARE(FocusMarks::markedControl(), change == u"drag" ? nullptr : focused);
}

void HomeCarouselTest::tabGoesFromTheSlideThroughTheControlsAndOn()
{
    // One press every 6 s: the slider would move on under each of them.
    serveSources(urgentPosts(4), entries(2));
    HomeCarousel *slider = showSlider();
    QAbstractButton *slide = tabToTheSlide(slider);
    QVERIFY(slide);
    // The order a reader meets with Tab: from the slide to previous, next and autoplay, then out
    // to the button below.
    const QList<QWidget *> expected{slider->previousButton(), slider->nextButton(), slider->autoplayButton(), m_after};
    QList<QWidget *> stops;
    for (int press = 0; press < expected.size(); ++press) {
        m_fixture->clock.advance(std::chrono::milliseconds(6000));
        // Checked after the clock has moved but before the key, so a step of the slider that took
        // the focus away would show here.
        QCOMPARE(QApplication::focusWidget(), press == 0 ? static_cast<QWidget *>(slide) : stops.last());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.append(QApplication::focusWidget());
        QCOMPARE(FocusMarks::markedControl(), stops.last());
    }
    QCOMPARE(stops, expected);
    // Four intervals, 24 s in all, passed with the focus inside, and the first slide is still
    // shown.
    QCOMPARE(slider->currentIndex(), 0);
    // Out of the slider, it moves on again.
    m_fixture->clock.advance(std::chrono::milliseconds(6000));
    QCOMPARE(slider->currentIndex(), 1);
}

void HomeCarouselTest::aClickOnTheSlideKeepsTheKeyboardsPlace_data()
{
    QTest::addColumn<bool>("focusedBelow"); // the button below the slider had the focus
    QTest::addColumn<bool>("drag");          // else a click on the slide's title
    QTest::addColumn<bool>("forward");       // Tab, else Shift+Tab
    QTest::newRow("a click on the title, then Tab") << false << false << true;
    QTest::newRow("a click on the title, then Shift+Tab") << false << false << false;
    QTest::newRow("a click on the title while the button below had the focus") << true << false << true;
    QTest::newRow("a drag to the next slide, then Tab") << false << true << true;
}

// A click on the slide's text, or a drag of the slider, takes no focus: the next Tab goes on
// from there, not from the window's first control.
void HomeCarouselTest::aClickOnTheSlideKeepsTheKeyboardsPlace()
{
    QFETCH(bool, focusedBelow);
    QFETCH(bool, drag);
    QFETCH(bool, forward);
    serveSources(urgentPosts(3), {});
    HomeCarousel *slider = showSlider();
    m_window->activateWindow();
    // Focus and key handling need an active window; an exposed one is not enough.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), waitCapMs));
    // The window gives its first control the focus as it comes up; the reader has moved none,
    // and the page takes it back to hear its keys.
    if (QWidget *given = QApplication::focusWidget())
        given->clearFocus();
    QCoreApplication::processEvents();
    // The button below comes after the slider, so Tab from it would normally lead further on. This
    // row shows that the place of the click decides and not the old focus.
    if (focusedBelow)
        m_after->setFocus(Qt::TabFocusReason);
    QWidget *held = QApplication::focusWidget();
    // Nothing inside the slider has the focus at this point, so where Tab lands later is owed to
    // the click or drag.
    QVERIFY(!slider->isAncestorOf(held));
    if (drag) {
        dragToTheNextSlide(slider);
        QCOMPARE(slider->currentIndex(), 1);
        // Lets the new card come to rest before the key is pressed.
        m_fixture->clock.advance(std::chrono::milliseconds(HomeCarousel::slideMs));
    } else {
        QWidget *title = shownTitle(slider);
        QVERIFY(title);
        QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(title->width() / 2, title->height() / 2));
        QCOMPARE(slider->currentIndex(), 0);
    }
    // Neither takes the focus.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), held);
    // With no focused widget the key goes to the window itself.
    QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
    // Qt reports Shift+Tab as a key of its own, Key_Backtab.
    QTest::keyClick(receiver, forward ? Qt::Key_Tab : Qt::Key_Backtab);
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    if (forward) {
        // The button of the slide the reader is at.
        QCOMPARE(focused->objectName(), u"slide-open"_s);
        QVERIFY(slider->card(slider->currentIndex())->isAncestorOf(focused));
    } else {
        // Going back from the slide's text leads to the control before the slider, not to the
        // slide's own button.
        QCOMPARE(focused, m_before);
    }
    QCOMPARE(FocusMarks::markedControl(), focused);
}

// The moc output is included after this because the class with Q_OBJECT is declared in a source
// file and not in a header.
KORVATH_TEST_MAIN(HomeCarouselTest)
#include "home_carousel_test.moc"
