// A paste into every kind of multi-line input of the client, each built as the client builds it:
// a clipboard that holds no format at all, pasted with each of the paste keys, puts nothing in
// and keeps what was typed (Qt 6.4 ends the program on it unguarded); and a paste of millions
// of characters ends at the input's limit without the input ever holding more, and says it was
// cut; and at a field so filled, a refused letter leaves the undo history as it was and undo and
// redo go through the paste and the words before it. The shareholder's message, the short-news
// text and an article's comment go through the window's own pages; the rich-text editor stands
// alone, as its forms hold it.
#include "core/kit/form_text_field.h"
#include "core/kit/length_limit.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "corporate/members/corporate_pages.h"
#include "corporate/members/shareholder_message.h"
#include "editorial/article_editor_controller.h"
#include "editorial/article_rich_editor.h"
#include "editorial/editor_text_area.h"
#include "news/article_comments.h"
#include "news/article_page.h"
#include "shell/portal_app.h"
#include "shell/portal_tab.h"
#include "vantra/vantra_editor_page.h"

#include "await_task.h"
#include "dev_vantra.h"
#include "portal_fixture.h"
#include "scripted_dialogs.h"
#include "started_portal_app.h"
#include "test_main.h"
#include "text_input_cursor.h"
#include "wait_until.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

// One multi-line input made ready in its page, the focus in it.
struct Opened
{
    QPointer<QWidget> input;
    // Its limit and the unit it counts in; none on an input without one.
    QPointer<LengthLimit> limit;
};

QTextDocument *documentOf(QWidget *input)
{
    if (auto *lines = qobject_cast<QPlainTextEdit *>(input))
        return lines->document();
    return static_cast<QTextEdit *>(input)->document();
}

QString textOf(QWidget *input)
{
    return documentOf(input)->toPlainText();
}

// The caret at the end of the text.
void caretToEnd(QWidget *input)
{
    if (auto *lines = qobject_cast<QPlainTextEdit *>(input)) {
        lines->moveCursor(QTextCursor::End);
        return;
    }
    static_cast<QTextEdit *>(input)->moveCursor(QTextCursor::End);
}

// 3.5 million characters of lines of words, each character one unit in either count.
QString hugeText()
{
    const QString line = u"گل دوم دیدنی بود و تماشاگران ایستاده تشویق کردند.\n"_s;
    return line.repeated(3'500'000 / line.size() + 1).left(3'500'000);
}

} // namespace

class MultiLinePasteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ThemeController::instance(); }
    void init();
    void cleanup();

    void aPasteOfNothingPutsNothingIn_data();
    void aPasteOfNothingPutsNothingIn();
    void aHugePasteIsCutBeforeItGoesIn_data();
    void aHugePasteIsCutBeforeItGoesIn();
    void undoAtAFullField_data();
    void undoAtAFullField();

private:
    Opened open(const QByteArray &kind);
    Opened openMessage();
    Opened openShortNews();
    Opened openComment();
    Opened openRichEditor();
    PageNavigator *startApp(PortalTab tab);
    devserver::DevServer &server() { return m_fixture->server; }

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<devserver::DevVantra> m_vantra;
    std::unique_ptr<ArticleEditorController> m_editorController;
    std::unique_ptr<QWidget> m_window;
};

void MultiLinePasteTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    server().reply("GET", PortalFixture::api(u"UserSettings/GetMine"_s),
                   DevReply::json(QJsonObject{{u"theme"_s, u"light"_s}, {u"revision"_s, 2}}));
    server().reply("POST", PortalFixture::api(u"Post/GetPostList"_s), DevReply::json(QJsonArray()));
}

void MultiLinePasteTest::cleanup()
{
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_editorController.reset();
    m_vantra.reset();
    m_dialogs.reset();
    m_fixture.reset();
    QGuiApplication::clipboard()->clear();
}

PageNavigator *MultiLinePasteTest::startApp(PortalTab tab)
{
    PortalApp *app = startedPortalApp(*m_fixture, m_window);
    app->shell()->changeTab(tab);
    return app->shell()->contentNavigator();
}

Opened MultiLinePasteTest::open(const QByteArray &kind)
{
    if (kind == "shareholder message")
        return openMessage();
    if (kind == "short news")
        return openShortNews();
    if (kind == "article comment")
        return openComment();
    return openRichEditor();
}

// "سهامداری", its private message form: a multi-line form field of 2,000.
Opened MultiLinePasteTest::openMessage()
{
    m_fixture->signIn();
    server().reply("GET", PortalFixture::api(u"Authentication/GetProfile"_s),
                   DevReply::json(QJsonObject{{u"userName"_s, u"reader"_s}, {u"displayName"_s, u"سارا"_s}, {u"isShareholder"_s, true}}));
    await(m_fixture->client->refreshProfile());
    PageNavigator *navigator = startApp(PortalTab::Shareholding);
    PortalClient *client = m_fixture->client.get();
    QWidget *page = memberAreaPage(client, u"پیام خصوصی سهامدار"_s, [client] { return new ShareholderMessage(client); });
    navigator->push(page, u"/shareholding/message"_s);
    ShareholderMessage *form = nullptr;
    if (!waitUntil([&] { return (form = page->findChild<ShareholderMessage *>()) != nullptr; }))
        return {};
    return {form->bodyField()->input(), form->bodyField()->lengthLimit()};
}

