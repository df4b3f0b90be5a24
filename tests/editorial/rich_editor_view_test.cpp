// The rich-text editor view: toolbar, link dialog, picture button, embeds and the image sheet.
#include "editorial/article_editor_controller.h"
#include "editorial/article_rich_editor.h"
#include "editorial/editor_lines.h"
#include "editorial/editor_text_area.h"
#include "editorial/editor_toolbar.h"
#include "editorial/form_rich_editor.h"
#include "editorial/rich_text_controller.h"

#include "admin_console/content_form_plugs.h"
#include "shell/area_hooks.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/text_block.h"
#include "core/net/portal_failure.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "sample_pictures.h"
#include "scripted_dialogs.h"
#include "test_main.h"

#include <QLineEdit>
#include <QMenu>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::test::PortalFixture;
using korvath::test::ScriptedDialogs;

namespace {

// A picker that answers what the test set, or throws.
struct Picker
{
    // An empty optional stands for a choice the user cancelled, after which the editor inserts
    // nothing and shows no error.
    std::optional<QString> answer;
    bool fails = false;
    int calls = 0;
    // Runs inside pick() after the suspension and before the outcome, so a test can look at the
    // editor, or change it, while a choice is pending.
    std::function<void()> meanwhile;
};

// Resumes on the next turn of the event loop, as a real picker answers later.
struct NextTurn
{
    // Answers false so that the coroutine suspends even though there is nothing to wait for; a
    // picker that finished at once would never show the editor in its picking state.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        // The queued connection posts the resume to the event loop instead of calling it from
        // inside await_suspend, so the caller gets control back first. Without a running event
        // loop the coroutine stays suspended.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// The picker is taken by value: the coroutine frame then holds its own share of it, which keeps it
// alive across the suspension whatever the test does meanwhile. The call is counted before the
// wait, so a picker that later fails still counts as asked.
QCoro::Task<std::optional<QString>> pick(std::shared_ptr<Picker> picker)
{
    ++picker->calls;
    const NextTurn nextTurn;
    co_await nextTurn;
    // The hook comes before both the failure check and the answer, so whatever it does to the
    // editor has happened by the time the editor learns the outcome.
    if (picker->meanwhile)
        picker->meanwhile();
    // An exception thrown here travels through the task to whoever awaits it, which is how the
    // editor meets a failed picker.
    if (picker->fails)
        throw PortalFailure(u"نشد"_s);
    co_return picker->answer;
}

} // namespace

// Works on an editor built by open() over a fixture, scripted dialogs and a picker that are new
// for each run of a test, so that requests, call counts and server replies start from nothing.
class RichEditorViewTest : public QObject
{
    Q_OBJECT

private:
    // The members are declared in order of dependence. The editor receives plain pointers to the
    // controller and to the fixture's client, so it has to go before both of them.
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ArticleEditorController> m_controller;
    std::unique_ptr<ArticleRichEditor> m_editor;
    std::shared_ptr<Picker> m_picker;

    // Builds a controller from the HTML and a shown editor on top of it, replacing those of an
    // earlier call. The returned pointer stays owned by m_editor and dangles after the next open()
    // or cleanup().
    ArticleRichEditor *open(const QString &html, bool enabled = true, bool allowImages = true)
    {
        // The old editor goes first, because the assignment on the next line destroys the
        // controller it points to.
        m_editor.reset();
        m_controller = std::make_unique<ArticleEditorController>(html);
        ArticleRichEditorOptions options;
        options.enabled = enabled;
        options.allowImages = allowImages;
        // The lambda captures a share of the picker, not the test object, and is no coroutine
        // itself: it hands the share to pick(), whose frame keeps it. A coroutine lambda would
        // lose its captures once the closure was gone.
        std::shared_ptr<Picker> picker = m_picker;
        options.chooseImage = [picker] { return pick(picker); };
        m_editor = std::make_unique<ArticleRichEditor>(m_controller.get(), m_fixture->client.get(), options);
        // A fixed size keeps the line width known, as picture sizes depend on it.
        m_editor->resize(420, 600);
        m_editor->show();
        return m_editor.get();
    }

    RichTextController *rich() const { return m_controller->controller(); }

