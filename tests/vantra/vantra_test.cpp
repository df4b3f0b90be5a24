// Short news: the list parser and the item's properties, the card and the home strip's
// measured heights and where the focus goes when its retry loads again, the archive's paging,
// the settings page and the immediate dispatch, against the stand-in over TLS.
#include "admin_console/action_answer.h"
#include "admin_console/editor_footer.h"
#include "core/kit/error_feedback.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "channel_sync/sync_client.h"
#include "core/kit/news_pagination.h"
#include "core/kit/page_navigator.h"
#include "core/kit/switch_button.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/kit/form_text_field.h"
#include "test_main.h"
#include "vantra/vantra_archive_page.h"
#include "vantra/vantra_home_section.h"
#include "vantra/vantra_immediate_dispatch.h"
#include "vantra/vantra_news_card.h"
#include "vantra/vantra_settings_page.h"
#include "vantra/vantra_vesk.h"

#include "await_task.h"
#include "channel_sync/sync_stand_in.h"
#include "dev_vantra.h"
#include "portal_fixture.h"
#include "shown_widgets.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;
using devserver::DevVantra;

namespace {

// Gives an item with an id and a text and nothing else. Tests built on it therefore also exercise
// the defaults for what is missing: an item without a status counts as published, which is why the
// dispatch tests can start from one.
QJsonObject vantraItem(qint64 id, const QString &text = QStringLiteral("خبر کوتاه"))
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("text"), text}};
}

// Hands the parser the same value the client would: what stands under "data" in the reply. Broken
// JSON gives an empty document and so an undefined value here, not an error.
QJsonValue parsed(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().value(QStringLiteral("data"));
}

// Runs the list parser for its exception alone. An empty string means the reply was accepted, so
// an empty "failure" column in parser_data stands for success. Only PortalFailure is caught;
// another exception would leave the test function.
QString failureOf(const QJsonValue &reply)
{
    try {
        vantraItems(reply);
        return {};
    } catch (const PortalFailure &failure) {
        return failure.userMessage();
    }
}

// Ids run from 1 to count, so no two items share one. The text is a single Arabic letter repeated
// textLength times, without a space.
QJsonArray manyItems(int count, int textLength = 20)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(vantraItem(i + 1, QString(textLength, QChar(0x0628))));
    return items;
}

// A signed-in client with the short-news stand-in; the dispatch probe answers as told.
struct VantraRig
{
    PortalFixture fixture;
    DevVantra vantra{fixture.server, fixture.tokens};
    bool reachable = true;
    int probes = 0;

    // An empty set leaves the client signed out, which the retry test uses. The numbers are the
    // permissions of the account that signs in, and tests narrow the set to close a single gate.
    explicit VantraRig(const QSet<qint64> &permissions = {1078, 1144, 1145, 1146, 1147, 1148, 1149})
    {
        ThemeController::instance();
        if (!permissions.isEmpty())
            fixture.signIn(permissions);
        // The probe is set through a static call and not on one dispatcher, and it answers at once
        // from this rig's flag. Counting its calls shows whether a start got past its gates, since
        // those are checked before the probe.
        VantraImmediateDispatch::setProbe([this]() -> QCoro::Task<bool> {
            ++probes;
            co_return reachable;
        });
    }
    // The probe holds this rig's address, so it has to go when the rig does. Two rigs must not
    // live at the same time either: the later one replaces the probe, and the first to be
    // destroyed clears it for both. Tests that need several give each its own block.
    ~VantraRig() { VantraImmediateDispatch::setProbe({}); }
};

// The buttons of a widget that are shown, in the order they were made.
QList<QAbstractButton *> shownButtons(const QWidget *root)
{
    QList<QAbstractButton *> shown;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // isVisible() is false while a parent is hidden, so the list stays empty until the window
        // around the root has been shown.
        if (button->isVisible())
            shown.append(button);
    }
    return shown;
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills a table, and the slot of
// the same name without the ending runs once for each row. Renaming one of a pair without the
// other leaves the test without its rows.
class VantraTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The width and strip tests measure text without building a VantraRig, so the theme controller
    // is brought up here, before the first of them runs.
    void initTestCase() { ThemeController::instance(); }
    void parser_data();
    void parser();
    void properties();
    void stamps_data();
    void stamps();
    void cardWidths_data();
    void cardWidths();
    void stripIsAsTallAsItsTallestCard();
    void modelledWidthsAreShapedWidths_data();
    void modelledWidthsAreShapedWidths();
    void homeSectionStates();
    void retryHandsItsFocusToWhatTheLoadShows_data();
    void retryHandsItsFocusToWhatTheLoadShows();
    void archivePaging_data();
    void archivePaging();
    void archiveRequests();
    void settingsValidation_data();
    void settingsValidation();
    void settingsRefusedByTheServer();
    void settingsLoadAndOwner();
    void settingsSaveFromTheFooter_data();
    void settingsSaveFromTheFooter();
    void dispatchGates_data();
    void dispatchGates();
    void dispatchSendsThroughTheRelay();
    void dispatchTargetsAndClaim_data();
    void dispatchTargetsAndClaim();
    void dispatchOwners();
};

