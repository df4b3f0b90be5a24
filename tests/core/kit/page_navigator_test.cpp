#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "await_task.h"
#include "scripted_dialogs.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace korvath;

namespace {

QWidget *page(const QString &name)
{
    auto *widget = new QWidget;
    widget->setObjectName(name);
    new QLabel(name, widget);
    return widget;
}

// Runs the deferred deletions of popped pages.
void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A page that starts in its field once it shows, as a code form does.
class StartsInField : public QWidget
{
public:
    QLineEdit *field = nullptr;

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    }
};

QStringList routes(const QSignalSpy &spy)
{
    QStringList result;
    for (const QList<QVariant> &emission : spy)
        result.append(emission.at(1).toString());
    return result;
}

} // namespace

class PageNavigatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application lays everything out right to left.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void pushPopAnnounceEveryChange();
    void popRefusedAtRootAndWhileBusy();
    void replaceAndSetRootDeleteOldPages();
    void popUntilStopsAtKeptPageAndRoot();
    void pageDeletedFromOutsideLeavesStack();
    void ofWalksParentsAndIsCurrent();
    void leavingUnsavedEditsAsks_data();
    void leavingUnsavedEditsAsks();
    void unsavedEditsQuestionIsAskedOnce();
    void backspaceInATextInputDeletes_data();
    void backspaceInATextInputDeletes();
    void leavingToTheRootAsksTopPageFirst_data();
    void leavingToTheRootAsksTopPageFirst();
    void leavingToTheRootStopsWhenTheStackMoves();
    void focusStaysOnThePageWhenItsWidgetGoes_data();
    void focusStaysOnThePageWhenItsWidgetGoes();
    void aNewPageStartsAtItsFirstField_data();
    void aNewPageStartsAtItsFirstField();
    void aControlDisabledWhileBusyGetsTheFocusBack_data();
    void aControlDisabledWhileBusyGetsTheFocusBack();
    void aControlDisabledBehindADialogGetsTheFocusBack_data();
    void aControlDisabledBehindADialogGetsTheFocusBack();
};

void PageNavigatorTest::pushPopAnnounceEveryChange()
{
    PageNavigator navigator;
    QSignalSpy top(&navigator, &PageNavigator::topChanged);
    QWidget *home = page(QStringLiteral("home"));
    QWidget *article = page(QStringLiteral("article"));
    QWidget *comments = page(QStringLiteral("comments"));
    navigator.setRoot(home, QStringLiteral("/"));
    navigator.push(article, QStringLiteral("/article"));
    navigator.push(comments, QStringLiteral("/comments"));
    QCOMPARE(navigator.depth(), 3);
    QCOMPARE(navigator.top(), comments);
    QCOMPARE(navigator.topRoute(), QStringLiteral("/comments"));
    QCOMPARE(navigator.pages(), (QList<QWidget *>{home, article, comments}));

    QPointer<QWidget> popped(comments);
    QVERIFY(navigator.pop());
    QCOMPARE(navigator.top(), article);
    flushDeletions();
    QVERIFY(popped.isNull());

    QCOMPARE(routes(top), (QStringList{QStringLiteral("/"), QStringLiteral("/article"), QStringLiteral("/comments"),
                                       QStringLiteral("/article")}));
    QCOMPARE(top.last().at(0).value<QWidget *>(), article);

    // The visible page is the top one.
    navigator.resize(300, 200);
    navigator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&navigator, test::waitCapMs));
    QVERIFY(article->isVisible());
    QVERIFY(!home->isVisible());
}

void PageNavigatorTest::popRefusedAtRootAndWhileBusy()
{
    PageNavigator navigator;
    QSignalSpy top(&navigator, &PageNavigator::topChanged);
    QVERIFY(!navigator.pop()); // empty
    QWidget *home = page(QStringLiteral("home"));
    navigator.setRoot(home);
    QVERIFY(!navigator.pop());
    QCOMPARE(navigator.depth(), 1);

    QWidget *form = page(QStringLiteral("form"));
    navigator.push(form);
    navigator.setBusy(form, true);
    QVERIFY(navigator.isBusy(form));
    QVERIFY(!navigator.isBusy(home));
    QVERIFY(!navigator.pop());
    QCOMPARE(navigator.top(), form);
    navigator.popUntil([](QWidget *, const QString &) { return false; });
    QCOMPARE(navigator.top(), form);
    QCOMPARE(top.size(), 2); // refusals announce nothing

    navigator.setBusy(form, false);
    QVERIFY(navigator.pop());
    QCOMPARE(navigator.top(), home);
    QCOMPARE(top.size(), 3);
}

