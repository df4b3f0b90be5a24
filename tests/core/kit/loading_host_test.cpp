/*
 * Checks how loading signals inside an application hold a start-up cover over it, and how that
 * cover leaves. Signals put their labels into the host's registry, the cover shows the first one,
 * and once the registry is empty start-up is done for good and the cover fades over 240
 * milliseconds. The tests drive this in two ways: pumpEvents lets pending work such as registering
 * run, and m_clock.advance moves the fade along in fake time. The registry and the page gate are
 * also tested without a host.
 */
#include "core/kit/app_loading_host.h"
#include "core/kit/branded_loading.h"
#include "core/kit/content_skeleton.h"
#include "core/kit/heartbeat_logo.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/loading_registry.h"
#include "core/kit/loading_signal.h"
#include "core/state/motion.h"
#include "core/kit/page_loading_gate.h"
#include "core/kit/page_navigator.h"

#include "fake_clock.h"
#include "pump_events.h"
#include "test_main.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::test::FakeClock;

namespace {

// Has to match the host's own text exactly. The zero-width non-joiner is written as an escape
// because it cannot be seen in the source.
const QString hostLabel = u"در حال آماده\u200cسازی کوروات"_s;

// A page holding blocking signals, one per label.
QWidget *pageWith(const QStringList &labels, QList<QPointer<LoadingSignal>> *signalsOut = nullptr)
{
    // The signals belong to the page, and signalsOut gets guarded pointers because tests delete
    // signals, or pop their page, while the list lives on. The column's order is the order in
    // which the labels are expected in the registry.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    for (const QString &label : labels) {
        auto *signal = new LoadingSignal(true, label, page);
        signal->setPlaceholder(new QLabel(u"placeholder of "_s + label));
        column->addWidget(signal);
        if (signalsOut)
            signalsOut->append(signal);
    }
    return page;
}

QString coverLabel(const AppLoadingHost &host)
{
    // The cover view is gone once the cover has left; an empty string then makes a label
    // comparison fail instead of dereferencing null.
    return host.coverView() ? host.coverView()->shownLabel() : QString();
}

} // namespace

class LoadingHostTest : public QObject
{
    Q_OBJECT

private:
    // Shows the host without pumping events, so a test can still look at the cover as it stands
    // before the first frame.
    std::unique_ptr<AppLoadingHost> makeHost(QWidget *content)
    {
        auto host = std::make_unique<AppLoadingHost>(content);
        host->resize(480, 640);
        host->show();
        return host;
    }

    // Declared before m_scope, so the clock outlives the scope that refers to it.
    FakeClock m_clock;
    std::unique_ptr<FakeClock::Scope> m_scope;

private Q_SLOTS:
    void init()
    {
        // The fake clock is in place before a test builds its host, and motion is switched on
        // because with reduced motion there is no fade to measure.
        m_scope = std::make_unique<FakeClock::Scope>(m_clock);
        Motion::instance().setReduced(false);
    }

    void cleanup()
    {
        // Pending work and deferred deletions run first, while the fake clock is still in force;
        // the scope goes last.
        korvath::test::pumpEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Motion::instance().setReduced(true);
        m_scope.reset();
    }

    void registryKeepsFirstRegistrationOrder()
    {
        LoadingRegistry registry;
        QSignalSpy changes(&registry, &LoadingRegistry::changed);
        const auto a = LoadingRegistry::newIdentity();
        const auto b = LoadingRegistry::newIdentity();
        registry.update(a, u"A"_s);
        registry.update(b, u"B"_s);
        QCOMPARE(registry.labels(), (QStringList{u"A"_s, u"B"_s}));
        QCOMPARE(changes.size(), 2);

        // Telling the same label again is no change, so no signal is sent and the count stays at
        // 2.
        registry.update(a, u"A"_s);
        QCOMPARE(changes.size(), 2);
        // A new label for a known identity replaces the old one in place, so A2 still stands
        // before B.
        registry.update(a, u"A2"_s);
        QCOMPARE(registry.labels(), (QStringList{u"A2"_s, u"B"_s}));
        QCOMPARE(changes.size(), 3);

        // No label means withdrawal. This identity never registered, so there is nothing to
        // withdraw and nothing is signalled.
        registry.update(LoadingRegistry::newIdentity(), std::nullopt);
        QCOMPARE(changes.size(), 3);
        registry.update(a, std::nullopt);
        QCOMPARE(registry.firstLabel(), std::optional<QString>(u"B"_s));
        QCOMPARE(changes.size(), 4);
        // Coming back puts it last.
        registry.update(a, u"A"_s);
        // The return of a was the fifth change; b moved to the front when a left and keeps that
        // place.
        QCOMPARE(registry.labels(), (QStringList{u"B"_s, u"A"_s}));

        // Seeding replaces the label of b without a signal: the count stays at the 5 reached by
        // the return of a.
        registry.seed(b, u"quiet"_s);
        QCOMPARE(changes.size(), 5);
        QCOMPARE(registry.firstLabel(), std::optional<QString>(u"quiet"_s));

        // Disposing empties the registry silently and for good; the update after it is ignored.
        registry.dispose();
        QVERIFY(registry.isEmpty());
        registry.update(a, u"after"_s);
        QVERIFY(registry.isEmpty());
        QCOMPARE(changes.size(), 5);
    }

