// A click on a part of a window that takes no focus keeps the keyboard's place there: the next
// Tab goes to the first Tab stop after the place pressed, Shift+Tab to the last one before it,
// and the stop reached is marked. A click on a control that takes the focus, a focus moved
// since, or a press on a scroll bar leaves Tab to go on from the focused control.
#include "core/kit/focus_mark.h"
#include "core/kit/keyboard_place.h"
#include "test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// A widget with its text as its name, as the rows below name it.
template<typename Widget>
Widget *named(const QString &name)
{
    auto *made = new Widget(name);
    made->setObjectName(name);
    made->setMinimumHeight(40);
    return made;
}

QString focusedObjectName()
{
    const QWidget *focused = QApplication::focusWidget();
    return focused ? focused->objectName() : u"(nothing)"_s;
}

// A window's first control, then a page that scrolls: a line of text, a button, a card of text
// with a button, and a last button; the page takes the focus only to hear its keys.
struct PlaceStage
{
    PlaceStage()
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(first);
        page->setObjectName(u"page"_s);
        auto *pageColumn = new QVBoxLayout(page);
        pageColumn->addWidget(intro);
        pageColumn->addWidget(before);
        auto *cardColumn = new QVBoxLayout(card);
        card->setObjectName(u"card"_s);
        cardColumn->addWidget(caption);
        cardColumn->addWidget(open);
        pageColumn->addWidget(card);
        pageColumn->addWidget(after);
        pageColumn->addSpacing(1200);
        scroll->setWidgetResizable(true);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidget(page);
        column->addWidget(scroll, 1);
        window.resize(460, 600);
    }

    QWidget window;
    QPushButton *first = named<QPushButton>(u"first"_s);
    QScrollArea *scroll = new QScrollArea;
    QWidget *page = new QWidget;
    QLabel *intro = named<QLabel>(u"intro"_s);
    QPushButton *before = named<QPushButton>(u"before"_s);
    QWidget *card = new QWidget;
    QLabel *caption = named<QLabel>(u"caption"_s);
    QPushButton *open = named<QPushButton>(u"open"_s);
    QPushButton *after = named<QPushButton>(u"after"_s);
};

} // namespace

class KeyboardPlaceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        FocusMarks::install();
    }

    void tabGoesOnFromThePlaceClicked_data()
    {
        QTest::addColumn<QString>("focusedFirst"); // empty: nothing has the focus
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("then");         // what happens between the click and the key
        QTest::addColumn<QString>("tab");          // where Tab goes
        QTest::addColumn<QString>("backtab");      // where Shift+Tab goes instead
        QTest::newRow("the caption, nothing focused") << QString() << u"caption"_s << QString() << u"open"_s << u"before"_s;
        QTest::newRow("the caption, a control far away focused")
            << u"after"_s << u"caption"_s << QString() << u"open"_s << u"before"_s;
        QTest::newRow("a line of text at the page's top") << QString() << u"intro"_s << QString() << u"before"_s << u"first"_s;
        QTest::newRow("the card's ground, the page holding the focus for its keys")
            << u"page"_s << u"card"_s << QString() << u"open"_s << u"before"_s;
        QTest::newRow("a control that takes the focus") << u"after"_s << u"before"_s << QString() << u"open"_s << u"first"_s;
        QTest::newRow("the focus moved since the click") << QString() << u"caption"_s << u"focus after"_s << u"first"_s
                                                         << u"open"_s;
        QTest::newRow("the part clicked went since") << QString() << u"caption"_s << u"caption goes"_s << u"open"_s
                                                     << u"before"_s;
        QTest::newRow("a press on the scroll bar keeps nothing") << u"before"_s << u"scroll bar"_s << QString()
                                                                 << u"open"_s << u"first"_s;
    }

    void tabGoesOnFromThePlaceClicked()
    {
        QFETCH(QString, focusedFirst);
        QFETCH(QString, clicked);
        QFETCH(QString, then);
        QFETCH(QString, tab);
        QFETCH(QString, backtab);
        for (const bool forward : {true, false}) {
            PlaceStage stage;
            stage.window.show();
            stage.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
            if (!focusedFirst.isEmpty()) {
                auto *focused = stage.window.findChild<QWidget *>(focusedFirst);
                QVERIFY(focused);
                focused->setFocus(Qt::TabFocusReason);
                QCOMPARE(QApplication::focusWidget(), focused);
            }
            if (clicked == u"scroll bar"_s) {
                QScrollBar *bar = stage.scroll->verticalScrollBar();
                QVERIFY(bar->isVisible());
                QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 4));
            } else {
                auto *target = stage.window.findChild<QWidget *>(clicked);
                QVERIFY(target);
                QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, 4));
            }
            if (then == u"focus after"_s)
                stage.after->setFocus(Qt::OtherFocusReason);
            else if (then == u"caption goes"_s)
                delete stage.caption;
            QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : &stage.window;
            QTest::keyClick(receiver, forward ? Qt::Key_Tab : Qt::Key_Backtab);
            QCOMPARE(focusedObjectName(), forward ? tab : backtab);
            // The keyboard moved it: the stop shows its mark.
            QCOMPARE(FocusMarks::markedControl(), QApplication::focusWidget());
            // Used once: the Tab after it goes on from the stop.
            QVERIFY(!KeyboardPlace::kept());
        }
    }
};

KORVATH_TEST_MAIN(KeyboardPlaceTest)
#include "keyboard_place_test.moc"
