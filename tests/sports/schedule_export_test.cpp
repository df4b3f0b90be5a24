// The club schedule and its calendar file (read back with libical), the sports image export
// and its file rule, and the sports controls, against the stand-in and a scripted host.
#include "sports/club_calendar.h"
#include "sports/club_schedule_row.h"
#include "sports/league_export_table.h"
#include "sports/match_center_content.h"
#include "sports/sports_controls.h"
#include "sports/sports_export.h"
#include "sports/sports_file_rule.h"
#include "sports/sports_schedule.h"

#include "core/kit/data_section.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/page_navigator.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/text_block.h"
#include "core/state/app_config.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "shown_widgets.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

#include <libical/ical.h>

#include <cmath>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

const QString clubSchedulePath = PortalFixture::api(u"Fixture/GetClubSchedule"_s);
// The fixed present of these tests, 1 March 2025 at 10:00 UTC. Past and coming starts are set
// relative to it, and the DTSTAMP check expects exactly this moment.
const QDateTime scheduleNow(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);

// Keys in extra replace the defaults, which is how the rows put in a bad id, status or start. The
// away name carries the id, so match 5 plays "حریف 5" and can be told apart in a summary.
QJsonObject scheduleMatch(qint64 id, const QDateTime &start, int status, const QJsonObject &extra = {})
{
    QJsonObject match{{u"id"_s, id},
                      {u"home"_s, u"تاروان"_s},
                      {u"away"_s, u"حریف %1"_s.arg(id)},
                      {u"startUtc"_s, start.toString(Qt::ISODate)},
                      {u"status"_s, status}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        match.insert(it.key(), it.value());
    return match;
}

// The sport ends up in the event UIDs, while title and division form the event description, so the
// calendar tests depend on these exact words.
QJsonObject scheduleReply(const QJsonArray &matches)
{
    return QJsonObject{{u"sport"_s, u"football"_s}, {u"title"_s, u"لیگ برتر"_s}, {u"division"_s, u"فصل ۱۴۰۴"_s}, {u"matches"_s, matches}};
}

// The physical lines of a calendar text, without their CRLF.
QStringList physicalLines(const QString &text)
{
    // The text ends in CRLF, so the split leaves an empty last piece: "A\r\nB\r\n" gives A, B and
    // "". One such piece is removed, so a surplus blank line would still show up in the result.
    QStringList lines = text.split(u"\r\n"_s);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct CalendarEvent
{
    QString uid;
    QString summary;
    QString description;
    QDateTime start;
};

// The events of a calendar as libical reads them; none when it does not parse.
std::optional<QList<CalendarEvent>> readCalendar(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    icalcomponent *calendar = icalparser_parse_string(bytes.constData());
    if (!calendar)
        return std::nullopt;
    std::optional<QList<CalendarEvent>> events;
    if (icalcomponent_isa(calendar) == ICAL_VCALENDAR_COMPONENT) {
        events.emplace();
        // libical keeps the position of this walk inside the calendar component, so the next call
        // must be made on the same component and no other walk over it may be started in between.
        for (icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            const icaltimetype start = icalcomponent_get_dtstart(event);
            // A start without the UTC mark is read as local time. A lost "Z" therefore shows up as
            // a different instant on a machine whose zone is not UTC.
            QDateTime instant(QDate(start.year, start.month, start.day), QTime(start.hour, start.minute, start.second),
                              icaltime_is_utc(start) ? Qt::UTC : Qt::LocalTime);
            // The strings libical returns belong to the component. fromUtf8() copies them here,
            // before the free below makes the pointers invalid.
            events->append({QString::fromUtf8(icalcomponent_get_uid(event)), QString::fromUtf8(icalcomponent_get_summary(event)),
                            QString::fromUtf8(icalcomponent_get_description(event)), instant});
        }
    }
    // Frees the events along with their parent, and is reached for a root of another kind too.
    icalcomponent_free(calendar);
    return events;
}

// Counts rows that are not hidden themselves nor inside something hidden below the window.
// isVisibleTo() asks about the window rather than the screen, so rows scrolled out of view still
// count.
int shownRows(const QWidget *root)
{
    int count = 0;
    for (const ClubScheduleRow *row : root->findChildren<ClubScheduleRow *>())
        count += row->isVisibleTo(root->window()) ? 1 : 0;
    return count;
}

// A plain view of a fixed size to stand in a poster.
QWidget *sizedView(int width, int height)
{
    auto *view = new QWidget;
    view->setFixedSize(width, height);
    return view;
}

} // namespace

// Two partners are scripted here: the server in the fixture answers the requests, and the saveFile
// host method set by answerSave() plays the save dialog. The tests then check what reached each of
// them.
class ScheduleExportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void comingOrPlayed_data();
    void comingOrPlayed();
    void scheduleShowsSixMoreAtATime();
    void playedWhenNothingIsToCome();
    void calendarText_data();
    void calendarText();
    void folding_data();
    void folding();
    void calendarStamps();
    void calendarEvents();
    void calendarWithoutEvents_data();
    void calendarWithoutEvents();
    void calendarOneEventPerMatch();
    void calendarReadBack();
    void calendarSave_data();
    void calendarSave();
    void exportRule_data();
    void exportRule();
    void pixelRatio_data();
    void pixelRatio();
    void imageSave_data();
    void imageSave();
    void tooLargeImage();
    void lateImagePicture();
    void matchCentreExport();
    void actionGroupRows_data();
    void actionGroupRows();
    void actionGroupLayout();
    void stagePickerGrowsWithText();
    void disclosureBuildsOnce();

private:
    QWidget *host(QWidget *widget, int width = 460);
    void answerSave(const QVariant &answer);

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
    PageNavigator *m_navigator = nullptr;
    // The arguments of the saveFile calls in order, including calls that were answered with a
    // cancel or an error.
    QList<QVariantMap> m_saved;
};

void ScheduleExportTest::initTestCase()
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
}

void ScheduleExportTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    // Set before a panel exists, since the split into coming and played matches depends on the
    // present moment.
    m_fixture->clock.setNow(scheduleNow);
    m_saved.clear();
}

