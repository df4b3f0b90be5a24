// Resident memory of the client while a reader opens articles one after another. The client is
// built as the shipped program builds it (the host's window and session channel over the Secret
// Service, the application's entry with its bootstrap, services and shell) in a process of its
// own, and the stand-in serves it from another process, with made-up posts besides the sample's
// so that every article opened is a different one with pictures of its own. The reader waits
// for the home page, opens the all-news list from it and opens each article from the list in
// turn with a click, waits for its pictures, reads for a moment and goes back with the app
// bar's back button, paging on through the list. The bench only reads /proc/self/statm:
// whatever memory goes back to the system goes back because the client returned it.
// The home figure is read in the settled start-up: the home page with its sections and
// pictures; the dialogs the client opens on its own one after another (the invitation to vote,
// then the entry announcement; which of them appear is the stand-in sample's doing and what the
// walk's home remembers from an earlier walk) each read until its content has settled, closed
// with Escape and deleted; neither the invitation nor the announcements left with anything to
// show; and no release of freed memory the client asked for still to come. Only the first walk
// of a run sees those dialogs (the invitation is remembered and the announcement shows once);
// the figure while each is open is printed beside the walk.
// Several walks, each a fresh process; per point the median and the range.
// Targets: at most 75 MiB with the home page shown in every walk, at most 100 MiB after 50
// articles, at most 2 MiB of growth from the 30th to the 50th.
//   bench_article_memory [--rounds N] [--articles N] [--offscreen]

#include "bench_processes.h"
#include "bench_report.h"
#include "core/kit/app_loading_host.h"
#include "core/kit/data_section.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/news_pagination.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/net/network_image_loader.h"
#include "core/net/portal_client.h"
#include "host/host_messenger.h"
#include "shell/portal_app.h"
#include "shell/root_view.h"
#include "host/host_window.h"
#include "news/article_page.h"
#include "news/news_page.h"
#include "news/news_story_card.h"
#include "news/entry_announcements.h"
#include "sports/player_invitation.h"
#include "core/state/heap_release.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <unistd.h>

using namespace korvath;
using namespace korvath::bench;
using namespace Qt::StringLiterals;

namespace {

constexpr int readingMs = 500; // on each article, and again on the list after going back

double residentMiB()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

[[noreturn]] void fail(const QString &what)
{
    QTextStream(stdout) << "failed " << what << '\n';
    std::fflush(stdout);
    _exit(1);
}

double cacheMiB()
{
    return double(NetworkImageLoader::instance().cachedBytes()) / (1024.0 * 1024.0);
}

// Runs an event loop, as the application's own would run, until the condition holds or the
// time is up. A real loop, not processEvents(): the client's deferred deletions (a page left,
// a placeholder replaced) happen only when an event loop turns.
bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

void idle(int ms)
{
    waitFor([] { return false; }, ms);
}

bool picturesSettled(const QWidget *page)
{
    for (const NetworkArtwork *artwork : page->findChildren<NetworkArtwork *>()) {
        if (artwork->isVisibleTo(page) && artwork->state() == NetworkArtwork::State::Loading)
            return false;
    }
    return true;
}

bool sectionsSettled(const QWidget *page)
{
    for (const DataSection *section : page->findChildren<DataSection *>()) {
        if (section->phase() == DataSection::Phase::Waiting)
            return false;
    }
    return true;
}

// The dialogs the client opens on its own (an entry announcement, an invitation to vote), each
// closed with Escape as a reader would; how many so far.
int dismissed = 0;

QDialog *openDialog()
{
    QDialog *open = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            open = dialog;
    }
    return open;
}

// Closes the dialog with Escape; true once it is closed, and deleted when `deleted`.
bool dismiss(QDialog *open, bool deleted)
{
    QPointer<QDialog> dialog(open);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ++dismissed;
    return waitFor([&] { return !dialog || (!deleted && !dialog->isVisible()); }, 5000);
}

void dismissDialogs()
{
    for (int round = 0; round < 10; ++round) {
        QDialog *open = openDialog();
        if (!open)
            return;
        dismiss(open, false);
    }
}

