// The home strip's height for 50 short-news items, as the strip measures it when it is first laid
// out: every text of every item measured once for the width. Four cases, each for items of 300
// and of 16,000 characters:
// - warm: all items carry one text, measured once before at another width (what a rebuild at a
//   new width costs);
// - cold: 50 texts of words never seen, after one strip of other such words;
// - realistic: 50 different texts in the words of the stand-in's news, after one strip of other
//   news (a home refresh);
// - first after start-up: realistic texts in a process that has measured nothing.
// The two sides take turns, round after round, each in a fresh process: the strip, and the
// reference that shapes every word whole and keeps nothing. Both must give the same height. The
// strip's height is also set against the texts laid out as the cards lay them out (shown, not
// required to match: the estimate wraps at spaces).
//
//   QT_QPA_PLATFORM=offscreen bench_vantra_strip [--rounds N]

#include "bench_report.h"

#include "core/kit/theme.h"
#include "vantra/vantra_home_section.h"
#include "vantra/vantra_news_card.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace korvath;
using namespace korvath::bench;
using namespace Qt::StringLiterals;

namespace {

constexpr int kItems = 50;
constexpr int kWidth = 440;

enum class StripCase { Warm, Cold, Realistic, FirstAfterStartUp };
const char *const caseNames[] = {"warm", "cold", "realistic", "first after start-up"};

VantraNews itemWith(int id, const QString &text)
{
    return VantraNews(QJsonObject{{u"id"_s, id},
                                  {u"title"_s, u"خبر شمارهٔ %1"_s.arg(id)},
                                  {u"text"_s, text},
                                  {u"publishedUtc"_s, u"2026-12-14T09:30:00Z"_s},
                                  {u"hashtags"_s, QJsonArray{QJsonObject{{u"title"_s, u"باشگاه"_s}}}}});
}

QString cut(QString text, int length)
{
    text.truncate(length);
    return text;
}

// Words of the stand-in's sample data, most frequent first.
QStringList newsVocabulary()
{
    QHash<QString, int> counts;
    static const QRegularExpression persianWord(u"[\\x{0600}-\\x{06FF}\\x{200C}«»]+"_s);
    QDirIterator files(QStringLiteral(KORVATH_SAMPLE_DIR), {u"*.json"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = persianWord.globalMatch(text); match.hasNext();)
            ++counts[match.next().captured()];
    }
    QStringList words = counts.keys();
    std::sort(words.begin(), words.end(), [&](const QString &a, const QString &b) {
        return counts.value(a) != counts.value(b) ? counts.value(a) > counts.value(b) : a < b;
    });
    return words;
}

QList<VantraNews> itemsFor(StripCase stripCase, int length, quint32 seed)
{
    QList<VantraNews> items;
    QRandomGenerator random(seed);
    switch (stripCase) {
    case StripCase::Warm: {
        const QString words = u"هواداران تیم امشب در ورزشگاه حاضر می‌شوند و بازیکنان برای پیروزی آماده‌اند "_s;
        const QString text = cut(words.repeated(length / int(words.size()) + 1), length);
        for (int i = 0; i < kItems; ++i)
            items.append(itemWith(i + 1, text));
        break;
    }
    case StripCase::Cold:
        // Words of random letters: nothing of them has been measured.
        for (int i = 0; i < kItems; ++i) {
            QString text;
            while (text.size() < length) {
                const int letters = 2 + int(random.bounded(8));
                for (int k = 0; k < letters; ++k)
                    text += QChar(char16_t(0x0621 + random.bounded(0x064A - 0x0621 + 1)));
                text += u' ';
            }
            items.append(itemWith(i + 1, cut(text, length)));
        }
        break;
    case StripCase::Realistic:
    case StripCase::FirstAfterStartUp: {
        // Words drawn as a language uses them: a few very often, most of them rarely.
        const QStringList vocabulary = newsVocabulary();
        for (int i = 0; i < kItems; ++i) {
            QString text;
            while (text.size() < length) {
                const double draw = random.generateDouble();
                const int rank = std::min(int(vocabulary.size()) - 1, int(std::pow(double(vocabulary.size()), draw)) - 1);
                text += vocabulary.at(std::max(0, rank));
                text += random.bounded(12) == 0 ? u"؛ "_s : u" "_s;
            }
            items.append(itemWith(i + 1, cut(text, length)));
        }
        break;
    }
    }
    return items;
}

enum class Side { Strip, Reference };

// Runs in the child: one measurement in a fresh process.
int runChild(StripCase stripCase, int length, Side side, quint32 seed)
{
    ThemeController::instance();
    // The font engines start up on something else first, as they have by the time a strip shows.
    {
        VantraStrip warmUp(nullptr, {itemWith(1, u"warm up"_s)});
        (void)warmUp.heightForWidth(300);
    }
    const QList<VantraNews> items = itemsFor(stripCase, length, seed);
    int width = kWidth;
    if (stripCase == StripCase::Warm) {
        VantraStrip before(nullptr, items);
        (void)before.heightForWidth(width - 1);
    } else if (stripCase != StripCase::FirstAfterStartUp) {
        // The strip shown before, with other texts of the same kind.
        VantraStrip before(nullptr, itemsFor(stripCase, length, seed + 5000));
        (void)before.heightForWidth(width);
    }
    QElapsedTimer timer;
    int height = 0;
    double ms = 0;
    if (side == Side::Strip) {
        VantraStrip strip(nullptr, items);
        timer.start();
        height = strip.heightForWidth(width);
        ms = timer.nsecsElapsed() / 1e6;
    } else {
        timer.start();
        const int cardWidth = vantraCardWidth(width);
        for (const VantraNews &item : items)
            height = std::max(height, vantraCardHeight(item, cardWidth, 1.0, VantraWordWidths::Shaped));
        ms = timer.nsecsElapsed() / 1e6;
    }
    std::printf("%.4f %d\n", ms, height);
    return 0;
}

struct Turn
{
    double ms = 0;
    int height = 0;
    bool ok = false;
};

Turn turnOf(const QString &program, StripCase stripCase, int length, Side side, quint32 seed)
{
    QProcess child;
    child.start(program, {u"--child"_s, QString::number(int(stripCase)), QString::number(length),
                          QString::number(int(side)), QString::number(seed)});
    Turn turn;
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "child failed: %s\n", child.readAllStandardError().constData());
        return turn;
    }
    const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(u' ');
    turn.ms = fields.value(0).toDouble();
    turn.height = fields.value(1).toInt();
    turn.ok = fields.size() == 2;
    return turn;
}