void VantraTest::parser_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("failure");
    // The two messages tell at which level a reply was refused. The list message is for the frame:
    // no object, no list under "items", or more than 50 entries. The item message is for one bad
    // entry inside a good frame.
    const QString list = QStringLiteral("پاسخ ونترا وسک معتبر نیست.");
    const QString item = QStringLiteral("پاسخ خبر کوتاه معتبر نیست.");
    const auto reply = [](const QJsonArray &items) {
        return QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("items"), items}}}}).toJson();
    };
    QTest::newRow("50 items") << reply(manyItems(50)) << "";
    QTest::newRow("51 items") << reply(manyItems(51)) << list;
    // The limit counts UTF-16 units, the length of a QString. Each Latin letter is one unit, so
    // this row sits exactly on the limit and the next is one past it.
    QTest::newRow("16,000 units") << reply(QJsonArray{vantraItem(1, QString(16000, QLatin1Char('a')))}) << "";
    QTest::newRow("16,001 units") << reply(QJsonArray{vantraItem(1, QString(16001, QLatin1Char('a')))}) << item;
    // These rows are raw JSON so the wrong type reaches the parser untouched. An id of 7.5 is
    // refused and not cut down to 7, and "7" as text is not read as a number.
    QTest::newRow("id 7.5") << QByteArray(R"({"data":{"items":[{"id":7.5,"text":"x"}]}})") << item;
    QTest::newRow("id text") << QByteArray(R"({"data":{"items":[{"id":"7","text":"x"}]}})") << item;
    QTest::newRow("no text") << QByteArray(R"({"data":{"items":[{"id":7}]}})") << item;
    QTest::newRow("item not an object") << QByteArray(R"({"data":{"items":[3]}})") << item;
    QTest::newRow("no items") << QByteArray(R"({"data":{"total":1}})") << list;
    QTest::newRow("items not a list") << QByteArray(R"({"data":{"items":{}}})") << list;
    QTest::newRow("not an object") << QByteArray(R"({"data":[1]})") << list;
    // An empty list is a good answer, not a failure; the home section shows its Empty state for
    // it.
    QTest::newRow("empty") << QByteArray(R"({"data":{"items":[]}})") << "";
}

void VantraTest::parser()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, failure);
    QCOMPARE(failureOf(parsed(data)), failure);
}

void VantraTest::properties()
{
    QJsonArray tags;
    // Twelve tags, t1 to t11 after a first one that needs cleaning. With the stray text inserted
    // at position 1 the array has thirteen entries, of which the item may keep ten.
    for (int i = 0; i < 12; ++i)
        tags.append(QJsonObject{{QStringLiteral("id"), i}, {QStringLiteral("title"), i == 0 ? QStringLiteral(" ##a  b ") : QStringLiteral("t%1").arg(i)}});
    tags.insert(1, QStringLiteral("not an object"));
    const VantraNews item(QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("title"), 12}, {QStringLiteral("text"), QStringLiteral("متن")},
                                      {QStringLiteral("hashtags"), tags}, {QStringLiteral("isUrgent"), QStringLiteral("true")}});
    QCOMPARE(item.hashtags().size(), 10);
    // The first title loses its outer spaces and its own hash signs, and the two inner spaces
    // become one underscore: " ##a  b " gives "#a_b". That "#t1" comes right after it shows the
    // entry that is no object was skipped without leaving a gap.
    QVERIFY(item.hashtagText().startsWith(QStringLiteral("#a_b #t1 ")));
    // Splitting at spaces gives ten parts only if no tag has a space left inside it.
    QCOMPARE(item.hashtagText().split(QLatin1Char(' ')).size(), 10);
    // A title that arrives as a number is shown as text, but a flag is read strictly: "true" as
    // text does not make the item urgent.
    QCOMPARE(item.title(), QStringLiteral("12"));
    QVERIFY(!item.urgent());
    QCOMPARE(item.stamp(), QString());
    // A missing status means published, and so does null two lines below; status 1 makes a draft.
    QVERIFY(item.published());
    QCOMPARE(VantraNews(QJsonObject{{QStringLiteral("status"), 1}}).draft(), true);
    QCOMPARE(VantraNews(QJsonObject{{QStringLiteral("status"), QJsonValue::Null}}).published(), true);
    QCOMPARE(VantraNews(QJsonObject{{QStringLiteral("title"), QJsonValue::Null}}).title(), QString());
}

void VantraTest::stamps_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("published");
    QTest::addColumn<QString>("stamp");
    // The stamp is in Tehran's time and the Persian calendar. 05:35 UTC plus three and a half
    // hours is 09:05, and 31 March 2024 is 12 Farvardin 1403. The readable rows all name this one
    // moment, so they share the expected text.
    const QString expected = QStringLiteral("۰۹:۰۵ · ۱۲ فروردین ۱۴۰۳");
    QTest::newRow("UTC") << QByteArray("UTC") << "2024-03-31T05:35:00Z" << expected;
    QTest::newRow("offset") << QByteArray("UTC") << "2024-03-31T09:05:00+03:30" << expected;
    // A time without a zone is the server's, Tehran's, whatever the device's zone.
    QTest::newRow("no zone, device in UTC") << QByteArray("UTC") << "2024-03-31T09:05:00" << expected;
    QTest::newRow("no zone, device in Tehran") << QByteArray("Asia/Tehran") << "2024-03-31T09:05:00" << expected;
    QTest::newRow("no zone, device in Berlin") << QByteArray("Europe/Berlin") << "2024-03-31T09:05:00" << expected;
    // A date that is not in ISO form gives an empty stamp, the same as a missing one, and no
    // error.
    QTest::newRow("unreadable") << QByteArray("UTC") << "31/03/2024" << "";
}

void VantraTest::stamps()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, published);
    QFETCH(QString, stamp);
    // TZ belongs to the whole process, and tzset() makes the C library read it again after each
    // change. The stamp is kept in a local and compared only after TZ is put back, because a
    // failing QCOMPARE returns at once and would leave the row's zone to the tests that follow.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    const QString shown = VantraNews(QJsonObject{{QStringLiteral("publishedUtc"), published}}).stamp();
    qputenv("TZ", before);
    tzset();
    QCOMPARE(shown, stamp);
}

void VantraTest::cardWidths_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("card");
    // The rows agree with a card of 94 percent of the room, at most 420 wide: 300 gives 282 and
    // 100 gives 94, while 800 would give 752 and is held at 420.
    QTest::newRow("300") << 300 << 282;
    QTest::newRow("800") << 800 << 420;
    QTest::newRow("100") << 100 << 94;
}

void VantraTest::cardWidths()
{
    QFETCH(int, available);
    QFETCH(int, card);
    QCOMPARE(vantraCardWidth(available), card);
}

