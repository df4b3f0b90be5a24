/*
 * Drives DataSection through its waiting, loaded and failed phases, with loads the tests settle by
 * hand and a clock they advance. A section made by makeSection calls startLoad, which files a Load
 * in m_loads and returns a task parked on that Load's signal. A test then resolves or fails the
 * Load, pumps the event loop so that the waiting code resumes, and reads the phase and the widget
 * the section shows. Time limits are reached by advancing the clock that init installs. After a
 * test, cleanup deletes the loads and flushes deferred deletions before it takes that clock away.
 */
#include "core/kit/data_section.h"
#include "core/state/abandon_scope.h"

#include "core/kit/error_feedback.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/channel/next_signal.h"
#include "core/net/portal_failure.h"
#include "core/kit/request_state.h"
#include "core/kit/theme.h"

#include "between_controls.h"
#include "fake_clock.h"
#include "pump_events.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::test::FakeClock;

namespace {

// Expected wherever a failure brings no words for the user: a passed time limit, an ordinary
// exception, or no exception at all.
const QString generalText = u"اطلاعات دریافت نشد؛ اتصال را بررسی کنید."_s;

} // namespace

// One load the test settles by hand.
class Load : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void resolve(const QString &text)
    {
        // Stored before the signal goes out, so that whoever wakes on settled finds the result in
        // place even if it runs inside the emit.
        value = text;
        Q_EMIT settled();
    }
    // Takes an exception_ptr so that a test can choose the exception's type; awaitLoad rethrows it
    // unchanged.
    void fail(std::exception_ptr failure)
    {
        error = std::move(failure);
        Q_EMIT settled();
    }

    // awaitLoad looks at error first and otherwise dereferences value without a check, so one of
    // the two must be set before settled is emitted.
    std::optional<QString> value;
    std::exception_ptr error;
    // How a request would stop: its abort, enlisted with the scope it started under.
    AbandonScope::Enlistment enlisted;
    // A count and not a flag, so that a second abort of the same load would show. The callback
    // enlisted in startLoad raises it.
    int aborted = 0;

Q_SIGNALS:
    // Carries no data; the waiting task reads value and error from the Load itself.
    void settled();
};

namespace {

// Turns a Load into the task a loader returns: it sleeps until settled, then rethrows the stored
// error or returns the stored text. It holds a QPointer because the Load can be deleted while the
// coroutine is suspended, as cleanup may do.
QCoro::Task<QString> awaitLoad(QPointer<Load> load)
{
    // A QCoro task runs at once up to its first suspension, so this wait is in place before the
    // loader returns and a resolve straight afterwards is not missed.
    NextSignal wake(load.data(), &Load::settled);
    co_await wake;
    // The Load may have been deleted during the wait, which clears the QPointer; its fields must
    // not be read then.
    if (!load)
        throw std::runtime_error("load went away");
    if (load->error)
        std::rethrow_exception(load->error);
    // A copy, so that the result does not depend on the Load's lifetime.
    co_return QString(*load->value);
}

// A task that never suspends, for a loader that nobody has to settle. The text comes by value
// because a coroutine frame would keep only the reference of a reference parameter.
QCoro::Task<QString> ready(QString text)
{
    co_return text;
}

// The text a built section shows.
QString shownText(const DataSection &section)
{
    // Null when something other than a label is showing, such as a RequestState; the caller then
    // compares against an empty text instead of crashing.
    auto *label = qobject_cast<QLabel *>(section.current());
    return label ? label->text() : QString();
}

} // namespace

// QtTest runs init before and cleanup after every test function, and again for each data row, so
// the load list and the clock scope start afresh each time.
class DataSectionTest : public QObject
{
    Q_OBJECT

private:
    // A section whose loads are all kept in m_loads, in call order.
    std::unique_ptr<DataSection> makeSection(QVariant key = {}, DataSection::Placeholder placeholder = {},
                                             std::function<void()> onRetry = {})
    {
        // Construction already calls the loader once, so a test finds its first load at index 0 as
        // soon as makeSection returns.
        auto section = std::make_unique<DataSection>(DataSection::Options<QString>{
            .loader = [this] { return startLoad(); },
            .builder = [](const QString &text) { return new QLabel(text); },
            .onRetry = std::move(onRetry),
            .placeholder = std::move(placeholder),
            .key = std::move(key),
        });
        section->resize(400, 300);
        section->show();
        return section;
    }

