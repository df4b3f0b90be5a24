// The press sweep's checks of the keyboard's place see what they are about: a widget out of its
// scroll area's view or under what floats over it, a field's message that appeared and not a red
// badge of a card, a pushed page with no way back, an answer said again where the reader is.
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include "place_checks.h"
#include "test_main.h"
#include "wait_until.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

class PlaceChecksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whereHidden_data();
    void whereHidden();
    void fieldMessagesNotBadges();
    void wayBack();
    void saidAgainInView_data();
    void saidAgainInView();
};

void PlaceChecksTest::whereHidden_data()
{
    // A view of rows 0–200 (of 1,000) at the top of a 300 high window; a bar floats over rows
    // 150–200 of it when asked.
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("floating");
    QTest::addColumn<bool>("inView");
    QTest::addColumn<bool>("under");
    QTest::newRow("whole in view") << 20 << 40 << false << true << false;
    QTest::newRow("below the view") << 400 << 40 << false << false << false;
    QTest::newRow("cut by the view's foot") << 180 << 40 << false << false << false;
    QTest::newRow("above the view") << -60 << 40 << false << false << false;
    QTest::newRow("longer than the view, its start shown") << 20 << 500 << false << true << false;
    QTest::newRow("longer than the view, filling it") << -100 << 500 << false << true << false;
    QTest::newRow("longer than the view, its start below it") << 250 << 500 << false << false << false;
    QTest::newRow("in view, clear of the bar") << 20 << 40 << true << true << false;
    QTest::newRow("in view, under the bar") << 130 << 40 << true << false << true;
}

void PlaceChecksTest::whereHidden()
{
    QFETCH(int, top);
    QFETCH(int, height);
    QFETCH(bool, floating);
    QFETCH(bool, inView);
    QFETCH(bool, under);

    QWidget window;
    window.resize(300, 300);
    auto *area = new QScrollArea(&window);
    area->setFrameShape(QFrame::NoFrame);
    area->setGeometry(0, 0, 300, 200);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->resize(300, 1000);
    area->setWidget(content);
    // The content scrolled by 100 rows: a widget at `top` in the view stands at `top` + 100.
    area->verticalScrollBar()->setValue(100);
    auto *widget = new QWidget(content);
    widget->setGeometry(10, top + 100, 200, height);
    auto *bar = new QWidget(&window);
    bar->setGeometry(0, 150, 300, 50);
    bar->setVisible(floating);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, waitCapMs));
    QCOMPARE(area->verticalScrollBar()->value(), 100);

    bool covered = !under;
    const QString where = korvath::test::whereHidden(widget, floating ? QList<QWidget *>{bar} : QList<QWidget *>(), &covered);
    QVERIFY2(where.isEmpty() == inView, qPrintable(where));
    QCOMPARE(covered, under);
}

void PlaceChecksTest::fieldMessagesNotBadges()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *field = new QWidget;
    auto *fieldColumn = new QVBoxLayout(field);
    fieldColumn->addWidget(new QLineEdit);
    auto *message = new TextBlock(u"این قسمت را تکمیل کنید."_s);
    message->setColor([](const Theme &theme) { return theme.colors.error; });
    fieldColumn->addWidget(message);
    column->addWidget(field);
    // A card the keyboard presses, with a badge in the error colour.
    auto *card = new QWidget;
    card->setFocusPolicy(Qt::StrongFocus);
    auto *badge = new TextBlock(u"فوری"_s, card);
    badge->setColor([](const Theme &theme) { return theme.colors.error; });
    column->addWidget(card);
    // A line in the ordinary colour says nothing wrong.
    auto *plain = new TextBlock(u"نام"_s);
    column->addWidget(plain);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, waitCapMs));

    QHash<QWidget *, QString> shown = shownAnswerTexts();
    QCOMPARE(shown.value(message), message->text());
    QVERIFY(!shown.contains(badge));
    QVERIFY(!shown.contains(plain));

    message->hide();
    shown = shownAnswerTexts();
    QVERIFY(!shown.contains(message));
}

void PlaceChecksTest::saidAgainInView_data()
{
    // A card out of view says a title and its message; what is in view says `shown`.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("said");
    const QString message = u"اشتراک\u200cگذاری در این دستگاه در دسترس نیست."_s;
    QTest::newRow("its message") << message << true;
    QTest::newRow("its message without the joiner") << QString(message).remove(QChar(0x200C)) << true;
    QTest::newRow("only its title") << u"عملیات انجام نشد"_s << false;
    QTest::newRow("another message") << u"پیوند مطلب کپی شد."_s << false;
    QTest::newRow("nothing") << QString() << false;
}

void PlaceChecksTest::saidAgainInView()
{
    QFETCH(QString, shown);
    QFETCH(bool, said);

    QWidget card;
    new TextBlock(u"عملیات انجام نشد"_s, &card);
    new TextBlock(u"اشتراک\u200cگذاری در این دستگاه در دسترس نیست."_s, &card);
    QWidget snack;
    snack.setAccessibleName(shown);
    QCOMPARE(saidElsewhere(&card, {&snack}), said);
    // Nothing is said elsewhere by itself.
    QVERIFY(!saidElsewhere(&card, {&card}));
}

void PlaceChecksTest::wayBack()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *navigator = new PageNavigator;
    column->addWidget(navigator);
    window.resize(360, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, waitCapMs));
    navigator->setRoot(new QWidget, u"root"_s);

    auto *framed = new QWidget;
    PortalPageChrome::pageFrame(framed, u"جدول کامل"_s, new QWidget);
    navigator->push(framed, u"framed"_s);
    QVERIFY(waitUntil([framed] { return framed->isVisible(); }));
    QVERIFY(offersWayBack(framed));

    auto *bare = new QWidget;
    auto *bareColumn = new QVBoxLayout(bare);
    bareColumn->addWidget(new TextBlock(u"جدول کامل"_s));
    navigator->push(bare, u"bare"_s);
    QVERIFY(waitUntil([bare] { return bare->isVisible(); }));
    QVERIFY(!offersWayBack(bare));
}

KORVATH_TEST_MAIN(PlaceChecksTest)
#include "place_checks_test.moc"