void VantraTest::stripIsAsTallAsItsTallestCard()
{
    QList<VantraNews> items;
    items.append(VantraNews(vantraItem(1, QStringLiteral("کوتاه"))));
    QJsonObject tall{{QStringLiteral("id"), 2}, {QStringLiteral("title"), QStringLiteral("عنوان")}};
    // Six hundred letters in one run and then a short word, so the text has a single space to wrap
    // at. With the title and the tag this item uses the parts of the card that the first one
    // leaves out.
    tall.insert(QStringLiteral("text"), QString(QString(600, QChar(0x0628)) + QStringLiteral(" پایان")));
    tall.insert(QStringLiteral("hashtags"), QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("برچسب")}}});
    items.append(VantraNews(tall));
    VantraStrip strip(nullptr, items);
    strip.resize(440, 10);
    strip.show();
    const int width = vantraCardWidth(440);
    QCOMPARE(strip.cardWidth(), width);
    QCOMPARE(strip.stripHeight(), qMax(vantraCardHeight(items.at(0), width), vantraCardHeight(items.at(1), width)));
    // The taller card is the second on purpose. A strip that took its height from the first item
    // alone would fail the comparison above.
    QVERIFY(vantraCardHeight(items.at(1), width) > vantraCardHeight(items.at(0), width));
    // Heights are measured once per width, not while scrolling.
    const int measured = strip.measurements();
    strip.setOffset(200);
    strip.setOffset(0);
    QCOMPARE(strip.measurements(), measured);
    strip.resize(800, 10);
    QCOMPARE(strip.cardWidth(), 420);
    // The strip holds two cards but the count rises by one: it counts passes over the strip for a
    // new width, not cards.
    QCOMPARE(strip.measurements(), measured + 1);
}

void VantraTest::modelledWidthsAreShapedWidths_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("news") << QStringLiteral("کادر فنی ترکیب اصلی دیدار امشب را اعلام کرد؛ مهاجم جوان تیم برای نخستین بار از "
                                            "ابتدا به میدان می‌رود و «کاپیتان» پس از مصدومیت بازمی‌گردد. هفتهٔ دوازدهم، ۱۴۰۳");
    QTest::newRow("lam with alef, marks, non-joiners")
        << QStringLiteral("لا لأ لإ لآ الله بالله سلام مُحَمَّد هٔ رأی مؤمن همه‌چیزشان ی‌ک ـــ");
    QTest::newRow("latin, ligatures and digits") << QStringLiteral("Hello office affix waffle AVATAR 2024-03-31T05:35 #tag");
    QTest::newRow("other scripts and emoji") << QStringLiteral("日本語 Ελληνικά 👨‍👩‍👧 ✌🏽 é");
    QString random;
    // The seed is fixed, so the same 1500 words are tried on every run and a failing word can be
    // found again.
    QRandomGenerator generator(5);
    for (int word = 0; word < 1500; ++word) {
        // bounded(8) gives 0 to 7, so a word has 2 to 9 letters before the extras are mixed in.
        const int letters = 2 + int(generator.bounded(8));
        for (int k = 0; k < letters; ++k) {
            // The upper end of bounded() is left out, hence the + 1: 0x0621 to 0x064A, both
            // included, are 42 code points.
            random += QChar(char16_t(0x0621 + generator.bounded(0x064A - 0x0621 + 1)));
            // Now and then a mark, a non-joiner, a tatweel or a Persian letter.
            static const char16_t extras[] = {0x064E, 0x0650, 0x0651, 0x0654, 0x200C, 0x0640, 0x067E, 0x0686, 0x0698, 0x06A9, 0x06AF, 0x06CC};
            // About one letter in four is followed by an extra, so marks and non-joiners land
            // between letters that would otherwise join, where shaping in context matters.
            if (generator.bounded(4) == 0)
                random += QChar(extras[generator.bounded(int(std::size(extras)))]);
        }
        random += QLatin1Char(' ');
    }
    QTest::newRow("random letters") << random;
}

void VantraTest::modelledWidthsAreShapedWidths()
{
    // The strip puts word widths together from kept parts; for the application's font they are
    // the widths of the words shaped whole, in every style and scale the card uses.
    QFETCH(QString, text);
    const Theme &theme = currentTheme();
    for (TextStyle style : {theme.bodySmall, theme.bodyMedium, theme.titleMedium, theme.labelMedium}) {
        for (const qreal scale : {1.0, 1.3}) {
            // The style is a copy, but it is scaled in place and the loop does not reset it. This
            // works because 1.0 comes first: the sizes tried are 1.0 and 1.3 times the theme's. A
            // further scale in the list would multiply onto 1.3.
            style.size *= scale;
            for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const qreal modelled = vantraWordWidth(style.font(), word);
                const qreal shaped = vantraWordWidth(style.font(), word, VantraWordWidths::Shaped);
                // The two widths must be equal exactly, with no tolerance. Even a tiny difference
                // could move a word to another line when it falls right at the edge, and the
                // height would then differ by a whole line.
                QVERIFY2(modelled == shaped, qPrintable(QStringLiteral("%1: %2 against %3").arg(word).arg(modelled).arg(shaped)));
            }
            // Checks the wrapped result as well, since equal words could still be put together
            // into different lines.
            QCOMPARE(vantraTextHeight(text, style, 246), vantraTextHeight(text, style, 246, VantraWordWidths::Shaped));
        }
    }
}

