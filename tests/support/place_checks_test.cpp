// The press sweep's checks of the keyboard's place see what they are about: a widget out of its
// scroll area's view or under what floats over it, a field's message that appeared and not a red
// badge of a card, a pushed page with no way back, an answer said again where the reader is; a
// page opened starting at its first field or control, a page closed giving the place back to
// its opener, the app bar taking it only where nothing else of the page is left. Over small
// fixtures, the sweep opens a date list and takes it by Enter, answers a question by Escape, by
// its cancel button and by accepting it, and closes a dialog by Escape or its close button:
// each shown to catch its fault and to pass the right landing.
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include "place_checks.h"
#include "press_sweep.h"
#include "test_main.h"
#include "wait_until.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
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
    void firstControlOfAPage_data();
    void firstControlOfAPage();
    void aPageOpened_data();
    void aPageOpened();
    void aPageClosed_data();
    void aPageClosed();
    void nothingLeftButTheAppBar();
    void aDateListTakenByEnter_data();
    void aDateListTakenByEnter();
    void aQuestionAnsweredThreeWays_data();
    void aQuestionAnsweredThreeWays();
    void aDialogClosedAsAUserDoes_data();
    void aDialogClosedAsAUserDoes();
    void anEntryTypedInItsOwnScript();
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

// A window with a navigator, a root page with a button that opens a framed page and a bar of
// tabs outside the navigator; the framed page holds `body`'s controls under its app bar:
// "button:<label>" or "field:<label>".
struct Pages
{
    QWidget window;
    PageNavigator *navigator = new PageNavigator;
    QPushButton *opener = new QPushButton(u"باز کردن"_s);
    QPushButton *other = new QPushButton(u"دیگری"_s);
    QPushButton *tab = new QPushButton(u"خانه"_s);
    QWidget *page = nullptr;
    QHash<QString, QWidget *> named;

    Pages()
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(navigator);
        column->addWidget(tab);
        auto *root = new QWidget;
        auto *rootColumn = new QVBoxLayout(root);
        rootColumn->addWidget(opener);
        rootColumn->addWidget(other);
        navigator->setRoot(root, u"root"_s);
        window.resize(360, 600);
    }

    QWidget *open(const QStringList &body)
    {
        page = new QWidget;
        auto *content = new QWidget;
        auto *bodyColumn = new QVBoxLayout(content);
        for (const QString &part : body) {
            const QString label = part.section(u':', 1);
            QWidget *control = nullptr;
            if (part.startsWith(u"field:"_s)) {
                auto *field = new QLineEdit;
                field->setAccessibleName(label);
                control = field;
            } else {
                control = new QPushButton(label);
            }
            bodyColumn->addWidget(control);
            named.insert(label, control);
        }
        bodyColumn->addStretch();
        PortalPageChrome::pageFrame(page, u"صفحه"_s, content);
        navigator->push(page, u"page"_s);
        return page;
    }

    QList<QPointer<QWidget>> root() const { return {navigator->pages().value(0)}; }
};

} // namespace

void PlaceChecksTest::firstControlOfAPage_data()
{
    QTest::addColumn<QStringList>("body");
    QTest::addColumn<QString>("first");
    QTest::newRow("its first field, past a button") << QStringList{u"button:راهنما"_s, u"field:نام"_s, u"field:نشانی"_s} << u"نام"_s;
    QTest::newRow("no field: its first control below the app bar") << QStringList{u"button:تازه‌سازی"_s, u"button:افزودن"_s} << u"تازه‌سازی"_s;
    QTest::newRow("no control below the app bar") << QStringList() << QString();
}

void PlaceChecksTest::firstControlOfAPage()
{
    QFETCH(QStringList, body);
    QFETCH(QString, first);

    Pages pages;
    pages.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages.window, waitCapMs));
    QWidget *page = pages.open(body);
    QVERIFY(waitUntil([page] { return page->isVisible(); }));
    QCOMPARE(korvath::test::firstControl(page), pages.named.value(first));
}

