/*
 * Checks the loading widgets: the heartbeat logo, the loading view, the busy indicator and the
 * busy button label. Time comes from a fake clock that the tests advance by hand, so an animation
 * can be read at an exact moment without waiting. Reduced motion is a process-wide setting, which
 * init() turns off and cleanup() turns on again around each test. The label tests feed raw texts
 * in and compare the cleaned text, its direction and what assistive technology is told.
 */
#include "core/kit/brand_busy_indicator.h"
#include "core/kit/branded_loading.h"
#include "core/kit/busy_button_label.h"
#include "core/kit/heartbeat_logo.h"
#include "core/state/motion.h"
#include "core/kit/text_block.h"

#include "fake_clock.h"
#include "test_main.h"

#include <QAccessible>
#include <QLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::test::FakeClock;

class BrandedLoadingTest : public QObject
{
    Q_OBJECT

private:
    FakeClock m_clock;
    // Declared after m_clock, which it refers to, so that it is destroyed first.
    std::unique_ptr<FakeClock::Scope> m_scope;

private Q_SLOTS:
    void init()
    {
        m_scope = std::make_unique<FakeClock::Scope>(m_clock);
        // Set anew each time because some tests switch reduced motion on, and animations would
        // otherwise stand still.
        Motion::instance().setReduced(false);
    }

    void cleanup()
    {
        Motion::instance().setReduced(true);
        m_scope.reset();
    }

    // The in-between rows follow from their neighbours: 0.18 lies midway between the peak at 0.12
    // and the dip at 0.24, and (1.09 + 1.01) / 2 = 1.05. Likewise 0.46 lies midway between 0.36
    // and 0.56, giving 1.03.
    void beatScale_data()
    {
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("start") << 0.0 << 1.0;
        QTest::newRow("peak") << 0.12 << 1.09;
        QTest::newRow("half way down") << 0.18 << 1.05;
        QTest::newRow("dip") << 0.24 << 1.01;
        QTest::newRow("second beat") << 0.36 << 1.06;
        QTest::newRow("settling") << 0.46 << 1.03;
        QTest::newRow("rest") << 0.56 << 1.0;
        QTest::newRow("late rest") << 0.99 << 1.0;
    }

    void beatScale()
    {
        QFETCH(qreal, progress);
        QFETCH(qreal, scale);
        QVERIFY2(qAbs(HeartbeatLogo::scaleAt(progress) - scale) < 1e-6,
                 qPrintable(QString::number(HeartbeatLogo::scaleAt(progress))));
    }

    void firstRiseEasesOut()
    {
        // Ease-out: more than half the rise within the first half of its time.
        QVERIFY(HeartbeatLogo::scaleAt(0.06) > 1.045);
        // Half of the rise time is 0.06 and half of the rise is 1.045, which a linear rise would
        // meet exactly; the upper bound rules out reaching the peak early.
        QVERIFY(HeartbeatLogo::scaleAt(0.06) < 1.09);
    }

    void logoBeatsOnTheClockAndStopsWithReducedMotion()
    {
        HeartbeatLogo logo;
        QVERIFY(logo.isBeating());
        QCOMPARE(logo.sizeHint().width(), 112 + 2 * logo.beatMargin());
        // At its peak the logo is 112 * 0.09 = 10.08 pixels wider, rounded up to 11, and the
        // margins of both sides together must hold that.
        QVERIFY(logo.beatMargin() * 2 >= qCeil(112 * 0.09));
        m_clock.advance(std::chrono::milliseconds(150));
        QVERIFY2(qAbs(logo.beat() - 1.09) < 0.01, qPrintable(QString::number(logo.beat())));
        // 150 ms is 0.12 of a 1250 ms beat, the peak. Another 1250 ms is one whole beat, so the
        // logo is at its peak again.
        m_clock.advance(std::chrono::milliseconds(1250));
        QVERIFY(qAbs(logo.beat() - 1.09) < 0.01);

        Motion::instance().setReduced(true);
        QVERIFY(!logo.isBeating());
        QCOMPARE(logo.beat(), 1.0);
        m_clock.advance(std::chrono::milliseconds(150));
        QCOMPARE(logo.beat(), 1.0);

        Motion::instance().setReduced(false);
        QVERIFY(logo.isBeating());
        m_clock.advance(std::chrono::milliseconds(150));
        // The beat starts over when motion returns. Had it run on unseen, it would be 450 ms into
        // a beat, at 0.36 and a scale of 1.06; had it resumed where it stopped, 300 ms gives 1.01.
        // Both fall short of 1.08.
        QVERIFY(logo.beat() > 1.08);
    }

