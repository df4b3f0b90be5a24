// Every control the pointer presses is in reach of the keyboard too: from the start of its page
// or dialog Tab comes to it, it shows the focus ring there, and Enter and Space each press it as
// the pointer does. A table of such controls, over the stand-in's sample content where a page
// needs data; and the first Tab on an article just opened with the pointer lands on a control
// that shows the ring.
#include "account/account_page.h"
#include "account/account_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/focus_mark.h"
#include "core/kit/reading_order.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/scrolling_title.h"
#include "core/kit/theme.h"
#include "core/state/motion.h"
#include "editorial/article_editor_controller.h"
#include "editorial/article_rich_editor.h"
#include "editorial/editor_toolbar.h"
#include "editorial/media_preview.h"
#include "editorial/rich_text_controller.h"
#include "news/article_page.h"
#include "news/entry_message_body.h"
#include "news/entry_message_dialog.h"
#include "news/home_ranked_list.h"
#include "shell/area_hooks.h"
#include "shell/portal_app.h"
#include "shell/portal_tab.h"

#include "demo_stand_in.h"
#include "nothing_under_way.h"
#include "press_sweep.h"
#include "scripted_dialogs.h"
#include "started_portal_app.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// One control of the table, made ready: where the walk starts, what it must reach, and what the
// control governs, read before and after each key.
struct Reach
{
    QPointer<QWidget> start;
    QPointer<QWidget> control;
    std::function<QString()> state;
};

} // namespace

class KeyboardReachTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void everyPressableControlIsReached_data();
    void everyPressableControlIsReached();
    void anOpenedArticleStartsAtItsFirstControl_data();
    void anOpenedArticleStartsAtItsFirstControl();

private:
    Reach prepare(const QString &row);
    Reach entryMessageLink();
    Reach signInEye();
    Reach editorTool();
    Reach longTitle();
    Reach previewPicture();
    PortalApp *startApp();
    // Shows a window of the test's and waits until it takes the keyboard.
    bool showActive(QWidget *window);
    bool calm() { return waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get()}); }

    std::unique_ptr<PortalFixture> m_fixture;
    std::optional<DemoStandIn> m_standIn;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ArticleEditorController> m_editorController;
    std::unique_ptr<QWidget> m_dialog;
};

void KeyboardReachTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    Motion::instance().setReduced(true);
    installAreaHooks();
    ThemeController::instance();
}

void KeyboardReachTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_standIn.emplace(*m_fixture);
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

void KeyboardReachTest::cleanup()
{
    m_dialog.reset();
    m_window.reset();
    m_editorController.reset();
    m_dialogs.reset();
    m_standIn->vantra.reset();
    m_fixture.reset();
    m_standIn.reset();
}

void KeyboardReachTest::cleanupTestCase()
{
    Motion::instance().setReduced(false);
}

PortalApp *KeyboardReachTest::startApp()
{
    return startedPortalApp(*m_fixture, m_window);
}

bool KeyboardReachTest::showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    // A window over an active one counts as active for QTest before it takes the keyboard.
    return waitUntil([window] { return QApplication::activeWindow() == window; });
}

// The first start's message, as the stand-in serves it, over the window: its link to the page
// about the portal.
Reach KeyboardReachTest::entryMessageLink()
{
    QString error;
    const std::optional<QJsonDocument> records = m_standIn->samples.readSample(u"reader/entry_announcements.json"_s, &error);
    if (!records)
        return {};
    m_window = std::make_unique<QWidget>();
    m_window->resize(460, 740);
    if (!showActive(m_window.get()))
        return {};
    auto *dialog = new EntryMessageDialog(m_fixture->client.get(), records->array().first().toObject(), false, {}, {},
                                          m_window.get());
    m_dialog.reset(dialog);
    // As the application's dialog service opens it: modal over its window.
    dialog->open();
    dialog->activateWindow();
    // A window over an active one counts as active for QTest before it takes the keyboard.
    if (!waitUntil([dialog] { return QApplication::activeWindow() == dialog; }))
        return {};

    for (EntryMessageParagraph *paragraph : dialog->body()->paragraphs()) {
        const qsizetype at = paragraph->linkAddresses().indexOf(EntryMessageBody::safe(u"/about"_s)->toString(QUrl::FullyEncoded));
        if (at < 0)
            continue;
        auto opened = std::make_shared<int>(0);
        connect(paragraph, &EntryMessageParagraph::linkActivated, dialog, [opened] { ++*opened; });
        // The stops of Tab over the paragraph's links, in their order.
        QWidget *stop = paragraph->findChildren<QWidget *>(u"entry-link"_s, Qt::FindDirectChildrenOnly).value(at);
        return {dialog, stop, [opened] { return QString::number(*opened); }};
    }
    return {};
}