void PageNavigatorTest::replaceAndSetRootDeleteOldPages()
{
    PageNavigator navigator;
    QSignalSpy top(&navigator, &PageNavigator::topChanged);
    QPointer<QWidget> home = page(QStringLiteral("home"));
    QPointer<QWidget> first = page(QStringLiteral("first"));
    QPointer<QWidget> second = page(QStringLiteral("second"));
    navigator.setRoot(home, QStringLiteral("home"));
    navigator.push(first, QStringLiteral("first"));
    navigator.replace(second, QStringLiteral("second"));
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.pages(), (QList<QWidget *>{home.data(), second.data()}));
    QCOMPARE(navigator.topRoute(), QStringLiteral("second"));
    flushDeletions();
    QVERIFY(first.isNull());

    QPointer<QWidget> fresh = page(QStringLiteral("fresh"));
    navigator.setRoot(fresh, QStringLiteral("fresh"));
    QCOMPARE(navigator.depth(), 1);
    QCOMPARE(navigator.top(), fresh.data());
    flushDeletions();
    QVERIFY(home.isNull());
    QVERIFY(second.isNull());
    QCOMPARE(routes(top), (QStringList{QStringLiteral("home"), QStringLiteral("first"), QStringLiteral("second"),
                                       QStringLiteral("fresh")}));

    // Replacing the only page makes a new root.
    QWidget *other = page(QStringLiteral("other"));
    navigator.replace(other, QStringLiteral("other"));
    QCOMPARE(navigator.depth(), 1);
    QCOMPARE(navigator.top(), other);
    QVERIFY(!navigator.pop());
}

void PageNavigatorTest::popUntilStopsAtKeptPageAndRoot()
{
    PageNavigator navigator;
    navigator.setRoot(page(QStringLiteral("home")), QStringLiteral("home"));
    navigator.push(page(QStringLiteral("list")), QStringLiteral("list"));
    navigator.push(page(QStringLiteral("article")), QStringLiteral("article"));
    navigator.push(page(QStringLiteral("comments")), QStringLiteral("comments"));
    QSignalSpy top(&navigator, &PageNavigator::topChanged);
    navigator.popUntil([](QWidget *, const QString &route) { return route == QLatin1String("list"); });
    QCOMPARE(navigator.topRoute(), QStringLiteral("list"));
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(top.size(), 1); // one change of the top page

    navigator.popUntil([](QWidget *, const QString &) { return false; });
    QCOMPARE(navigator.depth(), 1);
    QCOMPARE(navigator.topRoute(), QStringLiteral("home"));
    navigator.popUntil([](QWidget *, const QString &) { return false; });
    QCOMPARE(top.size(), 2);
}

void PageNavigatorTest::pageDeletedFromOutsideLeavesStack()
{
    PageNavigator navigator;
    QWidget *home = page(QStringLiteral("home"));
    QWidget *middle = page(QStringLiteral("middle"));
    QWidget *last = page(QStringLiteral("last"));
    navigator.setRoot(home, QStringLiteral("home"));
    navigator.push(middle, QStringLiteral("middle"));
    navigator.push(last, QStringLiteral("last"));
    QSignalSpy top(&navigator, &PageNavigator::topChanged);

    delete middle;
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(top.size(), 0);
    delete last;
    QCOMPARE(navigator.depth(), 1);
    QCOMPARE(navigator.top(), home);
    QCOMPARE(top.size(), 1);
    QCOMPARE(top.last().at(1).toString(), QStringLiteral("home"));
}

