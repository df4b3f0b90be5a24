// Times the demo's home page against the local stand-in: from constructing the home NewsPage
// in a 460 × 740 window to every home section settled (its data shown or its failure), and
// the worst frame while scrolling through it. Offscreen, median of several runs.
//   bench_home_page [--runs N] [--png DIR]
// With --png it writes pictures instead: the home window and the whole home page, the
// categories tab and the all-news list, in the light and the dark theme. Besides wall time
// it reports the UI thread's own CPU time, which a busy machine does not inflate.

#include "core/app_config.h"
#include "core/app_fonts.h"
#include "core/app_settings.h"
#include "core/biometric_session_vault.h"
#include "core/data_section.h"
#include "core/motion.h"
#include "core/native_session_vault.h"
#include "core/network_artwork.h"
#include "core/network_image_loader.h"
#include "core/page_navigator.h"
#include "core/portal_client.h"
#include "core/snack_bar_host.h"
#include "core/theme.h"
#include "dev_server.h"
#include "news/category_page.h"
#include "news/home_carousel.h"
#include "news/news_page.h"
#include "sample_api.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

class NoTokens : public BiometricTokenStore
{
public:
    QCoro::Task<bool> available() override { co_return false; }
    QCoro::Task<std::optional<QString>> read() override { co_return std::nullopt; }
    QCoro::Task<> clear() override { co_return; }
};

class NoTheme : public ThemePreferenceStore
{
public:
    QCoro::Task<std::optional<QString>> read() override { co_return std::nullopt; }
    QCoro::Task<> write(QString) override { co_return; }
};

// One client as the application builds it.
struct ClientSet
{
    NoTokens tokens;
    NoTheme theme;
    NativeSessionVault native;
    BiometricSessionVault vault{&native, &tokens};
    AppSettings settings{&theme, &vault};
    PortalClient client{&vault, &settings};
};

// The window the shell would give the page: a navigator with a snack bar host.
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
    // Sleeps between events, so that the UI thread's CPU time is its own work.
    while (!done() && timer.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// CPU time of the calling (UI) thread, in milliseconds: what a loaded machine does not inflate.
double uiThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Run
{
    double firstFrameMs = 0;
    double settledMs = 0;
    double settledCpuMs = 0;
    double worstFrameMs = 0;
    double meanFrameMs = 0;
    int frames = 0;
};

Run runOnce(bool cold)
{
    if (cold)
        NetworkImageLoader::instance().clearCache();
    ClientSet set;
    Run run;
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = uiThreadCpuMs();
    Window window(&set.client);
    // The first frame of the window.
    window.frame.grab();
    run.firstFrameMs = timer.nsecsElapsed() / 1e6;
    pumpUntil([&] { return settled(window.page); }, 10000);
    window.frame.grab();
    run.settledMs = timer.nsecsElapsed() / 1e6;
    run.settledCpuMs = uiThreadCpuMs() - cpuStart;

    // Scrolling, once the pictures are in.
    pumpUntil([&] { return picturesIn(window.page); }, 10000);
    QScrollBar *bar = window.page->scrollArea()->verticalScrollBar();
    double total = 0;
    for (int value = 0; value <= bar->maximum(); value += 60) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(value);
        QCoreApplication::processEvents();
        window.frame.grab();
        const double ms = frame.nsecsElapsed() / 1e6;
        run.worstFrameMs = std::max(run.worstFrameMs, ms);
        total += ms;
        ++run.frames;
    }
    run.meanFrameMs = run.frames ? total / run.frames : 0;
    return run;
}

void writePictures(const QString &directory)
{
    QDir().mkpath(directory);
    for (const bool dark : {false, true}) {
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        ClientSet set;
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
        ClientSet set;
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
    QApplication application(argc, argv);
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
    Motion::instance().setReduced(true);

    devserver::SampleApi api(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    if (!api.load(&error)) {
        out << "sample data: " << error << '\n';
        return 1;
    }
    devserver::DevServer server;
    if (!server.start()) {
        out << "server: " << server.errorString() << '\n';
        return 1;
    }
    api.install(server);
    AppConfig config = AppConfig::fromBuild();
    config.apiOrigin = server.origin().toString();
    config.publicSiteOrigin = u"https://www.korvath.example"_s;
    config.extraAuthorities = {server.certificateAuthority()};
    AppConfig::setCurrent(config);

    if (parser.isSet(pngOption)) {
        writePictures(parser.value(pngOption));
        out << "pictures written to " << parser.value(pngOption) << '\n';
        return 0;
    }

    const int runs = qMax(1, parser.value(runsOption).toInt());
    std::vector<double> first, settledTimes, settledCpu, worst, mean;
    for (int i = 0; i < runs; ++i) {
        const Run run = runOnce(true);
        first.push_back(run.firstFrameMs);
        settledTimes.push_back(run.settledMs);
        settledCpu.push_back(run.settledCpuMs);
        worst.push_back(run.worstFrameMs);
        mean.push_back(run.meanFrameMs);
        out << "run " << (i + 1) << ": first frame " << run.firstFrameMs << " ms, settled " << run.settledMs
            << " ms (UI thread busy " << run.settledCpuMs << " ms), scrolling " << run.frames << " frames, worst " << run.worstFrameMs << " ms, mean "
            << run.meanFrameMs << " ms\n";
        out.flush();
    }
    out << "median: first frame " << median(first) << " ms, all sections settled " << median(settledTimes)
        << " ms after construction (UI thread busy " << median(settledCpu) << " ms), worst scrolling frame " << median(worst) << " ms (mean " << median(mean)
        << " ms)\n";
    return 0;
}
