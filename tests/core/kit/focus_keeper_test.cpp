// What an area that changes by itself does with the keyboard's focus: when the focused control
// hides or goes (a slide moves on, a card is made again, a load replaces its form) the focus
// lands on the control standing in its place, shown and marked; a load under way keeps it
// waiting until the area shows something; a focus the reader moved away, or an area that left
// the screen, is left alone. A part the area lets go of before it hides hands its focus on
// without a stop between.
#include "core/kit/focus_hints.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/theme.h"

#include "keyed_rows.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// A page in a navigator: a button, the area, a button. The area holds cards named "card-N",
// each with a button "open", and a button of its own at its end.
struct KeeperStage
{
    KeeperStage()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addWidget(before);
        column->addWidget(area);
        column->addWidget(after);
        column->addStretch(1);
        areaColumn = new QVBoxLayout(area);
        areaColumn->addWidget(other);
        other->setObjectName(u"area-other"_s);
        hints = new FocusHints(area);
        navigator->setRoot(page, u"/"_s);
        window.resize(320, 520);
    }

    QWidget *addCard(int index, const QString &label, int at = -1)
    {
        auto *card = new QWidget(area);
        card->setObjectName(u"card-"_s + QString::number(index));
        auto *row = new QVBoxLayout(card);
        auto *open = new FilledButton(label);
        open->setObjectName(u"open"_s);
        row->addWidget(open);
        areaColumn->insertWidget(at < 0 ? areaColumn->count() - 1 : at, card);
        return card;
    }

    static QWidget *openOf(QWidget *card) { return card->findChild<QWidget *>(u"open"_s); }

    QWidget window;
    PageNavigator *navigator = new PageNavigator;
    TextButton *before = new TextButton(u"پیش"_s);
    QWidget *area = new QWidget;
    TextButton *after = new TextButton(u"پس"_s);
    TextButton *other = new TextButton(u"دیگر"_s);
    QVBoxLayout *areaColumn = nullptr;
    FocusHints *hints = nullptr;
};

} // namespace

class FocusKeeperTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        ThemeController::instance(); // installs the marks with the theme
    }

    void focusLandsOnAShownControl_data();
    void focusLandsOnAShownControl();
    void aPartLetGoStopsNowhereOnItsWay_data();
    void aPartLetGoStopsNowhereOnItsWay();
    void aRowGoneLeavesTheFocusNearestItsPlace_data();
    void aRowGoneLeavesTheFocusNearestItsPlace();
    void somethingShownAnewStartsAtItsFirstField_data();
    void somethingShownAnewStartsAtItsFirstField();
};

void FocusKeeperTest::focusLandsOnAShownControl_data()
{
    QTest::addColumn<QString>("change");
    // Where the focus ends: "twin" (the other card's button), "remade" (the new button of the
    // card made again), "first" (the first card's own button again), "other" (the area's own
    // button), "after", "before", "page".
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("marked");

    QTest::newRow("hidden, the next card shown") << u"hide"_s << u"twin"_s << true;
    QTest::newRow("deleted at once, the next card shown") << u"delete"_s << u"twin"_s << true;
    QTest::newRow("made again in its place, the other card shown too") << u"remake"_s << u"remade"_s << true;
    QTest::newRow("hidden, nothing of its name left") << u"hide alone"_s << u"other"_s << true;
    QTest::newRow("hidden, nothing left in the area") << u"hide all"_s << u"after"_s << true;
    QTest::newRow("a load under way, then its content") << u"load"_s << u"remade"_s << true;
    QTest::newRow("a load that shows nothing") << u"load nothing"_s << u"after"_s << true;
    QTest::newRow("the reader went back first") << u"reader"_s << u"before"_s << true;
    QTest::newRow("another page on top") << u"push"_s << u"page"_s << false;
    // Disabled while a write runs, whether the page is busy or its part works: the page holds
    // the focus for it, and it comes back once enabled.
    QTest::newRow("disabled while the page is busy, enabled") << u"busy, disable"_s << u"first"_s << true;
    QTest::newRow("disabled while its part works, enabled") << u"work, disable"_s << u"first"_s << true;
    // Off for good: with nothing under way, or still off once the write ended, it is not waited
    // for: the control nearest it takes the focus.
    QTest::newRow("disabled, nothing under way") << u"disable"_s << u"other"_s << true;
    QTest::newRow("disabled while its part works, still off once done") << u"work, disable, done"_s << u"other"_s << true;
    // Hidden for good while its page still works (a contact checked takes its check away): the
    // control now in its place, once the page has enabled it.
    QTest::newRow("disabled, hidden while the page works, the rest enabled") << u"disable, hide"_s << u"other"_s << true;
}

