// What answers a press shows whole where the reader sees it, in the shell as the client runs,
// over the stand-in's sample content: the control reached low on its page as the keyboard
// reaches it (just clear of the floating bottom bar) and pressed, its answer below it comes whole
// into view above the bar, a notice over the page leaves it uncovered from the moment it shows,
// and the focus stays on the control (made anew or not), in view.
#include "account/profile_page.h"
#include "admin_console/admin_routes.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/snack_bar_host.h"
#include "core/state/motion.h"
#include "shell/portal_app.h"
#include "shell/portal_bottom_bar.h"
#include "shell/portal_tab.h"
#include "sports/sports_controls.h"

#include "await_task.h"
#include "out_of_view.h"
#include "pressed_shell.h"
#include "scripted_dialogs.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QtTest>

#include <functional>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

template<typename Kind>
Kind *shownIn(QWidget *root, const std::function<bool(Kind *)> &is)
{
    for (Kind *each : root->findChildren<Kind *>()) {
        if (each->isVisible() && is(each))
            return each;
    }
    return nullptr;
}

QWidget *named(QWidget *root, const QString &name)
{
    return shownIn<QWidget>(root, [name](QWidget *each) { return each->objectName() == name; });
}

QAbstractButton *buttonSaying(QWidget *root, const QStringList &texts)
{
    return shownIn<QAbstractButton>(root, [texts](QAbstractButton *each) { return texts.contains(each->text()); });
}

// The places in the window a widget takes while it shows, from its showing on.
class PlacesTaken : public QObject
{
public:
    explicit PlacesTaken(QWidget *watched) : m_watched(watched) { watched->installEventFilter(this); }

    QList<QRect> taken;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_watched && m_watched->isVisible()
            && (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize))
            taken.append(PressedShell::rectInWindow(m_watched));
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_watched;
};

} // namespace

class AnswersByThePressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { m_shell->close(); }

    void anAnswerBelowThePressShowsWhole_data();
    void anAnswerBelowThePressShowsWhole();
    void aSavedProfilesNoticeLeavesTheButtonUncovered_data();
    void aSavedProfilesNoticeLeavesTheButtonUncovered();

private:
    // What is wrong with where the answer stands: empty when it stands whole in view, clear of
    // the bottom bar.
    QString answerFault(QWidget *answer) const;

    std::optional<PressedShell> m_shell;
};

void AnswersByThePressTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    Motion::instance().setReduced(true);
    m_shell.emplace();
}

void AnswersByThePressTest::cleanupTestCase()
{
    m_shell.reset();
    Motion::instance().setReduced(false);
}

QString AnswersByThePressTest::answerFault(QWidget *answer) const
{
    if (!answer || !answer->isVisible())
        return u"no answer shown"_s;
    if (const QString out = outOfView(answer); !out.isEmpty())
        return u"the answer "_s + out;
    QWidget *bar = m_shell->shell()->bottomBar()->parentWidget();
    const QRect at = PressedShell::rectInWindow(answer);
    const int barTop = PressedShell::rectInWindow(bar).top();
    if (at.bottom() >= barTop)
        return u"the answer stands at %1 to %2 in the window, the bottom bar from %3: %4 of its %5 rows seen"_s.arg(at.top())
            .arg(at.bottom() + 1)
            .arg(barTop)
            .arg(qMax(0, barTop - at.top()))
            .arg(at.height());
    return {};
}

void AnswersByThePressTest::anAnswerBelowThePressShowsWhole_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("key");
    // The calendar's line comes under the actions at the schedule's end, the page made anew.
    QTest::newRow("schedule, the calendar's save cancelled, by Enter") << u"calendar"_s << int(Qt::Key_Return);
    QTest::newRow("schedule, the calendar's save cancelled, by Space") << u"calendar"_s << int(Qt::Key_Space);
    // The row's answer comes under its buttons once the list is read again.
    QTest::newRow("short news console, a row withdrawn, by Enter") << u"withdrawn"_s << int(Qt::Key_Return);
}

