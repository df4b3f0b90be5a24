// Times the demo's home page against the local stand-in, in the shell as the application
// builds it (PortalApp in a 460 × 740 window, no remembered session, normal motion):
// - from the shell's first frame to the first frame that draws the home page's stories (and
//   to the moment the start-up cover has faded off them, and every home section settled);
// - then, at once and with the picture cache empty (pictures still arriving), scrolling the
//   page to its end and back at 60 steps a second: the longest single piece of UI-thread work
//   (any one event: a scroll step, a paint, a network answer, a picture handed over, a section
//   built) and how many of them took longer than one frame (16.7 ms).
// - and, in runs of their own with animations off (after the others), from the shell's first
//   frame to the moment the window is still (every section settled, every picture in, nothing
//   painted for a second), the page finished as a reader sees it.
// Every event the UI thread handles is timed, so picture decoding or scaling on the UI thread
// would show up here. Several runs; median and worst (range).
//   bench_home_page [--runs N] [--png DIR]
// With --png it writes pictures instead: the home window and the whole home page, the
// categories tab and the all-news list, in the light and the dark theme.

#include "bench_client.h"
#include "bench_report.h"
#include "core/state/app_config.h"
#include "core/kit/app_fonts.h"
#include "core/kit/app_loading_host.h"
#include "core/state/app_settings.h"
#include "core/state/biometric_session_vault.h"
#include "core/channel/channel_names.h"
#include "core/kit/data_section.h"
#include "core/channel/method_channel.h"
#include "core/state/motion.h"
#include "core/state/native_session_vault.h"
#include "core/kit/network_artwork.h"
#include "core/net/network_image_loader.h"
#include "core/kit/page_navigator.h"
#include "shell/portal_app.h"
#include "core/net/portal_client.h"
#include "core/channel/session_channel.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/theme.h"
#include "dev_server.h"
#include "host/host_messenger.h"
#include "news/category_page.h"
#include "news/home_carousel.h"
#include "news/news_page.h"
#include "news/news_story_card.h"
#include "sample_api.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;
using korvath::bench::BenchClient;
using korvath::bench::Host;

namespace {

// CPU time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Times every event the UI thread handles (the outermost delivery of each, so one piece of
// work is counted once however deep its own events nest).
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Other threads (network, picture decoding) are not the UI thread's time.
        if (!watching || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        // The receiver may be gone afterwards (a deferred delete).
        const char *what = receiver->metaObject()->className();
        const int type = int(event->type());
        const bool outermost = depth == 0;
        struct Depth
        {
            int &value;
            explicit Depth(int &v) : value(v) { ++value; }
            ~Depth() { --value; }
        } nested(depth);
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        const bool handled = QApplication::notify(receiver, event);
        const double ms = timer.nsecsElapsed() / 1e6;
        const double cpu = threadCpuMs() - cpuStart;
        if (event->type() == QEvent::Paint || !outermost) {
            // The slowest pieces inside, by kind, for finding a cause.
            const QString key = QString::fromLatin1(what) + u" event "_s + QString::number(type);
            parts[key] = std::max(parts.value(key), cpu);
        }
        if (!outermost)
            return handled;
        if (ms > longest) {
            longest = ms;
            longestWhat = QString::fromLatin1(what) + u" event "_s + QString::number(type);
        }
        if (ms > 1000.0 / 60)
            ++overFrame;
        if (cpu > longestCpu) {
            longestCpu = cpu;
            longestCpuWhat = QString::fromLatin1(what) + u" event "_s + QString::number(type);
        }
        if (cpu > 1000.0 / 60)
            ++overFrameCpu;
        return handled;
    }

    void startWatching()
    {
        longest = 0;
        overFrame = 0;
        longestWhat.clear();
        longestCpu = 0;
        overFrameCpu = 0;
        longestCpuWhat.clear();
        parts.clear();
        watching = true;
    }

    bool watching = false;
    int depth = 0;
    double longest = 0;
    int overFrame = 0;
    QString longestWhat;
    // The same in the UI thread's own CPU time, which other processes on a busy machine do
    // not inflate.
    double longestCpu = 0;
    int overFrameCpu = 0;
    QString longestCpuWhat;
    QHash<QString, double> parts;
};