void FocusKeeperTest::focusLandsOnAShownControl()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QFETCH(bool, marked);
    KeeperStage stage;
    QWidget *first = stage.addCard(0, u"مشاهده"_s);
    QWidget *second = stage.addCard(1, u"ثبت‌نام"_s);
    second->hide();
    stage.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&stage.window));
    stage.before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(stage.before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), KeeperStage::openOf(first));
    QCOMPARE(FocusMarks::markedControl(), KeeperStage::openOf(first));

    QPointer<QWidget> remade;
    QPointer<QWidget> pushed;
    if (change == u"hide") {
        first->hide();
        second->show();
    } else if (change == u"delete") {
        second->show();
        delete first;
    } else if (change == u"remake") {
        second->show();
        first->hide();
        first->deleteLater();
        remade = KeeperStage::openOf(stage.addCard(0, u"مشاهده"_s, 0));
    } else if (change == u"hide alone") {
        first->hide();
    } else if (change == u"hide all") {
        first->hide();
        stage.other->hide();
    } else if (change == u"load" || change == u"load nothing") {
        // The form goes: the focus waits while the load runs, though the area shows nothing,
        // and the settle still queued from the load before does not end the wait.
        stage.hints->settle();
        stage.hints->awaitContent();
        first->hide();
        stage.other->hide();
        KORVATH_TRY_VERIFY(stage.hints->waiting());
        QCoreApplication::processEvents();
        // The page keeps it meanwhile.
        QCOMPARE(QApplication::focusWidget(), stage.navigator->top());
        if (change == u"load")
            remade = KeeperStage::openOf(stage.addCard(2, u"تلاش دوباره"_s));
        stage.hints->settle();
    } else if (change == u"reader") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), stage.before);
        first->hide();
        second->show();
    } else if (change == u"disable") {
        KeeperStage::openOf(first)->setEnabled(false);
    } else if (change.contains(u"disable"_s) && change != u"disable, hide") {
        QWidget *open = KeeperStage::openOf(first);
        QWidget *page = stage.navigator->top();
        const bool busy = change.startsWith(u"busy"_s);
        if (busy)
            stage.navigator->setBusy(page, true);
        else
            stage.hints->setWorking(true);
        open->setEnabled(false);
        QCOMPARE(QApplication::focusWidget(), page);
        // What the keeper heard is done, and the page still holds the focus.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QCOMPARE(QApplication::focusWidget(), page);
        // Done, as a page ends its work: its controls on again, or not, in the same turn.
        if (!change.endsWith(u"done"_s))
            open->setEnabled(true);
        if (busy)
            stage.navigator->setBusy(page, false);
        else
            stage.hints->setWorking(false);
    } else if (change == u"disable, hide") {
        const auto heard = [] {
            for (int turn = 0; turn < 3; ++turn) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
        };
        stage.navigator->setBusy(stage.navigator->top(), true);
        KeeperStage::openOf(first)->setEnabled(false);
        stage.other->setEnabled(false);
        QCOMPARE(QApplication::focusWidget(), stage.navigator->top());
        heard();
        first->hide();
        // What the keeper heard is done, and the page still holds the focus: nothing in the
        // area takes it yet, and what stands after the area is no place for it.
        heard();
        QCOMPARE(QApplication::focusWidget(), stage.navigator->top());
        stage.other->setEnabled(true);
        stage.navigator->setBusy(stage.navigator->top(), false);
    } else if (change == u"push") {
        pushed = new QWidget;
        pushed->setFocusPolicy(Qt::StrongFocus);
        stage.navigator->push(pushed, u"/other"_s);
        pushed->setFocus(Qt::OtherFocusReason);
        first->hide();
        second->show();
    }
    QWidget *want = expected == u"twin"    ? KeeperStage::openOf(second)
                    : expected == u"first"  ? KeeperStage::openOf(first)
                    : expected == u"remade" ? remade.data()
                    : expected == u"other"  ? static_cast<QWidget *>(stage.other)
                    : expected == u"after"  ? static_cast<QWidget *>(stage.after)
                    : expected == u"before" ? static_cast<QWidget *>(stage.before)
                                            : pushed.data();
    QVERIFY(want);
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), want);
    // Nothing more comes after it.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), want);
    QVERIFY(want->isVisible());
    QVERIFY(!stage.hints->waiting());
    if (marked)
        QCOMPARE(FocusMarks::markedControl(), want);
}

