// The press sweep's checks of the keyboard's place see what they are about: a widget out of its
// scroll area's view or under what floats over it, a field's message that appeared and not a red
// badge of a card, a pushed page with no way back, an answer said again where the reader is, and
// where the focus may be after a press: on the pressed control, its counterpart or a neighbour,
// and nowhere else on the page.
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include "place_checks.h"
#include "test_main.h"
#include "wait_until.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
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
    void keptPlace_data();
    void keptPlace();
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

namespace {

// A list as the console shows one: a search field with its clearing button, four rows of the
// same two actions, a pager's next button. Row n's actions are "edit n" and "delete n".
struct ListPage
{
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);
    QHash<QString, QPointer<QWidget>> named;

    ListPage()
    {
        auto *field = new QWidget;
        auto *fieldColumn = new QVBoxLayout(field);
        auto *search = new QLineEdit;
        search->setObjectName(u"search"_s);
        fieldColumn->addWidget(search);
        named.insert(u"search"_s, search);
        auto *clear = new QPushButton(u"پاک کردن"_s);
        fieldColumn->addWidget(clear);
        named.insert(u"clear"_s, clear);
        column->addWidget(field);
        for (int row = 0; row < 4; ++row)
            column->addWidget(makeRow(row));
        auto *next = new QPushButton(u"بعدی"_s);
        column->addWidget(next);
        named.insert(u"next"_s, next);
    }

    QWidget *makeRow(int row)
    {
        auto *line = new QWidget;
        line->setObjectName(u"row"_s);
        auto *actions = new QHBoxLayout(line);
        for (const QString &action : {u"edit"_s, u"delete"_s}) {
            auto *button = new QPushButton(action == u"edit"_s ? u"ویرایش"_s : u"حذف"_s);
            button->setObjectName(action);
            actions->addWidget(button);
            named.insert(u"%1 %2"_s.arg(action).arg(row), button);
        }
        return line;
    }

    QWidget *rowOf(int row) const { return named.value(u"edit %1"_s.arg(row))->parentWidget(); }
    QList<QPointer<QWidget>> scope() { return {&window}; }
};

} // namespace

void PlaceChecksTest::keptPlace_data()
{
    // "delete 1" is pressed (unless another is named); then the list changes so, and the focus
    // goes to `focus`.
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("kept");
    QTest::newRow("on the pressed control") << u"delete 1"_s << QString() << u"delete 1"_s << true;
    QTest::newRow("on the stop before it") << u"delete 1"_s << QString() << u"edit 1"_s << true;
    QTest::newRow("on the stop after it") << u"delete 1"_s << QString() << u"edit 2"_s << true;
    QTest::newRow("on the same action two rows down") << u"delete 1"_s << QString() << u"delete 3"_s << false;
    QTest::newRow("on the search field") << u"delete 1"_s << QString() << u"search"_s << false;
    QTest::newRow("on the pager") << u"delete 1"_s << QString() << u"next"_s << false;
    QTest::newRow("the row made anew: on its action") << u"delete 1"_s << u"row made anew"_s << u"delete 1"_s << true;
    QTest::newRow("the row made anew: on the next row's action") << u"delete 1"_s << u"row made anew"_s << u"delete 2"_s << false;
    QTest::newRow("the row gone: on the control now in its place") << u"delete 1"_s << u"row gone"_s << u"edit 2"_s << true;
    QTest::newRow("the row gone: on the stop before its place") << u"delete 1"_s << u"row gone"_s << u"delete 0"_s << true;
    QTest::newRow("the row gone: on the row after the next") << u"delete 1"_s << u"row gone"_s << u"edit 3"_s << false;
    QTest::newRow("the row gone: on the search field") << u"delete 1"_s << u"row gone"_s << u"search"_s << false;
    QTest::newRow("drawn anew as another kind") << u"delete 1"_s << u"another kind"_s << u"delete 1"_s << true;
    QTest::newRow("its row made anew, its state turned: on its action") << u"delete 1"_s << u"turned"_s << u"delete 1"_s << true;
    QTest::newRow("its row made anew, its state turned: on a row further down") << u"delete 1"_s << u"turned"_s << u"delete 3"_s << false;
    QTest::newRow("a confirmation in its place") << u"delete 1"_s << u"confirmation"_s << u"confirmation"_s << true;
    QTest::newRow("what came up, on the last of it") << u"delete 1"_s << u"confirmation"_s << u"undo"_s << true;
    QTest::newRow("what came up, on the row after") << u"delete 1"_s << u"confirmation"_s << u"delete 2"_s << false;
    QTest::newRow("a list anew from its item: on the first new item") << u"delete 1"_s << u"list anew"_s << u"delete 5"_s << true;
    QTest::newRow("a list anew from its item: on another new item") << u"delete 1"_s << u"list anew"_s << u"edit 6"_s << false;
    QTest::newRow("a step opened: its first field, past a choice") << u"delete 1"_s << u"step"_s << u"step field"_s << true;
    QTest::newRow("a step opened: its second field") << u"delete 1"_s << u"step"_s << u"step note"_s << false;
    QTest::newRow("a field in error, its field") << u"delete 1"_s << u"refused"_s << u"search"_s << true;
    QTest::newRow("a field in error, another stop") << u"delete 1"_s << u"refused"_s << u"edit 0"_s << false;
    QTest::newRow("a field in error, its second control") << u"delete 1"_s << u"refused"_s << u"clear"_s << false;
    QTest::newRow("the last stop disabled: on the stop before it") << u"next"_s << u"disabled"_s << u"delete 3"_s << true;
    QTest::newRow("the last stop disabled: on the search field") << u"next"_s << u"disabled"_s << u"search"_s << false;
    QTest::newRow("the last stop hidden, another in its place") << u"next"_s << u"previous instead"_s << u"previous"_s << true;
    QTest::newRow("the first stop disabled: on the stop after it") << u"search"_s << u"disabled"_s << u"clear"_s << true;
    QTest::newRow("the first stop disabled: on the pager") << u"search"_s << u"disabled"_s << u"next"_s << false;
}