TimedApplication *timedApp()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

// A bare window with a navigator, for the pictures.
struct Window
{
    explicit Window(PortalClient *client)
    {
        frame.setFixedSize(460, 740);
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        auto *layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new PageNavigator;
        layout->addWidget(navigator);
        new SnackBarHost(&frame);
        page = new NewsPage(client);
        navigator->setRoot(page, u"/"_s);
        frame.show();
    }

    QWidget frame;
    PageNavigator *navigator;
    NewsPage *page;
};

bool settled(NewsPage *page)
{
    if (!page->isHomeReady())
        return false;
    const QList<DataSection *> sections = page->findChildren<DataSection *>();
    for (DataSection *section : sections) {
        if (section->phase() == DataSection::Phase::Waiting)
            return false;
    }
    const QList<HomeCarousel *> sliders = page->findChildren<HomeCarousel *>();
    for (HomeCarousel *slider : sliders) {
        if (slider->isLoading())
            return false;
    }
    return !sections.isEmpty() && !sliders.isEmpty();
}

bool picturesIn(NewsPage *page)
{
    const QList<NetworkArtwork *> pictures = page->findChildren<NetworkArtwork *>();
    for (NetworkArtwork *picture : pictures) {
        if (picture->state() == NetworkArtwork::State::Loading)
            return false;
    }
    return true;
}

void pumpUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double worst(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Notes when the shell first draws, and when a story of the home page is first drawn.
class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget *window, QElapsedTimer *clock) : m_window(window), m_clock(clock)
    {
        qApp->installEventFilter(this);
    }
    ~FrameWatch() override { qApp->removeEventFilter(this); }

    double shellFirstFrame = -1;
    double homeDrawn = -1;
    double lastPaint = -1;
    QString lastPainted; // the kind of widget painted last

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget != m_window && !m_window->isAncestorOf(widget))
            return false;
        const double at = m_clock->nsecsElapsed() / 1e6;
        if (shellFirstFrame < 0)
            shellFirstFrame = at;
        lastPaint = at;
        lastPainted = QString::fromLatin1(widget->metaObject()->className());
        if (homeDrawn < 0) {
            for (QWidget *w = widget; w && w != m_window; w = w->parentWidget()) {
                if (qobject_cast<NewsStoryCard *>(w)) {
                    homeDrawn = at;
                    break;
                }
            }
        }
        return false;
    }

private:
    QWidget *m_window;
    QElapsedTimer *m_clock;
};

struct Run
{
    double homeDrawnMs = 0;  // after the shell's first frame
    double coverGoneMs = 0;  // after the shell's first frame
    double settledMs = 0;    // after the shell's first frame
    double longestBlockMs = 0;
    QString longestWhat;
    int blocksOverFrame = 0;
    double longestCpuMs = 0;
    QString longestCpuWhat;
    int cpuOverFrame = 0;
    int steps = 0;
};