void VantraTest::homeSectionStates()
{
    VantraRig rig;
    // The section is never shown in this test; each load is awaited directly, so the state can be
    // read as soon as it returns.
    rig.vantra.setItems(QJsonArray{vantraItem(3), vantraItem(2)});
    VantraHomeSection section(rig.fixture.client.get());
    await(section.load());
    QCOMPARE(section.state(), VantraHomeSection::State::Loaded);
    QCOMPARE(section.strip()->cardWidth() > 0, true);
    // No bearer token, even signed in.
    const auto sent = rig.fixture.server.requestsTo(PortalFixture::api(QStringLiteral("VantraVesk/GetRecent")));
    // The request list is checked first because last() on an empty list is not allowed.
    QVERIFY(!sent.isEmpty());
    QVERIFY(!sent.last().hasHeader("authorization"));

    rig.vantra.setItems({});
    await(section.load());
    QCOMPARE(section.state(), VantraHomeSection::State::Empty);
    rig.fixture.server.replyOnce("GET", PortalFixture::api(QStringLiteral("VantraVesk/GetRecent")),
                                 DevReply::json(QJsonObject{{QStringLiteral("items"), manyItems(51)}}));
    await(section.load());
    QCOMPARE(section.state(), VantraHomeSection::State::Failed);
    rig.fixture.server.replyOnce("GET", PortalFixture::api(QStringLiteral("VantraVesk/GetRecent")), DevReply::empty(500));
    await(section.load());
    QCOMPARE(section.state(), VantraHomeSection::State::Failed);
}

void VantraTest::retryHandsItsFocusToWhatTheLoadShows_data()
{
    QTest::addColumn<QString>("answer");
    // "heading": the section's "همهٔ ونتراها"; "retry": the new retry.
    QTest::addColumn<QString>("expected");
    QTest::newRow("items") << QStringLiteral("items") << QStringLiteral("heading");
    QTest::newRow("none") << QStringLiteral("none") << QStringLiteral("heading");
    QTest::newRow("failing again") << QStringLiteral("failure") << QStringLiteral("retry");
}

void VantraTest::retryHandsItsFocusToWhatTheLoadShows()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    // Signed out: the home strip asks without a token, so it needs no account.
    VantraRig rig(QSet<qint64>{});
    const QString recent = PortalFixture::api(QStringLiteral("VantraVesk/GetRecent"));
    // The failing answer is queued before the section exists, because the section loads without
    // being told to by the test. Queued later, it could miss the first request.
    rig.fixture.server.replyOnce("GET", recent, DevReply::empty(500));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *navigator = new PageNavigator;
    layout->addWidget(navigator);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *section = new VantraHomeSection(rig.fixture.client.get());
    column->addWidget(section);
    // A control after the section, next in the tab order behind the retry. When a focused widget
    // is hidden, Qt passes the focus along that order, so without a hand-over by the section the
    // keyboard would end up here and the test would notice.
    column->addWidget(new TextButton(QStringLiteral("بعدی")));
    column->addStretch(1);
    navigator->setRoot(page, QStringLiteral("/"));
    window.resize(460, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    KORVATH_TRY_COMPARE(section->state(), VantraHomeSection::State::Failed);
    QList<QAbstractButton *> buttons = shownButtons(section);
    QCOMPARE(buttons.size(), 2);
    QAbstractButton *heading = buttons.first();
    QCOMPARE(heading->text(), QStringLiteral("همهٔ ونتراها"));
    // The retry is reached with Tab from the heading, the way a keyboard user gets there. This
    // also proves that the heading and the retry are neighbours in the tab order.
    heading->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(heading, Qt::Key_Tab);
    QAbstractButton *retry = buttons.last();
    QCOMPARE(QApplication::focusWidget(), retry);

    if (answer == QLatin1String("items"))
        rig.vantra.setItems(QJsonArray{vantraItem(3), vantraItem(2)});
    else if (answer == QLatin1String("none"))
        rig.vantra.setItems({});
    else
        rig.fixture.server.replyOnce("GET", recent, DevReply::empty(500));
    QTest::keyClick(retry, Qt::Key_Space);
    KORVATH_TRY_VERIFY(section->state() != VantraHomeSection::State::Loading);
    QWidget *want = heading;
    if (expected == QLatin1String("retry")) {
        // The second failure shows a newly made retry, so the buttons are read again. The old
        // pointer is only compared from here on, never followed, as its button may be gone.
        buttons = shownButtons(section);
        QCOMPARE(buttons.size(), 2);
        want = buttons.last();
        QVERIFY(want != retry);
    }
    // The focus may arrive a little after the state changes, so it is waited for. The mark has to
    // be on the same control: focus without its visible mark would leave a keyboard user lost.
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), want);
    QCOMPARE(FocusMarks::markedControl(), want);
}

void VantraTest::archivePaging_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("pages");
    // A page holds 20 items and a started page counts: 41 items make 3 pages and 40 make 2. No
    // items still make 1 page, so the page count never falls to zero.
    QTest::newRow("41") << QJsonObject{{QStringLiteral("totalCount"), 41}} << 0 << 3;
    QTest::newRow("40") << QJsonObject{{QStringLiteral("totalCount"), 40}} << 0 << 2;
    QTest::newRow("0") << QJsonObject{{QStringLiteral("totalCount"), 0}} << 0 << 1;
    // The fraction is dropped before dividing: 20.7 counts as 20 and fits one page, where rounding
    // up the raw value would give 2.
    QTest::newRow("20.7") << QJsonObject{{QStringLiteral("totalCount"), 20.7}} << 0 << 1;
    // Without a total, the count comes from the index, which starts at 0. Index 2 is the third
    // page, so there are at least 3, and hasMore adds one for 4. A false or missing hasMore leaves
    // 3.
    QTest::newRow("more at index 2") << QJsonObject{{QStringLiteral("hasMore"), true}} << 2 << 4;
    QTest::newRow("no more at index 2") << QJsonObject{{QStringLiteral("hasMore"), false}} << 2 << 3;
    QTest::newRow("nothing at index 2") << QJsonObject{} << 2 << 3;
    // The count is capped at a million, so a total far outside the range of an int cannot overflow
    // on the way to a page number.
    QTest::newRow("huge") << QJsonObject{{QStringLiteral("totalCount"), 1e300}} << 0 << 1000000;
}

