// What a host that answers with gzip bombs (about 200 KB on the wire that inflate to 200 MiB,
// said by "Content-Encoding: gzip") costs the window's event loop, on the real clock against the
// stand-in (127.0.0.1 only); each figure is the event loop's longest answer (the longest gap
// between the ticks of a 1 ms timer) while it runs:
// - Qt alone: a plain read that lets Qt ask for the encodings it knows (with its own bomb check
//   at its default threshold, and at the API's 2 MiB cap), and one that asks for none
//   ("Accept-Encoding: identity"), all answered with the bomb: what the host was asked, what the
//   reply hands over (inflated or as sent) and how it ends;
// - six pictures in the window, each answered with a bomb, then a healthy picture: how each
//   ended, and whether the healthy one shows;
// - API reads answered with a bomb: how they end.
// Run with a display or QT_QPA_PLATFORM=offscreen.
//   bench_gzip_bomb [--rounds N] [--inflated MIB]

#include "bench_client.h"
#include "bench_host_stubs.h"
#include "bench_report.h"
#include "core/kit/network_artwork.h"
#include "core/net/network_image_loader.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/state/app_config.h"
#include "dev_gzip.h"
#include "dev_server.h"
#include "sample_pictures.h"
#include "tick_watch.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;
using korvath::bench::BenchClient;
using korvath::bench::BenchWindow;
using korvath::bench::Host;
using korvath::bench::TickWatch;

namespace {

constexpr Endpoint bombRead = Endpoint::get(u"Bench/Bomb");
constexpr int bombPictures = 6;
constexpr qint64 mebibyte = 1024 * 1024;

struct BombServer
{
    explicit BombServer(qint64 inflated) : inflated(inflated)
    {
        if (!server.start())
            qFatal("server: %s", qPrintable(server.errorString()));
        // Made before anything is measured: the stand-in's own work is not the client's.
        wire = devserver::gzipOfZeros(inflated).size();
        server.route("GET", u"/bench/bomb"_s, [inflated](const devserver::RecordedRequest &) {
            return devserver::DevReply::inflatingTo(inflated, "image/jpeg");
        });
        server.route("*", devserver::DevServer::apiPath(bombRead.actionText()), [inflated](const devserver::RecordedRequest &) {
            return devserver::DevReply::inflatingTo(inflated, "application/json; charset=utf-8");
        });
        AppConfig config = AppConfig::fromBuild();
        config.apiOrigin = server.origin().toString();
        config.publicSiteOrigin = u"https://www.korvath.example"_s;
        config.extraAuthorities = {server.certificateAuthority()};
        AppConfig::setCurrent(config);
    }

    // A picture path of its own for each round, answered with the bomb or, healthy, with a
    // picture.
    QString picture(int round, int number, bool healthy)
    {
        const QString path = u"/bench/pictures/%1-%2.jpg"_s.arg(round).arg(number);
        if (healthy)
            server.reply("GET", path, devserver::DevReply::raw(200, devserver::samplePicture(path, 480), "image/jpeg"));
        else
            server.reply("GET", path, devserver::DevReply::inflatingTo(inflated, "image/jpeg"));
        return server.origin().toString() + path;
    }

    qint64 inflated;
    qint64 wire = 0;
    devserver::DevServer server;
};

QString milliseconds(double value)
{
    return QString::number(value, 'f', 1) + u" ms"_s;
}

// How a plain read asks: as Qt does by itself, the same with Qt's bomb check at 2 MiB, or for
// the body as it is stored.
enum class Asking { AsQtDoes, AsQtDoesCheckedAt2MiB, Identity };

// Qt's own reply, read as it comes and let go of, with the exchange's read buffer.
void measureQtAlone(BombServer &stand, Asking asking, QTextStream &out)
{
    const bool identity = asking == Asking::Identity;
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(stand.server.origin().toString() + u"/bench/bomb"_s));
    request.setSslConfiguration(AppConfig::current().tlsConfiguration());
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (identity)
        request.setRawHeader("Accept-Encoding", "identity");
    if (asking == Asking::AsQtDoesCheckedAt2MiB)
        request.setDecompressedSafetyCheckThreshold(2 * mebibyte);
    stand.server.clearRequests();
    TickWatch watch;
    watch.start();
    QNetworkReply *reply = network.get(request);
    reply->setReadBufferSize(256 * 1024);
    qint64 handed = 0;
    QByteArray first;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray piece = reply->readAll();
        if (first.size() < 2)
            first += piece.left(2 - first.size());
        handed += piece.size();
    });
    QElapsedTimer clock;
    clock.start();
    bench::waitFor([reply] { return reply->isFinished(); }, 120000);
    const double longest = watch.stop();
    const QList<devserver::RecordedRequest> seen = stand.server.requestsTo(u"/bench/bomb"_s);
    const QByteArray asked = seen.isEmpty() ? QByteArray("(no request)") : seen.first().header("Accept-Encoding");
    const char *how = identity ? "asking for identity"
        : asking == Asking::AsQtDoes ? "asking as Qt does by itself"
                                     : "asking as Qt does by itself, its bomb check at 2 MiB";
    out << "Qt alone, " << how << ": the host was asked \""
        << (asked.isEmpty() ? QByteArray("(no Accept-Encoding)") : asked) << "\"; the reply handed over " << handed
        << " bytes (" << (first.startsWith("\x1f\x8b") ? "gzip as sent" : "inflated") << ") in "
        << QString::number(clock.nsecsElapsed() / 1e6, 'f', 0) << " ms, "
        << (reply->error() == QNetworkReply::NoError ? u"no error"_s : u"error: "_s + reply->errorString())
        << "; longest answer " << milliseconds(longest) << '\n';
    out.flush();
    delete reply;
}