void PageNavigatorTest::ofWalksParentsAndIsCurrent()
{
    QWidget shell;
    auto *layout = new QVBoxLayout(&shell);
    auto *navigator = new PageNavigator;
    layout->addWidget(navigator);
    QWidget *home = page(QStringLiteral("home"));
    auto *deep = new QWidget(home);
    auto *deeper = new QLabel(deep);
    navigator->setRoot(home);
    QCOMPARE(PageNavigator::of(deeper), navigator);
    QCOMPARE(PageNavigator::of(navigator), navigator);
    QCOMPARE(PageNavigator::of(&shell), nullptr);
    QCOMPARE(PageNavigator::of(nullptr), nullptr);
    QVERIFY(navigator->isCurrent(deeper));
    QVERIFY(navigator->isCurrent(home));
    QVERIFY(!navigator->isCurrent(&shell));

    QWidget *next = page(QStringLiteral("next"));
    navigator->push(next);
    QVERIFY(!navigator->isCurrent(deeper));
    QVERIFY(navigator->isCurrent(next));
    QVERIFY(!navigator->isCurrent(nullptr));
}

namespace {

// An editing page: its app bar, a field and, inside the field's row, the unsaved mark.
struct EditingPage
{
    QWidget *page = new QWidget;
    PortalPageAppBar *bar = new PortalPageAppBar(QStringLiteral("ویرایش"), {}, page);
    QLineEdit *field = new QLineEdit(page);

    EditingPage()
    {
        auto *column = new QVBoxLayout(page);
        column->addWidget(bar);
        column->addWidget(field);
    }
};

// Sends a back request the way a user would.
void requestBack(const QByteArray &how, EditingPage &editing)
{
    if (how == "escape")
        QTest::keyClick(editing.field, Qt::Key_Escape);
    else if (how == "alt+left")
        QTest::keyClick(editing.field, Qt::Key_Left, Qt::AltModifier);
    else if (how == "mouse back")
        QTest::mouseClick(editing.field, Qt::BackButton);
    else
        editing.bar->backButton()->click();
}

} // namespace

void PageNavigatorTest::leavingUnsavedEditsAsks_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QVariant>("answer"); // invalid: the question dismissed (Escape)
    QTest::addColumn<bool>("leaves");
    for (const QByteArray &how : {QByteArray("escape"), QByteArray("alt+left"), QByteArray("mouse back"),
                                 QByteArray("app bar back")}) {
        QTest::addRow("%s, no edits", how.constData()) << how << false << QVariant() << true;
        QTest::addRow("%s, edits, leave", how.constData()) << how << true << QVariant(true) << true;
        QTest::addRow("%s, edits, stay", how.constData()) << how << true << QVariant(false) << false;
        QTest::addRow("%s, edits, dismissed", how.constData()) << how << true << QVariant() << false;
    }
}

void PageNavigatorTest::leavingUnsavedEditsAsks()
{
    QFETCH(QByteArray, how);
    QFETCH(bool, unsaved);
    QFETCH(QVariant, answer);
    QFETCH(bool, leaves);

    test::ScriptedDialogs dialogs;
    if (answer.isValid())
        dialogs.answer(answer);
    PageNavigator navigator;
    navigator.setRoot(page(QStringLiteral("list")));
    EditingPage editing;
    // The mark may sit on a widget inside the page and be set before the push.
    PageNavigator::setUnsavedChanges(editing.field, unsaved);
    navigator.push(editing.page);
    navigator.resize(460, 300);
    navigator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&navigator, test::waitCapMs));
    editing.field->setFocus();

    QPointer<QWidget> guard(editing.page);
    requestBack(how, editing);
    if (!test::waitUntil([&] { return navigator.top() != guard || dialogs.requests.size() == 1; }))
        QFAIL("the page neither left nor asked");
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(navigator.top() != guard.data(), leaves);
    if (!unsaved) {
        QVERIFY(dialogs.requests.isEmpty());
        return;
    }
    QCOMPARE(dialogs.requests.size(), 1);
    const test::DialogRequest &asked = dialogs.requests.first();
    QCOMPARE(asked.kind, QStringLiteral("confirm"));
    QCOMPARE(asked.message, QStringLiteral("تغییرات ذخیره\u200cنشده از دست می\u200cرود. خارج می\u200cشوید؟"));
    QCOMPARE(asked.options, QStringList(QStringLiteral("خروج بدون ذخیره")));
    QCOMPARE(asked.cancelLabel, QStringLiteral("ماندن"));
    if (!leaves) {
        // Staying keeps the edits; once they are saved the page leaves at once.
        QCOMPARE(editing.field->isVisible(), true);
        PageNavigator::setUnsavedChanges(editing.field, false);
        requestBack(how, editing);
        QCOMPARE(navigator.top() != guard.data(), true);
        QCOMPARE(dialogs.requests.size(), 1);
    }
}