// Scrolls the page to its end and back, one step per 1/60 s, timing every event meanwhile.
void scrollThrough(NewsPage *page, Run &run)
{
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    timedApp()->startWatching();
    int direction = 1;
    bool done = false;
    QTimer step;
    step.setTimerType(Qt::PreciseTimer);
    step.setInterval(1000 / 60);
    QObject::connect(&step, &QTimer::timeout, [&] {
        ++run.steps;
        if (direction > 0 && bar->value() >= bar->maximum())
            direction = -1;
        else if (direction < 0 && bar->value() <= bar->minimum())
            done = true;
        bar->setValue(bar->value() + direction * 48);
    });
    step.start();
    pumpUntil([&] { return done; }, 60000);
    step.stop();
    // The last frame.
    pumpUntil([] { return false; }, 50);
    timedApp()->watching = false;
    run.longestBlockMs = timedApp()->longest;
    run.longestWhat = timedApp()->longestWhat;
    run.blocksOverFrame = timedApp()->overFrame;
    run.longestCpuMs = timedApp()->longestCpu;
    run.longestCpuWhat = timedApp()->longestCpuWhat;
    run.cpuOverFrame = timedApp()->overFrameCpu;
    if (qEnvironmentVariableIsSet("KORVATH_BENCH_DETAIL")) {
        QList<QPair<double, QString>> slow;
        for (auto it = timedApp()->parts.cbegin(); it != timedApp()->parts.cend(); ++it)
            slow.append({it.value(), it.key()});
        std::sort(slow.begin(), slow.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QTextStream err(stderr);
        for (qsizetype i = 0; i < qMin<qsizetype>(12, slow.size()); ++i)
            err << "  " << slow.at(i).first << " ms  " << slow.at(i).second << '\n';
    }
}

Run runOnce(const std::shared_ptr<devserver::DevServer> &)
{
    NetworkImageLoader::instance().clearCache();
    Host host;
    BenchClient set;
    Run run;
    QElapsedTimer clock;
    clock.start();
    auto app = std::make_unique<PortalApp>(&set.client, &set.settings);
    app->setFixedSize(460, 740);
    app->setAttribute(Qt::WA_DontShowOnScreen);
    FrameWatch frames(app.get(), &clock);
    // Every section settled (its data shown or its failure), whenever that happens.
    bool sawSettled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *home = qobject_cast<NewsPage *>(app->shell()->rootPage());
        if (!sawSettled && home && frames.shellFirstFrame >= 0 && settled(home)) {
            sawSettled = true;
            run.settledMs = clock.nsecsElapsed() / 1e6 - frames.shellFirstFrame;
        }
    });
    poll.start(1);
    app->show();

    pumpUntil([&] { return frames.homeDrawn >= 0; }, 20000);
    pumpUntil([&] { return !app->loadingHost()->isCoverVisible(); }, 20000);
    const double coverGone = clock.nsecsElapsed() / 1e6;
    auto *page = qobject_cast<NewsPage *>(app->shell()->rootPage());
    if (!page || frames.shellFirstFrame < 0 || frames.homeDrawn < 0) {
        QTextStream(stderr) << "the home page was not drawn (shell drawn: " << (frames.shellFirstFrame >= 0)
                            << ", cover shown: " << app->loadingHost()->isCoverVisible()
                            << ", sections settled: " << (page && settled(page)) << ")\n";
        std::exit(1);
    }
    run.homeDrawnMs = frames.homeDrawn - frames.shellFirstFrame;
    run.coverGoneMs = coverGone - frames.shellFirstFrame;

    // At once, pictures (and any section still loading) arriving meanwhile.
    scrollThrough(page, run);
    poll.stop();
    if (!sawSettled) {
        pumpUntil([&] { return settled(page); }, 10000);
        run.settledMs = clock.nsecsElapsed() / 1e6 - frames.shellFirstFrame;
    }
    app.reset();
    pumpUntil([] { return false; }, 100);
    return run;
}

// With animations off, from the shell's first frame to the last frame before the window stays
// still: every section settled, every picture in and nothing painted for stillQuietMs. That is
// the moment a reader sees the page finished. Negative when the window never stays still
// within the time allowed; `what` then names what kept painting.
constexpr int stillQuietMs = 1000;

struct Still
{
    double ms = -1;
    QString what;
};

Still runStill()
{
    NetworkImageLoader::instance().clearCache();
    Host host;
    BenchClient set;
    QElapsedTimer clock;
    clock.start();
    auto app = std::make_unique<PortalApp>(&set.client, &set.settings);
    app->setFixedSize(460, 740);
    app->setAttribute(Qt::WA_DontShowOnScreen);
    FrameWatch frames(app.get(), &clock);
    app->show();
    const auto still = [&] {
        auto *home = qobject_cast<NewsPage *>(app->shell()->rootPage());
        const double now = clock.nsecsElapsed() / 1e6;
        return home && frames.shellFirstFrame >= 0 && !app->loadingHost()->isCoverVisible() && settled(home)
            && picturesIn(home) && now - frames.lastPaint >= stillQuietMs;
    };
    pumpUntil(still, 30000);
    Still result;
    if (still())
        result.ms = frames.lastPaint - frames.shellFirstFrame;
    else
        result.what = frames.lastPainted;
    app.reset();
    pumpUntil([] { return false; }, 100);
    return result;
}

