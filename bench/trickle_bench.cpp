// How a server that trickles its replies holds the client, on the real clock against the
// stand-in (127.0.0.1 only), the replies' bodies coming at one byte a second (longer than the
// run):
// - six sports pages begin loading from it (as many as the connections the client keeps to one
//   server); 35 s later the server answers normally again and one page is retried: the time from
//   then until the new request reaches the server;
// - one sports page and one plain read of their own: how long each waits before it fails, and
//   what the page says;
// - six pages with a picture each begin loading from it and are left; 35 s later the server
//   answers normally again and a page with a new picture opens, then one with the first picture
//   again: the time from then until each one's request reaches the server, and until the new
//   picture shows;
// - six pictures whose artworks stay open but turn to no picture while they trickle, the
//   server healthy again at once: the same times;
// - one page with a picture that stays open: how long until the picture shows as failed.
// A wait longer than the cap reads "more than". Run with a display or QT_QPA_PLATFORM=offscreen.
//   bench_trickle [--cap SECONDS]

#include "bench_client.h"
#include "bench_host_stubs.h"
#include "bench_report.h"
#include "core/kit/data_section.h"
#include "core/kit/network_artwork.h"
#include "core/kit/request_state.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/state/app_config.h"
#include "dev_server.h"
#include "sample_pictures.h"
#include "sports/sports_page.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTextStream>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;
using korvath::bench::BenchClient;
using korvath::bench::Host;

namespace {

const QString tablesAction = u"Fixture/GetClubLeagueTables"_s;
constexpr Endpoint trickleRead = Endpoint::get(u"Bench/Trickle");
const QString readAction = trickleRead.actionText();
constexpr int heldPages = 6;
constexpr int healthyAfterMs = 35000;

// A stand-in whose replies trickle until it is told to answer again.
struct TricklingServer
{
    TricklingServer()
    {
        if (!server.start())
            qFatal("server: %s", qPrintable(server.errorString()));
        const QJsonObject tables{{u"tables"_s, QJsonArray()}};
        for (const QString &action : {tablesAction, readAction}) {
            server.route("*", devserver::DevServer::apiPath(action), [healthy = healthy, tables](const devserver::RecordedRequest &) {
                return healthy->load() ? devserver::DevReply::json(tables)
                                       : devserver::DevReply::ofSize(1 << 20).withTrickle(1000);
            });
        }
        AppConfig config = AppConfig::fromBuild();
        config.apiOrigin = server.origin().toString();
        config.publicSiteOrigin = u"https://www.korvath.example"_s;
        config.extraAuthorities = {server.certificateAuthority()};
        AppConfig::setCurrent(config);
    }

    int requests(const QString &action) const { return server.requestCount(devserver::DevServer::apiPath(action)); }

    devserver::DevServer server;
    std::shared_ptr<std::atomic<bool>> healthy = std::make_shared<std::atomic<bool>>(false);
};

// Pictures on the trickling stand-in, at addresses the client loads unchanged.
struct TricklingPictures : TricklingServer
{
    TricklingPictures()
    {
        for (int number = 0; number < heldPages + 2; ++number) {
            const QString path = pathOf(number);
            server.route("GET", path, [healthy = healthy, bytes = devserver::samplePicture(path, 480)](const devserver::RecordedRequest &) {
                const devserver::DevReply picture = devserver::DevReply::raw(200, bytes, "image/jpeg");
                return healthy->load() ? picture : devserver::DevReply(picture).withTrickle(1000);
            });
        }
    }

    static QString pathOf(int number) { return u"/bench/pictures/"_s + QString::number(number) + u".jpg"_s; }
    QString addressOf(int number) const { return server.origin().toString() + pathOf(number); }
    int requests(int number) const { return server.requestCount(pathOf(number)); }
};

// A page showing one picture, as an article shows its own; left as the navigator leaves a page,
// to go once the event loop comes round.
struct PicturePage
{
    explicit PicturePage(const QString &address) : artwork(new NetworkArtwork(address, {}, page)) {}
    ~PicturePage() { page->deleteLater(); }

    QWidget *page = new QWidget;
    NetworkArtwork *artwork;
};

// Runs the event loop until the condition holds or the time (ms) runs out; the time it took, or
// none.
std::optional<double> waitFor(const std::function<bool()> &done, qint64 capMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > capMs)
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return clock.nsecsElapsed() / 1e9;
}

QString seconds(std::optional<double> value, qint64 capMs)
{
    if (value)
        return QString::number(*value, 'f', 1) + u" s"_s;
    return u"more than "_s + QString::number(capMs / 1000) + u" s"_s;
}

// How six trickling pictures stop being wanted: their pages are left, or the artworks stay and
// show no picture any more.
enum class PicturesGo { PagesLeft, ArtworksTurnAway };

