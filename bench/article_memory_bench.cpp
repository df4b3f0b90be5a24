// Resident memory while a reader opens articles in turn, as in the demo: the application's
// shell in a 460 × 740 window against the local stand-in and its sample content; each article
// is pushed on the shell's content navigator, shown with its pictures, then left with back.
// Reports the resident memory with the home page shown and after every 10 articles, and the
// picture cache's bytes (which fill up to its budget by design). Target: at most 100 MiB after
// 50 articles, no growth from the 30th to the 50th besides the cache filling its budget.
//   bench_article_memory [--articles N]

#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/channel/session_channel.h"
#include "core/kit/app_fonts.h"
#include "core/kit/network_artwork.h"
#include "core/kit/page_navigator.h"
#include "core/kit/theme.h"
#include "core/net/network_image_loader.h"
#include "core/net/portal_client.h"
#include "core/shell/portal_app.h"
#include "core/state/app_config.h"
#include "core/state/app_settings.h"
#include "core/state/biometric_session_vault.h"
#include "core/state/native_session_vault.h"
#include "dev_server.h"
#include "host/host_messenger.h"
#include "news/article_page.h"
#include "sample_api.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTextStream>

#include <malloc.h>
#include <unistd.h>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

double residentMiB()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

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

// Lets the event loop run until the condition holds or the time is up.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Everything waiting to be deleted goes now, and freed memory goes back to the system.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    malloc_trim(0);
}

bool picturesSettled(const QWidget *page)
{
    for (const NetworkArtwork *artwork : page->findChildren<NetworkArtwork *>()) {
        if (artwork->state() == NetworkArtwork::State::Loading)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption articlesOption(u"articles"_s, u"Articles to open."_s, u"n"_s, u"50"_s);
    parser.addOption(articlesOption);
    parser.process(application);
    QTextStream out(stdout);
    const int articles = qMax(10, parser.value(articlesOption).toInt());

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    registerAppFonts();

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
    server.reply("GET", devserver::DevServer::apiPath(u"EntryAnnouncement/GetEligible"_s), devserver::DevReply::json(QJsonArray()));
    AppConfig config = AppConfig::fromBuild();
    config.apiOrigin = server.origin().toString();
    config.publicSiteOrigin = u"https://www.korvath.example"_s;
    config.extraAuthorities = {server.certificateAuthority()};
    AppConfig::setCurrent(config);

    // The ids of the sample posts, opened in turn.
    QList<qint64> ids;
    QFile posts(QStringLiteral(KORVATH_SAMPLE_DIR) + u"/posts.json"_s);
    if (posts.open(QIODevice::ReadOnly)) {
        for (const QJsonValue &post : QJsonDocument::fromJson(posts.readAll()).array())
            ids.append(post.toObject().value(u"id"_s).toInteger());
    }
    if (ids.isEmpty()) {
        out << "no sample posts\n";
        return 1;
    }

    HostMessenger messenger;
    setSessionMessenger(&messenger);
    MethodChannel host(QString::fromLatin1(sessionChannelName), &messenger);
    host.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
        if (call.method == u"read"_s || call.method == u"write"_s || call.method == u"clear"_s)
            result.success();
        else
            result.notImplemented();
    });
    NoTokens tokens;
    NoTheme theme;
    NativeSessionVault native;
    BiometricSessionVault vault(&native, &tokens);
    AppSettings settings(&theme, &vault);
    PortalClient client(&vault, &settings);

    PortalApp app(&client, &settings);
    app.resize(460, 740);
    app.show();
    PageNavigator *content = app.shell()->contentNavigator();
    waitFor([&] { return !app.shell()->restoring() && app.navigator()->isEnabled(); }, 20000);
    waitFor([&] { return picturesSettled(content->top()); }, 20000);
    waitFor([] { return false; }, 1500); // the home page's sections and pictures arrive
    settle();
    out << "home page shown: " << qRound(residentMiB()) << " MiB resident, picture cache "
        << qRound(NetworkImageLoader::instance().cachedBytes() / 1048576.0) << " MiB\n";
    out.flush();

    QList<double> readings;
    QList<double> withoutCache;
    for (int i = 1; i <= articles; ++i) {
        auto *page = new ArticlePage(&client, ids.at((i - 1) % ids.size()));
        content->push(page, u"/article"_s);
        QPointer<ArticlePage> shown(page);
        waitFor([&] { return shown && shown->article().has_value() && !shown->isLoading(); }, 20000);
        waitFor([&] { return !shown || picturesSettled(shown); }, 20000);
        content->pop();
        settle();
        if (i % 10 == 0) {
            const double resident = residentMiB();
            const double cache = NetworkImageLoader::instance().cachedBytes() / 1048576.0;
            readings.append(resident);
            withoutCache.append(resident - cache);
            out << "after " << i << " articles: " << qRound(resident) << " MiB resident, picture cache " << qRound(cache)
                << " MiB (of its " << NetworkImageLoader::instance().cacheLimit() / 1048576 << " MiB budget), the rest "
                << qRound(resident - cache) << " MiB\n";
            out.flush();
        }
    }
    if (readings.size() >= 5) {
        out << "growth from the 30th to the 50th article: " << qRound(readings.at(4) - readings.at(2))
            << " MiB resident, " << qRound(withoutCache.at(4) - withoutCache.at(2)) << " MiB besides the picture cache\n";
    }
    setSessionMessenger(nullptr);
    return 0;
}