void PageNavigatorTest::backspaceInATextInputDeletes_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("line") << QByteArray("line");
    QTest::newRow("plain lines") << QByteArray("plain lines");
    QTest::newRow("rich text") << QByteArray("rich text");
    QTest::newRow("button") << QByteArray("button");
}

// Some platforms bind Backspace to Back; in an input that takes text it deletes and the page
// stays, elsewhere it goes back as the platform says.
void PageNavigatorTest::backspaceInATextInputDeletes()
{
    QFETCH(QByteArray, kind);

    PageNavigator navigator;
    navigator.setRoot(page(QStringLiteral("list")));
    auto *editing = new QWidget;
    auto *column = new QVBoxLayout(editing);
    QWidget *input = nullptr;
    std::function<QString()> text;
    if (kind == "line") {
        auto *line = new QLineEdit;
        input = line;
        text = [line] { return line->text(); };
    } else if (kind == "plain lines") {
        auto *lines = new QPlainTextEdit;
        input = lines;
        text = [lines] { return lines->toPlainText(); };
    } else if (kind == "rich text") {
        auto *rich = new QTextEdit;
        input = rich;
        text = [rich] { return rich->toPlainText(); };
    } else {
        input = new QPushButton(QStringLiteral("ذخیره"));
        input->setFocusPolicy(Qt::StrongFocus);
    }
    column->addWidget(input);
    navigator.push(editing);
    navigator.resize(460, 300);
    navigator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&navigator, test::waitCapMs));
    input->setFocus();
    KORVATH_TRY_VERIFY(input->hasFocus());

    QPointer<QWidget> guard(editing);
    if (text) {
        QTest::keyClicks(input, QStringLiteral("gol!"));
        QTest::keyClick(input, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        QCOMPARE(navigator.top(), guard.data());
        QCOMPARE(text(), QStringLiteral("gol"));
        return;
    }
    const bool boundToBack = QKeySequence::keyBindings(QKeySequence::Back).contains(QKeySequence(Qt::Key_Backspace));
    QTest::keyClick(input, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    QCOMPARE(navigator.top() != guard.data(), boundToBack);
}

void PageNavigatorTest::unsavedEditsQuestionIsAskedOnce()
{
    test::ScriptedDialogs dialogs;
    dialogs.holdUnanswered = true;
    PageNavigator navigator;
    navigator.setRoot(page(QStringLiteral("list")));
    EditingPage editing;
    PageNavigator::setUnsavedChanges(editing.page, true);
    navigator.push(editing.page);
    QPointer<QWidget> guard(editing.page);

    // A second request while the question is open is taken but asks nothing more.
    QVERIFY(navigator.goBack());
    QVERIFY(navigator.goBack());
    QVERIFY(test::waitUntil([&] { return dialogs.waiting() == 1; }));
    QCOMPARE(dialogs.requests.size(), 1);
    QCOMPARE(navigator.top(), guard.data());

    // The program's own way out does not ask.
    EditingPage other;
    PageNavigator::setUnsavedChanges(other.field, true);
    navigator.push(other.page);
    QVERIFY(navigator.pop());
    QCOMPARE(dialogs.requests.size(), 1);

    dialogs.answer(true);
    QVERIFY(test::waitUntil([&] { return navigator.top() != guard.data(); }));
    QCOMPARE(navigator.depth(), 1);
}

void PageNavigatorTest::leavingToTheRootAsksTopPageFirst_data()
{
    // Three pages: "root" under "middle" under "top".
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("busy");
    QTest::addColumn<bool>("withRoot");
    QTest::addColumn<QVariantList>("answers"); // invalid: the question dismissed
    QTest::addColumn<QStringList>("asked");    // the page shown at each question, in order
    QTest::addColumn<bool>("leaves");
    const QStringList none;
    const QString root = QStringLiteral("root");
    const QString middle = QStringLiteral("middle");
    const QString top = QStringLiteral("top");
    QTest::newRow("nothing to lose") << none << none << false << QVariantList() << none << true;
    QTest::newRow("top, leave") << QStringList{top} << none << false << QVariantList{true} << QStringList{top} << true;
    QTest::newRow("top, stay") << QStringList{top} << none << false << QVariantList{false} << QStringList{top} << false;
    QTest::newRow("top, dismissed") << QStringList{top} << none << false << QVariantList{QVariant()} << QStringList{top}
                                    << false;
    QTest::newRow("page under the top, leave") << QStringList{middle} << none << false << QVariantList{true}
                                               << QStringList{middle} << true;
    QTest::newRow("both, leave") << QStringList{middle, top} << none << false << QVariantList{true, true}
                                 << QStringList{top, middle} << true;
    QTest::newRow("top leaves, the page under it stays")
        << QStringList{middle, top} << none << false << QVariantList{true, false} << QStringList{top, middle} << false;
    QTest::newRow("root kept, not asked") << QStringList{root} << none << false << QVariantList() << none << true;
    QTest::newRow("root to be replaced, stay") << QStringList{root} << none << true << QVariantList{false}
                                               << QStringList{root} << false;
    QTest::newRow("root to be replaced, leave") << QStringList{root, top} << none << true << QVariantList{true, true}
                                                << QStringList{top, root} << true;
    QTest::newRow("busy page") << QStringList{top} << QStringList{middle} << false << QVariantList() << none << false;
    QTest::newRow("busy root, kept") << none << QStringList{root} << false << QVariantList() << none << true;
    QTest::newRow("busy root, to be replaced") << none << QStringList{root} << true << QVariantList() << none << false;
}

void PageNavigatorTest::leavingToTheRootAsksTopPageFirst()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, busy);
    QFETCH(bool, withRoot);
    QFETCH(QVariantList, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, leaves);

    test::ScriptedDialogs dialogs;
    dialogs.holdUnanswered = true;
    PageNavigator navigator;
    QList<QPointer<QWidget>> pages;
    for (const QString &name : {QStringLiteral("root"), QStringLiteral("middle"), QStringLiteral("top")}) {
        EditingPage editing;
        editing.page->setObjectName(name);
        PageNavigator::setUnsavedChanges(editing.field, edits.contains(name));
        navigator.push(editing.page, name);
        navigator.setBusy(editing.page, busy.contains(name));
        pages.append(editing.page);
    }
    navigator.resize(460, 300);
    navigator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&navigator, test::waitCapMs));
    QSignalSpy top(&navigator, &PageNavigator::topChanged);

    test::Started<bool> leaving(navigator.leaveToRoot(withRoot));
    for (qsizetype i = 0; i < asked.size(); ++i) {
        QVERIFY(test::waitUntil([&] { return dialogs.requests.size() == i + 1 && dialogs.waiting() == 1; }));
        QCOMPARE(dialogs.requests.last().message, PageNavigator::unsavedChangesQuestion());
        QCOMPARE(dialogs.requests.last().cancelLabel, PageNavigator::stayLabel());
        // The page the question is about is the one in view; nothing has left yet.
        const QWidget *shown = navigator.findChild<QWidget *>(asked.at(i), Qt::FindDirectChildrenOnly);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(navigator.depth(), 3);
        dialogs.answer(answers.at(i));
    }
    QCOMPARE(leaving.result(), leaves);
    QCOMPARE(dialogs.requests.size(), asked.size());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (leaves) {
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.top(), pages.first().data());
        QVERIFY(pages.at(1).isNull() && pages.at(2).isNull());
        return;
    }
    // Staying keeps every page, the top one in view, and announces nothing.
    QCOMPARE(navigator.pages(), (QList<QWidget *>{pages.at(0), pages.at(1), pages.at(2)}));
    QVERIFY(pages.at(2)->isVisible());
    QVERIFY(!pages.at(1)->isVisible());
    QCOMPARE(top.size(), 0);
}