    // Selects the single character at the position and reads the style found there. The caller's
    // selection is lost, so this belongs after the step under test.
    QString linkAt(int position) const
    {
        rich()->setSelection(position, position + 1);
        return rich()->selectionStyle().value(u"link"_s).toString();
    }

private Q_SLOTS:
    // Set once before a widget exists, so the editor is laid out as for Persian readers. It also
    // gives the check in links() its point: the address field must be left-to-right against this
    // default.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        m_fixture = std::make_unique<PortalFixture>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_picker = std::make_shared<Picker>();
    }

    void cleanup()
    {
        // The reverse of the order of building: the editor points to the controller and to the
        // fixture's client, so both must outlive it.
        m_editor.reset();
        m_controller.reset();
        m_dialogs.reset();
        m_fixture.reset();
    }

    void disabledEditorRefusesEverything()
    {
        // The three letters take positions 0 to 2 and their line break 3, which puts the picture
        // at 4.
        ArticleRichEditor *editor = open(u"<p>متن</p><p><img src=\"/files/cms/a.jpg\"></p>"_s, false);
        QVERIFY(editor->toolbar()->isHidden());
        QVERIFY(!editor->imageButton()->isEnabled());
        QVERIFY(editor->area()->isReadOnly());
        const QRect picture = editor->area()->pictureRect(4);
        // An empty rectangle would send the click beside the picture, and the refusal below would
        // then pass without testing anything.
        QVERIFY(!picture.isEmpty());
        QTest::mouseClick(editor->area()->viewport(), Qt::LeftButton, {}, picture.center());
        // No answer is scripted for these two flows. They must end by themselves, and a dialog or
        // a picker call would show up in the counts that follow.
        test::await(editor->editLink());
        test::await(editor->chooseAndInsertImage());
        QCOMPARE(m_dialogs->requests.size(), 0);
        QCOMPARE(m_picker->calls, 0);
        QVERIFY(!m_controller->changed());
        // Enabled again, the same click opens the image sheet.
        editor->setEditingEnabled(true);
        QVERIFY(!editor->toolbar()->isHidden());
        QTest::mouseClick(editor->area()->viewport(), Qt::LeftButton, {}, picture.center());
        // The click gives back no task to await, so the test waits for the request to turn up.
        KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
        QCOMPARE(m_dialogs->requests.first().title, u"چیدمان تصویر"_s);
    }

    void toolbarFollowsTheSelection()
    {
        ArticleRichEditor *editor = open(u"<p>abc</p>"_s);
        EditorToolbar *toolbar = editor->toolbar();
        QCOMPARE(toolbar->tools().size(), 15);
        QAbstractButton *bold = toolbar->tool(u"پررنگ"_s);
        QAbstractButton *right = toolbar->tool(u"راست‌چین"_s);
        QAbstractButton *undo = toolbar->tool(u"بازگردانی"_s);
        QAbstractButton *redo = toolbar->tool(u"انجام دوباره"_s);
        // The tools are looked up by their labels, so a changed label fails here and not at a null
        // pointer further down.
        QVERIFY(bold && right && undo && redo);
        QVERIFY(right->isChecked()); // loaded right-aligned
        QVERIFY(!undo->isEnabled());
        // Bold is a format of characters and needs some selected; positions 0 to 2 cover "ab".
        rich()->setSelection(0, 2);
        bold->click();
        QVERIFY(bold->isChecked());
        QVERIFY(undo->isEnabled());
        bold->click();
        QVERIFY(!bold->isChecked());
        right->click();
        QVERIFY(!right->isChecked());
        // Clicking the alignment that is already set takes the attribute away; it does not put
        // another alignment in its place.
        QVERIFY(!rich()->selectionStyle().contains(u"align"_s));
        // One undo takes back one click. The alignment returns, and there is now a step to redo.
        undo->click();
        QVERIFY(right->isChecked());
        QVERIFY(redo->isEnabled());
        // The colour menu sets the named colour as a number; the first item removes it.
        QMenu *colours = toolbar->colourMenu();
        // One item to remove the colour and eight colours. The label of item 3 is checked before
        // it is triggered, so a reordered menu fails with a clear message.
        QCOMPARE(colours->actions().size(), 9);
        QCOMPARE(colours->actions().at(3)->text(), u"قرمز"_s);
        colours->actions().at(3)->trigger();
        // The colour is held as alpha, red, green and blue: "ff" for opaque, then a52b31.
        QCOMPARE(rich()->selectionStyle().value(u"color"_s).toString(), u"#ffa52b31"_s);
        colours->actions().at(0)->trigger();
        QVERIFY(!rich()->selectionStyle().contains(u"color"_s));
        // Item 1 stands for heading 2, since the first item is the one that removes the heading.
        toolbar->headingMenu()->actions().at(1)->trigger();
        QCOMPARE(rich()->selectionStyle().value(u"header"_s).toInt(), 2);
        toolbar->headingMenu()->actions().at(0)->trigger();
        QVERIFY(!rich()->selectionStyle().contains(u"header"_s));
    }

