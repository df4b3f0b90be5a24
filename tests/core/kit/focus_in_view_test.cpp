// The control the keyboard moves to comes into view before it is marked: a strip's card
// scrolls in from either side, in either direction of writing, and a control of a page's list
// stops clear of a bar that floats over the list, going down or up, from inside the list or
// from outside it. A click moves nothing. A control the program gives the focus comes into view
// while the keyboard is at work, a text input as a button, and stays where it is after a click.
#include "core/kit/focus_in_view.h"
#include "core/kit/focus_mark.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/sideways_strip.h"
#include "core/kit/theme.h"
#include "out_of_view.h"
#include "test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// Where the control falls outside a scroll area's view around it, or under the cover; empty
// when it stands whole in every view and clear of the cover.
QString outOfViewOrCovered(QWidget *control, const QWidget *cover = nullptr)
{
    if (const QString out = test::outOfView(control); !out.isEmpty())
        return control->objectName() + u" "_s + out;
    if (cover) {
        QWidget *window = control->window();
        const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
        const QRect over(cover->mapTo(window, QPoint(0, 0)), cover->size());
        if (at.intersects(over))
            return u"%1 lies under the bar"_s.arg(control->objectName());
    }
    return {};
}

// A page on a navigator: a list that scrolls, with a button above and below what it holds.
struct ScrollStage
{
    ScrollStage(Qt::LayoutDirection direction, int height)
    {
        window.setLayoutDirection(direction);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(navigator);
        auto *page = new QWidget;
        auto *pageColumn = new QVBoxLayout(page);
        pageColumn->setContentsMargins(0, 0, 0, 0);
        scroll = PortalPageChrome::pageScroll();
        pageColumn->addWidget(scroll);
        auto *list = new QWidget;
        rows = new QVBoxLayout(list);
        rows->setSpacing(16);
        scroll->setWidget(list);
        navigator->setRoot(page);
        window.resize(460, height);
    }

    void show()
    {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, test::waitCapMs));
    }

    QPushButton *add(const QString &name)
    {
        auto *made = new QPushButton(name);
        made->setObjectName(name);
        rows->addWidget(made);
        return made;
    }

    QWidget window;
    PageNavigator *navigator = new PageNavigator;
    QScrollArea *scroll = nullptr;
    QVBoxLayout *rows = nullptr;
};

} // namespace

class FocusInViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ThemeController::instance(); }
    void cleanup() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void aStripBringsTheFocusedCardIn_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("right to left") << Qt::RightToLeft;
        QTest::newRow("left to right") << Qt::LeftToRight;
    }

    // Tab goes through a strip of cards wider than the window and back with Shift+Tab: each
    // card's button stands whole in the strip's view and in the page's, and shows the ring.
    void aStripBringsTheFocusedCardIn()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QGuiApplication::setLayoutDirection(direction);
        ScrollStage stage(direction, 500);
        QPushButton *above = stage.add(u"above"_s);
        QList<QWidget *> cards;
        QList<QPushButton *> buttons;
        for (int i = 0; i < 6; ++i) {
            auto *card = new QWidget;
            card->setFixedSize(180, 140);
            auto *inside = new QVBoxLayout(card);
            inside->addStretch();
            auto *full = new QPushButton(u"card %1"_s.arg(i));
            full->setObjectName(u"card %1"_s.arg(i));
            inside->addWidget(full);
            cards.append(card);
            buttons.append(full);
        }
        auto *strip = new SidewaysStrip(cards, 12, 12);
        stage.rows->addWidget(strip);
        QPushButton *below = stage.add(u"below"_s);
        stage.show();
        QCOMPARE(strip->scrollArea()->horizontalScrollBar()->value(), 0);

        above->setFocus(Qt::TabFocusReason);
        for (QPushButton *button : std::as_const(buttons)) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), button);
            const QString problem = outOfViewOrCovered(button);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            QCOMPARE(FocusMarks::markedControl(), button);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), below);
        for (qsizetype i = buttons.size() - 1; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), buttons.at(i));
            const QString problem = outOfViewOrCovered(buttons.at(i));
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        // The first card is back where the strip began.
        QCOMPARE(strip->scrollArea()->horizontalScrollBar()->value(), 0);
    }

    void aControlStopsClearOfAFloatingBar_data()
    {
        QTest::addColumn<bool>("atTheFoot");
        QTest::newRow("a bar over the foot of the list") << true;
        QTest::newRow("a bar over the head of the list") << false;
    }

    // Tab down a list under a floating bar and back up, then in from outside the list (where
    // Qt scrolls nothing): every control stops whole in the view and clear of the bar.
    void aControlStopsClearOfAFloatingBar()
    {
        QFETCH(bool, atTheFoot);
        ScrollStage stage(Qt::RightToLeft, 600);
        QList<QPushButton *> buttons;
        for (int i = 0; i < 14; ++i)
            buttons.append(stage.add(u"row %1"_s.arg(i)));
        // The list leaves room for the bar at its end, as a page under it does.
        stage.rows->setContentsMargins(0, atTheFoot ? 0 : 144, 0, atTheFoot ? 144 : 0);
        // The bar and its own control float over the window; nothing of the page knows it.
        auto *bar = new QWidget(&stage.window);
        bar->setGeometry(0, atTheFoot ? 600 - 120 : 0, 460, 120);
        QPushButton *barControl = new QPushButton(u"bar"_s, bar);
        barControl->setObjectName(u"bar"_s);
        barControl->setGeometry(20, 40, 120, 40);
        markFloatingOverPages(bar);
        stage.show();
        bar->raise();
        QScrollBar *bars = stage.scroll->verticalScrollBar();
        if (!atTheFoot)
            bars->setValue(bars->maximum());

        const QList<QPushButton *> way = [&] {
            QList<QPushButton *> ordered = buttons;
            if (!atTheFoot)
                std::reverse(ordered.begin(), ordered.end());
            return ordered;
        }();
        const Qt::Key onward = atTheFoot ? Qt::Key_Tab : Qt::Key_Backtab;
        const Qt::Key back = atTheFoot ? Qt::Key_Backtab : Qt::Key_Tab;
        way.first()->setFocus(Qt::TabFocusReason);
        for (QPushButton *button : way.mid(1)) {
            QTest::keyClick(QApplication::focusWidget(), onward);
            QCOMPARE(QApplication::focusWidget(), button);
            const QString problem = outOfViewOrCovered(button, bar);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        // Out to the bar, then in again from the other end of the list.
        QTest::keyClick(QApplication::focusWidget(), onward);
        QCOMPARE(QApplication::focusWidget(), barControl);
        bars->setValue(atTheFoot ? bars->maximum() : 0);
        QTest::keyClick(QApplication::focusWidget(), onward);
        QCOMPARE(QApplication::focusWidget(), way.first());
        QString problem = outOfViewOrCovered(way.first(), bar);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // And back in from the bar to the far end.
        QTest::keyClick(QApplication::focusWidget(), back);
        QCOMPARE(QApplication::focusWidget(), barControl);
        bars->setValue(atTheFoot ? 0 : bars->maximum());
        QTest::keyClick(QApplication::focusWidget(), back);
        QCOMPARE(QApplication::focusWidget(), way.last());
        problem = outOfViewOrCovered(way.last(), bar);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A click on a control half out of view gives it the focus and leaves the list where it is.
    void aClickMovesNothing()
    {
        ScrollStage stage(Qt::RightToLeft, 300);
        QList<QPushButton *> buttons;
        for (int i = 0; i < 8; ++i)
            buttons.append(stage.add(u"row %1"_s.arg(i)));
        stage.show();
        QPushButton *cut = nullptr;
        for (QPushButton *button : std::as_const(buttons)) {
            const int top = button->mapTo(stage.scroll->viewport(), QPoint(0, 0)).y();
            if (top < stage.scroll->viewport()->height() && top + button->height() > stage.scroll->viewport()->height())
                cut = button;
        }
        QVERIFY(cut);
        QTest::mouseClick(cut, Qt::LeftButton, {}, QPoint(cut->width() / 2, 4));
        QCOMPARE(QApplication::focusWidget(), cut);
        QCOMPARE(stage.scroll->verticalScrollBar()->value(), 0);
    }

    void aFocusGivenComesIntoViewForTheKeyboard_data()
    {
        QTest::addColumn<bool>("textInput");
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("a button, the keyboard at work") << false << true;
        QTest::newRow("a text input, the keyboard at work") << true << true;
        QTest::newRow("a button, after a click") << false << false;
        QTest::newRow("a text input, after a click") << true << false;
    }

    // The program hands the focus to a control below the view (a place kept once what stood there
    // went): where the keyboard is at work, the control comes whole into view, ring or none;
    // after a click the list stays under the pointer.
    void aFocusGivenComesIntoViewForTheKeyboard()
    {
        QFETCH(bool, textInput);
        QFETCH(bool, keyboard);
        ScrollStage stage(Qt::RightToLeft, 300);
        QPushButton *first = stage.add(u"row 0"_s);
        for (int i = 1; i < 8; ++i)
            stage.add(u"row %1"_s.arg(i));
        QWidget *given = textInput ? static_cast<QWidget *>(new QLineEdit) : new QPushButton(u"given"_s);
        given->setObjectName(u"given"_s);
        stage.rows->addWidget(given);
        stage.show();
        if (keyboard) {
            first->setFocus(Qt::TabFocusReason);
            QTest::keyClick(first, Qt::Key_Down);
        } else {
            QTest::mouseClick(first, Qt::LeftButton);
        }
        QCOMPARE(stage.scroll->verticalScrollBar()->value(), 0);
        QVERIFY(!test::outOfView(given).isEmpty());

        giveFocusInView(given);
        QCOMPARE(QApplication::focusWidget(), given);
        if (keyboard) {
            const QString problem = outOfViewOrCovered(given);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        } else {
            QCOMPARE(stage.scroll->verticalScrollBar()->value(), 0);
        }
    }
};

KORVATH_TEST_MAIN(FocusInViewTest)
#include "focus_in_view_test.moc"
