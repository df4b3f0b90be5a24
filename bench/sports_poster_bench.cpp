// Times a league table poster of 20 teams from the press of "ذخیرهٔ تصویر" to the file on
// disk: the poster drawn at ratio 2, encoded as PNG away from the UI thread, handed over the
// session channel to the host's real "saveFile" (its checks and its write; the save dialog
// answers with a path in a temporary folder). 20 runs after 3 to warm up; median, worst, the
// image's size, and the process's peak resident memory before and after.
//   bench_sports_poster
#include "core/channel/session_channel.h"
#include "core/kit/app_fonts.h"
#include "core/kit/theme.h"
#include "core/state/heap_release.h"
#include "host/host_messenger.h"
#include "host/platform/file_dialogs.h"
#include "host/platform/linux_host_platform.h"
#include "host/secure_session.h"
#include "sports/league_export_table.h"
#include "sports/sports_export.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// The save dialog of a reader who always picks the same file.
class FixedPathDialogs : public FileDialogs
{
public:
    explicit FixedPathDialogs(QString path) : m_path(std::move(path)) {}
    SaveChoice chooseSavePath(QWidget *, const QString &, const FileFilter &, const QString &) override
    {
        return SaveChoice{SaveChoice::Outcome::Chosen, m_path};
    }
    std::optional<QString> chooseOpenPath(QWidget *, const FileFilter &) override { return std::nullopt; }

private:
    QString m_path;
};

class BenchHostPlatform : public LinuxHostPlatform
{
public:
    explicit BenchHostPlatform(QString path) : m_dialogs(std::move(path)) {}
    FileDialogs &fileDialogs() override { return m_dialogs; }

private:
    FixedPathDialogs m_dialogs;
};

QList<QJsonObject> benchTeams()
{
    static const QStringList names{u"پرسپولیس"_s, u"تاروان"_s,  u"سپاهان"_s,   u"تراکتور"_s, u"گل‌گهر"_s,
                                   u"فولاد"_s,    u"ملوان"_s,   u"ذوب‌آهن"_s,  u"آلومینیوم"_s, u"چادرملو"_s,
                                   u"خیبر"_s,     u"مس رفسنجان"_s, u"شمس‌آذر"_s, u"هوادار"_s,  u"نساجی"_s,
                                   u"پیکان"_s,    u"استقلال خوزستان"_s, u"صنعت نفت"_s, u"پارس جنوبی"_s, u"مس کرمان"_s};
    QList<QJsonObject> teams;
    for (int i = 0; i < names.size(); ++i) {
        const int wins = 18 - i / 2;
        const int draws = 4 + i % 3;
        const int losses = 30 - wins - draws;
        teams.append(QJsonObject{{u"rank"_s, i + 1},
                                 {u"teamName"_s, names.at(i)},
                                 {u"taravan"_s, i == 1},
                                 {u"played"_s, 30},
                                 {u"wins"_s, wins},
                                 {u"draws"_s, draws},
                                 {u"losses"_s, losses},
                                 {u"goalsFor"_s, 50 - i},
                                 {u"goalsAgainst"_s, 20 + i},
                                 {u"goalDifference"_s, 30 - 2 * i},
                                 {u"points"_s, wins * 3 + draws}});
    }
    return teams;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    setProcessHeapSettings();
    QApplication application(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    registerAppFonts();
    ThemeController::instance();

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QString target = folder.filePath(u"korvath-standing-6.png"_s);
    QWidget window;
    HostMessenger messenger;
    setSessionMessenger(&messenger);
    // The host's end of the session channel as the program builds it.
    const SecureSessionChannel host(&messenger, &window, std::make_unique<BenchHostPlatform>(target));

    auto *preview = new SportsImagePreview(u"لیگ برتر فصل ۱۴۰۴-۱۴۰۵"_s, u"korvath-standing-6.png"_s,
                                           new LeagueExportTable(benchTeams()), 960.0);
    preview->resize(460, 740);
    preview->show();
    QApplication::processEvents();
    const long before = peakKilobytes();

    constexpr int warmUp = 3;
    constexpr int measured = 20;
    std::vector<double> times;
    QElapsedTimer timer;
    for (int run = 0; run < warmUp + measured; ++run) {
        QFile::remove(target);
        QEventLoop loop;
        QObject::connect(preview, &SportsImagePreview::saveEnded, &loop, &QEventLoop::quit);
        timer.start();
        QTimer::singleShot(0, preview, [preview] { preview->save(); });
        loop.exec();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (preview->message() != u"تصویر ذخیره شد."_s || !QFileInfo::exists(target)) {
            std::fprintf(stderr, "run %d: the poster was not saved\n", run);
            return 1;
        }
        if (run >= warmUp)
            times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const QSize image = QImageReader(target).size();
    std::printf("20-team poster %dx%d logical, PNG %dx%d px, %lld bytes; press to file, %d runs: median %.1f ms, "
                "worst %.1f ms\n",
                preview->poster()->width(), preview->poster()->height(), image.width(), image.height(),
                QFileInfo(target).size(), measured, times[times.size() / 2], times.back());
    std::printf("peak resident memory: %.1f MiB before the first save, %.1f MiB after\n", before / 1024.0,
                peakKilobytes() / 1024.0);
    delete preview;
    setSessionMessenger(nullptr);
    return 0;
}