// The short-news editor: a multi-line form field counting characters as they are seen.
Opened MultiLinePasteTest::openShortNews()
{
    m_fixture->signIn({1078, 1011, 1144, 1145, 1146, 1147, 1148, 1149});
    m_vantra = std::make_unique<devserver::DevVantra>(server(), m_fixture->tokens);
    PageNavigator *navigator = startApp(PortalTab::Home);
    auto *page = new VantraEditorPage(m_fixture->client.get(), std::nullopt);
    navigator->push(page, u"/vantra/new"_s);
    if (!waitUntil([page] { return page->settingsLoaded() && !page->isLoading(); }))
        return {};
    return {page->textField()->input(), page->textField()->lengthLimit()};
}

// An article's "دیدگاه شما": a text editor of plain text with a limit of its own.
Opened MultiLinePasteTest::openComment()
{
    constexpr qint64 articleId = 501;
    server().reply("GET", PortalFixture::api(u"Post/GetPostDetails"_s),
                   DevReply::json(QJsonObject{{u"id"_s, articleId},
                                              {u"title"_s, u"پیروزی تاروان"_s},
                                              {u"content"_s, u"<p>متن خبر</p>"_s},
                                              {u"publishDate"_s, u"2026-12-13T11:30:00"_s},
                                              {u"commentStatus"_s, true}}));
    server().reply("POST", PortalFixture::api(u"Post/IncreaseVisitCount"_s), DevReply::json(true));
    server().reply("POST", PortalFixture::api(u"Comment/GetComments"_s), DevReply::json(QJsonArray()));
    PageNavigator *navigator = startApp(PortalTab::Home);
    auto *page = new ArticlePage(m_fixture->client.get(), articleId);
    navigator->push(page, u"/article"_s);
    if (!waitUntil([page] { return page->comments() != nullptr; }))
        return {};
    QTextEdit *field = page->comments()->contentField();
    return {field, field->findChild<LengthLimit *>(QString(), Qt::FindDirectChildrenOnly)};
}

// The rich-text editor of articles: its own insertion, no limit.
Opened MultiLinePasteTest::openRichEditor()
{
    m_editorController = std::make_unique<ArticleEditorController>(QString());
    auto *editor = new ArticleRichEditor(m_editorController.get(), m_fixture->client.get());
    m_window.reset(editor);
    editor->resize(460, 600);
    editor->show();
    editor->activateWindow();
    if (!QTest::qWaitForWindowActive(editor, waitCapMs))
        return {};
    return {editor->area(), nullptr};
}

void MultiLinePasteTest::aPasteOfNothingPutsNothingIn_data()
{
    QTest::addColumn<QByteArray>("kind");
    for (const char *kind : {"shareholder message", "short news", "article comment", "rich-text editor"})
        QTest::newRow(kind) << QByteArray(kind);
}

// A few words typed, then every key sequence that pastes, over a clipboard holding mime data
// with no format: the words stay, and the context menu offers no paste.
void MultiLinePasteTest::aPasteOfNothingPutsNothingIn()
{
    QFETCH(QByteArray, kind);
    const Opened opened = open(kind);
    QVERIFY(opened.input);
    QWidget *input = opened.input;
    input->setFocus(Qt::OtherFocusReason);
    KORVATH_TRY_VERIFY(input->hasFocus());
    const QString typed = u"meeting at 10"_s;
    QTest::keyClicks(input, typed);
    QCOMPARE(textOf(input), typed);

    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    QVERIFY(QGuiApplication::clipboard()->mimeData()->formats().isEmpty());
    const QList<QKeySequence> pastes = QKeySequence::keyBindings(QKeySequence::Paste);
    QVERIFY(pastes.contains(QKeySequence(Qt::CTRL | Qt::Key_V)));
    QVERIFY(pastes.contains(QKeySequence(Qt::SHIFT | Qt::Key_Insert)));
    for (const QKeySequence &paste : pastes) {
        QTest::keySequence(input, paste);
        QCOMPARE(textOf(input), typed);
        QVERIFY(input->hasFocus());
    }
    // The menu's paste stays off; a text on the clipboard turns it on.
    const auto menuPaste = [input] {
        std::unique_ptr<QMenu> menu(qobject_cast<QPlainTextEdit *>(input)
                                        ? qobject_cast<QPlainTextEdit *>(input)->createStandardContextMenu()
                                        : static_cast<QTextEdit *>(input)->createStandardContextMenu());
        const QList<QAction *> actions = menu->actions();
        const auto paste = std::find_if(actions.begin(), actions.end(),
                                        [](const QAction *action) { return action->objectName() == u"edit-paste"_s; });
        return paste != actions.end() && (*paste)->isEnabled();
    };
    QVERIFY(!menuPaste());
    QGuiApplication::clipboard()->setText(u" سالانه"_s);
    QVERIFY(menuPaste());
    QTest::keySequence(input, QKeySequence::Paste);
    QCOMPARE(textOf(input), typed + u" سالانه"_s);
}

