// Times the article body walker and the entry announcement's body reader on ordinary and
// hostile markup (deep nesting, piles of formatting elements, a megabyte of text). Both run
// on the UI thread before their page or dialog shows, so these are the figures that decide
// whether a hostile post or announcement can stall the client; doubling a nest's depth should
// no more than double its time.

#include "core/state/app_config.h"
#include "news/article_body.h"
#include "news/entry_message_markup.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;

// Keeps results alive so the optimiser cannot drop the work.
qsizetype sink = 0;

// Median over rounds of the milliseconds one walk takes.
template<typename Walk>
double millisecondsPerWalk(const QString &html, Walk walk)
{
    std::vector<double> rounds;
    sink += walk(html).size(); // warm up
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        sink += walk(html).size();
        rounds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

QString ordinaryAnnouncement()
{
    return u"<h2>خوش آمدید</h2><p>نسخهٔ تازهٔ کوروات با <b>بخش ویدئو</b> و <a href=\"/about\">صفحهٔ درباره</a> آماده است."
           "<br>پیشنهادهای خود را بفرستید.</p><ul><li>خبرهای فوری</li><li><i>جدول لیگ</i></li></ul>"
           "<img src=\"files/cms/entry/banner.jpg\" alt=\"بنر\">"_s;
}

QString ordinaryArticle()
{
    const QString section =
        u"<h2>تیتر میانی</h2><p>تاروان در دیداری پرتماشاگر با دو گل از سد حریف گذشت؛ <b>گل نخست</b> در دقیقهٔ ۲۳ "
        "و <a href=\"https://www.korvath.example/\">گل دوم</a> در دقیقهٔ ۷۱.</p>"
        "<p><img src=\"files/cms/news/a.jpg\" alt=\"تصویر\">شادی بازیکنان پس از گل.</p>"
        "<ul><li>مالکیت توپ ۵۸ درصد</li><li>۱۴ شوت</li><li>کلین‌شیت سوم</li></ul>"
        "<iframe src=\"https://www.aparat.example/video/video/embed/videohash/AbC123/vt/frame\"></iframe>"
        "<script>var x = 1;</script><ins>تبلیغ</ins>"_s;
    return section.repeated(60);
}

} // namespace

int main()
{
    korvath::AppConfig config = korvath::AppConfig::fromBuild();
    config.videoHost = u"aparat.example"_s;
    config.videoHostWww = u"www.aparat.example"_s;
    korvath::AppConfig::setCurrent(config);

    const struct
    {
        const char *name;
        QString html;
    } cases[] = {
        {"ordinary article, 60 sections", ordinaryArticle()},
        {"50 000 nested divs", u"<div>"_s.repeated(50000) + u"x"_s},
        {"20 000 nested list items", u"<ul><li>"_s.repeated(20000) + u"x"_s},
        {"15 000 nested <b><i>", u"<b><i>"_s.repeated(15000) + u"x"_s},
        {"5 000 nested tables", u"<table><tr><td>"_s.repeated(5000) + u"x"_s},
        {"20 000 unclosed anchors", u"<a href=x>"_s.repeated(20000)},
        {"40 000 paragraphs", u"<p>بند</p>"_s.repeated(40000)},
        {"a table of 5 000 rows", u"<table>"_s + u"<tr><td>۱</td><td>۲</td><td>۳</td><td>۴</td></tr>"_s.repeated(5000) + u"</table>"_s},
        {"5 000 misnested <div><table></div>", u"<div><table></div>"_s.repeated(5000) + u"x"_s},
        {"2 MiB of text in one paragraph", u"<p>"_s + QString(2 * 1024 * 1024, u'ب') + u"</p>"_s},
    };
    std::printf("%-34s %12s\n", "article body", "ms per walk");
    for (const auto &bench : cases)
        std::printf("%-34s %12.2f\n", bench.name, millisecondsPerWalk(bench.html, korvath::parseArticleBody));

    // The announcement body holds at most 30 000 characters; 7 000 nested lists fit in that.
    const struct
    {
        const char *name;
        QString html;
    } announcements[] = {
        {"ordinary announcement", ordinaryAnnouncement()},
        {"1 000 nested <ol>", u"<ol>"_s.repeated(1000) + u"x"_s},
        {"2 000 nested <ol>", u"<ol>"_s.repeated(2000) + u"x"_s},
        {"4 000 nested <ol>", u"<ol>"_s.repeated(4000) + u"x"_s},
        {"7 000 nested <ol>", u"<ol>"_s.repeated(7000) + u"x"_s},
        {"3 000 nested <ul><li>", u"<ul><li>"_s.repeated(3000) + u"x"_s},
        {"3 000 nested <div><b>", u"<div><b>"_s.repeated(3000) + u"x"_s},
    };
    std::printf("\n%-34s %12s\n", "announcement body", "ms per walk");
    for (const auto &bench : announcements)
        std::printf("%-34s %12.2f\n", bench.name, millisecondsPerWalk(bench.html, korvath::parseEntryMessage));
    return sink == -1 ? 1 : 0;
}