void FocusKeeperTest::aPartLetGoStopsNowhereOnItsWay_data()
{
    QTest::addColumn<bool>("focused");
    QTest::newRow("the part with the focus, made again") << true;
    QTest::newRow("another part") << false;
}

// Outside a page navigator (a drawer, say), a card hidden with the focus hands it down the
// window, and the list scrolls along to where it lands; let go first, the focus goes to the
// card made in its place with no control between, and the list stays.
void FocusKeeperTest::aPartLetGoStopsNowhereOnItsWay()
{
    QFETCH(bool, focused);
    QWidget window;
    auto *scroll = new QScrollArea;
    (new QVBoxLayout(&window))->addWidget(scroll);
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    auto *area = new QWidget;
    auto *cards = new QVBoxLayout(area);
    listColumn->addWidget(area);
    listColumn->addSpacing(900);
    listColumn->addWidget(new TextButton(u"پایین"_s));
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    auto *hints = new FocusHints(area);
    const auto addCard = [&](int index, int at) {
        auto *card = new QWidget;
        card->setObjectName(u"card-"_s + QString::number(index));
        auto *open = new FilledButton(u"مشاهده"_s);
        open->setObjectName(u"open"_s);
        (new QVBoxLayout(card))->addWidget(open);
        cards->insertWidget(at, card);
        return card;
    };
    QWidget *first = addCard(0, 0);
    QWidget *second = addCard(1, 1);
    window.resize(320, 320);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    KeeperStage::openOf(first)->setFocus(Qt::TabFocusReason);
    QCOMPARE(FocusMarks::markedControl(), KeeperStage::openOf(first));
    QScrollBar *bar = scroll->verticalScrollBar();
    const int place = bar->value();
    QSignalSpy moves(qApp, &QApplication::focusChanged);

    QWidget *going = focused ? first : second;
    const int at = cards->indexOf(going);
    hints->letGo(going);
    going->hide();
    going->deleteLater();
    QPointer<QWidget> remade = KeeperStage::openOf(addCard(focused ? 0 : 1, at));
    QWidget *want = focused ? remade.data() : KeeperStage::openOf(first);
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), want);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), want);
    QList<QWidget *> stops;
    for (const QList<QVariant> &move : std::as_const(moves))
        stops.append(move.at(1).value<QWidget *>());
    QCOMPARE(stops, focused ? (QList<QWidget *>{nullptr, want}) : QList<QWidget *>{});
    QCOMPARE(bar->value(), place);
    QCOMPARE(FocusMarks::markedControl(), want);
}