void PageNavigatorTest::leavingToTheRootStopsWhenTheStackMoves()
{
    test::ScriptedDialogs dialogs;
    dialogs.holdUnanswered = true;
    PageNavigator navigator;
    navigator.setRoot(page(QStringLiteral("root")));
    EditingPage lower;
    PageNavigator::setUnsavedChanges(lower.field, true);
    navigator.push(lower.page);
    EditingPage upper;
    PageNavigator::setUnsavedChanges(upper.field, true);
    navigator.push(upper.page);
    QPointer<QWidget> lowerGuard(lower.page);

    test::Started<bool> leaving(navigator.leaveToRoot(false));
    QVERIFY(test::waitUntil([&] { return dialogs.waiting() == 1; }));
    // While the question is open, another way out is taken without a question, and a second
    // walk to the root is refused.
    QVERIFY(navigator.goBack());
    QVERIFY(!test::await(navigator.leaveToRoot(false)));
    QCOMPARE(dialogs.requests.size(), 1);
    // The top page goes by itself meanwhile (a save closed it): the walk stops there, and the
    // page below, unasked, stays.
    delete upper.page;
    dialogs.answer(true);
    QVERIFY(!leaving.result());
    QCOMPARE(dialogs.requests.size(), 1);
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.top(), lowerGuard.data());
}