void PlaceChecksTest::keptPlace()
{
    QFETCH(QString, pressed);
    QFETCH(QString, change);
    QFETCH(QString, focus);
    QFETCH(bool, kept);

    ListPage page;
    page.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.window, waitCapMs));
    // A row whose action says the turned words already.
    if (change == u"turned"_s)
        qobject_cast<QPushButton *>(page.named.value(u"delete 3"_s).data())->setText(u"بازگرداندن"_s);
    const PressedPlace before = pressedPlace(page.scope(), page.named.value(pressed));
    QCOMPARE(before.stops.value(before.at), page.named.value(pressed));
    QList<QPointer<QWidget>> messages;
    if (change == u"disabled"_s) {
        page.named.value(pressed)->setEnabled(false);
    } else if (change == u"previous instead"_s) {
        // A pager at its last page: its next button goes, the previous one comes.
        page.named.value(pressed)->hide();
        auto *previous = new QPushButton(u"قبلی"_s);
        page.column->addWidget(previous);
        page.named.insert(u"previous"_s, previous);
    } else if (change == u"row made anew"_s) {
        QWidget *row = page.rowOf(1);
        // The layout hands back the item it held the old row in.
        delete page.column->replaceWidget(row, page.makeRow(1));
        delete row;
    } else if (change == u"turned"_s) {
        // The list made anew, row 1's action saying what it does now, row 2's what row 1's
        // said: the words alone would take row 2's for it.
        for (int row = 0; row < 4; ++row) {
            QWidget *old = page.rowOf(row);
            delete page.column->replaceWidget(old, page.makeRow(row));
            delete old;
        }
        for (int row = 2; row < 4; ++row)
            qobject_cast<QPushButton *>(page.named.value(u"delete %1"_s.arg(row)).data())->setText(u"بازگرداندن"_s);
        qobject_cast<QPushButton *>(page.named.value(u"delete 1"_s).data())->setText(u"بازگرداندن"_s);
        qobject_cast<QPushButton *>(page.named.value(u"delete 2"_s).data())->setText(u"حذف"_s);
    } else if (change == u"row gone"_s) {
        delete page.rowOf(1);
    } else if (change == u"another kind"_s) {
        QWidget *pressed = page.named.value(u"delete 1"_s);
        auto *drawn = new QToolButton;
        drawn->setObjectName(u"delete"_s);
        drawn->setText(u"حذف"_s);
        drawn->setFocusPolicy(Qt::StrongFocus);
        delete pressed->parentWidget()->layout()->replaceWidget(pressed, drawn);
        delete pressed;
        page.named.insert(u"delete 1"_s, drawn);
    } else if (change == u"confirmation"_s) {
        page.named.value(u"delete 1"_s)->hide();
        QWidget *row = page.rowOf(1);
        for (const QString &name : {u"confirmation"_s, u"undo"_s}) {
            auto *button = new QPushButton(name);
            row->layout()->addWidget(button);
            page.named.insert(name, button);
        }
    } else if (change == u"list anew"_s) {
        // Another list in place of the rows: an action to go up, then rows 5 and 6.
        for (int row = 0; row < 4; ++row)
            delete page.rowOf(row);
        auto *up = new QPushButton(u"بالا"_s);
        page.column->insertWidget(1, up);
        page.column->insertWidget(2, page.makeRow(5));
        page.column->insertWidget(3, page.makeRow(6));
        // Their labels are their own, as the cards of another folder.
        for (int row : {5, 6}) {
            for (const QString &action : {u"edit"_s, u"delete"_s})
                qobject_cast<QPushButton *>(page.named.value(u"%1 %2"_s.arg(action).arg(row)).data())->setText(u"%1 %2"_s.arg(action).arg(row));
        }
    } else if (change == u"step"_s) {
        // The next step of a form in the row's place: a choice, two fields and its button.
        page.named.value(u"delete 1"_s)->hide();
        QWidget *row = page.rowOf(1);
        page.named.insert(u"step choice"_s, new QPushButton(u"ایمیل"_s));
        page.named.insert(u"step field"_s, new QLineEdit);
        page.named.insert(u"step note"_s, new QLineEdit);
        page.named.insert(u"step send"_s, new QPushButton(u"ارسال"_s));
        for (const QString &name : {u"step choice"_s, u"step field"_s, u"step note"_s, u"step send"_s})
            row->layout()->addWidget(page.named.value(name));
    } else if (change == u"refused"_s) {
        // The search field in error: its message under its two controls.
        auto *message = new TextBlock(u"این قسمت را تکمیل کنید."_s);
        page.named.value(u"search"_s)->parentWidget()->layout()->addWidget(message);
        messages << message;
    }
    QVERIFY(waitUntil([&page] { return page.window.layout()->geometry().isValid(); }));
    QWidget *target = page.named.value(focus);
    QVERIFY2(target && target->isVisible(), qPrintable(focus));
    QCOMPARE(korvath::test::keptPlace(before, page.scope(), target, messages), kept);
}

KORVATH_TEST_MAIN(PlaceChecksTest)
#include "place_checks_test.moc"
