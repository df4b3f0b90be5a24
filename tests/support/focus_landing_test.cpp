// Where the press sweep lets the keyboard be after a press, on a list as the console shows one:
// on the pressed control where it stands, made anew or turned; on its counterpart (what came up
// beside it or in its stead); on the nearest like control once it went (the next row's, the
// previous row's after the last, never the pager); on the first field in error of a refused
// form; and nowhere else.
#include "core/kit/text_block.h"

#include "focus_landing.h"
#include "test_main.h"
#include "wait_until.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

class FocusLandingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptPlace_data();
    void keptPlace();
};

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
        // The pager: its previous button shows once there is a page before.
        pager = new QWidget;
        pager->setObjectName(u"pager"_s);
        auto *turns = new QHBoxLayout(pager);
        auto *previous = new QPushButton(u"قبلی"_s);
        previous->setObjectName(u"previousPage"_s);
        previous->hide();
        turns->addWidget(previous);
        named.insert(u"previous"_s, previous);
        auto *next = new QPushButton(u"بعدی"_s);
        next->setObjectName(u"nextPage"_s);
        turns->addWidget(next);
        named.insert(u"next"_s, next);
        column->addWidget(pager);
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
    // Every row made anew, as a list read again makes them, but those in `without`.
    void rebuild(const QList<int> &without = {})
    {
        for (int row = 0; row < 4; ++row) {
            QWidget *old = rowOf(row);
            if (!without.contains(row))
                delete column->replaceWidget(old, makeRow(row));
            delete old;
        }
    }
    QList<QPointer<QWidget>> scope() { return {&window}; }
    QWidget *pager = nullptr;
};

} // namespace