// The sign-in page on the account tab, signed out: the password's eye.
Reach KeyboardReachTest::signInEye()
{
    PortalApp *app = startApp();
    app->shell()->changeTab(PortalTab::Account);
    AccountPage *page = nullptr;
    if (!waitUntil([&] { return (page = qobject_cast<AccountPage *>(app->shell()->contentNavigator()->top())) != nullptr; }))
        return {};
    if (!calm())
        return {};
    AccountTextField *field = page->passwordField();
    QLineEdit *edit = field->lineEdit();
    // The button Qt shows for the action inside the field.
    QWidget *eye = nullptr;
    for (QObject *shown : field->eyeAction()->associatedObjects()) {
        if (auto *button = qobject_cast<QAbstractButton *>(shown); button && button->parentWidget() == edit)
            eye = button;
    }
    return {page, eye, [field, edit] {
                return u"%1 %2"_s.arg(field->passwordVisible()).arg(int(edit->echoMode()));
            }};
}

// The article editor's tools, over a selection of its text: its bold.
Reach KeyboardReachTest::editorTool()
{
    m_editorController = std::make_unique<ArticleEditorController>(u"<p>متن نخست مطلب</p>"_s);
    auto *editor = new ArticleRichEditor(m_editorController.get(), m_fixture->client.get());
    m_window.reset(editor);
    editor->resize(460, 600);
    if (!showActive(editor))
        return {};
    RichTextController *rich = m_editorController->controller();
    rich->setSelection(0, 4);
    QAbstractButton *bold = editor->findChild<EditorToolbar *>()->tool(u"پررنگ"_s);
    return {editor, bold, [rich] { return rich->selectionStyle().value(u"bold"_s).toVariant().toString(); }};
}

// A page whose title does not fit its bar: the whole title opens in a dialog.
Reach KeyboardReachTest::longTitle()
{
    auto *navigator = new PageNavigator;
    m_window.reset(navigator);
    navigator->resize(460, 740);
    navigator->setRoot(new QWidget);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *title = new ScrollingTitle(u"گزارش کامل مجمع عمومی عادی سالانهٔ صاحبان سهام باشگاه برای سال مالی گذشته"_s);
    column->addWidget(new PortalPageAppBar(title));
    column->addStretch();
    navigator->push(page);
    if (!showActive(navigator))
        return {};
    ScriptedDialogs *dialogs = m_dialogs.get();
    return {page, title, [dialogs] { return QString::number(dialogs->requests.size()); }};
}

// A picture of the media library in its preview: the keys zoom as a double click does.
Reach KeyboardReachTest::previewPicture()
{
    m_fixture->signIn({1078, 1011});
    m_window = std::make_unique<QWidget>();
    m_window->resize(460, 740);
    if (!showActive(m_window.get()))
        return {};
    auto *preview = new MediaPreview(m_fixture->client.get(), u"سرمربی"_s, u"/files/cms/players/سرمربی.jpg"_s, true,
                                     m_window.get());
    m_dialog.reset(preview);
    QSignalSpy settled(preview, &MediaPreview::settled);
    if (!showActive(preview) || !waitUntil([&settled] { return !settled.isEmpty(); }) || !preview->loaded())
        return {};
    auto *picture = preview->findChild<ZoomablePicture *>();
    return {preview, picture, [picture] { return QString::number(picture->zoom()); }};
}

Reach KeyboardReachTest::prepare(const QString &row)
{
    if (row == u"entry message"_s)
        return entryMessageLink();
    if (row == u"sign-in"_s)
        return signInEye();
    if (row == u"article editor"_s)
        return editorTool();
    if (row == u"long title"_s)
        return longTitle();
    if (row == u"media preview"_s)
        return previewPicture();
    return {};
}