// The start-up's dialogs have all been shown: the invitation has read once and closed what it
// opened, and the announcements were fetched and have none queued, showing or about to show.
bool startUpDialogsDone(const PlayerInvitation *invitation, const EntryAnnouncementPresentation *entries)
{
    const bool invited = !invitation || (!invitation->isReading() && !invitation->isShowing());
    return invited && entries->isActive() && entries->hasLoaded() && !entries->isFetching() && !entries->isShowing()
           && !entries->isWaiting() && entries->queued() == 0;
}

// Each start-up dialog in turn: read until its content has settled (the figure then is noted),
// closed and deleted; then the release the client asks for after it has run. Each shown dialog
// as "<class> <MiB while open>".
QStringList settleStartUp(const PlayerInvitation *invitation, const EntryAnnouncementPresentation *entries)
{
    QStringList shown;
    for (;;) {
        QDialog *open = nullptr;
        if (!waitFor([&] { return (open = openDialog()) != nullptr || startUpDialogsDone(invitation, entries); }, 30000))
            fail(u"the start-up dialogs did not settle"_s);
        if (!open)
            break;
        QPointer<QDialog> dialog(open);
        if (!waitFor([&] { return !dialog || (sectionsSettled(dialog) && picturesSettled(dialog)); }))
            fail(u"a start-up dialog did not load"_s);
        if (!dialog)
            continue;
        shown.append(QString::fromLatin1(dialog->metaObject()->className()).section(u"::"_s, -1) + u' '
                     + QString::number(residentMiB(), 'f', 1));
        if (!dismiss(dialog, true))
            fail(u"a start-up dialog stayed after Escape"_s);
    }
    if (!waitFor([] { return !HeapRelease::instance().isPending(); }))
        fail(u"the release of freed memory did not come"_s);
    return shown;
}

