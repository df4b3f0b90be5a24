/*
 * Loads one competition's schedule through a DataSection and redraws the view from the stored
 * reply as the reader's choices change. The builder keeps each reply in m_reply before calling
 * build(), and the filter, list and export code read it from there. choose() and showMore() change
 * a little state and call refresh(), which redraws without loading; recheck() makes a new section
 * and so loads again. calendar() is a coroutine that may outlast the panel, so it checks for the
 * panel after its wait.
 */
#include "sports/sports_schedule.h"

#include "core/kit/data_section.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/segmented_button.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/state/clock.h"
#include "core/text/json_values.h"
#include "sports/club_schedule_row.h"
#include "sports/fixture_record.h"
#include "sports/match_center.h"
#include "sports/sports_controls.h"
#include "sports/sports_endpoints.h"
#include "sports/sports_export.h"
#include "sports/sports_requests.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Falls back to the date when the start is absent or null. Keys are compared as text, so
// "2025-01-09" sorts before "2025-01-10".
QString scheduleSortKey(const QJsonObject &match)
{
    const QJsonValue start = match.value(u"startUtc"_s);
    return jsonTextForm(start.isUndefined() || start.isNull() ? match.value(u"date"_s) : start);
}

TextBlock *scheduleLine(const QString &text, qreal size, ThemeColor color)
{
    auto *block = new TextBlock(text);
    TextStyle style = currentTheme().bodySmall;
    style.size = size;
    style.lineHeight = 1.7;
    block->setTextStyle(style);
    block->setColor(std::move(color));
    return block;
}

} // namespace

QString ClubSchedulePanel::comingTitle()
{
    return u"بازی‌های پیش‌رو"_s;
}

QString ClubSchedulePanel::playedTitle()
{
    return u"بازی‌های انجام‌شده"_s;
}

ClubSchedulePanel::ClubSchedulePanel(PortalClient *client, QJsonObject competition, QWidget *parent)
    : QWidget(parent), m_client(client), m_competition(std::move(competition))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(0);
    rebuildSection();
}

void ClubSchedulePanel::rebuildSection()
{
    DataSection::Options<QJsonValue> options;
    const QPointer<PortalClient> client = m_client;
    const QJsonObject body{{u"sport"_s, m_competition.value(u"sport"_s)}, {u"leagueId"_s, m_competition.value(u"leagueId"_s)}};
    // Captures copies of the client pointer and body rather than the panel, so the load doesn't
    // depend on the panel's lifetime.
    options.loader = [client, body] { return sportsRead(client, sports::endpoints::clubSchedule, body); };
    options.builder = [this](const QJsonValue &reply) {
        // Has to come before build(), because showsPlayed() and listFor() read m_reply and not the
        // argument.
        m_reply = reply;
        return build(reply);
    };
    options.key = m_loads.value();
    auto *section = new DataSection(std::move(options));
    section->setObjectName(u"schedule-section"_s);
    // Takes the previous section as well as the new one, so m_section may be overwritten only
    // after this call.
    DataSection::place(m_column, m_section, section);
    m_section = section;
}

void ClubSchedulePanel::refresh()
{
    // Before the reply is loaded there is nothing to redraw. A choice made meanwhile isn't lost,
    // since the first builder reads the members when it runs.
    if (m_section && m_section->phase() == DataSection::Phase::Loaded)
        m_section->setBuilder<QJsonValue>([this](const QJsonValue &reply) {
            m_reply = reply;
            return build(reply);
        });
}

QList<QJsonObject> ClubSchedulePanel::listFor(bool played) const
{
    // One reading of the clock serves the whole list, so every match is judged against the same
    // moment.
    const QDateTime now = Clock::current().now();
    QList<QJsonObject> list;
    for (const QJsonObject &match : clubScheduleMatches(m_reply.value_or(QJsonValue()))) {
        // With played true this keeps the matches that are no longer upcoming; with played false,
        // the upcoming ones.
        if (upcomingClubMatch(match, now) != played)
            list.append(match);
    }
    // Played matches run newest first and coming ones earliest first. Equal keys keep the order of
    // the reply, so rows don't swap places between redraws.
    std::stable_sort(list.begin(), list.end(), [played](const QJsonObject &a, const QJsonObject &b) {
        return played ? scheduleSortKey(a) > scheduleSortKey(b) : scheduleSortKey(a) < scheduleSortKey(b);
    });
    return list;
}