void KeyboardReachTest::everyPressableControlIsReached_data()
{
    QTest::addColumn<QString>("row");
    // Page or dialog, and the control the pointer presses there.
    QTest::newRow("entry message: the link to the page about us") << u"entry message"_s;
    QTest::newRow("sign-in: the password's eye") << u"sign-in"_s;
    QTest::newRow("article editor: a tool of its bar") << u"article editor"_s;
    QTest::newRow("page: a title longer than its bar") << u"long title"_s;
    QTest::newRow("media preview: the picture") << u"media preview"_s;
}

void KeyboardReachTest::everyPressableControlIsReached()
{
    QFETCH(QString, row);
    const Reach reach = prepare(row);
    QVERIFY2(reach.start && reach.control, "the row's page or control was not made");
    QVERIFY(reach.control->isVisible());

    // From the start of the page or dialog, as the keyboard meets it.
    reach.start->setFocus(Qt::OtherFocusReason);
    QStringList passed;
    for (int press = 0; press < 80 && QApplication::focusWidget() != reach.control; ++press) {
        QWidget *from = QApplication::focusWidget();
        QVERIFY2(from, qPrintable(u"the focus went nowhere after "_s + passed.join(u", "_s)));
        QTest::keyClick(from, Qt::Key_Tab);
        passed.append(PressSweep::named(QApplication::focusWidget()));
    }
    QVERIFY2(QApplication::focusWidget() == reach.control,
             qPrintable(u"Tab never came to "_s + PressSweep::named(reach.control) + u"; it went: "_s + passed.join(u", "_s)));
    QCOMPARE(FocusMarks::markedControl(), reach.control.data());

    // Each of the keys presses it once, and it keeps the focus and its ring.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        const QString before = reach.state();
        QTest::keyClick(reach.control, key);
        KORVATH_TRY_VERIFY2(reach.state() != before, qPrintable(u"key %1 left it at %2"_s.arg(int(key)).arg(before)));
        QCOMPARE(QApplication::focusWidget(), reach.control.data());
        QCOMPARE(FocusMarks::markedControl(), reach.control.data());
    }
}

void KeyboardReachTest::anOpenedArticleStartsAtItsFirstControl_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("opened with the pointer") << 0;
    QTest::newRow("opened with Enter") << int(Qt::Key_Return);
    QTest::newRow("opened with Space") << int(Qt::Key_Space);
}

void KeyboardReachTest::anOpenedArticleStartsAtItsFirstControl()
{
    QFETCH(int, key);
    PortalApp *app = startApp();
    PortalShell *shell = app->shell();
    HomeRankedArticle *story = nullptr;
    QVERIFY(waitUntil([&] {
        for (HomeRankedArticle *card : shell->findChildren<HomeRankedArticle *>()) {
            if (card->isVisible())
                story = card;
        }
        return story != nullptr;
    }));
    QVERIFY(calm());
    QWidget *home = shell->contentNavigator()->top();
    if (key == 0) {
        QTest::mouseClick(story, Qt::LeftButton, {}, story->rect().center());
    } else {
        story->setFocus(Qt::TabFocusReason);
        QTest::keyClick(story, Qt::Key(key));
    }
    auto *article = qobject_cast<ArticlePage *>(shell->contentNavigator()->top());
    QVERIFY2(article && article != home, "the article did not open");
    QVERIFY(waitUntil([article] { return article->body() && article->isEnabled(); }));
    QVERIFY(calm());

    // The page starts at its first control below the app bar (its comment form's fields lie far
    // down): marked when a key opened it, and Shift+Tab goes from there into the app bar.
    auto *bar = article->findChild<PortalPageAppBar *>();
    QVERIFY(bar);
    QWidget *first = nullptr;
    for (QWidget *widget : widgetsInReadingOrder(article)) {
        if (!bar->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
            first = widget;
            break;
        }
    }
    QVERIFY(first);
    KORVATH_TRY_VERIFY2(QApplication::focusWidget() == first,
                        qPrintable(u"the article started at "_s + PressSweep::named(QApplication::focusWidget())));
    QCOMPARE(FocusMarks::markedControl(), key == 0 ? nullptr : first);
    QTest::keyClick(first, Qt::Key_Backtab);
    QWidget *back = QApplication::focusWidget();
    QVERIFY2(bar->isAncestorOf(back), qPrintable(u"Shift+Tab came to "_s + PressSweep::named(back)));
    QCOMPARE(FocusMarks::markedControl(), back);
}

KORVATH_TEST_MAIN(KeyboardReachTest)
#include "keyboard_reach_test.moc"
