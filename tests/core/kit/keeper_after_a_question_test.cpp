// A row's action asked a question (end a session, delete a message) and the answer was yes: the
// dialog goes, the page works on it at once, while the window under the dialog is not yet
// active again, and its page holds the keyboard's focus for the row's disabled button. Once
// the list is read again, the keeper gives the focus to what now stands in the row's place:
// the row's own button when the row stays, the next row's when it went. A row's action that
// shows its answer in a dialog while the list is read (a message's statistics) leaves the
// focus waiting through the dialog for the row's button made anew. It never stays on the page,
// where the keyboard reaches no control.
#include "core/kit/focus_hints.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/page_navigator.h"

#include "keyed_rows.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// A page in a navigator holding a list of rows, each a card with a button "پایان نشست".
struct QuestionStage
{
    QuestionStage()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addWidget(list);
        column->addStretch(1);
        list->setLayout(rows.layout);
        hints = new FocusHints(list);
        navigator->setRoot(page, u"/"_s);
        window.resize(320, 520);
    }

    // The rows of these keys, made anew in place of those shown.
    void showRows(const QList<int> &keys) { rows.show(keys, u"پایان نشست"_s); }

    // Four rows shown, the second row's button with the focus; whether the window came up.
    bool showWithFocusOnTheSecondRow()
    {
        showRows(rowKeys);
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        buttons.value(1)->setFocus(Qt::TabFocusReason);
        return true;
    }

    const QList<int> rowKeys{0, 1, 2, 3};
    QWidget window;
    PageNavigator *navigator = new PageNavigator;
    QWidget *list = new QWidget;
    KeyedRows rows;
    FocusHints *hints = nullptr;
    QList<QWidget *> &cards = rows.cards;
    QHash<int, QPointer<QAbstractButton>> &buttons = rows.buttons;
};

} // namespace

class KeeperAfterAQuestionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FocusMarks::install(); }
    void theRowsPlaceAfterTheAnswer_data();
    void theRowsPlaceAfterTheAnswer();
    void theFocusWaitsThroughADialog();
};

void KeeperAfterAQuestionTest::theRowsPlaceAfterTheAnswer_data()
{
    // Whether the answer takes the row away.
    QTest::addColumn<bool>("rowGoes");
    // The row whose button has the focus once the list is read again.
    QTest::addColumn<int>("expected");
    QTest::newRow("the row ended: the next row's button") << true << 2;
    QTest::newRow("the row stays: its own button") << false << 1;
}

void KeeperAfterAQuestionTest::theRowsPlaceAfterTheAnswer()
{
    QFETCH(bool, rowGoes);
    QFETCH(int, expected);
    QuestionStage stage;
    QVERIFY(stage.showWithFocusOnTheSecondRow());

    // The question, as the dialog service shows it; yes starts the work at once: the rows are
    // disabled and the list waits for what it reads.
    auto *question = new KitDialog(u"پایان دادن به نشست"_s, &stage.window);
    question->addCancel();
    KitButton *yes = question->addAction(new FilledButton(u"پایان دادن به نشست"_s), QDialog::Accepted);
    connect(question, &QDialog::finished, this, [&stage, question] {
        stage.hints->awaitContent();
        for (QAbstractButton *button : std::as_const(stage.buttons))
            button->setEnabled(false);
        question->deleteLater();
    });
    question->open();
    QVERIFY(QTest::qWaitForWindowActive(question));
    yes->setFocus(Qt::TabFocusReason);
    QTest::keyClick(yes, Qt::Key_Return);
    QVERIFY(!stage.buttons.value(1)->isEnabled());
    // The desktop makes the window active again.
    stage.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&stage.window));
    QVERIFY(QApplication::focusWidget() != stage.buttons.value(1).data());

    // Read again: the rows go while the read runs, and come back, with or without the row.
    stage.hints->letGo(stage.list);
    stage.showRows({});
    QList<int> left = stage.rowKeys;
    if (rowGoes)
        left.removeAll(1);
    stage.showRows(left);
    stage.hints->settle();

    QWidget *want = stage.buttons.value(expected);
    QVERIFY(want);
    KORVATH_TRY_VERIFY2(QApplication::focusWidget() == want,
                        qPrintable(u"the focus is on "_s + (QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) : u"nothing"_s)));
    QVERIFY(!stage.hints->waiting());
}

void KeeperAfterAQuestionTest::theFocusWaitsThroughADialog()
{
    QuestionStage stage;
    QVERIFY(stage.showWithFocusOnTheSecondRow());

    // The statistics are read: the rows go, the page holds the focus meanwhile.
    stage.hints->awaitContent();
    stage.hints->letGo(stage.list);
    stage.showRows({});
    KORVATH_TRY_VERIFY(stage.hints->waiting());
    KORVATH_TRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isAncestorOf(stage.list));
    // Read: the statistics shown in a dialog over the page, the rows made anew under it.
    auto *statistics = new KitDialog(u"آمار پیام"_s, &stage.window);
    KitButton *close = statistics->addAction(new FilledButton(u"بستن"_s), QDialog::Accepted);
    statistics->open();
    QVERIFY(QTest::qWaitForWindowActive(statistics));
    stage.showRows(stage.rowKeys);
    QCoreApplication::processEvents();
    QVERIFY(stage.hints->waiting());
    close->click();
    statistics->deleteLater();
    stage.hints->settle();
    stage.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&stage.window));

    QWidget *want = stage.buttons.value(1);
    KORVATH_TRY_VERIFY2(QApplication::focusWidget() == want,
                        qPrintable(u"the focus is on "_s + (QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) : u"nothing"_s)));
}

KORVATH_TEST_MAIN(KeeperAfterAQuestionTest)
#include "keeper_after_a_question_test.moc"
