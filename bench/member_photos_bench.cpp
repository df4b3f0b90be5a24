// Peak resident memory of the client while a shareholder opens an asset's photos and the
// reply is hostile: sixteen PNG data URLs of 460 × 34,782 pixels, about 1.9 MB of JSON, under
// the client's 2 MiB reply cap (the stand-in's "tall-photos" fault, served from a process of
// its own). The real members' assets page is built as the shell builds it and driven as a user
// would: the list of assets, then a click on the first "تصاویر اموال", until the photos (or
// their refusals) are on screen and drawn. Reported: the resident memory before the click, the
// kernel's high-water mark from the click on (reset just before it), what is resident at the
// end, and how many photos were shown and refused. The bench reads only /proc/self.
//   bench_member_photos [--offscreen]

#include "bench_host_stubs.h"
#include "bench_processes.h"
#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/channel/session_channel.h"
#include "core/kit/data_section.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"
#include "core/net/portal_client.h"
#include "core/state/app_config.h"
#include "core/state/app_settings.h"
#include "core/state/biometric_session_vault.h"
#include "core/state/native_session_vault.h"
#include "core/state/preference_store.h"
#include "corporate/members/corporate_pages.h"
#include "host/host_messenger.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QElapsedTimer>
#include <QTextStream>

#include <exception>

using namespace korvath;
using namespace korvath::bench;
using namespace Qt::StringLiterals;

namespace {

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts the high-water mark again from what is resident now.
bool resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Runs the event loop until the condition holds or the time is up.
template<typename Condition>
bool waitFor(Condition condition, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void pause(int ms)
{
    waitFor([] { return false; }, ms);
}

bool settled(DataSection *section)
{
    return section && waitFor([section] { return section->phase() != DataSection::Phase::Waiting; })
        && section->phase() == DataSection::Phase::Loaded;
}

} // namespace

int main(int argc, char **argv)
{
    ensureSessionBus(argc, argv);
    bool offscreen = false;
    for (int i = 1; i < argc; ++i)
        offscreen = offscreen || QByteArray(argv[i]) == "--offscreen";
    BenchDisplay display;
    QString error;
    QTextStream out(stdout);
    if (!display.start(offscreen, &error)) {
        out << "display: " << error << '\n';
        return 1;
    }
    display.applyHere();
    StandInProcess standIn;
    if (!standIn.start({u"--fault"_s, u"CorporateMember/AssetPhotos:tall-photos"_s}, &error)) {
        out << "stand-in: " << error << '\n';
        return 1;
    }
    standIn.applyHere();

    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({u"offscreen"_s, u"Draws on Qt's offscreen platform."_s});
    parser.addHelpOption();
    parser.process(app);
    AppConfig::setCurrent(AppConfig::fromBuild());

    Host host;
    NoTokens tokens;
    NoTheme theme;
    NativeSessionVault native;
    BiometricSessionVault vault{&native, &tokens};
    AppSettings settings{&theme, &vault};
    PortalClient client{&vault, &settings};

    bool signedIn = false;
    std::exception_ptr failure;
    [](PortalClient *client, bool *done, std::exception_ptr *failure) -> QCoro::Task<> {
        try {
            co_await client->loginInvisible(u"demo"_s, u"korvath-demo"_s);
        } catch (...) {
            *failure = std::current_exception();
        }
        *done = true;
    }(&client, &signedIn, &failure);
    if (!waitFor([&signedIn] { return signedIn; }, 120000) || failure) {
        out << "the shareholder could not sign in\n";
        return 1;
    }

    QWidget window;
    window.resize(460, 740);
    auto *navigator = new PageNavigator(&window);
    navigator->resize(window.size());
    navigator->setRoot(new QWidget);
    auto *page = new CorporatePage(&client, 18);
    navigator->push(page);
    window.show();
    if (!settled(page->section())) {
        out << "the assets did not load\n";
        return 1;
    }
    QWidget *photos = page->section()->current()->findChild<QWidget *>(u"assetPhotos"_s);
    QAbstractButton *toggle = photos ? photos->findChild<QAbstractButton *>(u"assetPhotosToggle"_s) : nullptr;
    if (!toggle) {
        out << "no asset with photos\n";
        return 1;
    }
    pause(200);
    window.grab();
    const double before = statusMiB("VmRSS");
    if (!resetPeak()) {
        out << "the high-water mark cannot be reset here\n";
        return 1;
    }
    toggle->click();
    DataSection *section = photos->findChild<DataSection *>();
    if (!settled(section)) {
        out << "the photos did not load\n";
        return 1;
    }
    // Drawn as the user sees them.
    window.grab();
    pause(200);
    const double peak = statusMiB("VmHWM");
    const double after = statusMiB("VmRSS");
    const qsizetype shown = section->current()->findChildren<QWidget *>(u"memberPhoto"_s).size();
    const qsizetype refused = section->current()->findChildren<TextBlock *>(u"brokenPhoto"_s).size();
    out << "bench_member_photos on " << display.description() << '\n'
        << "resident before the photos: " << before << " MiB\n"
        << "peak while they load and show: " << peak << " MiB (" << (peak - before) << " MiB more)\n"
        << "resident once shown: " << after << " MiB\n"
        << "photos shown: " << shown << ", refused: " << refused << '\n';
    return 0;
}