void PlaceChecksTest::aPageOpened_data()
{
    // The page holds a button and a field under its app bar; the focus goes to `focus`.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("fault");
    QTest::newRow("its first field") << u"نام"_s << QString();
    QTest::newRow("the page itself") << u"page"_s << u"focus lost"_s;
    QTest::newRow("nothing") << QString() << u"focus lost"_s;
    QTest::newRow("its app bar's way back") << u"back"_s << u"focus lost"_s;
    QTest::newRow("its button before the field") << u"راهنما"_s << u"focus astray"_s;
    QTest::newRow("the tab pressed, outside the page") << u"tab"_s << QString();
}

void PlaceChecksTest::aPageOpened()
{
    QFETCH(QString, focus);
    QFETCH(QString, fault);

    Pages pages;
    pages.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages.window, waitCapMs));
    pages.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&pages.window, waitCapMs));
    QWidget *page = pages.open({u"button:راهنما"_s, u"field:نام"_s});
    QVERIFY(waitUntil([page] { return page->isVisible(); }));
    QWidget *target = focus == u"page"_s ? page
        : focus == u"tab"_s               ? pages.tab
        : focus == u"back"_s              ? static_cast<QWidget *>(page->findChild<PortalPageAppBar *>()->backButton())
                                          : pages.named.value(focus);
    if (QWidget *now = QApplication::focusWidget())
        now->clearFocus();
    if (target)
        target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);

    // The tab was the control pressed when it is the one holding the focus.
    PlaceObserver observer;
    const QList<PlaceFault> faults = observer.observeOpened(u"place"_s, page, focus == u"tab"_s ? pages.tab : pages.opener,
                                                            u"Enter: "_s, PressEffects{});
    QVERIFY2(faults.size() == (fault.isEmpty() ? 0 : 1), qPrintable(faults.isEmpty() ? QString() : faults.first().what));
    if (!fault.isEmpty()) {
        QCOMPARE(faults.first().kind, fault);
        QVERIFY2(faults.first().what.contains(u"نام"_s), qPrintable(faults.first().what));
    }
    QCOMPARE(observer.checks().value(u"place"_s).pagesOpened, 1);
}

void PlaceChecksTest::aPageClosed_data()
{
    // The opener pressed a page open; the page left, and the focus is on `focus`.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("fault");
    QTest::newRow("on the opener") << u"opener"_s << QString();
    QTest::newRow("on the control after it") << u"other"_s << u"focus astray"_s;
    QTest::newRow("on the root page") << u"page"_s << u"focus lost"_s;
    QTest::newRow("on the tab outside the page") << u"tab"_s << u"focus lost"_s;
}

void PlaceChecksTest::aPageClosed()
{
    QFETCH(QString, focus);
    QFETCH(QString, fault);

    Pages pages;
    pages.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages.window, waitCapMs));
    pages.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&pages.window, waitCapMs));
    const QList<QPointer<QWidget>> root = pages.root();
    const PressedPlace before = pressedPlace(root, pages.opener);
    QWidget *page = pages.open({u"field:نام"_s});
    QVERIFY(waitUntil([page] { return page->isVisible(); }));
    QVERIFY(pages.navigator->pop());
    QVERIFY(waitUntil([&pages] { return pages.navigator->depth() == 1 && pages.opener->isVisible(); }));
    QWidget *target = focus == u"opener"_s ? pages.opener
        : focus == u"other"_s              ? pages.other
        : focus == u"tab"_s                ? pages.tab
                                           : root.first().data();
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);

    PlaceObserver observer;
    PressEffects effects;
    effects.stood = true;
    const QList<PlaceFault> faults = observer.observeReturn(u"place"_s, root, before, u"Enter, its page left: "_s, effects);
    QVERIFY2(faults.size() == (fault.isEmpty() ? 0 : 1), qPrintable(faults.isEmpty() ? QString() : faults.first().what));
    if (!fault.isEmpty())
        QCOMPARE(faults.first().kind, fault);
    QCOMPARE(observer.checks().value(u"place"_s).pagesClosed, 1);
}

