// How a server that trickles its replies holds the client, on the real clock against the
// stand-in (127.0.0.1 only), the replies' bodies coming at one byte a second (longer than the
// run):
// - six sports pages begin loading from it (as many as the connections the client keeps to one
//   server); 35 s later the server answers normally again and one page is retried: the time from
//   then until the new request reaches the server;
// - one sports page and one plain read of their own: how long each waits before it fails, and
//   what the page says.
// A wait longer than the cap reads "more than". Run with a display or QT_QPA_PLATFORM=offscreen.
//   bench_trickle [--cap SECONDS]

#include "bench_client.h"
#include "bench_host_stubs.h"
#include "bench_report.h"
#include "core/kit/data_section.h"
#include "core/kit/request_state.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/state/app_config.h"
#include "dev_server.h"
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
    out << "load average at the end: " << bench::loadAverage() << '\n';
    return 0;
}
