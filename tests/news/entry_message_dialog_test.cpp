#include "news/entry_message_dialog.h"

#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/state/app_config.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/shaped_dialog.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "news/entry_message_body.h"
#include "news/entry_message_markup.h"

#include "portal_fixture.h"
#include "test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::test::PortalFixture;

namespace {

const QString site = u"https://www.korvath.example"_s;

QJsonObject announcement(const QJsonValue &showOnce = QJsonValue(false), const QJsonValue &size = QJsonValue(2),
                         const QString &html = u"<p>متن</p>"_s)
{
    QJsonObject record{{u"id"_s, 9}, {u"title"_s, u"عنوان پیام"_s}, {u"html"_s, html}};
    if (!showOnce.isUndefined())
        record.insert(u"showOnce"_s, showOnce);
    if (!size.isUndefined())
        record.insert(u"size"_s, size);
    return record;
}

// The stops of Tab over a paragraph's links, in the links' order.
QList<QWidget *> linkStops(const EntryMessageParagraph *paragraph)
{
    return paragraph->findChildren<QWidget *>(u"entry-link"_s, Qt::FindDirectChildrenOnly);
}

// The characters of a paragraph that carry a format property, as text.
QString charactersWhere(const QTextDocument *document, const std::function<bool(const QTextCharFormat &)> &test)
{
    QString found;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (test(fragment.fragment().charFormat()))
                found += fragment.fragment().text();
        }
    }
    return found;
}

} // namespace

class EntryMessageDialogTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;

    std::unique_ptr<EntryMessageDialog> makeDialog(const QJsonObject &record, bool preview = false,
                                                   std::function<void()> onShown = {},
                                                   std::function<void()> onSuppress = {})
    {
        return std::make_unique<EntryMessageDialog>(m_fixture->client.get(), record, preview, std::move(onShown),
                                                    std::move(onSuppress), m_window.get());
    }

    std::unique_ptr<EntryMessageBody> makeBody(const QString &html)
    {
        auto body = std::make_unique<EntryMessageBody>(m_fixture->client.get(), html, u"عنوان"_s);
        body->resize(400, 600);
        return body;
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        m_fixture = std::make_unique<PortalFixture>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 900);
        m_window->show();
    }

    void cleanup()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fixture.reset();
    }

    void widthFollowsTheSize_data()
    {
        QTest::addColumn<QJsonValue>("size");
        QTest::addColumn<int>("width");
        QTest::newRow("small") << QJsonValue(1) << 360;
        QTest::newRow("medium") << QJsonValue(2) << 560;
        QTest::newRow("large") << QJsonValue(3) << 820;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 560;
        QTest::newRow("large as text") << QJsonValue(u"3"_s) << 560;
    }

    void widthFollowsTheSize()
    {
        QFETCH(QJsonValue, size);
        QFETCH(int, width);
        QCOMPARE(EntryMessageDialog::maximumWidthFor(size), width);
        auto dialog = makeDialog(announcement(QJsonValue(false), size));
        QCOMPARE(dialog->width(), width);
    }

    void keepsTwelveFromANarrowWindowAndAtMostEightyFivePercentHigh()
    {
        m_window->resize(460, 740);
        QString html;
        for (int i = 0; i < 60; ++i)
            html += u"<p>بند طولانی پیام برای آزمودن پیمایش متن در پنجره.</p>"_s;
        auto dialog = makeDialog(announcement(QJsonValue(false), QJsonValue(3), html));
        QCOMPARE(dialog->width(), 460 - 24);
        QCOMPARE(dialog->height(), int(740 * 0.85));
        auto shortDialog = makeDialog(announcement(QJsonValue(false), QJsonValue(2), u"<p>کوتاه</p>"_s));
        QVERIFY(shortDialog->height() < 400);
    }

    // Drawn whole like the kit's other dialogs: no square window of the desktop's around it, its
    // corners cut round by a mask (not left see-through), centred over its window.
    void drawnWholeWithRoundedCorners()
    {
        m_window->resize(460, 740);
        auto dialog = makeDialog(announcement(QJsonValue(false), QJsonValue(2)));
        QVERIFY(qobject_cast<ShapedDialog *>(dialog.get()));
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        dialog->open();
        KORVATH_TRY_VERIFY(dialog->isVisible());
        QVERIFY(!dialog->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(!dialog->mask().contains(QPoint(0, 0)));
        QVERIFY(!dialog->mask().contains(QPoint(dialog->width() - 1, dialog->height() - 1)));
        QVERIFY(dialog->mask().contains(dialog->rect().center()));
        QVERIFY(dialog->mask().contains(QPoint(EntryMessageDialog::contentMargin, EntryMessageDialog::contentMargin)));
        const QRect area(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
        const QRect placed = dialog->frameGeometry();
        QCOMPARE(placed.left() - area.left(), EntryMessageDialog::edgeMargin);
        QCOMPARE(area.right() - placed.right(), EntryMessageDialog::edgeMargin);
        QVERIFY(qAbs((placed.top() - area.top()) - (area.bottom() - placed.bottom())) <= 1);
        dialog->reject();
    }

    void offersTheBoxOnlyForRepeatedLiveRecords_data()
    {
        QTest::addColumn<QJsonValue>("showOnce");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("box");
        QTest::addColumn<QString>("button");
        QTest::newRow("shown once") << QJsonValue(true) << false << false << u"متوجه شدم"_s;
        QTest::newRow("every run") << QJsonValue(false) << false << true << u"متوجه شدم"_s;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false << true << u"متوجه شدم"_s;
        QTest::newRow("preview") << QJsonValue(false) << true << false << u"بستن پیش‌نمایش"_s;
    }

    void offersTheBoxOnlyForRepeatedLiveRecords()
    {
        QFETCH(QJsonValue, showOnce);
        QFETCH(bool, preview);
        QFETCH(bool, box);
        QFETCH(QString, button);
        auto dialog = makeDialog(announcement(showOnce), preview);
        QCOMPARE(dialog->dontShowAgainBox() != nullptr, box);
        if (box)
            QCOMPARE(dialog->dontShowAgainBox()->text(), u"دیگر به من نمایش نده"_s);
        QCOMPARE(dialog->mainButton()->text(), button);
        const QList<TextBlock *> texts = dialog->findChildren<TextBlock *>();
        const bool note = std::any_of(texts.cbegin(), texts.cend(), [](const TextBlock *text) {
            return text->text() == u"پیش‌نمایش؛ بازدید ثبت نمی‌شود."_s;
        });
        QCOMPARE(note, preview);
        QCOMPARE(dialog->titleBlock()->text(), u"عنوان پیام"_s);
        QCOMPARE(dialog->closeButton()->toolTip(), u"بستن پیام"_s);
    }

    void answers_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("close");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addColumn<int>("suppressions");
        QTest::newRow("ticked, main button") << true << u"main"_s << std::optional<bool>(true) << 0;
        QTest::newRow("ticked, back action") << true << u"escape"_s << std::optional<bool>() << 1;
        QTest::newRow("ticked, ended") << true << u"reject"_s << std::optional<bool>() << 1;
        QTest::newRow("close button, not ticked") << false << u"close"_s << std::optional<bool>(false) << 0;
        QTest::newRow("ticked, close button") << true << u"close"_s << std::optional<bool>(true) << 0;
        QTest::newRow("not ticked, back action") << false << u"escape"_s << std::optional<bool>() << 0;
        QTest::newRow("ticked then unticked, back action") << false << u"untick-escape"_s << std::optional<bool>() << 0;
    }

    void answers()
    {
        QFETCH(bool, tick);
        QFETCH(QString, close);
        QFETCH(std::optional<bool>, answer);
        QFETCH(int, suppressions);
        int shown = 0;
        int suppressed = 0;
        auto dialog = makeDialog(announcement(), false, [&shown] { ++shown; }, [&suppressed] { ++suppressed; });
        dialog->open();
        KORVATH_TRY_COMPARE(shown, 1);
        if (tick || close.startsWith(u"untick"_s))
            dialog->dontShowAgainBox()->click();
        if (close.startsWith(u"untick"_s))
            dialog->dontShowAgainBox()->click();
        if (close == u"main"_s)
            dialog->mainButton()->click();
        else if (close == u"close"_s)
            dialog->closeButton()->click();
        else if (close.endsWith(u"escape"_s))
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->reject();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->answer(), answer);
        QCOMPARE(suppressed, suppressions);
        QCOMPARE(shown, 1);
    }

    void safeLinks_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("address");
        QTest::newRow("relative path") << u"/about"_s << site + u"/about"_s;
        QTest::newRow("relative name") << u"news/12?x=1"_s << site + u"/news/12?x=1"_s;
        QTest::newRow("https elsewhere") << u"https://news.example/a"_s << u"https://news.example/a"_s;
        QTest::newRow("scheme-relative") << u"//cdn.example/x"_s << u"https://cdn.example/x"_s;
        QTest::newRow("plain http") << u"http://news.example/a"_s << QString();
        QTest::newRow("user information") << u"https://user:secret@news.example/"_s << QString();
        QTest::newRow("script") << u"javascript:alert(1)"_s << QString();
        QTest::newRow("mail") << u"mailto:a@b.example"_s << QString();
        QTest::newRow("empty") << u" "_s << QString();
    }

    void safeLinks()
    {
        QFETCH(QString, reference);
        QFETCH(QString, address);
        const std::optional<QUrl> resolved = EntryMessageBody::safe(reference);
        QCOMPARE(resolved ? resolved->toString() : QString(), address);
    }

    void inlineRunsMakeOneParagraph()
    {
        auto body = makeBody(u"<p>متن <b>پررنگ</b><br>خط دوم <em>کج</em></p>"_s);
        const QList<EntryMessageParagraph *> paragraphs = body->paragraphs();
        QCOMPARE(paragraphs.size(), 1);
        const QTextDocument *document = paragraphs.first()->document();
        QCOMPARE(document->blockCount(), 1);
        QCOMPARE(document->firstBlock().text(), u"متن پررنگ"_s + QChar(QChar::LineSeparator) + u"خط دوم کج"_s);
        QCOMPARE(charactersWhere(document, [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::Bold; }),
                 u"پررنگ"_s);
        QCOMPARE(charactersWhere(document, [](const QTextCharFormat &f) { return f.fontItalic(); }), u"کج"_s);
        QCOMPARE(document->firstBlock().blockFormat().layoutDirection(), Qt::RightToLeft);
        // The second line really starts a new line.
        paragraphs.first()->resize(400, paragraphs.first()->heightForWidth(400));
        const int oneLine = makeBody(u"<p>متن</p>"_s)->paragraphs().first()->heightForWidth(400);
        QVERIFY(paragraphs.first()->heightForWidth(400) > oneLine);
    }

    void blocks_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::addColumn<int>("bullets");
        QTest::addColumn<int>("pictures");
        QTest::newRow("a div of two paragraphs") << u"<div><p>یک</p><p>دو</p></div>"_s << 1 << QStringList{u"یک"_s, u"دو"_s} << 0 << 0;
        QTest::newRow("a div of text and italic") << u"<div>متن <i>کج</i></div>"_s << 1 << QStringList{u"متن کج"_s} << 0 << 0;
        QTest::newRow("an ordered list") << u"<ol><li>الف</li><li>ب</li></ol>"_s << 1 << QStringList{u"الف"_s, u"ب"_s} << 2 << 0;
        QTest::newRow("list items that are not elements") << u"<ul>متن<li>الف</li><!--x--></ul>"_s << 1 << QStringList{u"الف"_s} << 1 << 0;
        QTest::newRow("headings are bold text") << u"<h2>تیتر</h2><h1>بزرگ</h1>"_s << 2 << QStringList{u"تیتر"_s, u"بزرگ"_s} << 0 << 0;
        QTest::newRow("top-level text") << u"سلام <b>دنیا</b>"_s << 2 << QStringList{u"سلام "_s, u"دنیا"_s} << 0 << 0;
        QTest::newRow("an http picture shows nothing") << u"<img src=\"http://x.example/a.jpg\">"_s << 0 << QStringList{} << 0 << 0;
        QTest::newRow("a picture without a source") << u"<img alt=\"x\">"_s << 0 << QStringList{} << 0 << 0;
        QTest::newRow("a content picture") << u"<img src=\"files/cms/a.jpg\" alt=\"توضیح\">"_s << 1 << QStringList{} << 0 << 1;
        QTest::newRow("a picture inside a paragraph") << u"<p>پیش <img src=\"/files/cms/b.jpg\"> پس</p>"_s << 1
                                                      << QStringList{u"پیش "_s, u" پس"_s} << 0 << 1;
        QTest::newRow("white space and comments between tags") << u"<p>یک</p>\n  <!-- x -->\n<p>دو</p>"_s << 2
                                                                << QStringList{u"یک"_s, u"دو"_s} << 0 << 0;
        QTest::newRow("empty") << QString() << 0 << QStringList{} << 0 << 0;
    }

    void blocks()
    {
        QFETCH(QString, html);
        QFETCH(int, blocks);
        QFETCH(QStringList, paragraphs);
        QFETCH(int, bullets);
        QFETCH(int, pictures);
        auto body = makeBody(html);
        QCOMPARE(body->blocks().size(), blocks);
        QStringList texts;
        for (const EntryMessageParagraph *paragraph : body->paragraphs())
            texts.append(paragraph->plainText());
        QCOMPARE(texts, paragraphs);
        const QList<EntryMessageParagraph *> marks = body->findChildren<EntryMessageParagraph *>();
        QCOMPARE(int(std::count_if(marks.cbegin(), marks.cend(),
                                   [](const EntryMessageParagraph *p) { return p->isMarker() && p->plainText() == u"•  "_s; })),
                 bullets);
        QCOMPARE(int(body->findChildren<NetworkArtwork *>().size()), pictures);
    }

    void picturesComeFromTheContentStore()
    {
        auto body = makeBody(u"<img src=\"files/cms/a.jpg\" alt=\"توضیح\"><img src=\"/other/b.png\">"_s);
        const QList<NetworkArtwork *> pictures = body->findChildren<NetworkArtwork *>();
        QCOMPARE(pictures.size(), 2);
        QCOMPARE(QUrl(pictures.at(0)->source()).host(), m_fixture->server.origin().host());
        QCOMPARE(QUrl(pictures.at(0)->source()).path(), u"/files/cms/a.jpg"_s);
        QCOMPARE(QUrl(pictures.at(1)->source()).path(), u"/other/b.png"_s);
        QCOMPARE(pictures.at(0)->height(), 200);
    }

    void onlySafeLinksAreLinks()
    {
        auto body = makeBody(u"<p><a href=\"/about\">درباره</a> و <a href=\"http://x.example\">ناامن</a> و <a>بی‌نشانی</a></p>"_s);
        const QList<EntryMessageParagraph *> paragraphs = body->paragraphs();
        QCOMPARE(paragraphs.size(), 1);
        QCOMPARE(paragraphs.first()->linkAddresses(), QStringList{site + u"/about"_s});
        const QTextDocument *document = paragraphs.first()->document();
        QCOMPARE(charactersWhere(document, [](const QTextCharFormat &f) { return f.isAnchor(); }), u"درباره"_s);
        QCOMPARE(charactersWhere(document, [](const QTextCharFormat &f) { return f.fontUnderline(); }), u"درباره"_s);

        // Anchors never nest in HTML: a second one ends the first, and its unsafe address
        // leaves its own text plain.
        auto nested = makeBody(u"<p><a href=\"/a\">بیرون <a href=\"http://x\">درون</a></a></p>"_s);
        QCOMPARE(nested->paragraphs().first()->linkAddresses(), QStringList{site + u"/a"_s});
        QCOMPARE(charactersWhere(nested->paragraphs().first()->document(), [](const QTextCharFormat &f) { return f.isAnchor(); }),
                 u"بیرون "_s);

        // Tapping the link's text opens its address.
        EntryMessageParagraph *paragraph = paragraphs.first();
        paragraph->resize(400, paragraph->heightForWidth(400));
        QSignalSpy opened(paragraph, &EntryMessageParagraph::linkActivated);
        std::optional<QPoint> onLink;
        for (int x = 0; x < 400 && !onLink; x += 4) {
            if (paragraph->linkAt(QPoint(x, 10)))
                onLink = QPoint(x, 10);
        }
        QVERIFY(onLink);
        QTest::mouseClick(paragraph, Qt::LeftButton, {}, *onLink);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), site + u"/about"_s);
    }

    // Each link is a stop of Tab lying over its own text, named by it, in the order of the text,
    // before the box and the button below the body, also once the body is built again for a
    // new theme; Enter opens the link the stop stands for.
    void eachLinkIsAStopOverItsText()
    {
        const QString html = u"<p>پیش از <a href=\"/a\">پیوند نخست</a> و میان <a href=\"/b\">دوم</a></p>"
                             "<ul><li><a href=\"/c\">سوم</a></li></ul>"_s;
        auto dialog = makeDialog(announcement(QJsonValue(false), QJsonValue(2), html));
        dialog->open();
        dialog->activateWindow();
        KORVATH_TRY_COMPARE(QApplication::activeWindow(), dialog.get());
        const QStringList addresses{site + u"/a"_s, site + u"/b"_s, site + u"/c"_s};
        const QStringList texts{u"پیوند نخست"_s, u"دوم"_s, u"سوم"_s};

        for (const bool again : {false, true}) {
            if (again) {
                ThemeController::instance().setMode(ThemeMode::Dark);
                // The new paragraphs show, and are laid out, on the next turns of the loop.
                KORVATH_TRY_VERIFY(dialog->body()->paragraphs().first()->isVisible());
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            }
            QList<QWidget *> stops;
            for (EntryMessageParagraph *paragraph : dialog->body()->paragraphs()) {
                for (int index = 0; index < paragraph->linkAddresses().size(); ++index) {
                    QWidget *stop = linkStops(paragraph).value(index);
                    QVERIFY(stop && stop->isVisible());
                    QCOMPARE(paragraph->linkAt(stop->geometry().center()), std::optional<QString>(paragraph->linkAddresses().at(index)));
                    stops.append(stop);
                }
            }
            QCOMPARE(stops.size(), 3);
            for (int i = 0; i < stops.size(); ++i)
                QCOMPARE(stops.at(i)->accessibleName(), texts.at(i));

            dialog->closeButton()->setFocus(Qt::TabFocusReason);
            QList<QWidget *> walked;
            for (int press = 0; press < 6; ++press) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                walked.append(QApplication::focusWidget());
            }
            const QList<QWidget *> expected{stops.at(0), stops.at(1), stops.at(2), dialog->dontShowAgainBox(),
                                            dialog->mainButton(), dialog->closeButton()};
            QCOMPARE(walked, expected);

            auto *paragraph = qobject_cast<EntryMessageParagraph *>(stops.at(1)->parentWidget());
            QSignalSpy opened(paragraph, &EntryMessageParagraph::linkActivated);
            stops.at(1)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(stops.at(1), Qt::Key_Return);
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened.first().first().toString(), addresses.at(1));
        }
        ThemeController::instance().setMode(ThemeMode::Light);
    }

    // The about page's link pressed where no browser opens it: the address is copied, and the
    // dialog, which the reader is in, says so.
    void aLinkThatCannotOpenIsSaidInTheDialog()
    {
        MethodChannel host(QString::fromLatin1(sessionChannelName), &m_fixture->messenger);
        host.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
            if (call.method == u"openLink"_s)
                result.error(u"OPEN_FAILED"_s, u"no browser"_s);
            else
                result.notImplemented();
        });
        QGuiApplication::clipboard()->clear();
        auto dialog = makeDialog(announcement(QJsonValue(false), QJsonValue(2),
                                              u"<p>بیشتر در <a href=\"/about\">صفحهٔ دربارهٔ ما</a></p>"_s));
        dialog->open();
        dialog->activateWindow();
        KORVATH_TRY_COMPARE(QApplication::activeWindow(), dialog.get());
        QWidget *stop = linkStops(dialog->body()->paragraphs().first()).value(0);
        QVERIFY(stop);
        stop->setFocus(Qt::TabFocusReason);
        QTest::keyClick(stop, Qt::Key_Return);
        KORVATH_TRY_COMPARE(QGuiApplication::clipboard()->text(), site + u"/about"_s);
        auto *said = dialog->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(said);
        QCOMPARE(said->message(), u"پیوند کپی شد؛ آن را در مرورگر باز کنید."_s);
        QVERIFY(said->isVisible());
        QVERIFY(dialog->rect().contains(said->geometry()));
    }

    // A link that wraps stays whole under its stop at every width the paragraph takes.
    void aLinkStopFollowsItsTextAcrossWidths()
    {
        auto body = makeBody(u"<p>متن پیش از پیوند <a href=\"/about\">صفحهٔ دربارهٔ ما</a> را ببینید.</p>"_s);
        EntryMessageParagraph *paragraph = body->paragraphs().first();
        body->show();
        for (const int width : {400, 160, 90}) {
            paragraph->resize(width, paragraph->heightForWidth(width));
            QWidget *stop = linkStops(paragraph).value(0);
            QVERIFY(stop);
            // Every point of the link's text lies under the stop.
            for (int y = 0; y < paragraph->height(); y += 2) {
                for (int x = 0; x < width; x += 2) {
                    if (paragraph->linkAt(QPoint(x, y)))
                        QVERIFY2(stop->geometry().contains(QPoint(x, y)),
                                 qPrintable(u"width %1: (%2, %3) outside the stop"_s.arg(width).arg(x).arg(y)));
                }
            }
        }
    }

    // A paragraph keeps the heights it measured until its text changes, and measuring it at
    // another width leaves its links where it shows them.
    void paragraphMeasures()
    {
        auto body = makeBody(u"<p><a href=\"/about\">درباره</a> و متن</p>"_s);
        EntryMessageParagraph *paragraph = body->paragraphs().first();
        paragraph->resize(400, paragraph->heightForWidth(400));
        std::optional<QPoint> onLink;
        for (int x = 0; x < 400 && !onLink; x += 4) {
            if (paragraph->linkAt(QPoint(x, 10)))
                onLink = QPoint(x, 10);
        }
        QVERIFY(onLink);
        const int oneLine = paragraph->heightForWidth(400);
        QVERIFY(paragraph->heightForWidth(60) > oneLine);
        QCOMPARE(paragraph->linkAt(*onLink), std::optional<QString>(site + u"/about"_s));
        QTextCursor end(paragraph->document());
        end.movePosition(QTextCursor::End);
        end.insertText(u" واژه"_s.repeated(200));
        QVERIFY(paragraph->heightForWidth(400) > oneLine);
    }

    void hostileNestingStaysBounded_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("deepestText"); // empty: the bottom of the nest is not read
        QTest::newRow("3 000 containers") << u"<div><b>"_s.repeated(3000) + u"<p>ته</p>"_s << QString();
        QTest::newRow("300 nested list items") << u"<ul><li>"_s.repeated(300) + u"<p>ته</p>"_s << QString();
        QTest::newRow("300 nested ordered lists") << u"<ol>"_s.repeated(300) + u"ته"_s << QString();
        QTest::newRow("7 000 nested ordered lists") << u"<ol>"_s.repeated(7000) + u"ته"_s << QString();
        QTest::newRow("lists inside containers") << u"<div><ol><li><p>بند</p>"_s.repeated(2000) << QString();
        QTest::newRow("a list 20 deep is read to its bottom") << u"<ul><li>"_s.repeated(20) + u"ته"_s << u"ته"_s;
    }

    // Lists and containers nest only so deep; the widgets stay few however deep the markup.
    void hostileNestingStaysBounded()
    {
        QFETCH(QString, html);
        QFETCH(QString, deepestText);
        auto body = makeBody(html);
        QVERIFY(!body->blocks().isEmpty());
        QVERIFY(body->findChildren<QWidget *>().size() < 200);
        bool found = false;
        for (const EntryMessageParagraph *paragraph : body->paragraphs())
            found = found || paragraph->plainText().contains(u"ته"_s);
        QCOMPARE(found, !deepestText.isEmpty());
    }

    // The parser leaves a fragment's quirks mode unset and reads it at a table; whatever the heap
    // held before, an open paragraph closes before the table (no quirks).
    void aTableClosesAnOpenParagraphWhateverTheHeapHeld()
    {
        // Freed blocks of the parser's node size whose every word reads 1, the value of quirks mode.
        std::array<void *, 16> poisoned{};
        for (void *&block : poisoned) {
            block = std::malloc(128);
            std::fill_n(static_cast<std::uint32_t *>(block), 32, 1u);
        }
        for (void *block : poisoned)
            std::free(block);
        const QList<EntryMessageBlock> blocks = parseEntryMessage(u"<p>یک<table><tr><td>دو</td></tr></table>"_s);
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks.first().runs.size(), 1);
        QCOMPARE(blocks.first().runs.first().text, u"یک"_s);
    }
};

KORVATH_TEST_MAIN(EntryMessageDialogTest)
#include "entry_message_dialog_test.moc"