void PlaceChecksTest::nothingLeftButTheAppBar()
{
    // A form sent and disabled for good: nothing of the page takes the focus but its app bar.
    Pages pages;
    pages.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages.window, waitCapMs));
    pages.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&pages.window, waitCapMs));
    QWidget *page = pages.open({u"field:نام"_s, u"button:ارسال"_s});
    QVERIFY(waitUntil([page] { return page->isVisible(); }));
    const QList<QPointer<QWidget>> scope{page};
    QWidget *send = pages.named.value(u"ارسال"_s);
    const PressedPlace before = pressedPlace(scope, send);
    pages.named.value(u"نام"_s)->setEnabled(false);
    send->setEnabled(false);
    PressEffects effects;
    effects.stood = true;

    QWidget *back = page->findChild<PortalPageAppBar *>()->backButton();
    back->setFocus(Qt::TabFocusReason);
    PlaceObserver observer;
    QVERIFY(observer.observe(u"place"_s, scope, before, u"Enter: "_s, effects).isEmpty());
    // The page itself is no place for it still.
    page->setFocus(Qt::OtherFocusReason);
    const QList<PlaceFault> faults = observer.observe(u"place"_s, scope, before, u"Enter: "_s, effects);
    QCOMPARE(faults.size(), 1);
    QCOMPARE(faults.first().kind, u"focus lost"_s);
}

namespace {

// What the sweep waits for on a fixture: the loop's turn, and what it left for deletion.
bool settled()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    return true;
}

// A place of one window, shown and active, that the sweep opens as it stands.
SweepPlace placeOf(QWidget *window)
{
    SweepPlace place;
    place.name = u"fixture"_s;
    place.open = [window]() -> QList<QWidget *> {
        window->show();
        window->activateWindow();
        waitUntil([window] { return QApplication::activeWindow() == window; });
        return {window};
    };
    return place;
}

} // namespace

void PlaceChecksTest::aDateListTakenByEnter_data()
{
    // A date sheet's month list opens with the focus on its ticked month, or on its first row.
    QTest::addColumn<bool>("onTicked");
    QTest::newRow("on the ticked month") << true;
    QTest::newRow("on the first row") << false;
}