    void coverFadesOutWhenNothingRegisters()
    {
        auto *content = new QLabel(u"content"_s);
        auto host = makeHost(content);
        // No event has run yet: the host's own label alone holds the cover, and the content is
        // disabled beneath it.
        QVERIFY(host->coverStands());
        QCOMPARE(coverLabel(*host), hostLabel);
        QVERIFY(!content->isEnabled());
        QCOMPARE(host->coverOpacity(), 1.0);

        korvath::test::pumpEvents(); // the first frame: the host's own label leaves
        QVERIFY(host->registry()->isEmpty());
        QVERIFY(host->registry()->startupDone());
        QVERIFY(host->coverStands());
        // Half of the 240 millisecond fade, so the opacity lies strictly between 0 and 1 and the
        // cover still stands.
        m_clock.advance(std::chrono::milliseconds(120));
        QVERIFY(host->coverOpacity() > 0.0 && host->coverOpacity() < 1.0);
        QVERIFY(host->coverStands());
        m_clock.advance(std::chrono::milliseconds(120));
        // The clock has reached the end of the fade; the pump lets the host remove the cover and
        // enable the content.
        korvath::test::pumpEvents();
        QVERIFY(!host->isCoverVisible());
        QVERIFY(!host->coverView());
        QVERIFY(content->isEnabled());
    }

    void coverFollowsBlockingSignalsInOrder()
    {
        QList<QPointer<LoadingSignal>> loaders;
        auto host = makeHost(pageWith({u"بررسی حساب"_s, u"دریافت خبرها..."_s}, &loaders));
        korvath::test::pumpEvents();
        QCOMPARE(host->registry()->labels(), (QStringList{u"بررسی حساب"_s, u"دریافت خبرها..."_s}));
        QCOMPARE(coverLabel(*host), u"بررسی حساب"_s);
        QVERIFY(loaders.at(0)->isCoveredByHost());
        // While the cover stands for a signal, its placeholder stays hidden, so loading is not
        // shown twice.
        QVERIFY(!loaders.at(0)->placeholder()->isVisible());

        // A new label keeps its place.
        loaders.at(0)->configure(true, u"بررسی دوباره"_s);
        korvath::test::pumpEvents();
        QCOMPARE(coverLabel(*host), u"بررسی دوباره"_s);

        // The first leaves: the other's label, cleaned, and no fade yet.
        delete loaders.at(0).data();
        korvath::test::pumpEvents();
        // The registry keeps the label with its three dots, as compared above; the cover drops
        // them when showing it.
        QCOMPARE(coverLabel(*host), u"دریافت خبرها"_s);
        // A second is over four times the fade's length, so full opacity shows that no fade has
        // begun.
        m_clock.advance(std::chrono::seconds(1));
        QCOMPARE(host->coverOpacity(), 1.0);
        QVERIFY(!host->registry()->startupDone());

        // The second stops blocking: the cover fades for good.
        loaders.at(1)->configure(false, u"دریافت خبرها..."_s);
        korvath::test::pumpEvents();
        QVERIFY(host->registry()->startupDone());
        // No longer covered by the host, the signal shows its own placeholder again.
        QVERIFY(loaders.at(1)->placeholder()->isVisible());
        m_clock.advance(std::chrono::milliseconds(240));
        korvath::test::pumpEvents();
        QVERIFY(!host->isCoverVisible());

        // Blocking again after start-up: the placeholder stays, the cover does not return.
        loaders.at(1)->configure(true, u"دوباره"_s);
        korvath::test::pumpEvents();
        // After start-up a blocking signal no longer enters the registry, so nothing can bring the
        // cover back.
        QVERIFY(host->registry()->isEmpty());
        QVERIFY(!host->isCoverVisible());
        QVERIFY(loaders.at(1)->placeholder()->isVisible());
    }

    void blockingFeedbackDuringAndAfterStartup()
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // Guarded because the test deletes this feedback itself to end start-up.
        QPointer<LoadingFeedback> during = new LoadingFeedback(u"بررسی حساب…"_s, false, true, page);
        column->addWidget(during);
        auto host = makeHost(page);
        korvath::test::pumpEvents();
        QCOMPARE(host->registry()->labels(), QStringList{u"بررسی حساب…"_s});
        QCOMPARE(coverLabel(*host), u"بررسی حساب"_s);
        // The cover already speaks for this feedback, so its skeleton is present but hidden.
        QVERIFY(!during->showsSkeleton());
        QVERIFY(!during->findChild<ContentSkeleton *>()->isVisible());

        delete during.data();
        korvath::test::pumpEvents();
        m_clock.advance(std::chrono::milliseconds(240));
        korvath::test::pumpEvents();
        QVERIFY(!host->isCoverVisible());