void FocusLandingTest::keptPlace_data()
{
    // "delete 1" is pressed (unless another is named); then the list changes so, and the focus
    // goes to `focus`.
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("kept");
    QTest::newRow("on the pressed control") << u"delete 1"_s << QString() << u"delete 1"_s << true;
    QTest::newRow("it stands: on the stop before it") << u"delete 1"_s << QString() << u"edit 1"_s << false;
    QTest::newRow("it stands: on the stop after it") << u"delete 1"_s << QString() << u"edit 2"_s << false;
    QTest::newRow("it stands: on the same action on the next row") << u"delete 1"_s << QString() << u"delete 2"_s << false;
    QTest::newRow("on the search field") << u"delete 1"_s << QString() << u"search"_s << false;
    QTest::newRow("on the pager") << u"delete 1"_s << QString() << u"next"_s << false;
    QTest::newRow("the row made anew: on its action") << u"delete 1"_s << u"row made anew"_s << u"delete 1"_s << true;
    QTest::newRow("the row made anew: on the next row's action") << u"delete 1"_s << u"row made anew"_s << u"delete 2"_s << false;
    QTest::newRow("the row gone: on the next row's same action") << u"delete 1"_s << u"row gone"_s << u"delete 2"_s << true;
    QTest::newRow("the row gone: on the next row's other action") << u"delete 1"_s << u"row gone"_s << u"edit 2"_s << false;
    QTest::newRow("the row gone: on the row before's same action") << u"delete 1"_s << u"row gone"_s << u"delete 0"_s << false;
    QTest::newRow("the row gone: on the search field") << u"delete 1"_s << u"row gone"_s << u"search"_s << false;
    QTest::newRow("the last row gone: on the row before's same action") << u"delete 3"_s << u"row gone"_s << u"delete 2"_s << true;
    QTest::newRow("the last row gone: on the pager") << u"delete 3"_s << u"row gone"_s << u"next"_s << false;
    QTest::newRow("the list emptied: on the control before it") << u"delete 0"_s << u"emptied"_s << u"clear"_s << true;
    QTest::newRow("the list emptied: on the search field") << u"delete 0"_s << u"emptied"_s << u"search"_s << false;
    QTest::newRow("drawn anew as another kind") << u"delete 1"_s << u"another kind"_s << u"delete 1"_s << true;
    QTest::newRow("its row made anew, its state turned: on its action") << u"delete 1"_s << u"turned"_s << u"delete 1"_s << true;
    QTest::newRow("its row made anew, its state turned: on the row of its old words") << u"delete 1"_s << u"turned"_s << u"delete 2"_s << false;
    QTest::newRow("its row made anew, its state turned: on a row further down") << u"delete 1"_s << u"turned"_s << u"delete 3"_s << false;
    QTest::newRow("a confirmation in its place") << u"delete 1"_s << u"confirmation"_s << u"confirmation"_s << true;
    QTest::newRow("what came up, on the last of it") << u"delete 1"_s << u"confirmation"_s << u"undo"_s << false;
    QTest::newRow("what came up, on the row after") << u"delete 1"_s << u"confirmation"_s << u"delete 2"_s << false;
    QTest::newRow("a list anew from its item: on the first new item") << u"delete 1"_s << u"list anew"_s << u"delete 5"_s << true;
    QTest::newRow("a list anew from its item: on another new item") << u"delete 1"_s << u"list anew"_s << u"edit 6"_s << false;
    QTest::newRow("a step opened: its first field, past a choice") << u"delete 1"_s << u"step"_s << u"step field"_s << true;
    QTest::newRow("a step opened: its second field") << u"delete 1"_s << u"step"_s << u"step note"_s << false;
    QTest::newRow("a field in error, its field") << u"delete 1"_s << u"refused"_s << u"search"_s << true;
    QTest::newRow("a field in error, the pressed control") << u"delete 1"_s << u"refused"_s << u"delete 1"_s << false;
    QTest::newRow("a field in error, another stop") << u"delete 1"_s << u"refused"_s << u"edit 0"_s << false;
    QTest::newRow("a field in error, its second control") << u"delete 1"_s << u"refused"_s << u"clear"_s << false;
    QTest::newRow("a message under choices, the pressed control") << u"delete 1"_s << u"under choices"_s << u"delete 1"_s << true;
    QTest::newRow("a message under choices, the stop after") << u"delete 1"_s << u"under choices"_s << u"edit 2"_s << false;
    QTest::newRow("the last row made anew without it: on the row before's same action") << u"delete 3"_s << u"rebuilt without it"_s << u"delete 2"_s << true;
    QTest::newRow("the last row made anew without it: on the first row's same action") << u"delete 3"_s << u"rebuilt without it"_s << u"delete 0"_s << false;
    QTest::newRow("the last row made anew without it: on the pager") << u"delete 3"_s << u"rebuilt without it"_s << u"next"_s << false;
    QTest::newRow("the last page: on the pager's other button") << u"next"_s << u"last page"_s << u"previous"_s << true;
    QTest::newRow("the last page: on its first item") << u"next"_s << u"last page"_s << u"edit 7"_s << false;
    QTest::newRow("the last page, its pager made anew: on the pager's other button") << u"next"_s << u"last page, pager anew"_s << u"previous"_s << true;
    QTest::newRow("the last page, its pager made anew: on its first item") << u"next"_s << u"last page, pager anew"_s << u"edit 7"_s << false;
    QTest::newRow("an empty page left for one row: on the row's last control") << u"previous"_s << u"one row after none"_s << u"delete 9"_s << true;
    QTest::newRow("an empty page left for one row: on the row's first control") << u"previous"_s << u"one row after none"_s << u"edit 9"_s << true;
    QTest::newRow("an empty page left for one row: on the control before") << u"previous"_s << u"one row after none"_s << u"clear"_s << true;
    QTest::newRow("an empty page left for one row: on the search field") << u"previous"_s << u"one row after none"_s << u"search"_s << false;
    QTest::newRow("a page from its top: on its first item") << u"next"_s << u"next page"_s << u"edit 7"_s << true;
    QTest::newRow("a page from its top: on the pager") << u"next"_s << u"next page"_s << u"next"_s << true;
    QTest::newRow("a page from its top: on its last item") << u"next"_s << u"next page"_s << u"delete 8"_s << false;
    QTest::newRow("the last stop disabled: on the stop before it") << u"next"_s << u"disabled"_s << u"delete 3"_s << true;
    QTest::newRow("the last stop disabled: on the search field") << u"next"_s << u"disabled"_s << u"search"_s << false;
    QTest::newRow("the last stop hidden, another in its place") << u"next"_s << u"previous instead"_s << u"previous"_s << true;
    QTest::newRow("the first stop disabled: on the stop after it") << u"search"_s << u"disabled"_s << u"clear"_s << true;
    QTest::newRow("the first stop disabled: on the pager") << u"search"_s << u"disabled"_s << u"next"_s << false;
}