void writePictures(const QString &directory)
{
    QDir().mkpath(directory);
    for (const bool dark : {false, true}) {
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        BenchClient set;
        Window window(&set.client);
        pumpUntil([&] { return settled(window.page); }, 10000);
        pumpUntil([&] { return picturesIn(window.page); }, 10000);
        pumpUntil([] { return false; }, 300);
        const QString theme = dark ? u"dark"_s : u"light"_s;
        window.frame.grab().save(QDir(directory).filePath(u"home-window-"_s + theme + u".png"_s));
        // The whole page, top to bottom, in slices the size of the window.
        QWidget *content = window.page->scrollArea()->widget();
        const int height = content->height();
        QImage whole(460, height, QImage::Format_ARGB32);
        whole.fill(currentTheme().pageBackground);
        QPainter painter(&whole);
        content->render(&painter);
        painter.end();
        whole.save(QDir(directory).filePath(u"home-page-"_s + theme + u".png"_s));
        for (int top = 0, part = 1; top < height; top += 1400, ++part) {
            whole.copy(0, top, 460, qMin(1400, height - top))
                .save(QDir(directory).filePath(u"home-page-"_s + theme + u"-"_s + QString::number(part) + u".png"_s));
        }
    }
    // The categories tab with a branch open, and the all-news list.
    for (const bool dark : {false, true}) {
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        const QString theme = dark ? u"dark"_s : u"light"_s;
        BenchClient set;
        QWidget frame;
        frame.setFixedSize(460, 740);
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        auto *layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *navigator = new PageNavigator;
        layout->addWidget(navigator);
        auto *categories = new CategoryPage(&set.client);
        navigator->setRoot(categories, u"/"_s);
        frame.show();
        pumpUntil([&] { return categories->isSettled(); }, 10000);
        SiteCategory branch;
        branch.id = 2;
        branch.children.append(SiteCategory{22, {}, {SiteCategory{221, {}, {}}}});
        categories->toggle(branch);
        categories->toggle(SiteCategory{22, {}, {SiteCategory{221, {}, {}}}});
        pumpUntil([] { return false; }, 200);
        frame.grab().save(QDir(directory).filePath(u"categories-"_s + theme + u".png"_s));
        navigator->push(NewsPage::allNewsPage(&set.client, true), u"/news"_s);
        auto *all = navigator->top()->findChild<NewsPage *>();
        pumpUntil([&] { return all->pagination() != nullptr; }, 10000);
        pumpUntil([&] { return picturesIn(all); }, 10000);
        pumpUntil([] { return false; }, 200);
        frame.grab().save(QDir(directory).filePath(u"all-news-"_s + theme + u".png"_s));
        all->scrollArea()->verticalScrollBar()->setValue(all->scrollArea()->verticalScrollBar()->maximum());
        pumpUntil([&] { return picturesIn(all); }, 10000);
        pumpUntil([] { return false; }, 200);
        frame.grab().save(QDir(directory).filePath(u"all-news-end-"_s + theme + u".png"_s));
    }
    ThemeController::instance().setMode(ThemeMode::Light);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runsOption(u"runs"_s, u"Number of runs."_s, u"n"_s, u"7"_s);
    const QCommandLineOption pngOption(u"png"_s, u"Write pictures of the home page into <dir>."_s, u"dir"_s);
    parser.addOptions({runsOption, pngOption});
    parser.process(application);
    QTextStream out(stdout);

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    registerAppFonts();
    ThemeController::instance().setMode(ThemeMode::Light);

    devserver::SampleApi api(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    if (!api.load(&error)) {
        out << "sample data: " << error << '\n';
        return 1;
    }
    auto server = std::make_shared<devserver::DevServer>();
    if (!server->start()) {
        out << "server: " << server->errorString() << '\n';
        return 1;
    }
    api.install(*server);
    // No entry announcement covers the page while it is timed.
    server->reply("GET", devserver::DevServer::apiPath(u"EntryAnnouncement/GetEligible"_s),
                  devserver::DevReply::json(QJsonArray()));
    AppConfig config = AppConfig::fromBuild();
    config.apiOrigin = server->origin().toString();
    config.publicSiteOrigin = u"https://www.korvath.example"_s;
    config.extraAuthorities = {server->certificateAuthority()};
    AppConfig::setCurrent(config);

    if (parser.isSet(pngOption)) {
        Motion::instance().setReduced(true);
        writePictures(parser.value(pngOption));
        out << "pictures written to " << parser.value(pngOption) << '\n';
        return 0;
    }

    const int runs = qMax(1, parser.value(runsOption).toInt());
    out << "bench_home_page: " << runs << " runs with normal motion (timed scrolling), then " << runs
        << " with animations off (until the window is still)\n  display: " << QGuiApplication::platformName()
        << "; load average at the start: " << bench::loadAverage() << "; " << bench::scheduling() << '\n';
    std::vector<double> drawn, cover, settledTimes, blocks, over, cpuBlocks, cpuOver, stillTimes;
    int neverStill = 0;
    for (int i = 0; i < runs; ++i) {
        const Run run = runOnce(server);
        drawn.push_back(run.homeDrawnMs);
        cover.push_back(run.coverGoneMs);
        settledTimes.push_back(run.settledMs);
        blocks.push_back(run.longestBlockMs);
        over.push_back(run.blocksOverFrame);
        cpuBlocks.push_back(run.longestCpuMs);
        cpuOver.push_back(run.cpuOverFrame);
        out << "run " << (i + 1) << ": home drawn " << run.homeDrawnMs << " ms after the shell's first frame (cover gone "
            << run.coverGoneMs << " ms, all sections settled " << run.settledMs << " ms); scrolling " << run.steps
            << " steps: longest UI-thread block " << run.longestBlockMs << " ms wall (" << run.longestWhat << "), "
            << run.blocksOverFrame << " over 16.7 ms; in UI-thread CPU time " << run.longestCpuMs << " ms ("
            << run.longestCpuWhat << "), " << run.cpuOverFrame << " over 16.7 ms\n";
        out.flush();
    }
    // Animations off from here to the end.
    Motion::instance().setReduced(true);
    for (int i = 0; i < runs; ++i) {
        const Still still = runStill();
        out << "animations off, run " << (i + 1) << ": window still ";
        if (still.ms >= 0) {
            stillTimes.push_back(still.ms);
            out << still.ms << " ms after the shell's first frame\n";
        } else {
            ++neverStill;
            out << "NEVER within 30 s (" << still.what << " kept painting)\n";
        }
        out.flush();
    }
    out << "median (worst) of " << runs << " runs:\n"
        << "  home drawn " << median(drawn) << " (" << worst(drawn) << ") ms after the shell's first frame\n"
        << "  start-up cover faded off it " << median(cover) << " (" << worst(cover) << ") ms; all sections settled "
        << median(settledTimes) << " (" << worst(settledTimes) << ") ms\n"
        << "  scrolling: longest UI-thread block " << median(blocks) << " (" << worst(blocks) << ") ms wall, "
        << median(cpuBlocks) << " (" << worst(cpuBlocks) << ") ms UI-thread CPU; blocks over one frame "
        << median(over) << " (" << worst(over) << ") wall, " << median(cpuOver) << " (" << worst(cpuOver) << ") CPU\n"
        << "  animations off, the window still (sections settled, pictures in, nothing painted for " << stillQuietMs
        << " ms) " << bench::describe(bench::spreadOf(stillTimes), u"ms"_s) << " after the shell's first frame";
    if (neverStill > 0)
        out << "; NEVER still in " << neverStill << " of " << runs << " runs";
    out << "\nload average at the end: " << bench::loadAverage() << '\n';
    return neverStill > 0 ? 1 : 0;
}
