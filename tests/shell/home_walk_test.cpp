// The home page walked with Tab at one press a second, signed out, over the stand-in's sample
// content, the slider moving by itself: from the slide's button, read for a whole interval,
// the walk goes through the slider's own buttons, on to "آخرین مطالب" and down to the bottom
// bar, every stop marked; it never goes round inside the slider or back to the page's top.
#include "core/kit/focus_mark.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/page_navigator.h"
#include "core/kit/reading_order.h"
#include "core/kit/text_block.h"
#include "core/state/motion.h"
#include "news/home_carousel.h"
#include "shell/area_hooks.h"
#include "shell/portal_app.h"
#include "shell/portal_bottom_bar.h"

#include "demo_stand_in.h"
#include "nothing_under_way.h"
#include "scripted_dialogs.h"
#include "started_portal_app.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QtTest>

#include <memory>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// The heading a widget stands under in the window's reading order, empty above the first.
QString headingOver(QWidget *window, QWidget *widget)
{
    QString heading;
    for (QWidget *each : widgetsInReadingOrder(window)) {
        if (each == widget)
            break;
        if (auto *section = qobject_cast<HomeSectionHeading *>(each); section && section->isVisible())
            heading = section->titleBlock()->text();
    }
    return heading;
}

} // namespace

class HomeWalkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void theWalkGetsPastTheSlider();

private:
    std::optional<DemoStandIn> m_standIn;
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
};

void HomeWalkTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // The start-up covers lift at once without motion; the slider gets it back once the page is in.
    Motion::instance().setReduced(true);
    installAreaHooks();
    m_fixture = std::make_unique<PortalFixture>();
    m_standIn.emplace(*m_fixture);
}

void HomeWalkTest::cleanupTestCase()
{
    m_window.reset();
    m_standIn->vantra.reset();
    m_fixture.reset();
    m_standIn.reset();
    Motion::instance().setReduced(true);
}

void HomeWalkTest::theWalkGetsPastTheSlider()
{
    ScriptedDialogs dialogs;
    // No entry message: it would open over the page at its own time and take the walk.
    m_fixture->server.reply("GET", PortalFixture::api(u"EntryAnnouncement/GetEligible"_s), devserver::DevReply::json(QJsonArray()));
    PortalApp *app = startedPortalApp(*m_fixture, m_window);
    PortalShell *shell = app->shell();
    HomeCarousel *slider = nullptr;
    QVERIFY(waitUntil([&] {
        QWidget *top = shell->contentNavigator()->top();
        slider = top ? top->findChild<HomeCarousel *>() : nullptr;
        return top && top->isEnabled() && slider && !slider->isLoading();
    }));
    QVERIFY(slider->slides().size() > 1);
    QVERIFY(waitUntil([&] { return nothingUnderWay({QCoreApplication::instance(), m_fixture->client.get(), m_window.get()}); }));
    Motion::instance().setReduced(false);
    QVERIFY(slider->isTimerActive());
    QVERIFY(QTest::qWaitForWindowActive(app, waitCapMs));
    QWidget *page = shell->contentNavigator()->top();
    QWidget *bottomArea = shell->bottomBar()->parentWidget();
    const auto press = [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        m_fixture->clock.advance(std::chrono::milliseconds(1000));
        return QApplication::focusWidget();
    };

    // Down the page to the shown slide's button.
    page->setFocus(Qt::OtherFocusReason);
    QWidget *stop = nullptr;
    QStringList down;
    for (int presses = 0; presses < 80 && !(stop && stop->objectName() == u"slide-open"_s); ++presses) {
        stop = press();
        down.append(stop ? QString::fromLatin1(stop->metaObject()->className()) + u' ' + stop->objectName() : u"nothing"_s);
    }
    QVERIFY2(stop && slider->isAncestorOf(stop), qPrintable(down.join(u", "_s)));
    // Read for a whole interval: the slider stays, and so does the focus.
    const int shown = slider->currentIndex();
    m_fixture->clock.advance(HomeCarousel::advanceInterval);
    QCOMPARE(slider->currentIndex(), shown);
    QCOMPARE(QApplication::focusWidget(), stop);
    QCOMPARE(FocusMarks::markedControl(), stop);

    QList<QWidget *> stops;
    bool latest = false;
    for (int presses = 0; presses < 120; ++presses) {
        stop = press();
        QVERIFY2(stop && stop->window() == m_window.get(), qPrintable(u"the focus left the window after %1 stops"_s.arg(stops.size())));
        QVERIFY2(FocusMarks::markedControl() == stop, qPrintable(u"stop %1 shows no mark"_s.arg(stops.size())));
        stops.append(stop);
        if (bottomArea->isAncestorOf(stop))
            break;
        // Never back up the page: every stop comes after the slider's button.
        QVERIFY2(widgetsInReadingOrder(m_window.get()).indexOf(stop) > widgetsInReadingOrder(m_window.get()).indexOf(slider),
                 qPrintable(u"stop %1 went back up the page"_s.arg(stops.size())));
        latest = latest || headingOver(m_window.get(), stop) == u"آخرین مطالب"_s;
    }
    QVERIFY(stops.size() > 4);
    QCOMPARE(stops.mid(0, 3), (QList<QWidget *>{slider->previousButton(), slider->nextButton(), slider->autoplayButton()}));
    QVERIFY(!slider->isAncestorOf(stops.at(3)));
    QCOMPARE(headingOver(m_window.get(), stops.at(3)), u"آخرین مطالب"_s);
    QVERIFY(latest);
    QVERIFY(bottomArea->isAncestorOf(stops.last()));
}

KORVATH_TEST_MAIN(HomeWalkTest)
#include "home_walk_test.moc"