void ScheduleExportTest::cleanup()
{
    m_window.reset();
    m_fixture.reset();
    // The text scale outlives a test. Resetting it here also covers a test that set it and then
    // returned early from a failed check.
    setTextScale(1);
}

// Hosts the widget as the navigator's root in a new window and destroys the window before it. The
// width matters to the layout tests, which start from 424 and later resize m_window.
QWidget *ScheduleExportTest::host(QWidget *widget, int width)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(width, 900);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new PageNavigator;
    layout->addWidget(m_navigator);
    m_navigator->setRoot(widget, u"/"_s);
    m_window->show();
    return widget;
}

// The host's save dialog answers with the value (true, false), or with an error when invalid.
void ScheduleExportTest::answerSave(const QVariant &answer)
{
    // The handler lives in the fixture, so this must be called after init() and again in each
    // test. It records the call before answering, so m_saved counts cancelled and failed saves as
    // well as good ones.
    m_fixture->hostMethods[u"saveFile"_s] = [this, answer](const MethodCall &call, const MethodResult &result) {
        m_saved.append(call.arguments.toMap());
        if (answer.isValid())
            result.success(answer);
        else
            result.error(u"io"_s, u"disk full"_s);
    };
}

void ScheduleExportTest::comingOrPlayed_data()
{
    QTest::addColumn<QJsonObject>("match");
    QTest::addColumn<bool>("coming");
    const QDateTime past = scheduleNow.addDays(-2);
    const QDateTime future = scheduleNow.addDays(2);
    // A live match counts as coming although it has started, and so does one with status 0 or 1
    // whose start has passed.
    QTest::newRow("live, started") << scheduleMatch(1, past, 3, QJsonObject{{u"isLive"_s, true}}) << true;
    QTest::newRow("status 0 past its start") << scheduleMatch(1, past, 0) << true;
    QTest::newRow("status 1 past its start") << scheduleMatch(1, past, 1) << true;
    // Status 7 settles the matter before the start is looked at: two days ahead, and still not
    // coming.
    QTest::newRow("status 7 in the future") << scheduleMatch(1, future, 7) << false;
    // With status 3 the start decides. One that cannot be read, or is null, counts as not coming.
    QTest::newRow("bad startUtc") << scheduleMatch(1, future, 3, QJsonObject{{u"startUtc"_s, u"فردا"_s}}) << false;
    QTest::newRow("no startUtc") << scheduleMatch(1, future, 3, QJsonObject{{u"startUtc"_s, QJsonValue::Null}}) << false;
    QTest::newRow("status 3 in the future") << scheduleMatch(1, future, 3) << true;
    QTest::newRow("status 3 in the past") << scheduleMatch(1, past, 3) << false;
    // The present is 10:00 UTC, so a start of 10:30 without a zone is half an hour ahead and 09:59
    // a minute past. Read in another zone the two rows could change sides.
    QTest::newRow("zone-less start is UTC") << scheduleMatch(1, past, 3, QJsonObject{{u"startUtc"_s, u"2025-03-01T10:30:00"_s}}) << true;
    QTest::newRow("zone-less start, a moment ago") << scheduleMatch(1, past, 3, QJsonObject{{u"startUtc"_s, u"2025-03-01T09:59:00"_s}})
                                                   << false;
    // The text "0" is not status 0. The match falls through to the check of its start, which is
    // two days past.
    QTest::newRow("status as text") << scheduleMatch(1, past, 3, QJsonObject{{u"status"_s, u"0"_s}}) << false;
}

void ScheduleExportTest::comingOrPlayed()
{
    QFETCH(QJsonObject, match);
    QFETCH(bool, coming);
    QCOMPARE(upcomingClubMatch(match, scheduleNow), coming);
}

void ScheduleExportTest::scheduleShowsSixMoreAtATime()
{
    // 200 matches: the first 128 count; 13 of them are to come.
    QJsonArray matches;
    // The days grow with the index, so the coming ones are 0, 10, up to 120: thirteen of them.
    // Match 1000 is the soonest of those, and 1001, two days back, is the latest of the played
    // ones.
    for (int i = 0; i < 200; ++i) {
        const bool coming = i % 10 == 0 && i < 128;
        matches.append(scheduleMatch(1000 + i, coming ? scheduleNow.addDays(i + 1) : scheduleNow.addDays(-i - 1), coming ? 0 : 3));
    }
    QCOMPARE(clubScheduleMatches(scheduleReply(matches)).size(), 128);
    // The extra match has status 0 and would count as coming, but it stands at position 201,
    // behind the 128 that are read. The expected 13 below would be 14 if the limit were applied
    // after the filter.
    QJsonArray tail = matches;
    tail.append(scheduleMatch(5000, scheduleNow.addDays(400), 0));
    m_fixture->server.reply("POST", clubSchedulePath, DevReply::json(scheduleReply(tail)));

    auto *panel = new ClubSchedulePanel(m_fixture->client.get(),
                                        QJsonObject{{u"sport"_s, u"football"_s}, {u"leagueId"_s, 6}, {u"title"_s, u"لیگ برتر"_s}});
    host(panel);
    KORVATH_TRY_COMPARE(panel->section()->phase(), DataSection::Phase::Loaded);
    const auto body = m_fixture->server.requestsTo(clubSchedulePath).first().jsonBody();
    QCOMPARE(body.value(u"sport"_s).toString(), u"football"_s);
    QCOMPARE(body.value(u"leagueId"_s).toInt(), 6);
    QVERIFY(!panel->showsPlayed());
    QCOMPARE(panel->shownMatches().size(), 13);
    // Soonest first.
    QCOMPARE(panel->shownMatches().first().value(u"id"_s).toInt(), 1000);
    KORVATH_TRY_COMPARE(shownRows(panel), 6);
    QVERIFY(waitShown<QAbstractButton>(panel, u"schedule-more"_s));
    // The first step goes through the method and the second through the button, so both ways are
    // covered. Six become twelve, and the next step stops at the 13 there are, after which the
    // button disappears.
    panel->showMore();
    KORVATH_TRY_COMPARE(shownRows(panel), 12);
    shownChild<QAbstractButton>(panel, u"schedule-more"_s)->click();
    KORVATH_TRY_COMPARE(shownRows(panel), 13);
    KORVATH_TRY_VERIFY(!shownChild<QAbstractButton>(panel, u"schedule-more"_s));
    QVERIFY(shownChild<QAbstractButton>(panel, u"schedule-calendar"_s));
    // Football rows with whole ids open the match centre.
    QVERIFY(shownChild<ClubScheduleRow>(panel)->isTappable());

    // The played ones, latest first, six again.
    panel->choose(true);
    KORVATH_TRY_COMPARE(shownRows(panel), 6);
    QCOMPARE(panel->shownMatches().size(), 128 - 13);
    QCOMPARE(panel->shownMatches().first().value(u"id"_s).toInt(), 1001);
}