namespace {

// A page whose app bar stands above a list: the list's search at its top, then a row per key,
// each a card with one button, and, when asked, a button at the list's end. The list is read
// again as a console list is: its rows go with the focus let go and are made anew from keys.
struct ListStage
{
    explicit ListStage(bool endButton)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        layout->addWidget(list);
        layout->addStretch(1);
        column = new QVBoxLayout(list);
        column->addWidget(search);
        column->addLayout(rows.layout);
        if (endButton)
            column->addWidget(end);
        else
            end->setParent(nullptr);
        hints = new FocusHints(list);
        window.resize(320, 620);
    }
    ~ListStage()
    {
        if (!end->parent())
            delete end;
    }

    // The rows of these keys, made anew in place of those shown; `label` gives each button's
    // words ("%1": the key).
    void showRows(const QList<int> &keys, const QString &label, bool named = false) { rows.show(keys, label, named); }

    QWidget window;
    PortalPageAppBar *bar = new PortalPageAppBar(u"فهرست"_s);
    QWidget *list = new QWidget;
    QVBoxLayout *column = nullptr;
    test::KeyedRows rows;
    TextButton *search = new TextButton(u"جست‌وجو"_s);
    TextButton *end = new TextButton(u"صفحهٔ بعد"_s);
    FocusHints *hints = nullptr;
    QHash<int, QPointer<QAbstractButton>> &buttons = rows.buttons;
};

} // namespace

void FocusKeeperTest::aRowGoneLeavesTheFocusNearestItsPlace_data()
{
    QTest::addColumn<int>("pressed");
    // The row the list no longer has, or -1.
    QTest::addColumn<int>("gone");
    // Each row's button says its own words, or all say the same.
    QTest::addColumn<bool>("sameWords");
    QTest::addColumn<bool>("endButton");
    // The pressed row's button, made anew, says something else now (a state turned).
    QTest::addColumn<bool>("turned");
    // Rows named by their keys, and the pressed row read again at the list's top.
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("movedUp");
    // The row whose new button takes the focus.
    QTest::addColumn<int>("expected");
    QTest::newRow("the first row gone: the next row, now first") << 0 << 0 << false << true << false << false << false << 1;
    QTest::newRow("a middle row gone: the next row") << 1 << 1 << false << true << false << false << false << 2;
    QTest::newRow("the last row gone: the row before, not the list's next control") << 3 << 3 << false << true << false << false << false << 2;
    QTest::newRow("the last row gone, nothing after it: the row before") << 3 << 3 << false << false << false << false << false << 2;
    QTest::newRow("a middle row gone, every row alike: the next row") << 1 << 1 << true << false << false << false << false << 2;
    QTest::newRow("a middle row kept, every row alike: its own") << 2 << -1 << true << false << false << false << false << 2;
    QTest::newRow("the last row gone, every row alike: the row before") << 3 << 3 << true << false << false << false << false << 2;
    QTest::newRow("a row kept, its button turned, the others alike: its own") << 1 << -1 << true << false << true << false << false << 1;
    QTest::newRow("a named row gone, every row alike: the next row") << 1 << 1 << true << false << false << true << false << 2;
    QTest::newRow("a named row moved to the top, its button turned: its own") << 2 << -1 << true << false << true << true << true << 2;
}