void PlaceChecksTest::aDateListTakenByEnter()
{
    QFETCH(bool, onTicked);

    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *field = new TonalButton(u"تاریخ"_s);
    column->addWidget(field);
    window.resize(360, 400);
    QPointer<QDialog> sheet;
    QObject::connect(field, &QAbstractButton::clicked, &window, [&] {
        sheet = new QDialog(&window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setObjectName(u"solar-date-sheet"_s);
        auto *sheetColumn = new QVBoxLayout(sheet);
        auto *month = new TonalButton(u"ماه"_s);
        month->setObjectName(u"solar-date-month"_s);
        month->setAccessibleName(u"ماه: آذر"_s);
        sheetColumn->addWidget(month);
        QObject::connect(month, &QAbstractButton::clicked, sheet, [month, onTicked] {
            auto *list = new QDialog(month->window());
            list->setAttribute(Qt::WA_DeleteOnClose);
            list->setObjectName(u"solar-part-picker"_s);
            auto *rows = new QVBoxLayout(list);
            QAbstractButton *ticked = nullptr;
            for (const QString &name : {u"فروردین"_s, u"اردیبهشت"_s, u"آذر"_s, u"دی"_s}) {
                auto *row = new TextButton(name);
                rows->addWidget(row);
                if (name == u"آذر"_s)
                    ticked = row;
                QObject::connect(row, &QAbstractButton::clicked, list, [list, month, name] {
                    month->setAccessibleName(u"ماه: "_s + name);
                    list->accept();
                });
            }
            list->show();
            list->activateWindow();
            waitUntil([list] { return QApplication::activeWindow() == list; });
            (onTicked ? ticked : rows->itemAt(0)->widget())->setFocus(Qt::OtherFocusReason);
        });
        sheet->show();
    });

    PressSweep sweep(settled, [] { return qsizetype(0); }, 0);
    sweep.sweep(placeOf(&window));
    QStringList dateFaults;
    for (const QString &fault : sweep.faults()) {
        if (fault.contains(u"date list"_s))
            dateFaults << fault;
    }
    QCOMPARE(sweep.checks().value(u"fixture"_s).dateLists, 1);
    if (onTicked) {
        QVERIFY2(dateFaults.isEmpty(), qPrintable(dateFaults.join(u'\n')));
    } else {
        QCOMPARE(dateFaults.size(), 1);
        QVERIFY2(dateFaults.first().contains(u"ماه: فروردین"_s), qPrintable(dateFaults.first()));
    }
}

void PlaceChecksTest::aQuestionAnsweredThreeWays_data()
{
    // Rows whose button asks before it deletes its row, over a pager; once the answer came back
    // (a turn of the loop later, as a reply comes), the place is given to the pressed button (to
    // the next row's after a delete, to the one before after the last), to the pager, or to the
    // row only while the window is active, which it may not be yet under a slow desktop.
    QTest::addColumn<QString>("given");
    QTest::newRow("the place kept") << u"kept"_s;
    QTest::newRow("the pager given the place") << u"pager"_s;
    QTest::newRow("the place kept only in an active window") << u"while active"_s;
}

void PlaceChecksTest::aQuestionAnsweredThreeWays()
{
    QFETCH(QString, given);

    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *rowsBox = new QWidget;
    auto *rowsColumn = new QVBoxLayout(rowsBox);
    column->addWidget(rowsBox);
    auto *next = new TonalButton(u"بعدی"_s);
    column->addWidget(next);
    window.resize(360, 500);
    QList<QPointer<QAbstractButton>> rows;
    // Answers on their way back, which the sweep waits for.
    auto replies = std::make_shared<int>(0);
    // A row deleted stays deleted: the last row is the last of those left.
    for (int row = 0; row < 4; ++row) {
        auto *remove = new TonalButton(u"حذف"_s);
        rowsColumn->addWidget(remove);
        rows << remove;
        QObject::connect(remove, &QAbstractButton::clicked, &window, [&window, &rows, next, remove, given, replies] {
            auto *question = new KitDialog(u"حذف ردیف"_s, &window);
            question->setAttribute(Qt::WA_DeleteOnClose);
            question->addCancel();
            question->addAction(new FilledButton(u"حذف ردیف"_s), QDialog::Accepted);
            QObject::connect(question, &QDialog::finished, &window, [&window, &rows, next, remove, given, replies](int result) {
                // The answer goes to a server and comes back a while later.
                ++*replies;
                QTimer::singleShot(20, &window, [&window, &rows, next, remove, given, result, replies] {
                    --*replies;
                    QPointer<QAbstractButton> landing = remove;
                    if (result == QDialog::Accepted) {
                        const qsizetype at = rows.indexOf(remove);
                        rows.removeAt(at);
                        delete remove;
                        landing = rows.value(std::min(at, rows.size() - 1));
                    }
                    // A page that places the focus itself only while its window is active
                    // puts it anywhere when it is not (here the pager), which the window's keeper
                    // leaves where the page put it.
                    if (given == u"pager"_s || (given == u"while active"_s && QApplication::activeWindow() != &window))
                        next->setFocus(Qt::OtherFocusReason);
                    else
                        landing->setFocus(Qt::OtherFocusReason);
                });
            });
            question->show();
        });
    }

    PressSweep sweep([replies] { return settled() && waitUntil([replies] { return *replies == 0; }); },
                     [] { return qsizetype(0); }, 0);
    sweep.sweep(placeOf(&window));
    const PlaceChecks checks = sweep.checks().value(u"fixture"_s);
    // The first row's question and the last's, each three ways.
    QCOMPARE(checks.questions, 2);
    QCOMPARE(checks.lastRows, 1);
    if (given == u"kept"_s) {
        QVERIFY2(sweep.faults().isEmpty(), qPrintable(sweep.faults().join(u'\n')));
    } else if (given == u"pager"_s) {
        for (const QString &way : {u"dismissed by Escape"_s, u"cancelled by"_s, u"its question answered"_s}) {
            QVERIFY2(std::any_of(sweep.faults().cbegin(), sweep.faults().cend(),
                                 [&way](const QString &fault) {
                                     return fault.contains(way) && fault.contains(u"focus on TonalButton \"\" بعدی"_s);
                                 }),
                     qPrintable(way + u"\n"_s + sweep.faults().join(u'\n')));
        }
    } else {
        // The window is active again once the answer ended: the deleted row's place was given
        // elsewhere.
        QVERIFY2(!sweep.faults().isEmpty(), "a place given only to an active window passed");
        for (const QString &fault : sweep.faults())
            QVERIFY2(fault.contains(u"its question answered"_s), qPrintable(fault));
    }
}

namespace {

// A dialog that keeps Escape to itself.
class DeafDialog : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent *event) override { event->accept(); }
};

} // namespace