void ScheduleExportTest::playedWhenNothingIsToCome()
{
    // The 7 and the "x" are not objects and are skipped, which leaves two played matches. With
    // nothing to come, the panel opens on the played ones by itself.
    m_fixture->server.reply("POST", clubSchedulePath,
                            DevReply::json(QJsonObject{{u"matches"_s, QJsonArray{scheduleMatch(1, scheduleNow.addDays(-1), 3), 7, u"x"_s,
                                                                                  scheduleMatch(2, scheduleNow.addDays(-3), 3)}},
                                                       {u"incomplete"_s, true}}));
    auto *panel = new ClubSchedulePanel(m_fixture->client.get(), QJsonObject{{u"sport"_s, u"basketball"_s}, {u"leagueId"_s, 60}});
    host(panel);
    KORVATH_TRY_COMPARE(panel->section()->phase(), DataSection::Phase::Loaded);
    QVERIFY(panel->showsPlayed());
    KORVATH_TRY_COMPARE(shownRows(panel), 2);
    // Not football: the rows lead nowhere; nothing to come: no calendar.
    QVERIFY(!shownChild<ClubScheduleRow>(panel)->isTappable());
    QVERIFY(!shownChild<QAbstractButton>(panel, u"schedule-calendar"_s));
    QCOMPARE(shownTexts(panel, u"schedule-incomplete"_s), QStringList{u"بخشی از برنامه دریافت نشده است."_s});
    // The recheck asks again.
    shownChild<QAbstractButton>(panel, u"schedule-recheck"_s)->click();
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(clubSchedulePath), 2);
}

void ScheduleExportTest::calendarText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    // The separators get a backslash, a backslash is doubled, and a line break becomes the two
    // characters \n. The tab in the third row is the one control character kept, and the colon in
    // the last needs no escape.
    QTest::newRow("comma, semicolon, backslash, newline") << u"a,b;c\\d\ne"_s << u"a\\,b\\;c\\\\d\\ne"_s;
    QTest::newRow("CRLF is one line break") << u"a\r\nb\rc"_s << u"a\\nb\\nc"_s;
    QTest::newRow("control characters left out") << u"a\u0001b\u001Fc\u007Fd\te"_s << u"abcd\te"_s;
    QTest::newRow("Persian and a colon") << u"تاروان: دیدار"_s << u"تاروان: دیدار"_s;
}

void ScheduleExportTest::calendarText()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    // The namespace is required: inside the class the plain name finds the test slot
    // calendarText(), which hides the function under test.
    QCOMPARE(korvath::calendarText(text), escaped);
}

void ScheduleExportTest::folding_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("firstOctets");
    // "SUMMARY:" takes 8 octets. With 72 letters the line has 80 and is cut at the limit of 75;
    // with 67 it has exactly 75 and stays whole.
    QTest::newRow("80-octet SUMMARY") << u"SUMMARY:"_s + QString(72, u'x') << 75;
    QTest::newRow("75 octets stay whole") << u"SUMMARY:"_s + QString(67, u'x') << 75;
    // Here a character would cross the limit, so the line ends early: 8 + 33 × 2 = 74, 8 + 22 × 3
    // = 74, and 8 + 65 = 73 before a character of four octets.
    QTest::newRow("Persian, two octets each") << u"SUMMARY:"_s + QString(40, QChar(0x0628)) << 74;
    QTest::newRow("three-octet characters") << u"SUMMARY:"_s + QString(30, QChar(0x2212)) << 74;
    QTest::newRow("four-octet character at the fold") << u"SUMMARY:"_s + QString(65, u'x') + u"\U0001F3C6\U0001F3C6"_s << 73;
}

void ScheduleExportTest::folding()
{
    QFETCH(QString, line);
    QFETCH(int, firstOctets);
    const QString folded = foldCalendarLine(line);
    const QStringList lines = folded.split(u"\r\n"_s);
    QCOMPARE(lines.first().toUtf8().size(), firstOctets);
    // Unfolding as a reader does it: join the lines and drop the one space that opens each
    // continuation. The result must be the input again, so a fold may neither add nor lose a
    // character.
    QString unfolded = lines.first();
    for (int i = 1; i < lines.size(); ++i) {
        QVERIFY(lines.at(i).startsWith(u' '));
        unfolded += lines.at(i).mid(1);
    }
    for (const QString &physical : lines) {
        // The leading space of a continuation is part of its 75 octets, so such a line has room
        // for 74 octets of content.
        QVERIFY(physical.toUtf8().size() <= 75);
        // Folds fall between whole characters: no line ends or starts inside a surrogate pair.
        QVERIFY(!physical.back().isHighSurrogate());
        QVERIFY(!physical.mid(physical.startsWith(u' ') ? 1 : 0).front().isLowSurrogate());
        QCOMPARE(QString::fromUtf8(physical.toUtf8()), physical);
    }
    QCOMPARE(unfolded, line);
    // Folding happens exactly when the line is longer than 75 octets, counted in UTF-8 and not in
    // characters.
    QCOMPARE(lines.size() > 1, line.toUtf8().size() > 75);
}