// The list is read again without the row whose button had the focus: the focus goes to what
// now stands where it stood, never to the list's search at its top nor to the app bar; of
// buttons that all say the same, the one at its place, not the first.
void FocusKeeperTest::aRowGoneLeavesTheFocusNearestItsPlace()
{
    QFETCH(int, pressed);
    QFETCH(int, gone);
    QFETCH(bool, sameWords);
    QFETCH(bool, endButton);
    QFETCH(bool, turned);
    QFETCH(bool, named);
    QFETCH(bool, movedUp);
    QFETCH(int, expected);
    ListStage stage(endButton);
    const QString label = sameWords ? u"پایان نشست"_s : u"ردیف %1"_s;
    const QList<int> keys{0, 1, 2, 3};
    stage.showRows(keys, label, named);
    stage.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&stage.window));
    stage.buttons.value(pressed)->setFocus(Qt::TabFocusReason);
    QCOMPARE(FocusMarks::markedControl(), stage.buttons.value(pressed).data());

    // Read again: the rows go while the read runs, and come back without the gone one.
    stage.hints->awaitContent();
    stage.hints->letGo(stage.list);
    stage.showRows({}, label, named);
    KORVATH_TRY_VERIFY(stage.hints->waiting());
    QList<int> left = keys;
    left.removeAll(gone);
    if (movedUp)
        left.move(left.indexOf(pressed), 0);
    stage.showRows(left, label, named);
    if (turned)
        stage.buttons.value(pressed)->setText(u"توقف انتشار"_s);
    stage.hints->settle();

    QWidget *want = stage.buttons.value(expected).data();
    QVERIFY(want);
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), want);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), want);
    QCOMPARE(FocusMarks::markedControl(), want);
    QVERIFY(!stage.hints->waiting());
}

void FocusKeeperTest::somethingShownAnewStartsAtItsFirstField_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("letGo");
    // Told as the load starts (showNextAnew, the part that loads settling), not as it settles.
    QTest::addColumn<bool>("told");
    QTest::newRow("its first field named, the old one let go") << true << true << false;
    QTest::newRow("its first field named, the focus still in the old") << true << false << false;
    QTest::newRow("its first Tab stop") << false << true << false;
    QTest::newRow("told, its first field named, the old one let go") << true << true << true;
    QTest::newRow("told, its first field named, the focus still in the old") << true << false << true;
    QTest::newRow("told, its first Tab stop") << false << true << true;
}

// Another page of the list, the next step of a form: the focus starts at its first field, even
// where a control like the pressed one (the same button of a pager) stands in the new. Only
// that once: the list read again afterwards keeps the focus where the reader took it.
void FocusKeeperTest::somethingShownAnewStartsAtItsFirstField()
{
    QFETCH(bool, named);
    QFETCH(bool, letGo);
    QFETCH(bool, told);
    ListStage stage(true);
    stage.showRows({0, 1}, u"ردیف %1"_s);
    stage.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&stage.window));
    stage.end->setFocus(Qt::TabFocusReason);
    // The reader is at the keyboard (a key nothing binds), whatever the cases before did: the
    // ring shows where the focus goes.
    QTest::keyClick(stage.end, Qt::Key_F20);
    stage.hints->awaitContent();
    // Found once the new page is there.
    if (told)
        stage.hints->showNextAnew([&stage, named]() -> QWidget * { return named ? stage.buttons.value(2).data() : nullptr; });
    if (letGo) {
        // The old page's pager goes with it.
        stage.hints->letGo(stage.end);
        stage.end->hide();
        KORVATH_TRY_VERIFY(stage.hints->waiting());
    }
    stage.showRows({2, 3}, u"ردیف %1"_s);
    // Hidden while it loaded, the search is no Tab stop to start at.
    stage.search->hide();
    QPointer<QAbstractButton> first = stage.buttons.value(2);
    if (told)
        stage.hints->settle();
    else
        stage.hints->settleAnew(named ? first.data() : nullptr);
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first.data()));
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first.data()));
    QCOMPARE(FocusMarks::markedControl(), static_cast<QWidget *>(first.data()));

    // The reader goes on to the second row, and the list is read again as it stands.
    stage.buttons.value(3)->setFocus(Qt::TabFocusReason);
    stage.hints->awaitContent();
    stage.hints->letGo(stage.list);
    stage.showRows({}, u"ردیف %1"_s);
    KORVATH_TRY_VERIFY(stage.hints->waiting());
    stage.showRows({2, 3}, u"ردیف %1"_s);
    stage.hints->settle();
    QPointer<QAbstractButton> kept = stage.buttons.value(3);
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(kept.data()));
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(kept.data()));
}

KORVATH_TEST_MAIN(FocusKeeperTest)
#include "focus_keeper_test.moc"
