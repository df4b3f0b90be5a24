// The home strip's height for 50 items: every text measured once for a width. Prints the
// median and the worst of 15 rounds for 50 items of 300 characters and of 16,000.
//   QT_QPA_PLATFORM=offscreen bench_vantra_strip

#include "channel_sync/vantra/vantra_home_section.h"
#include "channel_sync/vantra/vantra_news_card.h"
#include "core/kit/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvath;

namespace {

QList<VantraNews> itemsOf(int length)
{
    const QString words = QStringLiteral("هواداران تیم امشب در ورزشگاه حاضر می‌شوند و بازیکنان برای پیروزی آماده‌اند ");
    QString text;
    while (text.size() < length)
        text += words;
    text.truncate(length);
    QList<VantraNews> items;
    for (int i = 0; i < 50; ++i)
        items.append(VantraNews(QJsonObject{{QStringLiteral("id"), i + 1},
                                            {QStringLiteral("title"), QStringLiteral("خبر شمارهٔ %1").arg(i + 1)},
                                            {QStringLiteral("text"), text},
                                            {QStringLiteral("publishedUtc"), QStringLiteral("2026-12-14T09:30:00Z")},
                                            {QStringLiteral("hashtags"), QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("باشگاه")}}}}}));
    return items;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    ThemeController::instance();
    for (const int length : {300, 16000}) {
        const QList<VantraNews> items = itemsOf(length);
        std::vector<double> rounds;
        for (int round = 0; round < 15; ++round) {
            VantraStrip strip(nullptr, items);
            QElapsedTimer timer;
            timer.start();
            (void)strip.heightForWidth(440 + round); // a width not measured before
            rounds.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(rounds.begin(), rounds.end());
        std::printf("50 items of %5d characters: median %7.2f ms, worst %7.2f ms\n", length, rounds[rounds.size() / 2],
                    rounds.back());
    }
    return 0;
}