void PageNavigatorTest::focusStaysOnThePageWhenItsWidgetGoes_data()
{
    QTest::addColumn<QByteArray>("how");
    // The button goes just after a dialog (its confirmation) closed, while the window is not
    // the active one: a window manager gives it back a moment later; a desktop without one (a
    // bare X server) never does, and the keys the window still receives go to the widget it
    // keeps for its focus.
    QTest::addColumn<QByteArray>("dialog");
    const QList<QPair<const char *, const char *>> dialogs{
        {"", "none"}, {", the window given back", "given back"}, {", the window never given back", "never given back"}};
    for (const auto &[when, dialog] : dialogs) {
        QTest::addRow("hidden with its card%s", when) << QByteArray("hide") << QByteArray(dialog);
        QTest::addRow("deleted with its card%s", when) << QByteArray("delete") << QByteArray(dialog);
        QTest::addRow("disabled while busy%s", when) << QByteArray("disable") << QByteArray(dialog);
    }
}

void PageNavigatorTest::focusStaysOnThePageWhenItsWidgetGoes()
{
    QFETCH(QByteArray, how);
    QFETCH(QByteArray, dialog);
    const bool behindDialog = dialog != "none";
    // A list of cards, each with a button, in a scrolling page, with a field on the window
    // outside the navigator (the shell's bar, say) next in the keyboard's order.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *navigator = new PageNavigator;
    layout->addWidget(navigator);
    auto *outside = new QLineEdit;
    layout->addWidget(outside);
    navigator->setRoot(page(QStringLiteral("list")));
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("cards"));
    auto *pageColumn = new QVBoxLayout(cards);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    QList<QWidget *> cardList;
    for (int i = 0; i < 30; ++i) {
        auto *card = new QWidget;
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->addWidget(new QLabel(QString::number(i)));
        cardColumn->addWidget(new TonalButton(QStringLiteral("پایان نشست")));
        column->addWidget(card);
        cardList.append(card);
    }
    // While the page works its list's buttons go off, the pager at the end does not.
    if (how == "disable")
        column->addWidget(new TonalButton(QStringLiteral("صفحهٔ بعد")));
    scroll->setWidget(inside);
    pageColumn->addWidget(scroll);
    navigator->push(cards);
    window.resize(460, 600);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, test::waitCapMs));

    QWidget *card = cardList.at(12);
    scroll->ensureWidgetVisible(card);
    const int before = scroll->verticalScrollBar()->value();
    QVERIFY(before > 0);
    auto *button = card->findChild<QAbstractButton *>();
    button->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), button);

    if (behindDialog) {
        QDialog question(&window);
        auto *answers = new QVBoxLayout(&question);
        answers->addWidget(new QPushButton(QStringLiteral("پایان نشست")));
        question.show();
        question.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&question, test::waitCapMs));
        question.accept();
        // No window is active and nothing has the focus once the dialog is gone, while the
        // button goes.
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!window.isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), nullptr);
    }
    if (how == "hide") {
        // The list is drawn anew: every card goes, the focused one with them.
        for (QWidget *each : std::as_const(cardList)) {
            each->hide();
            each->deleteLater();
        }
        flushDeletions();
    } else if (how == "delete") {
        qDeleteAll(cardList);
    } else {
        // Every button of the list goes off while the page works.
        for (QWidget *each : std::as_const(cardList))
            each->findChild<QAbstractButton *>()->setEnabled(false);
    }
    QCoreApplication::processEvents();
    if (dialog == "given back") {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, test::waitCapMs));
    }
    // The focus is on the page (the one the window keeps, while it is not the active one),
    // neither on a widget far down the list nor outside.
    QWidget *focused = window.focusWidget();
    QVERIFY(focused);
    QVERIFY(focused == cards || cards->isAncestorOf(focused));
    if (dialog != "never given back")
        QCOMPARE(QApplication::focusWidget(), focused);
    // A list that keeps its cards stays where it was.
    if (how == "disable")
        QCOMPARE(scroll->verticalScrollBar()->value(), before);

    // Escape, as the window system hands it to the window, goes back.
    QPointer<QWidget> guard(cards);
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    KORVATH_TRY_COMPARE(navigator->depth(), 1);
    QVERIFY(navigator->top() != guard.data());
}