void ScheduleExportTest::calendarStamps()
{
    QCOMPARE(calendarStamp(QDateTime(QDate(2025, 3, 1), QTime(14, 30), Qt::UTC)), u"20250301T143000Z"_s);
    // 12600 seconds east of UTC is +03:30, so 18:00 there is the same instant as 14:30 UTC and
    // must give the same stamp.
    QCOMPARE(calendarStamp(QDateTime(QDate(2025, 3, 1), QTime(18, 0), QTimeZone(12600))), u"20250301T143000Z"_s);
}

void ScheduleExportTest::calendarEvents()
{
    const QDateTime start(QDate(2025, 3, 1), QTime(14, 30), Qt::UTC);
    // Match 5 alone becomes an event. Match 6 has a fractional id, 7 is live and 9 has started.
    // Match 8 has status 3 and a future start, which upcomingClubMatch() would accept, so the
    // calendar's rule is the stricter one.
    const QJsonArray matches{scheduleMatch(5, start, 0, QJsonObject{{u"home"_s, u"تاروان, تهران"_s}, {u"away"_s, u"الف;ب\\ج\nد"_s}}),
                             scheduleMatch(6, start.addDays(1), 1, QJsonObject{{u"id"_s, 1.5}}),
                             scheduleMatch(7, start.addDays(2), 0, QJsonObject{{u"isLive"_s, true}}),
                             scheduleMatch(8, start.addDays(3), 3),
                             scheduleMatch(9, scheduleNow.addDays(-1), 0)};
    const std::optional<QString> text = buildClubCalendar(scheduleReply(matches), scheduleNow);
    QVERIFY(text);
    QVERIFY(text->endsWith(u"END:VCALENDAR\r\n"_s));
    // If the counts of \n, \r and \r\n agree, then no bare line feed or carriage return is left,
    // not even one from the line break in the away name.
    QCOMPARE(text->count(u"\n"_s), text->count(u"\r\n"_s));
    QCOMPARE(text->count(u"\r"_s), text->count(u"\r\n"_s));
    const QStringList lines = physicalLines(*text);
    QCOMPARE(lines.first(), u"BEGIN:VCALENDAR"_s);
    QCOMPARE(lines.count(u"BEGIN:VEVENT"_s), 1);
    // The part of the UID after the @ is the host of the public site origin in the configuration,
    // so it is read from there and not written out here.
    const QString host = QUrl(AppConfig::current().publicSiteOrigin).host();
    QVERIFY(!host.isEmpty());
    QVERIFY(lines.contains(u"UID:korvath-football-5@"_s + host));
    QVERIFY(lines.contains(u"DTSTART:20250301T143000Z"_s));
    // DTSTAMP is the moment passed in as now, not the system time, so equal input gives equal
    // text.
    QVERIFY(lines.contains(u"DTSTAMP:20250301T100000Z"_s));
    // The line takes 56 octets after escaping and so is not folded. With longer names it would
    // break across physical lines, and this search for a whole line would miss it.
    QVERIFY(lines.contains(u"SUMMARY:تاروان\\, تهران \u2212 الف\\;ب\\\\ج\\nد"_s));
}

void ScheduleExportTest::calendarWithoutEvents_data()
{
    QTest::addColumn<QJsonObject>("reply");
    const QDateTime start(QDate(2025, 3, 1), QTime(14, 30), Qt::UTC);
    const QJsonObject coming = scheduleMatch(5, start, 0);
    // The match itself is one that gives an event in the other tests, so the sport alone is to
    // blame when these rows get no calendar. The line break row makes sure that the whole text is
    // matched, up to its very end.
    auto withSport = [&](const QJsonValue &sport) {
        QJsonObject reply = scheduleReply(QJsonArray{coming});
        reply.insert(u"sport"_s, sport);
        return reply;
    };
    QTest::newRow("a sport with capitals") << withSport(u"Foot"_s);
    QTest::newRow("a sport ending in a line break") << withSport(u"football\n"_s);
    QTest::newRow("no sport") << withSport(QJsonValue());
    QTest::newRow("a fractional id") << scheduleReply(QJsonArray{scheduleMatch(6, start, 1, QJsonObject{{u"id"_s, 1.5}})});
    QTest::newRow("an id as text") << scheduleReply(QJsonArray{scheduleMatch(6, start, 1, QJsonObject{{u"id"_s, u"6"_s}})});
    QTest::newRow("live, played and past only")
        << scheduleReply(QJsonArray{scheduleMatch(7, start, 0, QJsonObject{{u"isLive"_s, true}}), scheduleMatch(8, start, 3),
                                    scheduleMatch(9, scheduleNow.addDays(-1), 0)});
    QTest::newRow("no matches") << QJsonObject{{u"sport"_s, u"football"_s}};
}

void ScheduleExportTest::calendarWithoutEvents()
{
    // An empty VCALENDAR is invalid by RFC 5545: no calendar is offered at all.
    QFETCH(QJsonObject, reply);
    QVERIFY(!buildClubCalendar(reply, scheduleNow));
    // The host would accept a save, so an empty m_saved proves that the panel did not ask, rather
    // than that the dialog refused.
    answerSave(true);
    m_fixture->server.reply("POST", clubSchedulePath, DevReply::json(reply));
    auto *panel = new ClubSchedulePanel(m_fixture->client.get(), QJsonObject{{u"sport"_s, u"football"_s}, {u"leagueId"_s, 6}});
    host(panel);
    KORVATH_TRY_COMPARE(panel->section()->phase(), DataSection::Phase::Loaded);
    // Gives the panel a turn to finish building. Without it the absence of the button could be
    // seen merely because the content is not there yet.
    QApplication::processEvents();
    QVERIFY(!panel->findChild<QAbstractButton *>(u"schedule-calendar"_s));
    // Called directly, past the missing button: with nothing to write, calendar() must end
    // quietly, without a host call and without a message.
    await(panel->calendar());
    QVERIFY(m_saved.isEmpty());
    QVERIFY(!panel->message());
}