    void links_data()
    {
        // The dialog's answer: 1 applies the typed address, 2 removes the link, 0 cancels.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("link"); // on "bc" afterwards
        QTest::addColumn<bool>("refused");

        QTest::newRow("https") << 1 << u"  https://x.example/p  "_s << u"https://x.example/p"_s << false;
        // A refused address leaves the old link in place and shows the error, so the user's link
        // is not lost to a typing mistake.
        QTest::newRow("http") << 1 << u"http://x"_s << u"https://old.example"_s << true;
        QTest::newRow("no host") << 1 << u"https:///p"_s << u"https://old.example"_s << true;
        QTest::newRow("user information") << 1 << u"https://u:p@x"_s << u"https://old.example"_s << true;
        // Blank input with the apply button counts as removing the link, not as a refused address,
        // so no error appears.
        QTest::newRow("blank removes") << 1 << u"   "_s << QString() << false;
        QTest::newRow("remove button") << 2 << u"https://x.example"_s << QString() << false;
        QTest::newRow("cancelled") << 0 << u"https://x.example"_s << u"https://old.example"_s << false;
    }

    void links()
    {
        QFETCH(int, choice);
        QFETCH(QString, typed);
        QFETCH(QString, link);
        QFETCH(bool, refused);
        ArticleRichEditor *editor = open(u"<p>a<a href=\"https://old.example\">bc</a>d</p>"_s);
        // The text is "abcd" with the link on positions 1 and 2. The selection below covers
        // exactly that link.
        rich()->setSelection(1, 3);
        // Runs while the dialog is on show, before its answer. A failing check in here returns
        // from the lambda only: the test is marked as failed, yet its body carries on.
        m_dialogs->onShow = [typed](QDialog *dialog) {
            QLineEdit *field = dialog->findChild<QLineEdit *>();
            QVERIFY(field);
            QCOMPARE(field->layoutDirection(), Qt::LeftToRight);
            field->setText(typed);
        };
        m_dialogs->answer(choice);
        test::await(editor->editLink());
        QCOMPARE(m_dialogs->requests.first().title, u"پیوند متن انتخاب‌شده"_s);
        // Both linked characters are read, so a change that reached only part of the selection
        // would be noticed.
        QCOMPARE(linkAt(1), link);
        QCOMPARE(linkAt(2), link);
        QCOMPARE(editor->error(), refused ? ArticleRichEditor::linkRefusedText() : QString());
        QCOMPARE(editor->errorText()->isHidden(), !refused);
    }

    void insertsAPicture_data()
    {
        QTest::addColumn<QVariant>("answer"); // a path, none, or a failure
        QTest::addColumn<bool>("disable");
        QTest::addColumn<bool>("inserted");
        QTest::addColumn<QString>("error");

        QTest::newRow("chosen") << QVariant(u"/files/cms/news/a.jpg"_s) << false << true << QString();
        QTest::newRow("cancelled") << QVariant() << false << false << QString();
        QTest::newRow("picker failed") << QVariant(u"fail"_s) << false << false << ArticleRichEditor::imageFailedText();
        // The picker succeeds here, but its answer is not a path on the server. The user gets the
        // same message as for a picker that failed.
        QTest::newRow("no address") << QVariant(u"//elsewhere.example/a.jpg"_s) << false << false
                                    << ArticleRichEditor::imageFailedText();
        // The choice is dropped without a message, since the editor was closed to editing before
        // the answer came.
        QTest::newRow("disabled while picking") << QVariant(u"/files/cms/news/a.jpg"_s) << true << false << QString();
    }