void VantraTest::archivePaging()
{
    QFETCH(QJsonObject, reply);
    QFETCH(int, index);
    QFETCH(int, pages);
    QCOMPARE(VantraArchivePage::pageCount(reply, index), pages);
}

void VantraTest::archiveRequests()
{
    VantraRig rig;
    rig.vantra.setItems(manyItems(45));
    VantraArchivePage page(rig.fixture.client.get());
    KORVATH_TRY_COMPARE(page.state(), VantraArchivePage::State::Loaded);
    // 45 items at 20 a page make pages of 20, 20 and 5, which is why the last page below shows 5.
    QCOMPARE(page.pages(), 3);
    QCOMPARE(page.shownItems(), 20);
    QCOMPARE(page.pagination()->currentPage(), 1);
    // The pagination counts from 1, while move(), pageIndex() and the request count from 0. Page 3
    // here has to leave as pageIndex 2.
    Q_EMIT page.pagination()->pageRequested(3);
    KORVATH_TRY_COMPARE(page.state(), VantraArchivePage::State::Loaded);
    QCOMPARE(page.shownItems(), 5);
    const auto sent = rig.fixture.server.requestsTo(PortalFixture::api(QStringLiteral("VantraVesk/GetArchive")));
    QCOMPARE(sent.first().query.queryItemValue(QStringLiteral("pageIndex")), QStringLiteral("0"));
    QCOMPARE(sent.first().query.queryItemValue(QStringLiteral("pageCount")), QStringLiteral("20"));
    QCOMPARE(sent.last().query.queryItemValue(QStringLiteral("pageIndex")), QStringLiteral("2"));
    for (const auto &request : sent)
        QVERIFY(!request.hasHeader("authorization"));
    // A failed page is asked for again.
    rig.fixture.server.replyOnce("GET", PortalFixture::api(QStringLiteral("VantraVesk/GetArchive")), DevReply::empty(500));
    // The page stood at index 2 and moves to 1, which fails. The failed move keeps the index it
    // wanted, so moving to pageIndex() repeats 1 and does not fall back to 2; the last request
    // proves it.
    await(page.move(1));
    QCOMPARE(page.state(), VantraArchivePage::State::Failed);
    await(page.move(page.pageIndex()));
    QCOMPARE(page.state(), VantraArchivePage::State::Loaded);
    QCOMPARE(rig.fixture.server.requestsTo(PortalFixture::api(QStringLiteral("VantraVesk/GetArchive"))).last().query.queryItemValue(QStringLiteral("pageIndex")),
             QStringLiteral("1"));
}

void VantraTest::settingsValidation_data()
{
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("recent");
    QTest::addColumn<bool>("sent");
    // The rows stand on both sides of the limits, 1 to 1000 for the longest text and 1 to 30 for
    // the recent items. Each refused row breaks just one field, so one message is expected.
    QTest::newRow("1 and 1") << "1" << "1" << true;
    QTest::newRow("1000 and 30") << "1000" << "30" << true;
    QTest::newRow("0") << "0" << "5" << false;
    QTest::newRow("1001") << "1001" << "5" << false;
    QTest::newRow("31") << "100" << "31" << false;
    QTest::newRow("empty") << "" << "5" << false;
    QTest::newRow("Persian digits") << "۱۲۰" << "۵" << true;
}

void VantraTest::settingsValidation()
{
    QFETCH(QString, maximum);
    QFETCH(QString, recent);
    QFETCH(bool, sent);
    VantraRig rig;
    VantraSettingsPage page(rig.fixture.client.get());
    // The load fills the fields, 300 for the longest text here, so editing has to wait until it is
    // done.
    KORVATH_TRY_VERIFY(page.isLoaded());
    QCOMPARE(page.maximumField()->text(), QStringLiteral("300"));
    page.maximumField()->lineEdit()->clear();
    // The x goes in together with the digits, as a paste might bring it. The field has to drop the
    // letter and keep the number, which the saved value confirms below.
    page.maximumField()->lineEdit()->insert(maximum + QStringLiteral("x"));
    page.recentField()->lineEdit()->clear();
    page.recentField()->lineEdit()->insert(recent);
    QVERIFY(!page.maximumField()->text().contains(QLatin1Char('x')));
    page.immediateSwitch()->setChecked(true);
    await(page.save());
    const auto saved = rig.fixture.server.requestsTo(PortalFixture::api(QStringLiteral("VantraVesk/UpdateSettings")));
    QCOMPARE(saved.size(), sent ? 1 : 0);
    if (sent) {
        const QJsonObject settings = saved.first().jsonBody().value(QStringLiteral("settings")).toObject();
        // Persian digits have to reach the server as a plain JSON number. QString::toInt() does
        // not read them, so the expected 120 is written out for that row.
        QCOMPARE(settings.value(QStringLiteral("maximumTextCharacters")).toInteger(), maximum == QStringLiteral("۱۲۰") ? 120 : maximum.toInt());
        QCOMPARE(settings.value(QStringLiteral("sendImmediatelyWhenTelegramAvailable")), QJsonValue(true));
        QVERIFY(settings.contains(QStringLiteral("recentItemsCount")));
    } else {
        // The field that was in order has no error text, so the two joined together are exactly
        // one message. Errors on both fields would match neither text.
        const QString text = page.maximumField()->errorText() + page.recentField()->errorText();
        QVERIFY(text == QStringLiteral("عدد ۱ تا ۱۰۰۰ وارد کنید.") || text == QStringLiteral("عدد ۱ تا ۳۰ وارد کنید."));
    }
}

// The settings save from their footer: the press sends them as ever; a number out of its
// range takes the keyboard, the first one first, and nothing goes out.
void VantraTest::settingsSaveFromTheFooter_data()
{
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("recent");
    QTest::addColumn<QString>("refused"); // the field that takes the keyboard; empty: sent
    QTest::newRow("sent") << QStringLiteral("120") << QStringLiteral("5") << QString();
    QTest::newRow("a longest text of 0") << QStringLiteral("0") << QStringLiteral("5") << QStringLiteral("maximum");
    QTest::newRow("31 recent items") << QStringLiteral("120") << QStringLiteral("31") << QStringLiteral("recent");
    QTest::newRow("both out of range") << QStringLiteral("1001") << QStringLiteral("0") << QStringLiteral("maximum");
}