// Six pictures begin loading from the trickling stand-in and stop being wanted; after a while
// (ms) it is healthy again and a new picture, then the first one again, are asked for.
void measureHeldPictures(PicturesGo how, qint64 healthyAfter, qint64 capMs, QTextStream &out)
{
    TricklingPictures stand;
    std::vector<std::unique_ptr<PicturePage>> pages;
    for (int i = 0; i < heldPages; ++i)
        pages.push_back(std::make_unique<PicturePage>(stand.addressOf(i)));
    if (!waitFor([&] { return stand.server.requests().size() == heldPages; }, 20000))
        qFatal("the pictures' requests did not reach the server");
    // Every picture stops being wanted while it still trickles in.
    if (how == PicturesGo::PagesLeft) {
        pages.clear();
    } else {
        for (const auto &page : pages)
            page->artwork->setSource(QString());
    }
    waitFor([] { return false; }, healthyAfter);
    stand.healthy->store(true);
    QElapsedTimer clock;
    clock.start();
    PicturePage fresh(stand.addressOf(heldPages));
    PicturePage again(stand.addressOf(0));
    const qint64 leftMs = capMs - healthyAfter;
    // Each time is taken from the switch to the server's health, as its wait ends.
    auto since = [&clock](bool happened) {
        return happened ? std::optional<double>(clock.nsecsElapsed() / 1e9) : std::nullopt;
    };
    const std::optional<double> freshReached = waitFor([&] { return stand.requests(heldPages) > 0; }, leftMs);
    waitFor([&] { return fresh.artwork->state() != NetworkArtwork::State::Loading; }, leftMs - clock.elapsed());
    const std::optional<double> shown = since(fresh.artwork->state() == NetworkArtwork::State::Loaded);
    waitFor([&] { return stand.requests(0) > 1; }, leftMs - clock.elapsed());
    const std::optional<double> againReached = since(stand.requests(0) > 1);
    out << (how == PicturesGo::PagesLeft ? "six trickling pictures left"
                                         : "six trickling pictures whose artworks stay and show none")
        << ", the server healthy again "
        << (healthyAfter > 0 ? u"after "_s + QString::number(healthyAfter / 1000) + u" s"_s : u"at once"_s)
        << ": a new picture's request reached it " << seconds(freshReached, leftMs)
        << " later";
    if (shown)
        out << ", the picture showed " << QString::number(*shown, 'f', 1) << " s later";
    else
        out << ", the picture did not show";
    out << "; the first picture's request again " << seconds(againReached, leftMs) << " later\n";
    out.flush();
}

QCoro::Task<> readAndNote(PortalClient *client, std::shared_ptr<std::optional<QString>> ended)
{
    try {
        co_await client->read(trickleRead);
        *ended = u"answered"_s;
    } catch (const PortalFailure &failure) {
        *ended = failure.userMessage();
    } catch (...) {
        *ended = u"failed"_s;
    }
}

QString pageMessage(const SportsPage &page)
{
    const auto *state = qobject_cast<const RequestState *>(page.section()->current());
    return state ? state->message() : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption capOption(u"cap"_s, u"Longest wait for one figure, in seconds."_s, u"s"_s, u"150"_s);
    parser.addOption(capOption);
    parser.process(application);
    const qint64 capMs = qMax(40, parser.value(capOption).toInt()) * qint64(1000);
    QTextStream out(stdout);
    out << "bench_trickle: bodies at 1 B/s, cap " << capMs / 1000 << " s; load average at the start: "
        << bench::loadAverage() << "; " << bench::scheduling() << '\n';
    out.flush();
    Host host;

    {
        TricklingServer stand;
        BenchClient set;
        std::vector<std::unique_ptr<SportsPage>> pages;
        for (int i = 0; i < heldPages; ++i)
            pages.push_back(std::make_unique<SportsPage>(&set.client));
        if (!waitFor([&] { return stand.requests(tablesAction) == heldPages; }, 20000))
            qFatal("the pages' requests did not reach the server");
        waitFor([] { return false; }, healthyAfterMs);
        stand.healthy->store(true);
        // The page's own retry, or a new load where it still waits.
        SportsPage *page = pages.front().get();
        if (page->section()->phase() == DataSection::Phase::Failed)
            page->section()->retry();
        else
            page->refreshTables();
        const std::optional<double> reached
            = waitFor([&] { return stand.requests(tablesAction) > heldPages; }, capMs - healthyAfterMs);
        out << "six trickling pages, the server healthy again after 35 s: a new request reached it "
            << seconds(reached, capMs - healthyAfterMs) << " later\n";
        out.flush();
    }
    {
        TricklingServer stand;
        BenchClient set;
        SportsPage page(&set.client);
        auto ended = std::make_shared<std::optional<QString>>();
        readAndNote(&set.client, ended);
        QElapsedTimer clock;
        clock.start();
        const std::optional<double> pageFailed
            = waitFor([&] { return page.section()->phase() == DataSection::Phase::Failed; }, capMs);
        const QString said = pageMessage(page);
        const std::optional<double> readFailed = waitFor([&] { return ended->has_value(); }, capMs - clock.elapsed());
        out << "a trickling sports page says so after " << seconds(pageFailed, capMs) << " (\"" << said << "\")\n";
        out << "a trickling plain read ends after ";
        if (readFailed)
            out << QString::number(clock.nsecsElapsed() / 1e9, 'f', 1) << " s (\"" << **ended << "\")\n";
        else
            out << seconds(std::nullopt, capMs) << '\n';
    }
    measureHeldPictures(PicturesGo::PagesLeft, healthyAfterMs, capMs, out);
    // At once: by 35 s the pictures' own floor has ended them whoever still wanted them.
    measureHeldPictures(PicturesGo::ArtworksTurnAway, 0, capMs, out);
    {
        TricklingPictures stand;
        PicturePage page(stand.addressOf(0));
        const std::optional<double> failed
            = waitFor([&] { return page.artwork->state() != NetworkArtwork::State::Loading; }, capMs);
        out << "a trickling picture whose page stays ";
        if (failed)
            out << (page.artwork->state() == NetworkArtwork::State::Failed ? "fails" : "shows") << " after "
                << seconds(failed, capMs) << '\n';
        else
            out << "still loads after " << seconds(failed, capMs) << '\n';
    }
    out << "load average at the end: " << bench::loadAverage() << '\n';
    return 0;
}