    void insertsAPicture()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, disable);
        QFETCH(bool, inserted);
        QFETCH(QString, error);
        ArticleRichEditor *editor = open(u"<p>abc</p>"_s);
        // An invalid variant converts to an empty string, so the cancelled row neither fails nor
        // sets an answer. Only the word "fail" makes the picker throw.
        m_picker->fails = answer.toString() == u"fail"_s;
        if (answer.isValid() && !m_picker->fails)
            m_picker->answer = answer.toString();
        // The hook lives in the shared picker, whose lifetime is not tied to the editor's, so it
        // holds a guarded pointer.
        QPointer<ArticleRichEditor> guard(editor);
        m_picker->meanwhile = [guard, disable] {
            QVERIFY(guard->picking());
            QVERIFY(!guard->imageButton()->isEnabled());
            QCOMPARE(guard->imageButton()->text(), u"در حال انتخاب…"_s);
            if (disable)
                guard->setEditingEnabled(false);
        };
        // Puts the caret behind "abc", at the last position.
        rich()->setSelection(3, 3);
        test::await(editor->chooseAndInsertImage());
        QCOMPARE(m_picker->calls, 1);
        QVERIFY(!editor->picking());
        QCOMPARE(editor->error(), error);
        QCOMPARE(m_controller->changed(), inserted);
        if (inserted) {
            // The picker gives a path, and the document receives it with the server's origin in
            // front.
            const QString address = m_fixture->server.origin().toString() + u"/files/cms/news/a.jpg"_s;
            // "abc" takes 0 to 2 and its line break 3, so the picture on its own line is at 4 and
            // the caret lands behind it at 5.
            QCOMPARE(rich()->embedAt(4).value(u"image"_s).toString(), address);
            QCOMPARE(rich()->selectionStart(), 5);
        }
        // The label comes back in each row, the failing and the disabled one included.
        QCOMPARE(editor->imageButton()->text(), u"درج تصویر در متن"_s);
    }

    void embedsAsShown()
    {
        // Three times as high as wide, so the height is what limits the picture and the width
        // follows from it.
        QImage image(300, 900, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Set before open(), because opening the editor is what starts the download.
        m_fixture->server.reply("GET", u"/media/cms"_s, devserver::DevReply::raw(200, png, "image/png"));
        // Positions: the first picture 0, its break 1, the second picture 2, its break 3, the rule
        // 4.
        ArticleRichEditor *editor = open(u"<p><img src=\"/files/cms/a.jpg\"></p><p><img src=\"http://x.example/a.jpg\"></p><hr>"_s);
        const EditorEmbedView::Description picture = editor->embedView(0);
        QCOMPARE(picture.key, u"editor-image-0"_s);
        QCOMPARE(picture.kind, EditorEmbedView::Kind::Picture);
        // The stand-in serves the picture.
        KORVATH_TRY_COMPARE(editor->embedView(0).picture, std::optional(EditorEmbedView::Picture::Loaded));
        // An http address is not accepted for a picture, so this one is known to be invalid at
        // once, with no download to wait for.
        const EditorEmbedView::Description invalid = editor->embedView(2);
        QCOMPARE(invalid.kind, EditorEmbedView::Kind::InvalidAddress);
        QCOMPARE(invalid.text, u"نشانی تصویر معتبر نیست."_s);
        QCOMPARE(editor->embedView(4).kind, EditorEmbedView::Kind::Rule);
        // Fitted inside 260 high and 80 % of the line, with 12 above and below.
        const QRect shown = editor->area()->pictureRect(0);
        // (The line adds the font's descent below an inline object.)
        const int expected = EditorEmbedView::maxImageHeight + 2 * EditorEmbedView::imageSpacing;
        QVERIFY2(shown.height() >= expected && shown.height() <= expected + 12, qPrintable(QString::number(shown.height())));
        // 300 × 260 / 900 is 86.7, rounded to 87, well below 80 % of a line in a window 420 wide.
        QCOMPARE(shown.width(), 87);
        // A picture the server does not have shows the broken box.
        m_fixture->server.reply("GET", u"/media/cms"_s, devserver::DevReply::empty(404));
        // This replaces the first editor, so its pointer is no longer valid and the lines below go
        // through m_editor.
        open(u"<p><img src=\"/files/cms/missing.jpg\"></p>"_s);
        KORVATH_TRY_COMPARE(m_editor->embedView(0).picture, std::optional(EditorEmbedView::Picture::Failed));
        QCOMPARE(m_editor->area()->pictureRect(0).height(), EditorEmbedView::brokenHeight + 2 * EditorEmbedView::imageSpacing);
    }

    void imageSheet_data()
    {
        // An index into the sheet's options, or an invalid variant when the sheet is closed
        // without a choice. In that last case the stored "justify" has to survive.
        QTest::addColumn<QVariant>("choice");
        QTest::addColumn<QString>("align");
        QTest::addColumn<bool>("removed");

        QTest::newRow("right") << QVariant(0) << u"right"_s << false;
        QTest::newRow("centre") << QVariant(1) << u"center"_s << false;
        QTest::newRow("left") << QVariant(2) << u"left"_s << false;
        QTest::newRow("remove") << QVariant(3) << QString() << true;
        QTest::newRow("dismissed") << QVariant() << u"justify"_s << false;
    }

    void imageSheet()
    {
        QFETCH(QVariant, choice);
        QFETCH(QString, align);
        QFETCH(bool, removed);
        ArticleRichEditor *editor = open(u"<p>a</p><p style=\"text-align:justify\"><img src=\"/files/cms/a.jpg\"></p>"_s);
        m_dialogs->answer(choice);
        test::await(editor->arrangeImage(2));
        QCOMPARE(m_dialogs->requests.first().options,
                 (QStringList{u"راست"_s, u"وسط"_s, u"چپ"_s, u"حذف از متن"_s}));
        QCOMPARE(rich()->embedAt(2).isEmpty(), removed);
        if (!removed) {
            const EditorLines lines = rich()->lines();
            QCOMPARE(lines.at(1).attributes.value(u"align"_s).toString(), align);
        }
        // A left-aligned picture is stored so and loads at the left again.
        if (align == u"left"_s) {
            // A second controller reads what the first one wrote, so the check covers both the
            // writing and the reading of the alignment.
            ArticleEditorController again(m_controller->value());
            QVERIFY(m_controller->value().contains(u"text-align:left"_s));
            QCOMPARE(again.controller()->lines().at(1).attributes.value(u"align"_s).toString(), u"left"_s);
        }
    }

    void pictureMovedWhileTheSheetIsOpenIsLeftAlone()
    {
        ArticleRichEditor *editor = open(u"<p>a</p><p><img src=\"/files/cms/a.jpg\"></p>"_s);
        // Keeps the sheet open until an answer comes, which leaves time to edit the text beneath
        // it.
        m_dialogs->holdUnanswered = true;
        auto flow = test::start(editor->arrangeImage(2));
        KORVATH_TRY_COMPARE(m_dialogs->waiting(), 1);
        rich()->setSelection(0, 0);
        // One letter at the front moves the picture from 2 to 3, so the position the sheet was
        // opened for now belongs to the line break.
        rich()->type(u"x"_s);
        // Choice 3 is the removal, the one that would do the most harm at an outdated position.
        m_dialogs->answer(3);
        flow.result();
        QVERIFY(rich()->embedAt(3).contains(u"image"_s));
    }

    void removedPictureEndsItsDownload_data()
    {
        QTest::addColumn<bool>("bySheet"); // removed through the image sheet, else deleted as text
        QTest::newRow("the sheet's remove") << true;
        QTest::newRow("deleted") << false;
    }

    // A picture taken out of the text is no longer wanted: its trickling download ends and lets
    // its connection go. Brought back by undo, it is asked for again and shows.
    void removedPictureEndsItsDownload()
    {
        QFETCH(bool, bySheet);
        devserver::DevServer &server = m_fixture->server;
        const QByteArray picture = devserver::samplePicture(u"embed"_s, 200);
        server.reply("GET", u"/media/cms"_s, devserver::DevReply::raw(200, picture, "image/jpeg").withTrickle(50));
        ArticleRichEditor *editor = open(u"<p>a</p><p><img src=\"/files/cms/a.jpg\"></p>"_s);
        // Waits until part of the picture has gone out. Before that there would be no running
        // download to end.
        KORVATH_TRY_VERIFY(server.trickledPieces() > 0);
        // Counted as a difference, since connections may have closed before this point.
        const int closed = server.closedConnectionCount();
        if (bySheet) {
            m_dialogs->answer(3);
            test::await(editor->arrangeImage(2));
        } else {
            rich()->deleteRange(2, 1);
        }
        QVERIFY(rich()->embedAt(2).isEmpty());
        KORVATH_TRY_COMPARE(server.closedConnectionCount(), closed + 1);
        QCOMPARE(editor->embedView(2).picture, std::nullopt);

        // The reply without the trickle has to be in place before the undo, which asks for the
        // picture again.
        server.reply("GET", u"/media/cms"_s, devserver::DevReply::raw(200, picture, "image/jpeg"));
        rich()->undo();
        QVERIFY(rich()->embedAt(2).contains(u"image"_s));
        KORVATH_TRY_COMPARE(editor->embedView(2).picture, std::optional(EditorEmbedView::Picture::Loaded));
        // One request for the download that was cut off and one after the undo; nothing is reused
        // from the first.
        QCOMPARE(server.requestCount(u"/media/cms"_s), 2);
    }

    // The form kit's rich field gets this editor through the plug the shell installs.
    void formFieldEditor()
    {
        // Fills in the plugs read on the next line, so it has to come first.
        installAreaHooks();
        const ContentFormPlugs &plugs = contentFormPlugs();
        QVERIFY(plugs.richEditor && plugs.chooseImage);
        // The callback below writes here by reference, so the list is declared before the widget
        // and outlives it.
        QStringList saved;
        RichEditorRequest request;
        request.client = m_fixture->client.get();
        request.html = u"<p>قبل</p>"_s;
        request.allowImages = false;
        request.onHtml = [&saved](const QString &html) { saved.append(html); };
        // The plug returns a widget without a parent, and the caller owns it.
        std::unique_ptr<QWidget> widget(plugs.richEditor(request));
        auto *field = qobject_cast<FormRichEditor *>(widget.get());
        QVERIFY(field);
        // Without a label of its own, the editor keeps its heading.
        QCOMPARE(field->editor()->heading()->text(), u"متن مطلب"_s);
        QVERIFY(field->editor()->imageButton()->isHidden());
        RichTextController *controller = field->controller()->controller();
        controller->setSelection(0, 0);
        controller->type(u"ب"_s);
        QVERIFY(!saved.isEmpty());
        // The whole field is written anew with its direction and alignment, although the HTML that
        // came in had neither.
        QCOMPARE(saved.last(), u"<p style=\"text-align:right;direction:rtl\">بقبل</p>"_s);
        // Editing follows the widget's enabled state.
        widget->setEnabled(false);
        QVERIFY(!field->editor()->editingEnabled());
        QVERIFY(field->editor()->toolbar()->isHidden());
        widget->setEnabled(true);
        QVERIFY(field->editor()->editingEnabled());
    }

    void pasteAndTypeAsPlainText()
    {
        ArticleRichEditor *editor = open(u"<p>ab</p>"_s);
        EditorTextArea *area = editor->area();
        area->setFocus();
        QTextCursor cursor = area->textCursor();
        cursor.setPosition(2);
        // textCursor() gives a copy, so moving the caret takes effect only once the cursor is set
        // back.
        area->setTextCursor(cursor);
        auto *data = new QMimeData;
        // The clipboard offers both forms with different words, so the result shows which one was
        // used: the plain text, its tab turned into a space.
        data->setHtml(u"<b>bold</b>"_s);
        data->setText(u"x\ty"_s);
        QGuiApplication::clipboard()->setMimeData(data);
        area->paste();
        QCOMPARE(rich()->plainText(), u"abx y"_s);
        // Sent as key presses to the area itself, which shows that the typing shortcuts work there
        // and not just in the controller. The leading space matters, as the opening asterisks must
        // not follow a letter.
        QTest::keyClicks(area, u" **c**"_s);
        QVERIFY(rich()->deltaText().contains(R"({"attributes":{"bold":true},"insert":"c"})"));
    }
};

// The include below brings in the meta-object code. It is needed because the Q_OBJECT class is
// defined in a source file and not in a header.
KORVATH_TEST_MAIN(RichEditorViewTest)
#include "rich_editor_view_test.moc"