void PlaceChecksTest::aDialogClosedAsAUserDoes_data()
{
    // The dialog a button opens: one Escape closes, one Escape leaves open that says "بستن" on
    // a button, and one no user's way closes.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("closes");
    QTest::newRow("by Escape") << u"plain"_s << true;
    QTest::newRow("by its close button") << u"with a close button"_s << true;
    QTest::newRow("no way") << u"deaf"_s << false;
}

void PlaceChecksTest::aDialogClosedAsAUserDoes()
{
    QFETCH(QString, dialog);
    QFETCH(bool, closes);

    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *opener = new TonalButton(u"جزئیات"_s);
    column->addWidget(opener);
    window.resize(360, 300);
    int closedByItsButton = 0;
    QObject::connect(opener, &QAbstractButton::clicked, &window, [&] {
        QDialog *shown = dialog == u"plain"_s ? new QDialog(&window) : new DeafDialog(&window);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        auto *dialogColumn = new QVBoxLayout(shown);
        dialogColumn->addWidget(new TextButton(u"کپی"_s));
        if (dialog == u"with a close button"_s) {
            auto *close = new TextButton(u"بستن"_s);
            dialogColumn->addWidget(close);
            QObject::connect(close, &QAbstractButton::clicked, shown, [shown, &closedByItsButton] {
                ++closedByItsButton;
                shown->reject();
            });
        }
        shown->show();
    });

    PressSweep sweep(settled, [] { return qsizetype(0); }, 0);
    sweep.sweep(placeOf(&window));
    QStringList closing;
    for (const QString &fault : sweep.faults()) {
        if (fault.contains(u"closing what it opened"_s))
            closing << fault;
    }
    QCOMPARE(closing.isEmpty(), closes);
    if (!closes)
        QVERIFY2(closing.first().contains(u"neither Escape nor its close button closed it"_s), qPrintable(closing.first()));
    // Each press opened it once; the button closed it each time Escape could not.
    QCOMPARE(closedByItsButton, dialog == u"with a close button"_s ? 2 : 0);
}

void PlaceChecksTest::anEntryTypedInItsOwnScript()
{
    // What the sweep types into a field (a filter, a password), whatever its script.
    QWidget window;
    auto *field = new QLineEdit(&window);
    field->setText(u"old"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, waitCapMs));
    field->setFocus(Qt::TabFocusReason);
    PressHand::type(field, u"پیراهن user25"_s);
    QCOMPARE(field->text(), u"پیراهن user25"_s);
}

KORVATH_TEST_MAIN(PlaceChecksTest)
#include "place_checks_test.moc"
