// Resident memory of the client while a shareholder opens assets' photos and the reply is
// hostile, served by the stand-in (in a process of its own) with one of its faults for every
// photo list: "tall-photos", sixteen PNG data URLs of 460 × 34,782 pixels, about 1.9 MB of
// JSON under the client's 2 MiB reply cap; "progressive-photos", four progressive JPEGs of
// 4,000 × 4,000 pixels in four components, 1.3 kB in all; or "heavy-photos", four progressive
// JPEGs of 4,000 × 3,000 pixels sampled 4:2:0, each 36 MB to decode. The real members' assets page is
// built as the shell builds it and driven as a user would: the list of assets, then a click on
// "تصاویر اموال" of one card, or of several in the same moment, until every card's photos (or
// their refusals) are on screen and drawn. Reported: the resident memory before the clicks, the
// kernel's high-water mark from the clicks on (reset just before them), what is resident once
// the photos show and again once the client has been quiet a while, and how many photos were
// shown and refused. The bench reads only /proc/self.
//   bench_member_photos [--offscreen] [--fault tall-photos|progressive-photos|heavy-photos] [--cards N] [--settle-ms MS]

#include "bench_client.h"
#include "bench_processes.h"
#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/channel/session_channel.h"
#include "core/kit/data_section.h"
#include "core/kit/text_block.h"
#include "core/state/app_config.h"
#include "core/state/heap_release.h"
#include "corporate/members/corporate_pages.h"
#include "host/host_messenger.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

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

void pause(int ms)
{
    waitFor([] { return false; }, ms);
}

bool settled(DataSection *section)
{
    return section && waitFor([section] { return section->phase() != DataSection::Phase::Waiting; })
        && section->phase() == DataSection::Phase::Loaded;
}

// The value after an option among the arguments, read before the application exists (the
// stand-in and the display are started first).
QString argumentAfter(int argc, char **argv, const char *option, const QString &otherwise)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == option)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return otherwise;
}

} // namespace

int main(int argc, char **argv)
{
    setProcessHeapSettings();
    ensureSessionBus(argc, argv);
    const QString fault = argumentAfter(argc, argv, "--fault", u"tall-photos"_s);
    const int cards = std::clamp(argumentAfter(argc, argv, "--cards", u"1"_s).toInt(), 1, 3);
    const int settleMs = std::max(0, argumentAfter(argc, argv, "--settle-ms", u"3000"_s).toInt());
    BenchDisplay display;
    StandInProcess standIn;
    // The fault once for every card's photo list.
    QStringList serverArguments;
    for (int card = 0; card < cards; ++card)
        serverArguments << u"--fault"_s << u"CorporateMember/AssetPhotos:"_s + fault;
    if (!startDisplayAndStandIn(argc, argv, display, standIn, serverArguments))
        return 1;
    QTextStream out(stdout);

    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({u"offscreen"_s, u"Draws on Qt's offscreen platform."_s});
    parser.addOption({u"fault"_s, u"The stand-in's fault for the photo lists."_s, u"name"_s});
    parser.addOption({u"cards"_s, u"Cards whose photos open together (1 to 3)."_s, u"N"_s});
    parser.addOption({u"settle-ms"_s, u"Quiet time before the settled figure."_s, u"MS"_s});
    parser.addHelpOption();
    parser.process(app);
    AppConfig::setCurrent(AppConfig::fromBuild());

    Host host;
    BenchClient shareholder;
    if (!signInAs(shareholder.client, u"demo"_s, u"korvath-demo"_s)) {
        out << "the shareholder could not sign in\n";
        return 1;
    }

    BenchWindow screen;
    auto *page = new CorporatePage(&shareholder.client, 18);
    screen.navigator->push(page);
    if (!settled(page->section())) {
        out << "the assets did not load\n";
        return 1;
    }
    // The first cards that have photos, each with its toggle.
    QList<QAbstractButton *> toggles;
    for (QWidget *photos : page->section()->current()->findChildren<QWidget *>(u"assetPhotos"_s)) {
        if (auto *toggle = photos->findChild<QAbstractButton *>(u"assetPhotosToggle"_s); toggle && toggles.size() < cards)
            toggles.append(toggle);
    }
    if (toggles.size() < cards) {
        out << "fewer than " << cards << " assets with photos\n";
        return 1;
    }
    pause(200);
    screen.window.grab();
    const double before = statusMiB("VmRSS");
    if (!resetPeak()) {
        out << "the high-water mark cannot be reset here\n";
        return 1;
    }
    // Opened in the same moment: their replies and decodings overlap.
    for (QAbstractButton *toggle : toggles)
        toggle->click();
    qsizetype shown = 0;
    qsizetype refused = 0;
    for (QAbstractButton *toggle : toggles) {
        DataSection *section = toggle->parentWidget()->findChild<DataSection *>();
        if (!settled(section)) {
            out << "the photos did not load\n";
            return 1;
        }
        shown += section->current()->findChildren<QWidget *>(u"memberPhoto"_s).size();
        refused += section->current()->findChildren<TextBlock *>(u"brokenPhoto"_s).size();
    }
    // Drawn as the user sees them.
    screen.window.grab();
    pause(200);
    const double peak = statusMiB("VmHWM");
    const double shownResident = statusMiB("VmRSS");
    pause(settleMs);
    const double settledResident = statusMiB("VmRSS");
    out << "bench_member_photos on " << display.description() << ": " << fault << ", " << cards << " card(s) opened together\n"
        << "resident before the photos: " << before << " MiB\n"
        << "peak while they load and show: " << peak << " MiB (" << (peak - before) << " MiB more)\n"
        << "resident once shown: " << shownResident << " MiB (" << (shownResident - before) << " MiB more)\n"
        << "resident " << settleMs << " ms later: " << settledResident << " MiB (" << (settledResident - before) << " MiB more)\n"
        << "photos shown: " << shown << ", refused: " << refused << '\n';
    return 0;
}