void FocusLandingTest::keptPlace()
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
    // The second page, empty (the rows filtered away): only its previous button to press.
    if (change == u"one row after none"_s) {
        page.rebuild({0, 1, 2, 3});
        page.named.value(u"next"_s)->setEnabled(false);
        page.named.value(u"previous"_s)->show();
    }
    const PressedPlace before = pressedPlace(page.scope(), page.named.value(pressed));
    QCOMPARE(before.stops.value(before.at), page.named.value(pressed));
    QList<QPointer<QWidget>> messages;
    if (change == u"disabled"_s) {
        page.named.value(pressed)->setEnabled(false);
    } else if (change == u"previous instead"_s) {
        // A pager at its last page: its next button goes, the previous one comes.
        page.named.value(pressed)->hide();
        page.named.value(u"previous"_s)->show();
    } else if (change == u"last page"_s) {
        // The next page is the last: its rows say their own titles, the pager's next button
        // waits disabled and its previous one shows.
        page.rebuild({0, 1, 2, 3});
        for (int row : {7, 8}) {
            page.column->insertWidget(row - 6, page.makeRow(row));
            for (const QString &action : {u"edit"_s, u"delete"_s})
                qobject_cast<QPushButton *>(page.named.value(u"%1 %2"_s.arg(action).arg(row)).data())->setText(u"%1 %2"_s.arg(action).arg(row));
        }
        page.named.value(u"next"_s)->setEnabled(false);
        page.named.value(u"previous"_s)->show();
    } else if (change == u"last page, pager anew"_s) {
        // The list read again, its pager with it.
        page.rebuild({0, 1, 2, 3});
        for (int row : {7, 8}) {
            page.column->insertWidget(row - 6, page.makeRow(row));
            for (const QString &action : {u"edit"_s, u"delete"_s})
                qobject_cast<QPushButton *>(page.named.value(u"%1 %2"_s.arg(action).arg(row)).data())->setText(u"%1 %2"_s.arg(action).arg(row));
        }
        // Made anew, it shows a way to the first page too, between the two.
        auto *pager = new QWidget;
        pager->setObjectName(u"pager"_s);
        auto *turns = new QHBoxLayout(pager);
        for (const QString &name : {u"previous"_s, u"first"_s, u"next"_s}) {
            auto *turn = new QPushButton(name == u"next"_s ? u"بعدی"_s : name == u"first"_s ? u"اول"_s : u"قبلی"_s);
            turn->setObjectName(name + u"Page"_s);
            turn->setEnabled(name != u"next"_s);
            turns->addWidget(turn);
            page.named.insert(name, turn);
        }
        delete page.column->replaceWidget(page.pager, pager);
        delete page.pager;
        page.pager = pager;
    } else if (change == u"one row after none"_s) {
        // The first page again: one row where the empty page showed none, and nothing to turn.
        page.column->insertWidget(1, page.makeRow(9));
        page.named.value(u"previous"_s)->hide();
    } else if (change == u"rebuilt without it"_s) {
        page.rebuild({3});
    } else if (change == u"under choices"_s) {
        // A line in the error colour under row 1's buttons, as a setting not saved says so.
        auto *message = new TextBlock(u"ذخیره نشد."_s);
        page.rowOf(1)->layout()->addWidget(message);
        messages << message;
    } else if (change == u"row made anew"_s) {
        QWidget *row = page.rowOf(1);
        // The layout hands back the item it held the old row in.
        delete page.column->replaceWidget(row, page.makeRow(1));
        delete row;
    } else if (change == u"turned"_s) {
        // The list made anew, row 1's action saying what it does now, row 2's what row 1's
        // said: the words alone would take row 2's for it.
        page.rebuild();
        for (int row = 2; row < 4; ++row)
            qobject_cast<QPushButton *>(page.named.value(u"delete %1"_s.arg(row)).data())->setText(u"بازگرداندن"_s);
        qobject_cast<QPushButton *>(page.named.value(u"delete 1"_s).data())->setText(u"بازگرداندن"_s);
        qobject_cast<QPushButton *>(page.named.value(u"delete 2"_s).data())->setText(u"حذف"_s);
    } else if (change == u"row gone"_s) {
        delete page.named.value(pressed)->parentWidget();
    } else if (change == u"emptied"_s) {
        // Its only row deleted, as the other rows were filtered away: the pager has nothing to
        // turn to.
        for (int row = 0; row < 4; ++row)
            delete page.rowOf(row);
        page.named.value(u"next"_s)->setEnabled(false);
    } else if (change == u"next page"_s) {
        // The rows of the next page, each saying its own title, shown from the top.
        for (int row = 0; row < 4; ++row)
            delete page.rowOf(row);
        for (int row : {7, 8}) {
            page.column->insertWidget(row - 6, page.makeRow(row));
            for (const QString &action : {u"edit"_s, u"delete"_s})
                qobject_cast<QPushButton *>(page.named.value(u"%1 %2"_s.arg(action).arg(row)).data())->setText(u"%1 %2"_s.arg(action).arg(row));
        }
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
    const bool refused = !messages.isEmpty();
    QCOMPARE(korvath::test::keptPlace(before, page.scope(), target, messages, refused), kept);
}


KORVATH_TEST_MAIN(FocusLandingTest)
#include "focus_landing_test.moc"