void ScheduleExportTest::calendarOneEventPerMatch()
{
    const QDateTime start(QDate(2025, 3, 1), QTime(14, 30), Qt::UTC);
    // The id 5 comes twice, the second time with another start and opponent. Two events with one
    // UID would stand for the same event, so the later match is dropped and the first kept.
    const QJsonArray matches{scheduleMatch(5, start, 0), scheduleMatch(6, start.addDays(1), 0),
                             scheduleMatch(5, start.addDays(2), 1, QJsonObject{{u"away"_s, u"دوباره"_s}})};
    const std::optional<QString> text = buildClubCalendar(scheduleReply(matches), scheduleNow);
    QVERIFY(text);
    const std::optional<QList<CalendarEvent>> events = readCalendar(*text);
    QVERIFY(events);
    QCOMPARE(events->size(), 2);
    QSet<QString> uids;
    for (const CalendarEvent &event : *events)
        uids.insert(event.uid);
    QCOMPARE(uids.size(), 2);
    // The first of the repeated id is the one kept.
    QCOMPARE(events->at(0).start, start);
    QCOMPARE(events->at(0).summary, u"تاروان \u2212 حریف 5"_s);
}

void ScheduleExportTest::calendarReadBack()
{
    const QDateTime start(QDate(2025, 3, 1), QTime(14, 30), Qt::UTC);
    // The 40 two-octet letters alone make 80 octets, so this summary has to be folded. The comma
    // tests escaping in the same line, and the cup is a surrogate pair in UTF-16.
    const QString longAway = u"باشگاه فرهنگی ورزشی "_s + QString(40, QChar(0x0628)) + u", \U0001F3C6"_s;
    QJsonObject reply = scheduleReply(QJsonArray{scheduleMatch(5, start, 0, QJsonObject{{u"away"_s, longAway}}),
                                                 scheduleMatch(6, start.addDays(7), 1, QJsonObject{{u"home"_s, u"الف;ب\nج"_s}})});
    reply.insert(u"title"_s, u"لیگ برتر, دور رفت"_s);
    const std::optional<QString> text = buildClubCalendar(reply, scheduleNow);
    QVERIFY(text);
    // libical unfolds and unescapes by its own rules, so equal texts show that the file means the
    // same to another reader and not just to the code that wrote it.
    const std::optional<QList<CalendarEvent>> events = readCalendar(*text);
    QVERIFY(events);
    QCOMPARE(events->size(), 2);
    QCOMPARE(events->at(0).summary, u"تاروان \u2212 "_s + longAway);
    QCOMPARE(events->at(0).start, start);
    // Title and division are joined by the Arabic semicolon U+061B and a space. Unlike the ASCII
    // semicolon it has no special meaning in a calendar text.
    QCOMPARE(events->at(0).description, u"لیگ برتر, دور رفت\u061B فصل ۱۴۰۴"_s);
    QVERIFY(events->at(0).uid.startsWith(u"korvath-football-5@"_s));
    QCOMPARE(events->at(1).summary, u"الف;ب\nج \u2212 حریف 6"_s);
    QCOMPARE(events->at(1).start, start.addDays(7));
}

void ScheduleExportTest::calendarSave_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("saved") << QVariant(true) << u"فایل تقویم ذخیره شد؛ آن را در تقویم دستگاه وارد کنید."_s;
    QTest::newRow("cancelled") << QVariant(false) << u"ذخیرهٔ تقویم لغو شد."_s;
    // The invalid QVariant makes answerSave() report an error instead of a value, so the three
    // rows cover success, cancel and failure.
    QTest::newRow("host error") << QVariant() << u"تقویم ذخیره نشد؛ دوباره تلاش کنید."_s;
}

void ScheduleExportTest::calendarSave()
{
    QFETCH(QVariant, answer);
    QFETCH(QString, message);
    answerSave(answer);
    m_fixture->server.reply("POST", clubSchedulePath,
                            DevReply::json(scheduleReply(QJsonArray{scheduleMatch(5, scheduleNow.addDays(3), 0)})));
    auto *panel = new ClubSchedulePanel(m_fixture->client.get(), QJsonObject{{u"sport"_s, u"football"_s}, {u"leagueId"_s, 6}});
    host(panel);
    KORVATH_TRY_COMPARE(panel->section()->phase(), DataSection::Phase::Loaded);
    auto *action = waitShown<QAbstractButton>(panel, u"schedule-calendar"_s);
    QVERIFY(action);
    QCOMPARE(action->text(), u"تقویم بازی‌ها"_s);
    // Awaits the task itself instead of pressing the button, so the message is set and the saving
    // flag cleared by the next line.
    await(panel->calendar());
    QCOMPARE(panel->message(), std::optional<QString>(message));
    QVERIFY(!panel->isSaving());
    KORVATH_TRY_COMPARE(shownTexts(panel, u"schedule-message"_s), QStringList{message});
    // One call in each row, cancelled or not, since the host records before it answers. The file
    // was therefore complete before the outcome was known, and its name is built from the sport
    // and the league id.
    QCOMPARE(m_saved.size(), 1);
    QCOMPARE(m_saved.first().value(u"filename"_s).toString(), u"korvath-football-6.ics"_s);
    QCOMPARE(m_saved.first().value(u"mime"_s).toString(), u"text/calendar"_s);
    const std::optional<QList<CalendarEvent>> events = readCalendar(QString::fromUtf8(m_saved.first().value(u"bytes"_s).toByteArray()));
    QVERIFY(events);
    QCOMPARE(events->size(), 1);
}