struct BombRound
{
    double longest = 0;
    int failed = 0;
    bool healthyShown = false;
    double seconds = 0;
};

// Six bomb pictures shown at once in the window, then a healthy one once they have settled.
BombRound measurePictures(BombServer &stand, int round)
{
    NetworkImageLoader::instance().clearCache();
    BenchWindow window;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    std::vector<NetworkArtwork *> artworks;
    TickWatch watch;
    QElapsedTimer clock;
    watch.start();
    clock.start();
    for (int number = 0; number < bombPictures; ++number) {
        artworks.push_back(new NetworkArtwork(stand.picture(round, number, false), {}, page));
        column->addWidget(artworks.back());
    }
    window.navigator->push(page);
    const auto settled = [&artworks] {
        return std::all_of(artworks.cbegin(), artworks.cend(),
                           [](const NetworkArtwork *artwork) { return artwork->state() != NetworkArtwork::State::Loading; });
    };
    bench::waitFor(settled, 120000);
    auto *healthy = new NetworkArtwork(stand.picture(round, bombPictures, true), {}, page);
    column->addWidget(healthy);
    bench::waitFor([healthy] { return healthy->state() != NetworkArtwork::State::Loading; }, 60000);
    BombRound result;
    result.longest = watch.stop();
    result.seconds = clock.nsecsElapsed() / 1e9;
    result.failed = int(std::count_if(artworks.cbegin(), artworks.cend(),
                                      [](const NetworkArtwork *artwork) { return artwork->state() == NetworkArtwork::State::Failed; }));
    result.healthyShown = healthy->state() == NetworkArtwork::State::Loaded;
    return result;
}

QCoro::Task<> readAndNote(PortalClient *client, std::shared_ptr<std::optional<QString>> ended)
{
    try {
        co_await client->read(bombRead);
        *ended = u"answered"_s;
    } catch (const PortalFailure &failure) {
        *ended = failure.userMessage();
    } catch (...) {
        *ended = u"failed"_s;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption roundsOption(u"rounds"_s, u"Rounds of six pictures."_s, u"n"_s, u"5"_s);
    const QCommandLineOption inflatedOption(u"inflated"_s, u"What each bomb inflates to, in MiB."_s, u"mib"_s, u"200"_s);
    parser.addOptions({roundsOption, inflatedOption});
    parser.process(application);
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    const qint64 inflated = qMax(1, parser.value(inflatedOption).toInt()) * mebibyte;
    Host host;
    BombServer stand(inflated);
    QTextStream out(stdout);
    out << "bench_gzip_bomb: bombs of " << stand.wire << " bytes that inflate to " << inflated / mebibyte
        << " MiB; load average at the start: " << bench::loadAverage() << "; " << bench::scheduling() << '\n';
    out.flush();

    for (const Asking asking : {Asking::AsQtDoes, Asking::AsQtDoesCheckedAt2MiB, Asking::Identity})
        measureQtAlone(stand, asking, out);

    std::vector<double> longest;
    for (int round = 0; round < rounds; ++round) {
        const BombRound result = measurePictures(stand, round);
        longest.push_back(result.longest);
        out << "six bomb pictures, round " << round + 1 << ": longest answer " << milliseconds(result.longest) << ", "
            << result.failed << " of 6 failed, the healthy picture after them "
            << (result.healthyShown ? "showed" : "did not show") << ", " << QString::number(result.seconds, 'f', 2)
            << " s in all\n";
        out.flush();
    }
    out << "six bomb pictures: longest answer " << bench::describe(bench::spreadOf(longest), u"ms"_s) << " over " << rounds
        << " rounds\n";

    {
        BenchClient set;
        std::vector<double> apiLongest;
        QString said;
        for (int round = 0; round < rounds; ++round) {
            auto ended = std::make_shared<std::optional<QString>>();
            TickWatch watch;
            watch.start();
            readAndNote(&set.client, ended);
            bench::waitFor([&ended] { return ended->has_value(); }, 120000);
            apiLongest.push_back(watch.stop());
            said = ended->value_or(u"still waiting"_s);
        }
        out << "an API read answered with a bomb ends with \"" << said << "\"; longest answer "
            << bench::describe(bench::spreadOf(apiLongest), u"ms"_s) << " over " << rounds << " reads\n";
    }
    out << "load average at the end: " << bench::loadAverage() << '\n';
    return 0;
}