void VantraTest::settingsSaveFromTheFooter()
{
    QFETCH(QString, maximum);
    QFETCH(QString, recent);
    QFETCH(QString, refused);
    VantraRig rig;
    VantraSettingsPage page(rig.fixture.client.get());
    page.resize(460, 740);
    page.show();
    page.activateWindow();
    // Keyboard focus is only given inside an active window, so the focus check at the end depends
    // on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&page, waitCapMs));
    KORVATH_TRY_VERIFY(page.isLoaded());
    KORVATH_TRY_VERIFY(page.footer()->isVisible());
    page.maximumField()->setText(maximum);
    page.recentField()->setText(recent);
    page.immediateSwitch()->setChecked(true);
    QSignalSpy saved(&page, &VantraSettingsPage::saved);
    QTest::mouseClick(page.footer()->mainButton(), Qt::LeftButton);
    const QString path = PortalFixture::api(QStringLiteral("VantraVesk/UpdateSettings"));
    if (refused.isEmpty()) {
        KORVATH_TRY_COMPARE(saved.size(), 1);
        // The whole body is compared byte for byte, which works because QJsonObject keeps its keys
        // sorted and the compact form has no spaces. The numbers must go out as numbers, not as
        // the fields' text.
        QCOMPARE(rig.fixture.server.requestsTo(path).last().body,
                 QByteArray(R"({"settings":{"maximumTextCharacters":120,"recentItemsCount":5,"sendImmediatelyWhenTelegramAvailable":true}})"));
        return;
    }
    // Runs what the press left waiting in the event loop before the requests are counted and the
    // focus is read.
    QCoreApplication::processEvents();
    QCOMPARE(rig.fixture.server.requestCount(path), 0);
    QWidget *field = refused == QStringLiteral("maximum") ? page.maximumField() : page.recentField();
    // On failure the message names the class of the widget that has the keyboard instead, or
    // "none".
    QVERIFY2(holdsFocus(field), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
}

// A save the server refuses (its data false) is no save: the page says so at its footer and
// stays, and the settings may go again.
void VantraTest::settingsRefusedByTheServer()
{
    VantraRig rig;
    const QString path = PortalFixture::api(QStringLiteral("VantraVesk/UpdateSettings"));
    rig.fixture.server.replyOnce("POST", path, DevReply::json(false));
    VantraSettingsPage page(rig.fixture.client.get());
    KORVATH_TRY_VERIFY(page.isLoaded());
    QSignalSpy saved(&page, &VantraSettingsPage::saved);
    await(page.save());
    QCOMPARE(saved.size(), 0);
    QCOMPARE(page.errorText(), QStringLiteral("اطلاعات دریافت نشد؛ اتصال را بررسی کنید."));
    // The feedback may be null when no error is shown. The empty string in its place turns that
    // into a failed comparison instead of a crash.
    ErrorFeedback *answer = page.footer()->answer()->errorFeedback();
    QCOMPARE(answer ? answer->message() : QString(), page.errorText());
    await(page.save());
    QCOMPARE(saved.size(), 1);
    // Both saves reached the server, so the first was turned down there and not held back by the
    // page.
    QCOMPARE(rig.fixture.server.requestCount(path), 2);
}

void VantraTest::settingsLoadAndOwner()
{
    {
        // The switch is on only for the boolean true.
        VantraRig rig;
        rig.vantra.setSettings(QJsonObject{{QStringLiteral("maximumTextCharacters"), 120},
                                           {QStringLiteral("sendImmediatelyWhenTelegramAvailable"), QStringLiteral("true")}});
        VantraSettingsPage page(rig.fixture.client.get());
        KORVATH_TRY_VERIFY(page.isLoaded());
        QVERIFY(!page.immediateSwitch()->isChecked());
        // The settings carry no recentItemsCount, and the field stays empty instead of showing a
        // made-up number.
        QCOMPARE(page.recentField()->text(), QString());
    }
    {
        // Without 1149 nothing is asked for.
        VantraRig rig({1078, 1144});
        VantraSettingsPage page(rig.fixture.client.get());
        KORVATH_TRY_VERIFY(!page.isLoading());
        // The page can finish loading without being loaded: without the permission it stops at
        // once, and both flags have to be false.
        QVERIFY(!page.isLoaded());
        QCOMPARE(rig.fixture.server.requestCount(PortalFixture::api(QStringLiteral("VantraVesk/GetSettings"))), 0);
    }
    {
        // Another account: nothing is sent.
        VantraRig rig;
        VantraSettingsPage page(rig.fixture.client.get());
        KORVATH_TRY_VERIFY(page.isLoaded());
        await(rig.fixture.client->endLocalSession());
        // The new sign-in also holds 1149. When nothing is sent, the reason is therefore the
        // change of owner and not a missing permission.
        rig.fixture.signIn({1078, 1149});
        QVERIFY(!page.owns());
        await(page.save());
        QCOMPARE(rig.fixture.server.requestCount(PortalFixture::api(QStringLiteral("VantraVesk/UpdateSettings"))), 0);
    }
}

void VantraTest::dispatchGates_data()
{
    QTest::addColumn<QJsonObject>("item");
    QTest::addColumn<QJsonValue>("setting");
    QTest::addColumn<bool>("permitted");
    QTest::addColumn<bool>("starts");
    const QJsonObject published{{QStringLiteral("id"), 5}, {QStringLiteral("text"), QStringLiteral("x")}, {QStringLiteral("status"), 2}};
    const QJsonObject draft{{QStringLiteral("id"), 5}, {QStringLiteral("text"), QStringLiteral("x")}, {QStringLiteral("status"), 1}};
    const QJsonObject noStatus{{QStringLiteral("id"), 5}, {QStringLiteral("text"), QStringLiteral("x")}};
    // Each refused row changes one thing against this one, so a failing row points at one gate:
    // the item's status, the setting, which must be the boolean true, or permission 1148.
    QTest::newRow("published") << published << QJsonValue(true) << true << true;
    QTest::newRow("no status") << noStatus << QJsonValue(true) << true << true;
    QTest::newRow("draft") << draft << QJsonValue(true) << true << false;
    QTest::newRow("setting false") << published << QJsonValue(false) << true << false;
    QTest::newRow("setting missing") << published << QJsonValue(QJsonValue::Undefined) << true << false;
    QTest::newRow("setting text") << published << QJsonValue(QStringLiteral("true")) << true << false;
    QTest::newRow("no 1148") << published << QJsonValue(true) << false << false;
}

void VantraTest::dispatchGates()
{
    QFETCH(QJsonObject, item);
    QFETCH(QJsonValue, setting);
    QFETCH(bool, permitted);
    QFETCH(bool, starts);
    VantraRig rig(permitted ? QSet<qint64>{1078, 1148} : QSet<qint64>{1078, 1147});
    // With Telegram out of reach a start ends right after the probe. That makes the probe count a
    // clean sign of passed gates, and no targets or claim are needed.
    rig.reachable = false;
    VantraImmediateDispatch *dispatch = VantraImmediateDispatch::of(rig.fixture.client.get());
    QJsonObject settings;
    if (!setting.isUndefined())
        settings.insert(QStringLiteral("sendImmediatelyWhenTelegramAvailable"), setting);
    await(dispatch->start(VantraNews(item), settings));
    QCOMPARE(rig.probes, starts ? 1 : 0);
    // A closed gate is silent: the status text stays empty, because nothing was attempted that the
    // user should hear about.
    QCOMPARE(dispatch->statusText(), starts ? QStringLiteral("خبر ذخیره شد؛ تلگرام در دسترس نیست. ارسال دستی از فهرست ممکن است.") : QString());
}

void VantraTest::dispatchSendsThroughTheRelay()
{
    VantraRig rig({1078, 1138, 1148});
    SyncStandIn standIn(rig.fixture);
    // The platform is matched whatever its case, so "TELEGRAM" is taken. Bale and the entry that
    // is no object are passed over without spoiling the list; the started operation names only
    // "tg-main".
    rig.vantra.setTargets(QJsonArray{QJsonObject{{QStringLiteral("platform"), QStringLiteral("TELEGRAM")}, {QStringLiteral("key"), QStringLiteral("tg-main")}},
                                     QJsonObject{{QStringLiteral("platform"), QStringLiteral("Bale")}, {QStringLiteral("key"), QStringLiteral("bale")}},
                                     QStringLiteral("not an object")});
    VantraImmediateDispatch *dispatch = VantraImmediateDispatch::of(rig.fixture.client.get());
    QStringList texts;
    // Connected before the start, so that the first text, given before the probe answers, is
    // caught too.
    connect(dispatch, &VantraImmediateDispatch::statusTextChanged, this, [&texts](const QString &text) { texts.append(text); });
    const QJsonObject settings{{QStringLiteral("sendImmediatelyWhenTelegramAvailable"), true}};
    await(dispatch->start(VantraNews(QJsonObject{{QStringLiteral("id"), 41}, {QStringLiteral("text"), QStringLiteral("x")}}), settings));
    // The texts must come in this order, one for each stage: checking access, sending in the
    // background, confirmed.
    QCOMPARE(texts, (QStringList{QStringLiteral("خبر ذخیره شد؛ دسترسی تلگرام بررسی می‌شود."),
                                 QStringLiteral("خبر ذخیره شد؛ ارسال فوری تلگرام در پس‌زمینه انجام می‌شود."),
                                 QStringLiteral("ارسال فوری تلگرام تأیید شد.")}));
    const QJsonObject started = standIn.sync->startedOperations().value(0);
    QCOMPARE(started.value(QStringLiteral("kind")).toString(), QStringLiteral("post-publish"));
    QCOMPARE(started.value(QStringLiteral("postId")).toInteger(), 41);
    QCOMPARE(started.value(QStringLiteral("botKeys")).toArray(), QJsonArray{QStringLiteral("tg-main")});
    QCOMPARE(standIn.bot.requests().size(), 1);
    // On the short-news relay only.
    QVERIFY(SyncClient::of(rig.fixture.client->vantraPublicationRelay())->operationId()
            == standIn.sync->latest().value(QStringLiteral("id")).toString());
    QVERIFY(SyncClient::of(rig.fixture.client->channelSync())->operationId().isEmpty());
    // The claim is granted once: a second start reads the claim text and sends nothing.
    await(dispatch->start(VantraNews(QJsonObject{{QStringLiteral("id"), 41}, {QStringLiteral("text"), QStringLiteral("x")}}), settings));
    QCOMPARE(dispatch->statusText(), QStringLiteral("خبر ذخیره شد؛ ارسال خودکار قبلاً بررسی شده است. ارسال دوباره فقط به صورت دستی انجام می‌شود."));
    QCOMPARE(standIn.sync->startedOperations().size(), 1);
}

void VantraTest::dispatchTargetsAndClaim_data()
{
    QTest::addColumn<QJsonArray>("targets");
    QTest::addColumn<QByteArray>("claim");
    QTest::addColumn<QString>("text");
    const QJsonArray telegram{QJsonObject{{QStringLiteral("platform"), QStringLiteral("telegram")}, {QStringLiteral("key"), QStringLiteral("k")}}};
    QTest::newRow("only Bale") << QJsonArray{QJsonObject{{QStringLiteral("platform"), QStringLiteral("Bale")}, {QStringLiteral("key"), QStringLiteral("b")}}}
                               << QByteArray() << "خبر ذخیره شد؛ مقصد تلگرام آماده نیست.";
    QTest::newRow("empty key") << QJsonArray{QJsonObject{{QStringLiteral("platform"), QStringLiteral("Telegram")}, {QStringLiteral("key"), QString()}}}
                               << QByteArray() << "خبر ذخیره شد؛ مقصد تلگرام آماده نیست.";
    QTest::newRow("claim false") << telegram << QByteArray("false")
                                 << "خبر ذخیره شد؛ ارسال خودکار قبلاً بررسی شده است. ارسال دوباره فقط به صورت دستی انجام می‌شود.";
    // The claim counts as granted only for the boolean true. The text "true" is treated like
    // false: in doubt the item is not sent automatically, so that it cannot go out twice.
    QTest::newRow("claim text") << telegram << QByteArray("\"true\"")
                                << "خبر ذخیره شد؛ ارسال خودکار قبلاً بررسی شده است. ارسال دوباره فقط به صورت دستی انجام می‌شود.";
    QTest::newRow("targets fail") << telegram << QByteArray("targets")
                                  << "خبر ذخیره شد؛ ارسال فوری تأیید نشد. پیش از ارسال دستی، مقصد را بررسی کنید.";
}

void VantraTest::dispatchTargetsAndClaim()
{
    QFETCH(QJsonArray, targets);
    QFETCH(QByteArray, claim);
    QFETCH(QString, text);
    VantraRig rig;
    rig.vantra.setTargets(targets);
    if (claim == "targets")
        rig.fixture.server.replyOnce("GET", PortalFixture::api(QStringLiteral("VantraVesk/GetTargets")), DevReply::empty(500));
    else if (!claim.isEmpty())
        rig.fixture.server.replyOnce("POST", PortalFixture::api(QStringLiteral("VantraVesk/ClaimImmediateDispatch")),
                                     DevReply::envelope(QJsonDocument::fromJson("{\"success\":true,\"data\":" + claim + "}").object()));
    VantraImmediateDispatch *dispatch = VantraImmediateDispatch::of(rig.fixture.client.get());
    await(dispatch->start(VantraNews(vantraItem(8)), QJsonObject{{QStringLiteral("sendImmediatelyWhenTelegramAvailable"), true}}));
    QCOMPARE(dispatch->statusText(), text);
    // Whatever way a start ends, it has to clear its running flag, or the next start would be
    // dropped as a second one.
    QVERIFY(!dispatch->running());
    QCOMPARE(rig.fixture.server.requestCount(QStringLiteral("/api/v1.0/Bot/ChannelSync/operations")), 0);
}

void VantraTest::dispatchOwners()
{
    VantraRig rig;
    rig.vantra.setTargets(QJsonArray{QJsonObject{{QStringLiteral("platform"), QStringLiteral("Telegram")}, {QStringLiteral("key"), QStringLiteral("k")}}});
    VantraImmediateDispatch *first = VantraImmediateDispatch::of(rig.fixture.client.get());
    // Asking again for the same client under the same session gives the same dispatcher; that is
    // how separate callers share one running flag and one status text.
    QCOMPARE(VantraImmediateDispatch::of(rig.fixture.client.get()), first);
    // A second start while one runs is dropped.
    DevReply targets = DevReply::json(QJsonArray{QJsonObject{{QStringLiteral("platform"), QStringLiteral("Telegram")},
                                                             {QStringLiteral("key"), QStringLiteral("k")}}});
    // The gate holds this reply back until releaseGate(), which keeps the first dispatch in the
    // middle of its work while the test starts another and changes the owner.
    rig.fixture.server.replyOnce("GET", PortalFixture::api(QStringLiteral("VantraVesk/GetTargets")),
                                 targets.withGate(QStringLiteral("targets")));
    const QJsonObject settings{{QStringLiteral("sendImmediatelyWhenTelegramAvailable"), true}};
    // Started without being awaited: it cannot finish before the gate opens, so waiting for it
    // here would hang the test.
    Started<void> running = start(first->start(VantraNews(vantraItem(1)), settings));
    KORVATH_TRY_VERIFY(first->running());
    await(first->start(VantraNews(vantraItem(2)), settings));
    // One probe for two starts: the second returned before reaching it.
    QCOMPARE(rig.probes, 1);
    // The owner changes meanwhile: the old dispatcher ends without a text of its own.
    await(rig.fixture.client->endLocalSession());
    // The new sign-in has 1148 as well, so the missing claim below comes from the change of owner
    // and not from a closed gate. The gate opens only after this, when the old dispatch already
    // belongs to a past session.
    rig.fixture.signIn({1078, 1148});
    rig.fixture.server.releaseGate(QStringLiteral("targets"));
    // Waits for the first dispatch to end, so the checks below see its final text and no claim can
    // still be on its way.
    running.result();
    // The old owner's dispatch ends at its next check: with that step's text when the targets
    // arrived, without a text of its own when the client dropped the old session's reply.
    QVERIFY(first->statusText() == QStringLiteral("خبر ذخیره شد؛ مقصد تلگرام آماده نیست.")
            || first->statusText() == QStringLiteral("خبر ذخیره شد؛ دسترسی تلگرام بررسی می‌شود."));
    QCOMPARE(rig.fixture.server.requestCount(PortalFixture::api(QStringLiteral("VantraVesk/ClaimImmediateDispatch"))), 0);
    VantraImmediateDispatch *second = VantraImmediateDispatch::of(rig.fixture.client.get());
    // The new session gets a dispatcher of its own with an empty status, so one account never
    // reads the outcome of another's item. The old one has to outlive its session, since its text
    // was read above after the sign-out.
    QVERIFY(second != first);
    QCOMPARE(second->statusText(), QString());
}

// The class with Q_OBJECT stands in a .cpp file, so the moc output has to be included here at the
// end; without it the test's meta-object would be missing at link time.
KORVATH_TEST_MAIN(VantraTest)
#include "vantra_test.moc"