void ScheduleExportTest::exportRule_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("allowed");
    // Extension and type must belong together, so the third row fails although both halves are
    // valid in other rows. The refused rows break one rule at a time, which shows the rule at
    // fault when a row fails.
    QTest::newRow("standing PNG") << u"korvath-standing-6.png"_s << u"image/png"_s << qint64(100) << true;
    QTest::newRow("calendar") << u"korvath-football-6.ics"_s << u"text/calendar"_s << qint64(100) << true;
    QTest::newRow("PNG named, calendar type") << u"korvath-standing-6.png"_s << u"text/calendar"_s << qint64(100) << false;
    QTest::newRow("upper-case extension") << u"korvath-standing-6.PNG"_s << u"image/png"_s << qint64(100) << false;
    QTest::newRow("nothing after the prefix") << u"korvath-.png"_s << u"image/png"_s << qint64(100) << false;
    QTest::newRow("a dot inside") << u"korvath-a.b.png"_s << u"image/png"_s << qint64(100) << false;
    QTest::newRow("a path") << u"korvath-../x.png"_s << u"image/png"_s << qint64(100) << false;
    QTest::newRow("a line break after the extension") << u"korvath-standing-6.png\n"_s << u"image/png"_s << qint64(100) << false;
    QTest::newRow("Persian letters") << u"korvath-تاروان.png"_s << u"image/png"_s << qint64(100) << false;
    QTest::newRow("empty") << u"korvath-standing-6.png"_s << u"image/png"_s << qint64(0) << false;
    // 33554432 is 32 × 1024 × 1024 and is still allowed. Together with the empty row this bounds
    // the size to 1 up to 32 MiB.
    QTest::newRow("32 MiB") << u"korvath-standing-6.png"_s << u"image/png"_s << qint64(33554432) << true;
    QTest::newRow("one byte over") << u"korvath-standing-6.png"_s << u"image/png"_s << qint64(33554433) << false;
}

void ScheduleExportTest::exportRule()
{
    QFETCH(QString, fileName);
    QFETCH(QString, mime);
    QFETCH(qint64, size);
    QFETCH(bool, allowed);
    answerSave(true);
    // The bytes are plain letters, not a PNG or a calendar, and the good rows still pass: the rule
    // looks at name, type and size, not at the content.
    const QByteArray bytes(size, 'x');
    QCOMPARE(sportsExportAllowed(bytes, fileName, mime), allowed);
    if (allowed) {
        QVERIFY(await(saveSportsFile(bytes, fileName, mime)));
        QCOMPARE(m_saved.size(), 1);
        QCOMPARE(m_saved.first().value(u"filename"_s).toString(), fileName);
    } else {
        // The refusal travels through the awaited task as an exception. Reaching QFAIL means that
        // the save went through, and other exception types are not caught here.
        try {
            await(saveSportsFile(bytes, fileName, mime));
            QFAIL("the export was not refused");
        } catch (const SportsExportRefused &refused) {
            QCOMPARE(QString::fromLatin1(refused.what()), u"Invalid export"_s);
        }
        QVERIFY(m_saved.isEmpty());
        // The refusal has to come before the host is asked; a call that the host then turned down
        // would not be enough.
        QVERIFY(!m_fixture->hostCalls.contains(u"saveFile"_s));
    }
}

void ScheduleExportTest::pixelRatio_data()
{
    QTest::addColumn<QSizeF>("poster");
    QTest::addColumn<double>("ratio"); // 0: none
    // The numbers fit the lesser of 2 and √(18,000,000 / area). 960 × 2,000 would allow about 3.06
    // and is held at 2; 960 × 9,375 is 9,000,000 and gives √2; 960 × 18,750 gives exactly 1. One
    // more row of pixels would need less than 1, so there is no ratio.
    QTest::newRow("960 × 2,000") << QSizeF(960, 2000) << 2.0;
    QTest::newRow("960 × 9,375") << QSizeF(960, 9375) << std::sqrt(2.0);
    QTest::newRow("960 × 18,750") << QSizeF(960, 18750) << 1.0;
    QTest::newRow("960 × 18,751") << QSizeF(960, 18751) << 0.0;
    QTest::newRow("empty") << QSizeF(960, 0) << 0.0;
}

void ScheduleExportTest::pixelRatio()
{
    QFETCH(QSizeF, poster);
    QFETCH(double, ratio);
    const std::optional<double> found = SportsImagePreview::pixelRatioFor(poster);
    // A ratio of 0 in the table stands for an empty result, so presence is compared first and the
    // value only if there is one.
    QCOMPARE(found.has_value(), ratio > 0);
    if (found)
        QVERIFY(qAbs(*found - ratio) < 1e-9);
}

void ScheduleExportTest::imageSave_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("saved") << QVariant(true) << u"تصویر ذخیره شد."_s;
    QTest::newRow("cancelled") << QVariant(false) << u"ذخیرهٔ تصویر لغو شد."_s;
    QTest::newRow("host error") << QVariant() << u"تصویر ذخیره نشد؛ دوباره تلاش کنید."_s;
}

void ScheduleExportTest::imageSave()
{
    QFETCH(QVariant, answer);
    QFETCH(QString, message);
    answerSave(answer);
    QList<QJsonObject> teams;
    for (int i = 1; i <= 6; ++i)
        teams.append(QJsonObject{{u"rank"_s, i}, {u"teamName"_s, u"تیم %1"_s.arg(i)}, {u"played"_s, 10}, {u"points"_s, 30 - i},
                                 {u"taravan"_s, i == 3}});
    host(new QWidget);
    // The new page finds its navigator through the widget passed in, so the current top page
    // serves as the starting point.
    openSportsImage(m_navigator->top(), new LeagueExportTable(teams), u"korvath-standing-6.png"_s, u"لیگ برتر"_s, 960);
    auto *preview = qobject_cast<SportsImagePreview *>(m_navigator->top());
    QVERIFY(preview);
    QCOMPARE(m_navigator->depth(), 2);
    // The spy is attached before the press, so that an end signal sent early is not missed.
    QSignalSpy ended(preview, &SportsImagePreview::saveEnded);
    preview->saveButton()->click();
    // A second press while the first runs starts nothing.
    QVERIFY(preview->isBusy());
    QVERIFY(!preview->saveButton()->isEnabled());
    // save() called while the first one runs must return a task that is finished at once.
    Started<void> again = start(preview->save());
    QVERIFY(again.done());
    KORVATH_TRY_COMPARE(ended.size(), 1);
    // Leaves time for a second end signal. The count of 1 before the pause would not reveal a
    // second save that was merely slower.
    QTest::qWait(20);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(preview->message(), std::optional<QString>(message));
    QVERIFY(!preview->isBusy());
    QCOMPARE(m_saved.size(), 1);
    QCOMPARE(m_saved.first().value(u"filename"_s).toString(), u"korvath-standing-6.png"_s);
    QCOMPARE(m_saved.first().value(u"mime"_s).toString(), u"image/png"_s);
    // A real picture, twice the poster's size.
    const QImage image = QImage::fromData(m_saved.first().value(u"bytes"_s).toByteArray(), "PNG");
    QVERIFY(!image.isNull());
    // At a width of 960 the factor 2 holds up to a height of 4,687 pixels, by the limit in
    // pixelRatio_data(). A table of six teams is expected to stay below that.
    QCOMPARE(image.size(), preview->poster()->size() * 2);
    QCOMPARE(preview->lastImageSize(), image.size());
    QCOMPARE(preview->poster()->width(), 960);
    // Escape leaves the preview.
    QTest::keyClick(preview, Qt::Key_Escape);
    KORVATH_TRY_COMPARE(m_navigator->depth(), 1);
}

