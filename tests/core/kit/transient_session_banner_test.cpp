#include "core/kit/kit_buttons.h"
#include "core/state/motion.h"
#include "core/kit/text_block.h"
#include "core/kit/transient_session_banner.h"

#include "fake_clock.h"
#include "pump_events.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::test::FakeClock;
using std::chrono::milliseconds;

namespace {

const QString restoreFailed = u"بازیابی نشست انجام نشد."_s;

} // namespace

class TransientSessionBannerTest : public QObject
{
    Q_OBJECT

private:
    // Over a page whose control has the focus, as in the shell: a focus on its close button
    // would hold its time.
    std::unique_ptr<TransientSessionBanner> makeBanner(const QString &message = restoreFailed)
    {
        m_host = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(m_host.get());
        auto banner = std::make_unique<TransientSessionBanner>(message, [this] { ++m_dismissed; }, m_host.get());
        column->addWidget(banner.get());
        auto *page = new TextButton(u"صفحه"_s);
        column->addWidget(page);
        m_host->resize(480, 160);
        m_host->show();
        page->setFocus(Qt::OtherFocusReason);
        return banner;
    }

    FakeClock m_clock;
    std::unique_ptr<FakeClock::Scope> m_scope;
    std::unique_ptr<QWidget> m_host;
    int m_dismissed = 0;

private Q_SLOTS:
    void init()
    {
        m_scope = std::make_unique<FakeClock::Scope>(m_clock);
        Motion::instance().setReduced(false);
        m_dismissed = 0;
    }

    void cleanup()
    {
        Motion::instance().setReduced(true);
        m_host.reset();
        m_scope.reset();
    }

    void closesSixSecondsAfterItsMessage()
    {
        auto banner = makeBanner();
        QCOMPARE(banner->shown(), 1.0);
        QCOMPARE(banner->closeButton()->toolTip(), u"بستن پیام"_s);
        QCOMPARE(banner->messageBlock()->text(), restoreFailed);
        m_clock.advance(milliseconds(5999));
        QVERIFY(!banner->isDismissing());
        m_clock.advance(milliseconds(1));
        QVERIFY(banner->isDismissing());
        m_clock.advance(milliseconds(140));
        QVERIFY(banner->shown() > 0.0 && banner->shown() < 1.0);
        QCOMPARE(m_dismissed, 0);
        m_clock.advance(milliseconds(140));
        korvath::test::pumpEvents();
        QCOMPARE(banner->shown(), 0.0);
        QCOMPARE(banner->heightForWidth(480), 0);
        QCOMPARE(m_dismissed, 1);
        m_clock.advance(milliseconds(60000));
        korvath::test::pumpEvents();
        QCOMPARE(m_dismissed, 1);
    }

    void closeButtonDismissesOnce()
    {
        auto banner = makeBanner();
        banner->closeButton()->click();
        banner->closeButton()->click();
        banner->dismiss();
        m_clock.advance(milliseconds(280));
        korvath::test::pumpEvents();
        QCOMPARE(m_dismissed, 1);
        // The 6 s timer was cancelled with the close.
        m_clock.advance(milliseconds(10000));
        korvath::test::pumpEvents();
        QCOMPARE(m_dismissed, 1);
    }

    void newMessageInterruptsTheClose()
    {
        auto banner = makeBanner();
        m_clock.advance(milliseconds(6000 + 100));
        QVERIFY(banner->isDismissing());
        banner->setMessage(u"بررسی حساب انجام نشد."_s);
        QCOMPARE(banner->shown(), 1.0);
        QVERIFY(!banner->isDismissing());
        QCOMPARE(banner->messageBlock()->text(), u"بررسی حساب انجام نشد."_s);
        QCOMPARE(banner->accessibleName(), u"بررسی حساب انجام نشد."_s);
        m_clock.advance(milliseconds(1000));
        korvath::test::pumpEvents();
        QCOMPARE(m_dismissed, 0); // the interrupted close reports nothing
        m_clock.advance(milliseconds(4999));
        QVERIFY(!banner->isDismissing());
        m_clock.advance(milliseconds(1));
        QVERIFY(banner->isDismissing());
        m_clock.advance(milliseconds(280));
        korvath::test::pumpEvents();
        QCOMPARE(m_dismissed, 1);
    }

    void sameMessageChangesNothing()
    {
        auto banner = makeBanner();
        m_clock.advance(milliseconds(4000));
        banner->setMessage(restoreFailed);
        m_clock.advance(milliseconds(2000));
        QVERIFY(banner->isDismissing());
    }

    void reducedMotionClosesAtOnce()
    {
        Motion::instance().setReduced(true);
        auto banner = makeBanner();
        banner->closeButton()->click();
        QCOMPARE(banner->shown(), 0.0);
        korvath::test::pumpEvents();
        QCOMPARE(m_dismissed, 1);
    }

    void deletedInOnDismissed()
    {
        QPointer<TransientSessionBanner> banner = new TransientSessionBanner(restoreFailed, {});
        banner->setOnDismissed([&banner] { delete banner.data(); });
        banner->show();
        Motion::instance().setReduced(true);
        banner->closeButton()->click();
        korvath::test::pumpEvents();
        QVERIFY(!banner);
    }

    void isALiveRegionWithAReachableCloseButton()
    {
        auto banner = makeBanner();
        QAccessibleInterface *region = QAccessible::queryAccessibleInterface(banner.get());
        QCOMPARE(region->text(QAccessible::Name), restoreFailed);
        QVERIFY(region->childCount() > 0);
    }
};

KORVATH_TEST_MAIN(TransientSessionBannerTest)
#include "transient_session_banner_test.moc"