    // A plain function, not a coroutine: the Load is filed and enlisted during the call itself, so
    // m_loads has grown by the time the section gets its task.
    QCoro::Task<QString> startLoad()
    {
        // The test object is the parent, not the section, so a Load outlives the section that
        // asked for it and can still be settled or inspected.
        auto *load = new Load(this);
        m_loads.append(load);
        // The current scope has to be read here, while the section is calling the loader.
        // Abandoning that scope later is what raises aborted.
        load->enlisted = AbandonScope::enlist(AbandonScope::current(), [load] { ++load->aborted; });
        return awaitLoad(load);
    }

    // Null while a placeholder or built content is showing, so it serves only for the loading form
    // and for failures.
    static RequestState *requestState(const DataSection &section)
    {
        return qobject_cast<RequestState *>(section.current());
    }

    FakeClock m_clock;
    // Held by pointer so that init can begin the scope and cleanup can end it around each test.
    std::unique_ptr<FakeClock::Scope> m_scope;
    // In call order, so a load started by a new key or a retry goes to the end. The pointers are
    // guarded because they do not own the loads.
    QList<QPointer<Load>> m_loads;

private Q_SLOTS:
    void init()
    {
        // A fixed start keeps the real date out of the tests; it is set before the scope puts the
        // clock in use.
        m_clock.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC));
        m_scope = std::make_unique<FakeClock::Scope>(m_clock);
        m_loads.clear();
    }

    void cleanup()
    {
        // Deleting through a QPointer that is already null does nothing, so a load that went
        // earlier is no trouble. The const view keeps the loop from detaching the list.
        for (const QPointer<Load> &load : std::as_const(m_loads))
            delete load.data();
        m_loads.clear();
        korvath::test::pumpEvents();
        // Deferred deletions wait for control to return to an outer event loop, which has not
        // happened yet here, so they are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Last, so that whatever the flush above destroys still finds the fake clock in place.
        m_scope.reset();
    }

    void stalledLoadFailsAfterThirtySeconds()
    {
        auto section = makeSection();
        QCOMPARE(m_loads.size(), 1);
        QCOMPARE(section->phase(), DataSection::Phase::Waiting);
        // Without a placeholder the loading form of RequestState shows.
        RequestState *waiting = requestState(*section);
        QVERIFY(waiting);
        QVERIFY(waiting->isLoading());
        auto *feedback = waiting->findChild<LoadingFeedback *>();
        QVERIFY(feedback);
        QCOMPARE(feedback->label(), u"در حال دریافت اطلاعات"_s);
        QVERIFY(!feedback->isBlocking());
        QVERIFY(feedback->showsSkeleton());

        // The limit is checked to the millisecond: at 29999 ms the section still waits, and one
        // more makes the thirty seconds.
        m_clock.advance(std::chrono::milliseconds(29999));
        QCOMPARE(section->phase(), DataSection::Phase::Waiting);
        m_clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(section->phase(), DataSection::Phase::Failed);
        RequestState *failed = requestState(*section);
        QVERIFY(failed);
        QVERIFY(!failed->isLoading());
        QCOMPARE(failed->message(), generalText);
        auto *card = failed->findChild<ErrorFeedback *>();
        QVERIFY(card);
        QCOMPARE(card->title(), u"عملیات انجام نشد"_s);
        // Read from the card as well as from the state, since the card is what the user sees.
        QCOMPARE(card->message(), generalText);
        QVERIFY(failed->retryButton());
        QCOMPARE(failed->retryButton()->text(), u"تلاش دوباره"_s);

        // The stalled load answering late changes nothing.
        m_loads.first()->resolve(u"late"_s);
        // Gives the late result its chance to arrive; without this turn the check below could pass
        // merely because nothing had been delivered yet.
        korvath::test::pumpEvents();
        QCOMPARE(section->phase(), DataSection::Phase::Failed);
    }

    // Only a PortalFailure brings words meant for the user. The other row throws a runtime_error
    // whose own text, "socket closed", must not reach the screen.
    void failureMessages_data()
    {
        QTest::addColumn<bool>("portal");
        QTest::addColumn<QString>("message");
        QTest::newRow("portal failure") << true << u"دسترسی ندارید."_s;
        QTest::newRow("other error") << false << generalText;
    }

    void failureMessages()
    {
        QFETCH(bool, portal);
        QFETCH(QString, message);
        auto section = makeSection();
        m_loads.first()->fail(portal ? std::make_exception_ptr(PortalFailure(message))
                                     : std::make_exception_ptr(std::runtime_error("socket closed")));
        korvath::test::pumpEvents();
        QCOMPARE(section->phase(), DataSection::Phase::Failed);
        QCOMPARE(requestState(*section)->message(), message);
        // The bound no longer applies to a settled load.
        m_clock.advance(std::chrono::seconds(31));
        // 31 s is past the limit. In the portal row a timer still running would show itself here
        // by putting the general text over the portal's words.
        QCOMPARE(requestState(*section)->message(), message);
    }

    void loadedDataGoesToTheBuilder()
    {
        auto section = makeSection();
        m_loads.first()->resolve(u"خبرها"_s);
        korvath::test::pumpEvents();
        QCOMPARE(section->phase(), DataSection::Phase::Loaded);
        QCOMPARE(shownText(*section), u"خبرها"_s);
        m_clock.advance(std::chrono::seconds(60));
        // Sixty seconds is twice the limit: a loaded section neither times out nor, as the load
        // count below shows, fetches again on its own.
        QCOMPARE(section->phase(), DataSection::Phase::Loaded);
        QCOMPARE(m_loads.size(), 1);
    }

    void sameKeyDoesNotReload()
    {
        auto section = makeSection(QVariant(1));
        m_loads.first()->resolve(u"page 1"_s);
        korvath::test::pumpEvents();
        int otherLoaderCalls = 0;
        // A reload would now have to go through this loader, so its count staying at zero shows
        // that neither replacing the loader nor setting an equal key starts one.
        section->setLoader<QString>([&otherLoaderCalls] {
            ++otherLoaderCalls;
            return ready(u"other"_s);
        });
        // A separate QVariant with the same value: equal contents are enough to count as the same
        // key.
        section->setKey(QVariant(1));
        korvath::test::pumpEvents();
        QCOMPARE(otherLoaderCalls, 0);
        QCOMPARE(m_loads.size(), 1);
        QCOMPARE(shownText(*section), u"page 1"_s);
    }

    void newKeyLoadsAfresh()
    {
        auto section = makeSection(QVariant(1));
        m_loads.first()->resolve(u"page 1"_s);
        korvath::test::pumpEvents();
        section->setKey(QVariant(2));
        // Checked without pumping events: setKey starts the new load and returns the section to
        // waiting within the call.
        QCOMPARE(m_loads.size(), 2);
        QCOMPARE(section->phase(), DataSection::Phase::Waiting);
        QVERIFY(requestState(*section) && requestState(*section)->isLoading());
        m_loads.at(1)->resolve(u"page 2"_s);
        korvath::test::pumpEvents();
        QCOMPARE(shownText(*section), u"page 2"_s);
    }

    void lateResultOfOlderLoadIsDropped()
    {
        auto section = makeSection(QVariant(1));
        section->setKey(QVariant(2));
        QCOMPARE(m_loads.size(), 2);
        // Settled out of order: key 2 is the current one when the load for key 1 answers.
        m_loads.at(0)->resolve(u"stale"_s);
        korvath::test::pumpEvents();
        QCOMPARE(section->phase(), DataSection::Phase::Waiting);
        m_loads.at(1)->resolve(u"fresh"_s);
        korvath::test::pumpEvents();
        QCOMPARE(shownText(*section), u"fresh"_s);
        // A failure of an older load arriving later is dropped too, while waiting and after.
        section->setKey(QVariant(3));
        section->setKey(QVariant(4));
        // One load for each of the keys 1 to 4, so the superseded load for key 3 is at index 2 and
        // the current one at index 3.
        QCOMPARE(m_loads.size(), 4);
        m_loads.at(2)->fail(std::make_exception_ptr(PortalFailure(u"قدیمی"_s)));
        korvath::test::pumpEvents();
        QCOMPARE(section->phase(), DataSection::Phase::Waiting);
        m_loads.at(3)->resolve(u"fourth"_s);
        korvath::test::pumpEvents();
        QCOMPARE(shownText(*section), u"fourth"_s);
    }

    void newKeyRestartsTheBound()
    {
        auto section = makeSection(QVariant(1));
        m_clock.advance(std::chrono::seconds(20));
        section->setKey(QVariant(2));
        // 40 s have now gone since the first load but only 20 since the new key. A limit counted
        // from the first load would have failed the section already; the next 10 s reach thirty
        // for the second.
        m_clock.advance(std::chrono::seconds(20));
        QCOMPARE(section->phase(), DataSection::Phase::Waiting);
        m_clock.advance(std::chrono::seconds(10));
        QCOMPARE(section->phase(), DataSection::Phase::Failed);
    }

    void retryInPlace()
    {
        // Each entry notes how many loads exist when onRetry runs: 1 if the loader has not been
        // called again yet, 2 if it has.
        QStringList journal;
        int placeholders = 0;
        auto section = makeSection(
            {},
            [&placeholders] {
                ++placeholders;
                return new QLabel(u"placeholder"_s);
            },
            [this, &journal] { journal.append(u"onRetry with %1 loads"_s.arg(m_loads.size())); });
        // The placeholder is built anew for each wait and not reused, which is why the count
        // reaches 2 after the retry.
        QCOMPARE(placeholders, 1);
        QCOMPARE(shownText(*section), u"placeholder"_s);
        m_loads.first()->fail(std::make_exception_ptr(PortalFailure(u"خطای سرور"_s)));
        korvath::test::pumpEvents();
        QCOMPARE(section->phase(), DataSection::Phase::Failed);

        // Guarded because the click replaces this widget while its own button is still handling
        // the press. It may go only later, once the deferred deletions below are sent.
        QPointer<RequestState> failed = requestState(*section);
        failed->retryButton()->click();
        // onRetry ran before the loader was called again.
        QCOMPARE(journal, QStringList{u"onRetry with 1 loads"_s});
        QCOMPARE(m_loads.size(), 2);
        QCOMPARE(section->phase(), DataSection::Phase::Waiting);
        QCOMPARE(placeholders, 2);
        QCOMPARE(shownText(*section), u"placeholder"_s);
        korvath::test::pumpEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!failed);

        // The retried load is bounded as well.
        m_clock.advance(std::chrono::seconds(30));
        QCOMPARE(section->phase(), DataSection::Phase::Failed);
        QCOMPARE(requestState(*section)->message(), generalText);
        // This second retry adds a third load: index 0 failed, index 1 ran into the limit, and
        // index 2 is the one resolved next.
        requestState(*section)->retryButton()->click();
        m_loads.at(2)->resolve(u"done"_s);
        korvath::test::pumpEvents();
        QCOMPARE(shownText(*section), u"done"_s);
        // One entry for each of the two clicks; the timeout between them added none.
        QCOMPARE(journal.size(), 2);
    }

    void initialLoadIsUsedFirstAndNotBounded()
    {
        int loaderCalls = 0;
        // Made by hand and not through startLoad, so that loaderCalls stays a count of true loader
        // calls. It joins m_loads so that cleanup deletes it.
        auto *initialLoad = new Load(this);
        m_loads.append(initialLoad);
        DataSection section(DataSection::Options<QString>{
            .loader =
                [this, &loaderCalls] {
                    ++loaderCalls;
                    return startLoad();
                },
            .builder = [](const QString &text) { return new QLabel(text); },
            .initial = awaitLoad(initialLoad),
        });
        QCOMPARE(loaderCalls, 0);
        // Four times the limit that applies to loads the section starts itself.
        m_clock.advance(std::chrono::seconds(120));
        QCOMPARE(section.phase(), DataSection::Phase::Waiting);
        initialLoad->fail(std::make_exception_ptr(std::runtime_error("broken")));
        korvath::test::pumpEvents();
        QCOMPARE(section.phase(), DataSection::Phase::Failed);
        requestState(section)->retryButton()->click();
        QCOMPARE(loaderCalls, 1);
        // The retry went through the loader, and a load started that way has the thirty-second
        // limit again.
        m_clock.advance(std::chrono::seconds(30));
        QCOMPARE(section.phase(), DataSection::Phase::Failed);
    }

    void loaderThatThrowsFailsInPlace()
    {
        // The lambda contains no co_ keyword and so is no coroutine: the exception leaves the
        // loader call itself, not a task. The section has to catch it during construction, which
        // is why the checks follow without pumping events.
        DataSection section(DataSection::Options<QString>{
            .loader = []() -> QCoro::Task<QString> { throw PortalFailure(u"نشست پایان یافت."_s); },
            .builder = [](const QString &text) { return new QLabel(text); },
        });
        QCOMPARE(section.phase(), DataSection::Phase::Failed);
        QCOMPARE(requestState(section)->message(), u"نشست پایان یافت."_s);
    }

    // A page's reload puts its new section where the old one stood, between the page's other rows.
    void aNewSectionTakesThePreviousOnesPlace()
    {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *above = new QLabel(u"above"_s);
        auto *below = new QLabel(u"below"_s);
        column->addWidget(above);
        // Released from the unique_ptr because a widget put into the page's layout becomes the
        // page's child and is deleted with it.
        DataSection *first = makeSection().release();
        // With no earlier section to replace, the new one goes to the end of the column, here
        // index 1 after the label above.
        DataSection::place(column, nullptr, first);
        column->addWidget(below);
        QCOMPARE(column->indexOf(first), 1);

        QPointer<DataSection> previous = first;
        DataSection *second = makeSection().release();
        DataSection::place(column, first, second);
        QCOMPARE(column->count(), 3);
        QCOMPARE(column->indexOf(second), 1);
        QCOMPARE(column->indexOf(below), 2);
        // The replaced section is hidden at once but deleted only later, so the first is checked
        // now and the second waited for.
        QVERIFY(previous && previous->isHidden());
        KORVATH_TRY_VERIFY(!previous);
    }

    void sectionGoneBeforeItsLoadEnds()
    {
        auto section = makeSection();
        QPointer<Load> load = m_loads.first();
        section.reset();
        load->resolve(u"after"_s);
        korvath::test::pumpEvents();
        m_clock.advance(std::chrono::seconds(31));
        // The time limit's timer has to go with its section; nothing may stay scheduled for one
        // that no longer exists.
        QCOMPARE(m_clock.activeTimers(), 0);
    }

    void loadNoLongerWaitedForIsAbandoned_data()
    {
        // The way the wait stops; the next column is how often the load's abort must have run by
        // then.
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("aborted");
        QTest::newRow("the bound passes") << u"bound"_s << 1;
        QTest::newRow("a new key") << u"key"_s << 1;
        QTest::newRow("the section goes") << u"gone"_s << 1;
        // Once its load has ended, what it may have left running is no longer the section's.
        QTest::newRow("the section goes after its load") << u"loaded"_s << 0;
    }

    void loadNoLongerWaitedForIsAbandoned()
    {
        QFETCH(QString, end);
        QFETCH(int, aborted);
        auto section = makeSection(QVariant(1));
        QPointer<Load> load = m_loads.first();
        m_clock.advance(std::chrono::seconds(29));
        // One second short of the limit the load is still wanted and must be left running.
        QCOMPARE(load->aborted, 0);
        if (end == u"bound"_s) {
            m_clock.advance(std::chrono::seconds(1));
            QCOMPARE(section->phase(), DataSection::Phase::Failed);
        } else if (end == u"key"_s) {
            section->setKey(QVariant(2));
            // Only the superseded load is abandoned; the one the new key started goes on.
            QCOMPARE(m_loads.at(1)->aborted, 0);
        } else {
            if (end == u"loaded"_s) {
                load->resolve(u"done"_s);
                KORVATH_TRY_COMPARE(section->phase(), DataSection::Phase::Loaded);
            }
            section.reset();
        }
        QCOMPARE(load->aborted, aborted);
    }

    void requestStateWithoutErrorShowsGeneralText()
    {
        int retries = 0;
        // The null exception_ptr is a failure without a known cause.
        RequestState state(false, false, nullptr, [&retries] { ++retries; });
        QCOMPARE(state.message(), generalText);
        QVERIFY(state.retryButton());
        state.retryButton()->click();
        QCOMPARE(retries, 1);
        QCOMPARE(state.findChild<ErrorFeedback *>()->message(), generalText);

        RequestState loading(true, true, nullptr, {});
        QVERIFY(!loading.retryButton());
        QVERIFY(loading.findChild<LoadingFeedback *>()->isExpanded());
    }

    // A page may word any failure but the portal's its own way; without words of its own it
    // has the general text.
    void failureWordsOfAPage_data()
    {
        QTest::addColumn<QString>("failure"); // "portal", "other" or "none"
        QTest::addColumn<QString>("pageWords");
        QTest::addColumn<QString>("message");
        const QString own = u"ارتباط برقرار نشد؛ دوباره تلاش کنید."_s;
        QTest::newRow("the portal's words win") << u"portal"_s << own << u"دسترسی ندارید."_s;
        QTest::newRow("another error, the page's words") << u"other"_s << own << own;
        QTest::newRow("no error, the page's words") << u"none"_s << own << own;
        QTest::newRow("another error, no words of the page") << u"other"_s << QString() << generalText;
        QTest::newRow("no error, no words of the page") << u"none"_s << QString() << generalText;
    }

    void failureWordsOfAPage()
    {
        QFETCH(QString, failure);
        QFETCH(QString, pageWords);
        QFETCH(QString, message);
        // Stays null in the "none" rows, which stand for a failure that brought no exception.
        std::exception_ptr error;
        if (failure == u"portal"_s)
            error = std::make_exception_ptr(PortalFailure(u"دسترسی ندارید."_s));
        else if (failure == u"other"_s)
            error = std::make_exception_ptr(std::runtime_error("socket closed"));
        // Empty pageWords stand for a page that gives none, so the one-argument call is used and
        // the function's own default is what gets tested.
        const QString said = pageWords.isEmpty() ? RequestState::failureMessage(error)
                                                 : RequestState::failureMessage(error, pageWords);
        QCOMPARE(said, message);
    }

    void aRetryByKeyboardHandsItsFocusOn_data()
    {
        QTest::addColumn<bool>("loads");
        QTest::newRow("the load comes") << true;
        QTest::newRow("the load fails again") << false;
    }

    // The retry pressed by the keyboard goes with its failure; the focus waits while the load
    // runs and then lands on what the section shows, marked: the content's control, or the new
    // retry.
    void aRetryByKeyboardHandsItsFocusOn()
    {
        QFETCH(bool, loads);
        ThemeController::instance(); // installs the focus marks
        auto *section = new DataSection(DataSection::Options<QString>{
            .loader = [this] { return startLoad(); },
            .builder = [](const QString &text) {
                auto *content = new QWidget;
                (new QVBoxLayout(content))->addWidget(new TextButton(text));
                return content;
            },
        });
        korvath::test::BetweenControls page(section);
        // Keyboard focus goes only to widgets of the active window, so the focus checks below
        // would be meaningless before this.
        QVERIFY(QTest::qWaitForWindowActive(&page.window, test::waitCapMs));
        m_loads.first()->fail(std::make_exception_ptr(PortalFailure(u"خطای سرور"_s)));
        KORVATH_TRY_COMPARE(section->phase(), DataSection::Phase::Failed);
        QPointer<QAbstractButton> retry = requestState(*section)->retryButton();
        KORVATH_TRY_VERIFY(retry->isVisible());
        // The reason Tab would give, since the case is a retry reached by the keyboard.
        retry->setFocus(Qt::TabFocusReason);
        KORVATH_TRY_COMPARE(QApplication::focusWidget(), retry.data());

        QTest::keyClick(retry, Qt::Key_Space);
        // The key press alone has started the second load; it is still unsettled here, so the
        // section must be waiting.
        QCOMPARE(section->phase(), DataSection::Phase::Waiting);
        QCOMPARE(m_loads.size(), 2);
        if (loads)
            m_loads.at(1)->resolve(u"بیشتر"_s);
        else
            m_loads.at(1)->fail(std::make_exception_ptr(PortalFailure(u"خطای سرور"_s)));
        KORVATH_TRY_VERIFY(section->phase() != DataSection::Phase::Waiting);
        QWidget *want = loads ? section->current()->findChild<TextButton *>() : requestState(*section)->retryButton();
        QVERIFY(want);
        KORVATH_TRY_COMPARE(QApplication::focusWidget(), want);
        QVERIFY(want->isVisible());
        QCOMPARE(FocusMarks::markedControl(), want);
    }
};

// Classes with Q_OBJECT that are defined in a .cpp need moc's output included there, after their
// definitions. Load and DataSectionTest both depend on the include below.
KORVATH_TEST_MAIN(DataSectionTest)
#include "data_section_test.moc"