void ScheduleExportTest::tooLargeImage()
{
    answerSave(true);
    host(new QWidget);
    // The content is as high as the first height refused at this width, and the masthead and
    // footer add to it. The save must fail with the same message as a host error, and without a
    // host call.
    auto *preview = new SportsImagePreview(u"بزرگ"_s, u"korvath-big.png"_s, sizedView(928, 18751), 960);
    m_navigator->push(preview);
    await(preview->save());
    QCOMPARE(preview->message(), std::optional<QString>(u"تصویر ذخیره نشد؛ دوباره تلاش کنید."_s));
    QVERIFY(m_saved.isEmpty());
    // The poster of 960 × 2,000 (plus its masthead and footer) is drawn at twice its size.
    auto *fits = new SportsImagePreview(u"برنامه"_s, u"korvath-fits.png"_s, sizedView(928, 2000), 960);
    m_navigator->push(fits);
    await(fits->save());
    QCOMPARE(fits->lastImageSize(), fits->poster()->size() * 2);
    QVERIFY(fits->poster()->height() > 2000);
    QCOMPARE(m_saved.size(), 1);
    // A file name the rule refuses never reaches the host.
    auto *refused = new SportsImagePreview(u"نام بد"_s, u"korvath-1.5.png"_s, sizedView(200, 200));
    m_navigator->push(refused);
    await(refused->save());
    QCOMPARE(refused->message(), std::optional<QString>(u"تصویر ذخیره نشد؛ دوباره تلاش کنید."_s));
    QCOMPARE(m_saved.size(), 1);
}

void ScheduleExportTest::lateImagePicture()
{
    answerSave(true);
    // The gate holds the answer back until releaseGate(), so the picture stays in its loading
    // state for as long as the test needs.
    m_fixture->server.reply("GET", u"/files/sports/held.png"_s, DevReply::raw(404, "", "image/png").withGate(u"picture"_s));
    host(new QWidget);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *picture = new NetworkArtwork(m_fixture->server.origin().toString() + u"/files/sports/held.png"_s);
    picture->setFixedSize(40, 40);
    column->addWidget(picture);
    auto *preview = new SportsImagePreview(u"تصویر"_s, u"korvath-late.png"_s, content);
    m_navigator->push(preview);
    // Both waits come before save(): the picture has to be loading and its request at the server,
    // or the save would not be waiting for this picture.
    KORVATH_TRY_COMPARE(picture->state(), NetworkArtwork::State::Loading);
    // The server holds the picture's answer: its connection is open, and no limit of its own
    // ends it before the preview's does.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(u"/files/sports/held.png"_s), 1);
    Started<void> save = start(preview->save());
    QTest::qWait(20);
    QVERIFY(!save.done());
    QVERIFY(preview->isBusy());
    // The fixture's clock is moved instead of waiting in real time. One millisecond short of the
    // limit the save still waits, and the last millisecond ends it, so the limit is tested at its
    // exact edge.
    m_fixture->clock.advance(std::chrono::milliseconds(SportsImagePreview::pictureLimitMs - 1));
    QTest::qWait(20);
    QVERIFY(!save.done());
    m_fixture->clock.advance(std::chrono::milliseconds(1));
    save.result();
    // A picture that does not arrive in time fails the whole save; no poster with a gap in it is
    // handed to the host.
    QCOMPARE(preview->message(), std::optional<QString>(u"تصویر ذخیره نشد؛ دوباره تلاش کنید."_s));
    QVERIFY(m_saved.isEmpty());
    QVERIFY(!preview->isBusy());
    // Lets the held answer go before cleanup() takes the server down.
    m_fixture->server.releaseGate(u"picture"_s);
}

void ScheduleExportTest::matchCentreExport()
{
    answerSave(true);
    const QJsonObject details{{u"match"_s, QJsonObject{{u"id"_s, 123}, {u"home"_s, u"تاروان"_s}, {u"away"_s, u"سپاهان"_s}}},
                              {u"homeRecent"_s, QJsonArray{QJsonObject{{u"id"_s, 1}, {u"home"_s, u"الف"_s}, {u"away"_s, u"ب"_s}}}}};
    auto *content = new MatchCenterContent(m_fixture->client.get(), 6, details, 1, false);
    host(content);
    // The name is made of the match id and the index of the open tab, here 123 and 1, so exports
    // of different tabs do not share a name.
    QCOMPARE(content->exportFileName(), u"korvath-match-123-1.png"_s);
    auto *button = waitShown<QAbstractButton>(content, u"match-centre-export"_s);
    QVERIFY(button);
    QCOMPARE(button->text(), u"دریافت تصویر جزئیات"_s);
    button->click();
    auto *preview = qobject_cast<SportsImagePreview *>(m_navigator->top());
    QVERIFY(preview);
    QCOMPARE(preview->fileName(), u"korvath-match-123-1.png"_s);
    await(preview->save());
    QCOMPARE(m_saved.size(), 1);
    QVERIFY(!QImage::fromData(m_saved.first().value(u"bytes"_s).toByteArray(), "PNG").isNull());
    // The votes tab has nothing to export.
    m_navigator->pop();
    content->selectTab(2);
    KORVATH_TRY_VERIFY(!shownChild<QAbstractButton>(content, u"match-centre-export"_s));
}