void AnswersByThePressTest::anAnswerBelowThePressShowsWhole()
{
    QFETCH(QString, press);
    QFETCH(int, key);
    ScriptedDialogs dialogs;
    // The control pressed, found again once made anew, and its answer.
    std::function<QWidget *()> pressed;
    std::function<QWidget *()> answer;
    QWidget *page = nullptr;
    if (press == u"calendar"_s) {
        // The reader closes the save dialog without choosing a file.
        m_shell->fixture().hostMethods[u"saveFile"_s] = [](const MethodCall &, const MethodResult &result) { result.success(false); };
        page = m_shell->open([](PortalShell *shell) {
            shell->changeTab(PortalTab::Sports);
            return true;
        }, false);
        QVERIFY(page);
        SportsDisclosure *schedule = nullptr;
        QVERIFY2(waitUntil([&] {
                     schedule = shownIn<SportsDisclosure>(page, [](SportsDisclosure *each) { return each->objectName() == u"schedule-disclosure"_s; });
                     return schedule != nullptr;
                 }),
                 "the sports tab shows no schedule");
        if (!schedule->isExpanded()) {
            bringIntoView(schedule->header());
            PressedShell::press(schedule->header(), Qt::Key_Return);
        }
        pressed = [page] { return named(page, u"schedule-calendar"_s); };
        answer = [page] { return named(page, u"schedule-message"_s); };
    } else {
        PortalClient *client = m_shell->fixture().client.get();
        page = m_shell->open([client](PortalShell *shell) {
            const QString route = u"/panel/content/vantra-vesk"_s;
            shell->contentNavigator()->push(adminPageMaker(route)(client, route), route);
            return true;
        });
        QVERIFY(page);
        // A short item: its text on one line.
        const auto row = [page] { return named(page, u"vantra-item-40"_s); };
        dialogs.answer(true);
        pressed = [row]() -> QWidget * { return row() ? buttonSaying(row(), {u"توقف انتشار"_s, u"انتشار"_s}) : nullptr; };
        answer = [row]() -> QWidget * {
            return row() ? shownIn<QWidget>(row()->parentWidget(), [](QWidget *each) { return each->inherits("korvath::ActionAnswer"); }) : nullptr;
        };
    }
    QVERIFY2(waitUntil([&] { return pressed() && pressed()->isEnabled() && m_shell->calm(); }), "nothing to press");
    QWidget *control = pressed();
    // Reached low, as Tab reaches it: just clear of the bar.
    control->setFocus(Qt::TabFocusReason);
    bringIntoView(control);
    const QString reached = m_shell->landingFault([control] { return control; }, false);
    QVERIFY2(reached.isEmpty(), qPrintable(reached));

    PressedShell::press(control, Qt::Key(key));
    QVERIFY2(waitUntil([&] { return m_shell->calm() && answer() && answerFault(answer()).isEmpty(); }),
             qPrintable(answerFault(answer())));
    if (press == u"withdrawn"_s)
        QCOMPARE(dialogs.requests.size(), 1);
    const QString fault = m_shell->landingFault(pressed);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void AnswersByThePressTest::aSavedProfilesNoticeLeavesTheButtonUncovered_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("by Enter") << int(Qt::Key_Return);
    QTest::newRow("by Space") << int(Qt::Key_Space);
}

void AnswersByThePressTest::aSavedProfilesNoticeLeavesTheButtonUncovered()
{
    QFETCH(int, key);
    // No banner stands over the page for the member.
    const auto member = m_shell->asStandInMember();
    ProfilePage *page = m_shell->openProfile();
    QVERIFY(page);
    QVERIFY(waitUntil([page] { return page->saveButton()->isEnabled(); }));
    auto *appBar = page->findChild<PortalPageAppBar *>();
    QVERIFY(appBar);
    KitButton *save = page->saveButton();
    // Reached low, as Tab reaches it.
    save->setFocus(Qt::TabFocusReason);
    bringIntoView(save);
    const QString reached = m_shell->landingFault([save] { return save; }, false);
    QVERIFY2(reached.isEmpty(), qPrintable(reached));

    SnackBarHost *notices = SnackBarHost::find(page);
    QVERIFY(notices);
    // Every place the notice takes while it shows, from the first: while the save runs (its
    // button disabled, the profile read again) as after.
    PlacesTaken places(notices);
    PressedShell::press(save, Qt::Key(key));
    QVERIFY(waitUntil([&] { return notices->isShowing() && !page->isBusy() && !page->isLoading() && m_shell->calm(); }));
    QCOMPARE(notices->message(), u"مشخصات ذخیره شد."_s);
    const QString fault = m_shell->landingFault([save] { return save; });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(!places.taken.isEmpty());
    const QRect control = PressedShell::rectInWindow(save);
    const QRect bar = PressedShell::rectInWindow(appBar);
    for (const QRect &notice : std::as_const(places.taken)) {
        // By the button: neither over it nor over the way back at the top.
        QVERIFY2(!notice.intersects(control) && !notice.intersects(bar),
                 qPrintable(u"the notice stands at %1 to %2 in the window, the focused control at %3 to %4, the app bar at %5 to %6"_s
                                .arg(notice.top()).arg(notice.bottom() + 1).arg(control.top()).arg(control.bottom() + 1)
                                .arg(bar.top()).arg(bar.bottom() + 1)));
    }
    // It still shows where the reader sees it, above the bottom bar.
    QVERIFY2(answerFault(notices).isEmpty(), qPrintable(answerFault(notices)));
}

KORVATH_TEST_MAIN(AnswersByThePressTest)
#include "answers_by_the_press_test.moc"