void PageNavigatorTest::aNewPageStartsAtItsFirstField_data()
{
    QTest::addColumn<QString>("how");
    // The page has a field after its first control, or only buttons.
    QTest::addColumn<bool>("withField");
    // The page puts the focus on its field itself as it shows.
    QTest::addColumn<bool>("choosesField");
    QTest::newRow("pushed") << QStringLiteral("push") << true << false;
    QTest::newRow("replacing the top") << QStringLiteral("replace") << true << false;
    QTest::newRow("as the root") << QStringLiteral("root") << true << false;
    QTest::newRow("pushed, no field: its first control") << QStringLiteral("push") << false << false;
    QTest::newRow("pushed, starting in its field itself") << QStringLiteral("push") << true << true;
}

// A page opened while a control of the page behind had the focus (the card that opened it)
// starts at its first field, else its first control, so that a letter typed at once goes into
// the field and the first Tab goes on from there. Back again, the page behind gives the focus to
// the card that opened it.
void PageNavigatorTest::aNewPageStartsAtItsFirstField()
{
    QFETCH(QString, how);
    QFETCH(bool, withField);
    QFETCH(bool, choosesField);
    PageNavigator navigator;
    navigator.setRoot(page(QStringLiteral("home")));
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->addWidget(new QPushButton(QStringLiteral("نخست")));
    auto *card = new QPushButton(QStringLiteral("خبر"));
    column->addWidget(card);
    navigator.push(list);
    navigator.resize(300, 200);
    navigator.show();
    navigator.activateWindow();
    KORVATH_TRY_COMPARE(QApplication::activeWindow(), &navigator);
    card->setFocus(Qt::MouseFocusReason);

    auto *next = new StartsInField;
    auto *choice = new QPushButton(QStringLiteral("گزینه"));
    auto *field = new QLineEdit;
    auto *nextColumn = new QVBoxLayout(next);
    nextColumn->addWidget(choice);
    if (withField)
        nextColumn->addWidget(field);
    else
        delete field;
    if (choosesField)
        next->field = field;
    if (how == QStringLiteral("push"))
        navigator.push(next);
    else if (how == QStringLiteral("replace"))
        navigator.replace(next);
    else
        navigator.setRoot(next);
    QWidget *expected = withField ? static_cast<QWidget *>(field) : choice;
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), expected);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), expected);
    if (withField) {
        QTest::keyClick(expected, Qt::Key_A);
        QCOMPARE(field->text(), QStringLiteral("a"));
    }
    if (how != QStringLiteral("push"))
        return;
    QVERIFY(navigator.pop());
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), card);
}