void ScheduleExportTest::actionGroupRows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("twoColumns");
    QTest::addColumn<bool>("firstFull");
    QTest::addColumn<QList<int>>("rows");
    // Each number is how many actions a row holds. The first action gets a row of its own only
    // when the rest then pairs up: 3 gives 1 and 2, 5 gives 1, 2 and 2, but 4 stays 2 and 2, as 1
    // and 3 would leave one over.
    QTest::newRow("3 actions") << 3 << true << false << QList<int>{2, 1};
    QTest::newRow("3 actions, the first full") << 3 << true << true << QList<int>{1, 2};
    QTest::newRow("4 actions, the first full") << 4 << true << true << QList<int>{2, 2};
    QTest::newRow("5 actions, the first full") << 5 << true << true << QList<int>{1, 2, 2};
    QTest::newRow("2 actions") << 2 << true << false << QList<int>{2};
    QTest::newRow("one column") << 3 << false << false << QList<int>{1, 1, 1};
    QTest::newRow("none") << 0 << true << false << QList<int>{};
}

void ScheduleExportTest::actionGroupRows()
{
    QFETCH(int, count);
    QFETCH(bool, twoColumns);
    QFETCH(bool, firstFull);
    QFETCH(QList<int>, rows);
    QCOMPARE(SportsActionGroup::rowsFor(count, twoColumns, firstFull), rows);
    // Two columns only while each half holds 156 × s.
    QVERIFY(SportsActionGroup::twoColumnsAt(320, 1));
    QVERIFY(!SportsActionGroup::twoColumnsAt(319, 1));
    QVERIFY(!SportsActionGroup::twoColumnsAt(630, 2));
    QVERIFY(SportsActionGroup::twoColumnsAt(632, 2));
}

void ScheduleExportTest::actionGroupLayout()
{
    int pressed = 0;
    QList<QWidget *> actions;
    for (int i = 0; i < 2; ++i)
        actions.append(new SportsActionButton([&pressed] { ++pressed; }, u"round/image"_s, u"کار %1"_s.arg(i)));
    // An action without a callback is disabled but keeps its place, so it still fills the second
    // half of the pair.
    actions.append(new SportsActionButton({}, u"round/image"_s, u"بی‌کار"_s));
    auto *group = new SportsActionGroup(actions, true);
    host(group, 424);
    KORVATH_TRY_COMPARE(group->width(), 424);
    // The first alone, then a pair of equal cells 8 apart, 12 below it.
    QCOMPARE(actions.at(0)->width(), 424);
    QCOMPARE(actions.at(1)->y(), actions.at(2)->y());
    // QRect::bottom() is the last row inside the rectangle, one less than y plus height. The 1
    // corrects for that, and the 12 is the gap between rows.
    QCOMPARE(actions.at(1)->y(), actions.at(0)->geometry().bottom() + 1 + 12);
    QCOMPARE(actions.at(1)->width(), (424 - 8) / 2);
    QCOMPARE(actions.at(2)->width(), (424 - 8) / 2);
    // Right to left: the first of the pair stands on the right.
    QVERIFY(actions.at(1)->x() > actions.at(2)->x());
    QVERIFY(actions.at(0)->height() >= 48);
    QVERIFY(!actions.at(2)->isEnabled());
    static_cast<QAbstractButton *>(actions.at(1))->click();
    QCOMPARE(pressed, 1);
    // Narrow: one column.
    m_window->resize(300, 900);
    KORVATH_TRY_COMPARE(group->width(), 300);
    KORVATH_TRY_COMPARE(actions.at(2)->width(), 300);
    QVERIFY(actions.at(2)->y() > actions.at(1)->y());
}

void ScheduleExportTest::stagePickerGrowsWithText()
{
    QCOMPARE(SportsStagePicker::buttonSizeFor(1), QSize(136, 56));
    // The scale is set before the picker is built, so its buttons take their size from it. The
    // height doubles from 56 to 112, while the width grows by half, from 136 to 204.
    setTextScale(2);
    int chosen = -1;
    auto *picker = new SportsStagePicker({u"گروهی"_s, u"یک‌هشتم"_s, u"یک‌چهارم"_s}, 1, [&chosen](int index) { chosen = index; });
    host(picker);
    QCOMPARE(picker->buttons().size(), 3);
    QCOMPARE(picker->buttons().first()->size(), QSize(204, 112));
    QVERIFY(picker->buttons().at(1)->isChecked());
    // The press reports index 2 to the callback. A checkable button would normally check itself on
    // a click, so the picker has to keep the mark where its owner last put it.
    picker->buttons().at(2)->click();
    QCOMPARE(chosen, 2);
    // The owner decides: the press alone selects nothing.
    QVERIFY(picker->buttons().at(1)->isChecked());
    QVERIFY(!picker->buttons().at(2)->isChecked());
}

void ScheduleExportTest::disclosureBuildsOnce()
{
    int built = 0;
    int toggles = 0;
    // Declared before the object is made because the toggle callback captures this variable by
    // reference. That works as the callback runs on a press, when the pointer has been assigned.
    SportsDisclosure *disclosure = nullptr;
    disclosure = new SportsDisclosure(u"مراحل"_s, u"round/account_tree"_s, false, [&] {
        ++toggles;
        disclosure->setExpanded(!disclosure->isExpanded());
    }, [&built] {
        ++built;
        return new QWidget;
    });
    host(disclosure);
    QVERIFY(!disclosure->child());
    // The builder has not run for a collapsed disclosure; it is called at the first opening.
    QCOMPARE(built, 0);
    disclosure->header()->click();
    QCOMPARE(toggles, 1);
    QVERIFY(disclosure->child());
    QVERIFY(disclosure->child()->isVisibleTo(disclosure));
    // Closing hides the child but keeps it, so the third press shows the same widget again. Three
    // toggles therefore go with a single build.
    disclosure->header()->click();
    QVERIFY(!disclosure->child()->isVisibleTo(disclosure));
    disclosure->header()->click();
    QCOMPARE(built, 1);
    QCOMPARE(toggles, 3);
}

// The macro provides the main() that runs this class, and the generated .moc must be included
// after the class is complete.
KORVATH_TEST_MAIN(ScheduleExportTest)
#include "schedule_export_test.moc"