bool ClubSchedulePanel::showsPlayed() const
{
    // An explicit choice wins even when its list is empty. Without one, a single upcoming match is
    // enough to show the coming list.
    if (m_filter)
        return *m_filter;
    const QDateTime now = Clock::current().now();
    for (const QJsonObject &match : clubScheduleMatches(m_reply.value_or(QJsonValue()))) {
        if (upcomingClubMatch(match, now))
            return false;
    }
    // Also the answer for a reply with no matches, or before any reply has arrived.
    return true;
}

QList<QJsonObject> ClubSchedulePanel::shownMatches() const
{
    return listFor(showsPlayed());
}

void ClubSchedulePanel::choose(bool played)
{
    m_filter = played;
    // The other list starts again at its first six rows, and a message about an earlier save goes
    // away.
    m_visible = step;
    m_message.reset();
    refresh();
}

void ClubSchedulePanel::showMore()
{
    // May pass the length of the list, for example 12 for 8 matches; build() cuts the list with
    // mid(), which then gives all 8.
    m_visible += step;
    refresh();
}

void ClubSchedulePanel::recheck()
{
    // The key has to advance first, because rebuildSection() reads it for the new section. The
    // filter and visible count survive the reload.
    m_loads.advance();
    rebuildSection();
}

QWidget *ClubSchedulePanel::build(const QJsonValue &reply)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const bool played = showsPlayed();
    const QList<QJsonObject> shown = listFor(played);

    auto *chips = new SegmentedButton;
    chips->setObjectName(u"schedule-filter"_s);
    chips->setShowSelectedIcon(false);
    chips->addSegment(comingTitle());
    chips->addSegment(playedTitle());
    chips->setSelectedIndex(played ? 1 : 0);
    // Connected after the index is set, so setting up the chips can't call choose() and start
    // another redraw from within build().
    connect(chips, &SegmentedButton::selectionChanged, this, [this](int index) { choose(index == 1); });
    column->addWidget(chips);

    const bool incomplete = sportsTrue(reply.toObject().value(u"incomplete"_s));
    if (incomplete) {
        auto *note = scheduleLine(u"بخشی از برنامه دریافت نشده است."_s, 12, [](const Theme &t) { return t.colors.error; });
        note->setObjectName(u"schedule-incomplete"_s);
        column->addWidget(note);
        auto *again = new SportsActionButton([this] { recheck(); }, u"round/refresh"_s, u"بررسی دوبارهٔ برنامه"_s);
        again->setObjectName(u"schedule-recheck"_s);
        column->addWidget(again);
    }
    if (shown.isEmpty()) {
        auto *none = scheduleLine(u"هنوز مسابقه‌ای برای این رقابت اعلام نشده است."_s, 13, [](const Theme &t) { return t.colors.onSurfaceVariant; });
        none->setAlignment(Qt::AlignCenter);
        none->setObjectName(u"schedule-empty"_s);
        column->addWidget(none);
    }
    const bool football = jsonTextForm(m_competition.value(u"sport"_s)) == u"football"_s;
    const std::optional<qint64> league = jsonWholeNumber(m_competition.value(u"leagueId"_s));
    const QPointer<PortalClient> client = m_client;
    for (const QJsonObject &match : shown.mid(0, m_visible)) {
        std::function<void()> tap;
        const std::optional<qint64> id = jsonWholeNumber(match.value(u"id"_s));
        // The tap stays empty unless the sport is football and both ids are whole numbers, since
        // the match centre is opened by those two numbers.
        if (football && id && league) {
            const qint64 leagueId = *league;
            const qint64 matchId = *id;
            tap = [this, client, leagueId, matchId] { openMatchCenter(this, client, leagueId, matchId); };
        }
        column->addWidget(new ClubScheduleRow(match, tap));
    }

    QList<QWidget *> actions;
    if (m_visible < shown.size()) {
        auto *more = new SportsActionButton([this] { showMore(); }, u"round/expand_more"_s, u"بازی‌های بیشتر"_s);
        more->setObjectName(u"schedule-more"_s);
        actions.append(more);
    }
    if (!shown.isEmpty()) {
        auto *image = new SportsActionButton([this] { exportImage(); }, u"round/image"_s, u"دریافت تصویر برنامه"_s);
        image->setObjectName(u"schedule-image"_s);
        actions.append(image);
    }
    // Built here only to learn whether there is anything to save; calendar() builds the text again
    // with the time of the press.
    if (buildClubCalendar(reply, Clock::current().now())) {
        std::function<void()> save;
        // While a save runs the button gets an empty callback and the saving label.
        if (!m_saving)
            save = [this] { calendar(); };
        auto *calendarAction = new SportsActionButton(save, u"round/event"_s, m_saving ? u"در حال ذخیره…"_s : u"تقویم بازی‌ها"_s);
        calendarAction->setObjectName(u"schedule-calendar"_s);
        actions.append(calendarAction);
    }
    if (!actions.isEmpty())
        column->addWidget(new SportsActionGroup(actions, true));
    if (m_message) {
        auto *message = scheduleLine(*m_message, 12, [](const Theme &t) { return t.colors.onSurface; });
        message->setObjectName(u"schedule-message"_s);
        column->addWidget(message);
        // Clears the flag as it reads it, so the message is brought into view once and later
        // redraws leave the scroll position alone.
        if (std::exchange(m_messageNew, false))
            bringAnswerIntoView(message);
    }
    return view;
}