// The card's estimate with its texts laid out as the card lays them out.
qreal laidOutHeight(const QString &text, const TextStyle &style, qreal width)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, style.font());
    QTextOption option(Qt::AlignRight);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines * style.lineSpacing();
}

int laidOutStripHeight(const QList<VantraNews> &items)
{
    const Theme &theme = currentTheme();
    const int cardWidth = vantraCardWidth(kWidth);
    const qreal width = cardWidth - 36;
    TextStyle title = theme.titleMedium;
    title.weight = QFont::Bold;
    TextStyle body = theme.bodyMedium;
    body.lineHeight = 1.9;
    int tallest = 0;
    for (const VantraNews &item : items) {
        const qreal stamp = std::max(laidOutHeight(item.stamp(), theme.bodySmall, width), 12 * 1.6 + 6);
        const qreal titleHeight = item.title().isEmpty() ? 0 : laidOutHeight(item.title(), title, width) + 8;
        const qreal tags = item.hashtags().isEmpty() ? 0 : laidOutHeight(item.hashtagText(), theme.labelMedium, width) + 12;
        tallest = std::max(tallest, int(std::ceil(cardWidth + stamp + titleHeight + laidOutHeight(item.text(), body, width)
                                                  + tags + 72)));
    }
    return tallest;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 6 && arguments.at(1) == u"--child") {
        return runChild(StripCase(arguments.at(2).toInt()), arguments.at(3).toInt(), Side(arguments.at(4).toInt()),
                        arguments.at(5).toUInt());
    }
    const qsizetype roundsAt = arguments.indexOf(u"--rounds"_s);
    const int rounds = std::max(7, roundsAt >= 0 ? arguments.value(roundsAt + 1).toInt() : 7);
    ThemeController::instance();

    printMachineLoad("before");
    std::printf("50 items at an available width of %d; %d rounds, the sides taking turns, each in a fresh process;\n"
                "ms to measure the strip, median [range]\n\n",
                kWidth, rounds);
    std::printf("%-21s %6s %24s %24s %7s %9s %14s %7s\n", "case", "chars", "strip", "shaped reference", "same",
                "height", "laid out", "target");
    bool allSame = true;
    bool met = true;
    for (const StripCase stripCase : {StripCase::Warm, StripCase::Cold, StripCase::Realistic, StripCase::FirstAfterStartUp}) {
        for (const int length : {300, 16000}) {
            std::vector<double> strip;
            std::vector<double> reference;
            bool same = true;
            int height = 0;
            for (int round = 0; round < rounds; ++round) {
                // Cold and realistic texts are new in every round.
                const quint32 seed = stripCase == StripCase::Warm ? 7u : quint32(1000 + round);
                const Turn a = turnOf(application.applicationFilePath(), stripCase, length, Side::Strip, seed);
                const Turn b = turnOf(application.applicationFilePath(), stripCase, length, Side::Reference, seed);
                if (!a.ok || !b.ok)
                    return 1;
                strip.push_back(a.ms);
                reference.push_back(b.ms);
                same = same && a.height == b.height;
                if (round == 0)
                    height = a.height;
            }
            const int laidOut = laidOutStripHeight(itemsFor(stripCase, length, stripCase == StripCase::Warm ? 7 : 1000));
            const double target = length <= 300 ? 8 : 300;
            const Spread figures = spreadOf(strip);
            met = met && figures.median <= target;
            allSame = allSame && same;
            std::printf("%-21s %6d %24s %24s %7s %9d %8d (%+d) %5.0f%s\n", caseNames[int(stripCase)], length,
                        qPrintable(describe(figures, QString(), 2)), qPrintable(describe(spreadOf(reference), QString(), 2)), same ? "yes" : "NO",
                        height, laidOut, laidOut - height, target, figures.median <= target ? "" : "  <-- missed");
        }
    }
    std::printf("\nboth sides gave the same height: %s; targets (median ms) met: %s\n", allSame ? "always" : "NOT ALWAYS",
                met ? "all" : "NOT ALL");
    printMachineLoad("after");
    return allSame ? 0 : 1;
}