void PageNavigatorTest::aControlDisabledWhileBusyGetsTheFocusBack_data()
{
    QTest::addColumn<QString>("meanwhile"); // what happens while the control is off
    QTest::addColumn<QString>("focused");   // who has the focus once it is on again
    QTest::newRow("nothing") << QString() << QStringLiteral("save");
    QTest::newRow("the reader moved the focus on") << QStringLiteral("moved") << QStringLiteral("name");
    QTest::newRow("the control hid, shown again once done") << QStringLiteral("hidden") << QStringLiteral("save");
    QTest::newRow("the page done, the control off for good") << QStringLiteral("done") << QStringLiteral("back");
}

// The save button with the focus goes off while its page saves: the page holds the focus, and
// gives it back to the button once it is on again, unless the focus moved on meanwhile; once
// the page is done and the button stays off (a command run once), to the control nearest it.
void PageNavigatorTest::aControlDisabledWhileBusyGetsTheFocusBack()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, focused);
    PageNavigator navigator;
    navigator.setRoot(page(QStringLiteral("home")));
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("page"));
    auto *column = new QVBoxLayout(form);
    auto *name = new QLineEdit;
    name->setObjectName(QStringLiteral("name"));
    column->addWidget(name);
    auto *save = new QPushButton(QStringLiteral("ذخیره"));
    save->setObjectName(QStringLiteral("save"));
    column->addWidget(save);
    auto *back = new QPushButton(QStringLiteral("بازگشت"));
    back->setObjectName(QStringLiteral("back"));
    column->addWidget(back);
    navigator.push(form);
    navigator.resize(300, 200);
    navigator.show();
    navigator.activateWindow();
    KORVATH_TRY_COMPARE(QApplication::activeWindow(), &navigator);
    save->setFocus(Qt::TabFocusReason);

    navigator.setBusy(form, true);
    save->setEnabled(false);
    QCOMPARE(QApplication::focusWidget(), form);
    if (meanwhile == QStringLiteral("done")) {
        navigator.setBusy(form, false);
        KORVATH_TRY_VERIFY(QApplication::focusWidget() != form);
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        return;
    }
    if (meanwhile == QStringLiteral("moved"))
        name->setFocus(Qt::TabFocusReason);
    else if (meanwhile == QStringLiteral("hidden"))
        save->hide();
    QCoreApplication::processEvents();
    // Done, as a page ends its work: its controls on again in the same turn.
    save->setEnabled(true);
    navigator.setBusy(form, false);
    if (meanwhile == QStringLiteral("hidden"))
        save->show();
    QCoreApplication::processEvents();
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
}

void PageNavigatorTest::aControlDisabledBehindADialogGetsTheFocusBack_data()
{
    // Whether the window is active again before the control is on again.
    QTest::addColumn<bool>("backFirst");
    QTest::newRow("on again after the window came back") << true;
    QTest::newRow("on again before the window came back") << false;
}

// A dialog a button opened closed (a filter sheet dismissed), and the page goes busy before the
// window is active again, its button off meanwhile: the page holds the focus for the button,
// which gets it back once on again, whichever comes first.
void PageNavigatorTest::aControlDisabledBehindADialogGetsTheFocusBack()
{
    QFETCH(bool, backFirst);
    PageNavigator navigator;
    navigator.setRoot(page(QStringLiteral("home")));
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    auto *filters = new QPushButton(QStringLiteral("فیلترها"));
    column->addWidget(filters);
    column->addWidget(new QPushButton(QStringLiteral("افزودن")));
    navigator.push(form);
    navigator.resize(300, 200);
    navigator.show();
    navigator.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&navigator, test::waitCapMs));
    filters->setFocus(Qt::TabFocusReason);

    QDialog sheet(&navigator);
    sheet.show();
    sheet.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&sheet, test::waitCapMs));
    sheet.reject();
    QApplication::setActiveWindow(nullptr);
    QVERIFY(!navigator.isActiveWindow());
    navigator.setBusy(form, true);
    filters->setEnabled(false);
    QCoreApplication::processEvents();
    if (backFirst) {
        navigator.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&navigator, test::waitCapMs));
        QVERIFY(QApplication::focusWidget() != filters);
    }
    filters->setEnabled(true);
    navigator.setBusy(form, false);
    navigator.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&navigator, test::waitCapMs));
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(filters));
}

KORVATH_TEST_MAIN(PageNavigatorTest)
#include "page_navigator_test.moc"