        // Made once start-up is done, so no cover takes it over and it has to show its three cards
        // itself.
        auto *after = new LoadingFeedback(u"بررسی حساب…"_s, true, true, page);
        column->addWidget(after);
        after->show();
        korvath::test::pumpEvents();
        QVERIFY(host->registry()->isEmpty());
        QVERIFY(after->showsSkeleton());
        QVERIFY(after->findChild<ContentSkeleton *>()->isVisible());
        QCOMPARE(after->findChild<ContentSkeleton *>()->cardCount(), 3);
    }

    void blockingFeedbackWithoutHostShowsSkeleton()
    {
        // Blocking like the feedback above, but with no host around it to cover it, so it falls
        // back to its skeleton.
        LoadingFeedback feedback(u"در حال دریافت"_s, false, true);
        feedback.show();
        korvath::test::pumpEvents();
        QVERIFY(feedback.showsSkeleton());
        QVERIFY(feedback.findChild<ContentSkeleton *>()->isVisible());
    }

    void onlyTheTopRouteHoldsTheCover()
    {
        auto *navigator = new PageNavigator;
        QList<QPointer<LoadingSignal>> below;
        QList<QPointer<LoadingSignal>> above;
        navigator->setRoot(pageWith({u"زیرین"_s}, &below));
        navigator->push(pageWith({u"رویی"_s}, &above));
        // Both pages are in the navigator before the host exists, yet only the signal on the upper
        // one registers.
        auto host = makeHost(navigator);
        korvath::test::pumpEvents();
        QCOMPARE(host->registry()->labels(), QStringList{u"رویی"_s});

        // Back to the page below: it registers in the same turn the other leaves, and the
        // cover never sees an empty registry.
        QVERIFY(navigator->pop());
        korvath::test::pumpEvents();
        QCOMPARE(host->registry()->labels(), QStringList{u"زیرین"_s});
        QVERIFY(!host->registry()->startupDone());
        QCOMPARE(coverLabel(*host), u"زیرین"_s);

        // A page pushed over it: the signal below no longer holds the cover.
        navigator->push(new QLabel(u"plain"_s));
        korvath::test::pumpEvents();
        // The signal below still exists and still blocks; it drops out only because its route is
        // no longer the current one. With the registry empty, start-up ends.
        QVERIFY(!below.at(0)->isRouteCurrent());
        QVERIFY(host->registry()->isEmpty());
        QVERIFY(host->registry()->startupDone());
    }

    void reducedMotionRemovesCoverAtOnce()
    {
        // Set before the host is built, so the cover's logo rests at its full beat of 1.0 from the
        // start. No clock step follows: one pump is enough to remove the cover.
        Motion::instance().setReduced(true);
        auto *content = new QLabel(u"content"_s);
        auto host = makeHost(content);
        QVERIFY(host->coverView());
        QVERIFY(!host->coverView()->logo()->isBeating());
        QCOMPARE(host->coverView()->logo()->beat(), 1.0);
        korvath::test::pumpEvents();
        QVERIFY(!host->isCoverVisible());
        QVERIFY(content->isEnabled());
    }

    void coverWithoutOverlayNeverStands()
    {
        auto *content = new QLabel(u"content"_s);
        // With the overlay off the content is usable at once, though the host still goes through
        // its start-up in the pump below.
        AppLoadingHost host(content, false);
        host.show();
        QVERIFY(!host.coverStands());
        QVERIFY(content->isEnabled());
        korvath::test::pumpEvents();
        // Allowed only later, with nothing left to fade: it ends rather than standing
        // invisibly over a disabled application.
        host.setOverlay(true);
        korvath::test::pumpEvents();
        QVERIFY(!host.isCoverVisible());
        QVERIFY(content->isEnabled());
    }

    void pageGateReleasesOnce()
    {
        auto *page = new QLabel(u"page"_s);
        PageLoadingGate gate(true, page, u"در حال دریافت…"_s);
        gate.show();
        QVERIFY(gate.skeletonPage());
        // The skeleton stands in for the page and carries the gate's label unchanged, ellipsis
        // included, unlike the host's cover.
        auto *skeleton = gate.findChild<ContentSkeleton *>();
        QVERIFY(skeleton);
        QCOMPARE(skeleton->cardCount(), 3);
        QCOMPARE(skeleton->label(), u"در حال دریافت…"_s);
        QVERIFY(!page->isVisible());

        // The release takes effect within the call, so the page is checked without pumping events.
        gate.setLoading(false);
        QVERIFY(gate.isReleased());
        QVERIFY(page->isVisible());
        QVERIFY(!gate.skeletonPage());

        // Release is one-way: a later load leaves the page visible and does not build the skeleton
        // again.
        gate.setLoading(true);
        QVERIFY(page->isVisible());
        QVERIFY(!gate.skeletonPage());
    }
};

KORVATH_TEST_MAIN(LoadingHostTest)
#include "loading_host_test.moc"