void MultiLinePasteTest::aHugePasteIsCutBeforeItGoesIn_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("limit");
    QTest::newRow("shareholder message") << QByteArrayLiteral("shareholder message") << ShareholderMessage::bodyLimit;
    QTest::newRow("short news") << QByteArrayLiteral("short news") << 300;
    QTest::newRow("article comment") << QByteArrayLiteral("article comment") << ArticleComments::maxContent;
}

// 3.5 million characters pasted after a few typed words: the input ends at its limit, the
// words first, never having held more than the limit, and says it cut the paste.
void MultiLinePasteTest::aHugePasteIsCutBeforeItGoesIn()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, limit);
    const Opened opened = open(kind);
    QVERIFY(opened.input);
    QVERIFY(opened.limit);
    QCOMPARE(opened.limit->limit(), limit);
    QWidget *input = opened.input;
    input->setFocus(Qt::OtherFocusReason);
    KORVATH_TRY_VERIFY(input->hasFocus());
    const QString typed = u"meeting at 10"_s;
    QTest::keyClicks(input, typed);
    caretToEnd(input);

    // The most the input held at any change (each character one unit, in either count).
    QTextDocument *document = documentOf(input);
    int most = 0;
    const QMetaObject::Connection watch = connect(document, &QTextDocument::contentsChange, this, [&most, document] {
        most = qMax(most, document->characterCount() - 1);
    });
    const QString pasted = hugeText();
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keySequence(input, QKeySequence::Paste);
    disconnect(watch);
    QCOMPARE(textOf(input), typed + pasted.left(limit - typed.size()));
    QVERIFY2(most <= limit, qPrintable(u"the input held %1 characters"_s.arg(most)));
    QVERIFY(opened.limit->wasCut());
    QCOMPARE(opened.limit->lineBlock()->text(), LengthLimit::cutText(limit));
    QVERIFY(opened.limit->lineBlock()->isVisibleTo(input->window()));
    // One undo takes the whole paste back.
    QTest::keySequence(input, QKeySequence::Undo);
    QCOMPARE(textOf(input), typed);
}

void MultiLinePasteTest::undoAtAFullField_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("overWords"); // the paste replaces the last words typed
    for (const auto &[kind, limit] : {std::pair{"shareholder message", ShareholderMessage::bodyLimit},
                                      std::pair{"article comment", ArticleComments::maxContent}}) {
        QTest::addRow("%s: a paste past the limit", kind) << QByteArray(kind) << limit << false;
        QTest::addRow("%s: a paste over the words typed", kind) << QByteArray(kind) << limit << true;
    }
}

// Words typed, a long paste (after them, or over their end) that fills the field, then a letter
// at the full field: the letter is refused and leaves the history as it was; Ctrl+Z takes the
// paste back whole, the words it replaced with it, then the typing; redo brings both back, and
// Qt never hears of a caret out of range.
void MultiLinePasteTest::undoAtAFullField()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, limit);
    QFETCH(bool, overWords);
    QTest::failOnWarning(QRegularExpression(u"QTextCursor::setPosition"_s));
    const Opened opened = open(kind);
    QVERIFY(opened.input);
    QVERIFY(opened.limit);
    QWidget *input = opened.input;
    input->setFocus(Qt::OtherFocusReason);
    KORVATH_TRY_VERIFY(input->hasFocus());
    const QString typed = u"meeting at 10"_s;
    QTest::keyClicks(input, typed);
    const int pastedAt = overWords ? 8 : int(typed.size());
    if (overWords)
        selectIn(input, pastedAt, int(typed.size()));
    else
        caretToEnd(input);
    const QString pasted = hugeText().left(5000);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keySequence(input, QKeySequence::Paste);
    const QString full = typed.left(pastedAt) + pasted.left(limit - pastedAt);
    QCOMPARE(textOf(input), full);

    QTextDocument *document = documentOf(input);
    const int steps = document->availableUndoSteps();
    QTest::keyClick(input, Qt::Key_X);
    QCOMPARE(textOf(input), full);
    QCOMPARE(document->availableUndoSteps(), steps);
    QCOMPARE(opened.limit->lineBlock()->text(), LengthLimit::cutText(limit));

    QTest::keySequence(input, QKeySequence::Undo);
    QCOMPARE(textOf(input), typed);
    QCOMPARE(caretIn(input), typed.size());
    QTest::keySequence(input, QKeySequence::Undo);
    QCOMPARE(textOf(input), QString());
    QTest::keySequence(input, QKeySequence::Redo);
    QCOMPARE(textOf(input), typed);
    QTest::keySequence(input, QKeySequence::Redo);
    QCOMPARE(textOf(input), full);
    QVERIFY(input->hasFocus());
}

KORVATH_TEST_MAIN(MultiLinePasteTest)
#include "multi_line_paste_test.moc"