void ClubSchedulePanel::exportImage()
{
    if (!m_reply)
        return;
    const bool played = showsPlayed();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (sportsTrue(m_reply->toObject().value(u"incomplete"_s)))
        column->addWidget(scheduleLine(u"بخشی از برنامه دریافت نشده است."_s, 12, [](const Theme &t) { return t.colors.error; }));
    // Takes the whole filtered list, not just the visible rows: with 6 of 20 shown, the image
    // holds 20. The rows get no tap.
    for (const QJsonObject &match : listFor(played))
        column->addWidget(new ClubScheduleRow(match));
    // For league 39 with coming matches this gives korvath-schedule-39-upcoming.png.
    const QString fileName = u"korvath-schedule-"_s + jsonTextForm(m_competition.value(u"leagueId"_s)) + u'-'
        + (played ? u"recent"_s : u"upcoming"_s) + u".png"_s;
    const QString title = jsonTextForm(m_competition.value(u"title"_s)) + u" · "_s + (played ? playedTitle() : comingTitle());
    openSportsImage(this, content, fileName, title);
}

QCoro::Task<> ClubSchedulePanel::calendar()
{
    // Keeps a second save from starting while one is waiting, whoever calls this.
    if (m_saving || !m_reply)
        co_return;
    const std::optional<QString> text = buildClubCalendar(*m_reply, Clock::current().now());
    if (!text)
        co_return;
    // The panel may be deleted during the wait below. The coroutine keeps its own locals, but
    // members may be touched afterwards only once this pointer has been checked.
    const QPointer<ClubSchedulePanel> self(this);
    m_saving = true;
    m_message.reset();
    // Redraws before the wait, so the button shows the running save and the old message is gone.
    refresh();
    const QJsonValue sportValue = m_competition.value(u"sport"_s);
    const QString sport = sportValue.isUndefined() || sportValue.isNull() ? u"football"_s : jsonTextForm(sportValue);
    const QString fileName = u"korvath-"_s + sport + u'-' + jsonTextForm(m_competition.value(u"leagueId"_s)) + u".ics"_s;
    std::optional<QString> outcome;
    // A false result means the save was cancelled, and any exception becomes the retry text.
    // Either way the code goes on to clear m_saving, so the button comes back.
    try {
        const bool saved = co_await saveSportsFile(text->toUtf8(), fileName, u"text/calendar"_s);
        outcome = saved ? u"فایل تقویم ذخیره شد؛ آن را در تقویم دستگاه وارد کنید."_s : u"ذخیرهٔ تقویم لغو شد."_s;
    } catch (...) {
        outcome = u"تقویم ذخیره نشد؛ دوباره تلاش کنید."_s;
    }
    if (!self)
        co_return;
    m_message = outcome;
    // Both flags must be set before refresh(): build() uses this one to bring the message into
    // view and m_saving to enable the button.
    m_messageNew = true;
    m_saving = false;
    refresh();
}

} // namespace korvath