    // The trailing ellipsis goes, whether one character or three dots, but the zero-width
    // non-joiner inside the Persian word stays. A blank label becomes empty and reads right to
    // left.
    void viewShowsCleanedLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("persian with ellipsis")
            << u"در حال آماده\u200cسازی کوروات…"_s << u"در حال آماده\u200cسازی کوروات"_s << Qt::RightToLeft;
        QTest::newRow("latin with dots") << u"Syncing..."_s << u"Syncing"_s << Qt::LeftToRight;
        QTest::newRow("blank") << u"  "_s << QString() << Qt::RightToLeft;
    }

    void viewShowsCleanedLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QFETCH(Qt::LayoutDirection, direction);
        BrandedLoadingView view(u"x"_s);
        view.setLabel(label);
        QCOMPARE(view.shownLabel(), shown);
        QCOMPARE(view.labelBlock()->text(), shown);
        QCOMPARE(view.labelBlock()->textDirection(), direction);
        QCOMPARE(view.accessibleName(), shown);
        // One live region: its inner texts are not announced on their own.
        QAccessibleInterface *region = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(region);
        QCOMPARE(region->text(QAccessible::Name), shown);
        QCOMPARE(region->childCount(), 0);
    }

    void busyIndicatorLabels()
    {
        // Without a label of its own the indicator still speaks a default one.
        BrandBusyIndicator plain;
        QCOMPARE(plain.spokenLabel(), u"در حال دریافت"_s);
        QCOMPARE(plain.sizeHint(), QSize(18, 18));
        QCOMPARE(QAccessible::queryAccessibleInterface(&plain)->role(), QAccessible::ProgressBar);
        BrandBusyIndicator labelled(3, u"در حال ارسال…"_s);
        QCOMPARE(labelled.spokenLabel(), u"در حال ارسال"_s);
        QCOMPARE(labelled.strokeWidth(), 3.0);
        QVERIFY(labelled.isSpinning());
        Motion::instance().setReduced(true);
        QVERIFY(!labelled.isSpinning());
    }

    void busyButtonLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("persian") << u"در حال تأیید هویت…"_s << u"در حال تأیید هویت"_s << Qt::RightToLeft;
        // The direction follows the first letters, so a mostly Persian label that opens with a
        // Latin word runs left to right.
        QTest::newRow("latin first") << u"OTP در حال ارسال..."_s << u"OTP در حال ارسال"_s << Qt::LeftToRight;
    }

    void busyButtonLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QFETCH(Qt::LayoutDirection, direction);
        QWidget screen;
        // Set against the Latin row on purpose: its left-to-right result cannot have been
        // inherited from the screen.
        screen.setLayoutDirection(Qt::RightToLeft);
        auto *busy = new BusyButtonLabel(label, &screen);
        QCOMPARE(busy->shownLabel(), shown);
        QCOMPARE(busy->textDirection(), direction);
        QCOMPARE(busy->indicator()->spokenLabel(), shown);
        QCOMPARE(busy->indicator()->strokeWidth(), 3.0);
        QCOMPARE(busy->indicator()->size(), QSize(19, 19));
        // It gives way when the row is tight.
        screen.show();
        busy->resize(60, 24);
        // Applies the new width at once instead of at a later layout event. Of the 60 pixels the
        // indicator takes 19, leaving the text at most 41.
        busy->layout()->activate();
        QVERIFY(busy->textBlock()->width() <= 60 - 19);
        // The text is narrowed, not hidden; this can hold only because the screen was shown above.
        QVERIFY(busy->textBlock()->isVisible());
    }
};

KORVATH_TEST_MAIN(BrandedLoadingTest)
#include "branded_loading_test.moc"