// A click in the middle of a widget, as the reader's mouse gives it, once it is scrolled into view.
void click(QWidget *widget, QScrollArea *scroller)
{
    dismissDialogs();
    if (scroller)
        scroller->ensureWidgetVisible(widget, 0, 40);
    QCoreApplication::processEvents();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// One reader's walk, in this process: prints "dialog <class> <MiB while open>" for each start-up
// dialog, "home <MiB> <cache MiB>" and, after each article, "article <n> <id> <MiB> <cache MiB>".
int walk(int argc, char **argv, int articles)
{
    QApplication application(argc, argv);
    QTextStream out(stdout);
    auto window = std::make_unique<HostWindow>();
    QWidget *view = createRootView(QStringList(), window->messenger());
    if (!view)
        fail(u"the client did not start"_s);
    window->embedContent(view);

    PortalApp *app = nullptr;
    if (!waitFor([&] { return (app = view->findChild<PortalApp *>()) != nullptr; }))
        fail(u"no application after the bootstrap"_s);
    PortalShell *shell = app->shell();
    PageNavigator *content = shell->contentNavigator();
    auto *home = qobject_cast<NewsPage *>(shell->rootPage());
    if (!home)
        fail(u"the home page is not the shell's first page"_s);
    if (!waitFor([&] {
            return !shell->restoring() && !app->loadingHost()->isCoverVisible() && home->isHomeReady()
                && sectionsSettled(home) && picturesSettled(home);
        }))
        fail(u"the home page did not settle"_s);
    EntryAnnouncementPresentation *entries = shell->entryAnnouncements();
    if (!entries)
        fail(u"the shell shows no entry announcements"_s);
    for (const QString &dialog : settleStartUp(home->findChild<PlayerInvitation *>(), entries))
        out << "dialog " << dialog << '\n';
    out << "home " << residentMiB() << ' ' << cacheMiB() << '\n';
    out.flush();

    auto *allNews = home->findChild<QAbstractButton *>(u"home-all-news"_s);
    if (!allNews)
        fail(u"no all-news button on the home page"_s);
    click(allNews, home->scrollArea());
    NewsPage *list = nullptr;
    if (!waitFor([&] {
            QWidget *top = content->top();
            list = top ? top->findChild<NewsPage *>() : nullptr;
            return list && !list->findChildren<NewsStoryCard *>().isEmpty() && picturesSettled(list);
        }))
        fail(u"the news list did not appear"_s);
    QWidget *listPage = content->top();

    for (int opened = 0; opened < articles;) {
        const QList<NewsStoryCard *> cards = list->findChildren<NewsStoryCard *>();
        for (int index = 0; index < cards.size() && opened < articles; ++index) {
            QPointer<NewsStoryCard> card = list->findChildren<NewsStoryCard *>().value(index);
            auto *button = card ? card->findChild<QAbstractButton *>() : nullptr;
            if (!button)
                fail(u"a story of the list has no button"_s);
            click(button, list->scrollArea());
            ArticlePage *article = nullptr;
            if (!waitFor([&] { return (article = qobject_cast<ArticlePage *>(content->top())) != nullptr; }, 5000))
                fail(u"a click on a story opened no article"_s);
            QPointer<ArticlePage> shown(article);
            if (!waitFor([&] { return !shown || (shown->article().has_value() && !shown->isLoading() && picturesSettled(shown)); }))
                fail(u"an article did not load"_s);
            const qint64 id = shown->articleId();
            idle(readingMs);
            auto *bar = shown->findChild<PortalPageAppBar *>();
            if (!bar || !bar->backButton()->isVisible())
                fail(u"the article has no back button"_s);
            click(bar->backButton(), nullptr);
            if (!waitFor([&] { return content->top() == listPage; }, 5000))
                fail(u"the back button did not leave the article"_s);
            idle(readingMs);
            ++opened;
            out << "article " << opened << ' ' << id << ' ' << residentMiB() << ' ' << cacheMiB() << '\n';
            out.flush();
        }
        if (opened >= articles)
            break;
        NewsPagination *pagination = list->findChild<NewsPagination *>();
        if (!pagination || pagination->currentPage() >= pagination->totalPages())
            fail(u"the list ran out of articles"_s);
        const int next = pagination->currentPage() + 1;
        click(pagination->nextButton(), list->scrollArea());
        if (!waitFor([&] {
                NewsPagination *now = list->findChild<NewsPagination *>();
                return list->currentPage() == next && now && now->currentPage() == next && !list->isRefreshing()
                    && picturesSettled(list);
            }))
            fail(u"the next page of the list did not appear"_s);
        idle(readingMs);
    }
    out << "dialogs " << dismissed << '\n';
    out.flush();
    std::fflush(stdout);
    // Nothing after the walk is measured.
    _exit(0);
}

struct Walk
{
    double home = 0;
    double homeCache = 0;
    QMap<int, double> resident; // by the number of articles opened
    QMap<int, double> cache;
    QList<qint64> ids;
    int dialogs = 0;
    QStringList startUp; // each start-up dialog with the figure while it was open
};

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--walk") == 0)
            return walk(argc, argv, atoi(argv[i + 1]));
    }
    ensureSessionBus(argc, argv);
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption roundsOption(u"rounds"_s, u"Walks, each in a fresh client."_s, u"n"_s, u"3"_s);
    const QCommandLineOption articlesOption(u"articles"_s, u"Articles opened per walk."_s, u"n"_s, u"60"_s);
    const QCommandLineOption offscreenOption(u"offscreen"_s, u"Use Qt's offscreen platform."_s);
    parser.addOptions({roundsOption, articlesOption, offscreenOption});
    parser.addHelpOption();
    parser.process(application);
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    const int articles = qMax(50, parser.value(articlesOption).toInt());
    QTextStream out(stdout);

    QString error;
    BenchDisplay display;
    StandInProcess standIn;
    ScratchHome home;
    if (!display.start(parser.isSet(offscreenOption), &error)
        || !standIn.start({u"--generated-articles"_s, QString::number(articles)}, &error) || !home.isValid()) {
        out << "bench_article_memory: " << (error.isEmpty() ? u"no temporary folder"_s : error) << '\n';
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    display.apply(environment);
    standIn.apply(environment);
    home.apply(environment);
    out << "bench_article_memory: " << rounds << " walks of " << articles << " articles opened from the news list\n"
        << "  display: " << display.description() << '\n'
        << "  stand-in: " << standIn.origin() << " (own process, " << articles << " generated posts with their own pictures)\n"
        << "  load average at the start: " << loadAverage() << "; " << scheduling() << '\n';
    out.flush();

    QList<Walk> walks;
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({u"--walk"_s, QString::number(articles)});
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start();
        if (!child.waitForFinished(15 * 60 * 1000)) {
            out << "bench_article_memory: a walk did not finish\n";
            return 1;
        }
        Walk walk;
        bool failed = child.exitCode() != 0;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.value(0) == "home" && fields.size() == 3) {
                walk.home = fields.at(1).toDouble();
                walk.homeCache = fields.at(2).toDouble();
            } else if (fields.value(0) == "article" && fields.size() == 5) {
                const int n = fields.at(1).toInt();
                walk.ids.append(fields.at(2).toLongLong());
                walk.resident.insert(n, fields.at(3).toDouble());
                walk.cache.insert(n, fields.at(4).toDouble());
            } else if (fields.value(0) == "dialog" && fields.size() == 3) {
                walk.startUp.append(QString::fromLatin1(fields.at(1)) + u' ' + QString::fromLatin1(fields.at(2)) + u" MiB"_s);
            } else if (fields.value(0) == "dialogs" && fields.size() == 2) {
                walk.dialogs = fields.at(1).toInt();
            } else if (fields.value(0) == "failed") {
                out << "bench_article_memory: the walk " << line.mid(7) << '\n';
                failed = true;
            }
        }
        if (failed || walk.ids.size() != articles) {
            out << "bench_article_memory: walk " << (round + 1) << " ended early\n";
            return 1;
        }
        out << "  walk " << (round + 1) << ": home " << QString::number(walk.home, 'f', 1) << " MiB, after 30 "
            << QString::number(walk.resident.value(30), 'f', 1) << ", after 50 " << QString::number(walk.resident.value(50), 'f', 1)
            << ", after " << articles << ' ' << QString::number(walk.resident.value(articles), 'f', 1) << " MiB; "
            << walk.dialogs << " dialogs of the client's own closed on the way";
        if (!walk.startUp.isEmpty())
            out << "; open at start: " << walk.startUp.join(u", "_s);
        out << '\n';
        out.flush();
        walks.append(walk);
    }

    // Every walk opened the same articles, each a different one.
    const QList<qint64> ids = walks.first().ids;
    if (QSet<qint64>(ids.begin(), ids.end()).size() != ids.size()) {
        out << "bench_article_memory: a walk opened the same article twice\n";
        return 1;
    }
    for (const Walk &walk : walks) {
        if (walk.ids != ids) {
            out << "bench_article_memory: the walks opened different articles\n";
            return 1;
        }
    }

    auto across = [&](const std::function<double(const Walk &)> &figure) {
        std::vector<double> values;
        for (const Walk &walk : walks)
            values.push_back(figure(walk));
        return spreadOf(values);
    };
    out << "resident memory, median (lowest–highest) of " << rounds << " walks; the picture cache's share beside it:\n"
        << "  home page shown:   " << describe(across([](const Walk &w) { return w.home; }), u"MiB"_s) << ", cache "
        << describe(across([](const Walk &w) { return w.homeCache; }), u"MiB"_s) << '\n';
    for (int n = 10; n <= articles; n += 10) {
        out << "  after " << QString::number(n).rightJustified(3) << " articles: "
            << describe(across([n](const Walk &w) { return w.resident.value(n); }), u"MiB"_s) << ", cache "
            << describe(across([n](const Walk &w) { return w.cache.value(n); }), u"MiB"_s) << '\n';
    }
    const Spread homeFigure = across([](const Walk &w) { return w.home; });
    const Spread fifty = across([](const Walk &w) { return w.resident.value(50); });
    const Spread growth = across([](const Walk &w) { return w.resident.value(50) - w.resident.value(30); });
    auto verdict = [](double value, double limit) { return value <= limit ? u"met"_s : u"MISSED"_s; };
    out << "targets:\n"
        << "  home page at most 75 MiB in every walk: " << describe(homeFigure, u"MiB"_s) << ' ' << verdict(homeFigure.high, 75) << '\n'
        << "  after 50 articles at most 100 MiB: " << QString::number(fifty.median, 'f', 1) << ' ' << verdict(fifty.high, 100) << '\n'
        << "  growth from the 30th to the 50th at most 2 MiB: " << describe(growth, u"MiB"_s) << ' ' << verdict(growth.high, 2) << '\n'
        << "load average at the end: " << loadAverage() << '\n';
    return 0;
}
