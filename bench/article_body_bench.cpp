// Times the article body walker on a long ordinary article and on hostile markup (deep
// nesting, piles of formatting elements, a megabyte of text). A body is walked every time the
// article page is built, on the UI thread, so these are the figures that decide whether a
// hostile post can stall the page.

#include "core/state/app_config.h"
#include "news/article_body.h"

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
double millisecondsPerWalk(const QString &html)
{
    std::vector<double> rounds;
    sink += korvath::parseArticleBody(html).size(); // warm up
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        sink += korvath::parseArticleBody(html).size();
        rounds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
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
        {"2 MiB of text in one paragraph", u"<p>"_s + QString(2 * 1024 * 1024, u'ب') + u"</p>"_s},
    };
    std::printf("%-34s %12s\n", "input", "ms per walk");
    for (const auto &bench : cases)
        std::printf("%-34s %12.2f\n", bench.name, millisecondsPerWalk(bench.html));
    return sink == -1 ? 1 : 0;
}
