/*
 * Shows the league tables of one sport: a picker when there are several, the selected table with
 * its actions, and the schedule below. The selection is kept as a table identity, and
 * selectedTable() resolves it for the rows, the export and the panels. rebuild() replaces the
 * whole body when another table is selected, while rebuildRows() replaces only the rows and
 * buttons, so the panels below keep their state. rebuild() has to create the two slots before it
 * calls rebuildRows(), and the picker is sized last, once its cards exist.
 */
#include "sports/competition_tables.h"

#include "core/kit/brand_busy_indicator.h"
#include "core/kit/hidden_from_screen_readers.h"
#include "core/kit/icon_view.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/network_artwork.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/text/json_values.h"
#include "sports/asian_competition.h"
#include "sports/fixture_record.h"
#include "sports/league_export_table.h"
#include "sports/league_table.h"
#include "sports/scrollable_league_table.h"
#include "sports/sports_controls.h"
#include "sports/sports_export.h"
#include "sports/sports_schedule.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

TextBlock *tablesText(const QString &text, qreal size, QFont::Weight weight, qreal lineHeight = 1.5)
{
    auto *block = new TextBlock(text);
    TextStyle style = currentTheme().bodyMedium;
    style.size = size;
    style.weight = weight;
    style.lineHeight = lineHeight;
    block->setTextStyle(style);
    return block;
}

// The trophy is hidden from screen readers because the competition's title stands next to it as
// text.
QWidget *leagueTrophy(int size)
{
    auto *trophy = new IconView(u"round/emoji_events"_s, size, [](const Theme &t) { return t.colors.primary; });
    trophy->setObjectName(u"league-trophy"_s);
    hideFromScreenReaders(trophy);
    return trophy;
}

// The competition's logo at a size: its https "logoUrl" (a trophy while it cannot be shown).
QWidget *leagueLogo(const QJsonObject &table, int size)
{
    // Without a usable https address the trophy is returned at once and no artwork is created.
    // With one, the trophy appears only if loading fails.
    const std::optional<QUrl> address = sportsHttpsAddress(jsonTextForm(table.value(u"logoUrl"_s)));
    if (!address)
        return leagueTrophy(size);
    NetworkArtwork::Options options;
    options.width = size;
    options.height = size;
    options.fit = ArtworkFit::Contain;
    options.cacheWidth = 160;
    options.decorative = true;
    options.excludeFromSemantics = true;
    // The box fills the logo's place and centres the smaller indicator, which would otherwise be
    // stretched to the logo's size.
    options.loadingBuilder = [] {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *busy = new BrandBusyIndicator(2);
        busy->setFixedSize(18, 18);
        layout->addWidget(busy, 0, Qt::AlignCenter);
        return box;
    };
    options.errorBuilder = [size] { return leagueTrophy(size); };
    auto *artwork = new NetworkArtwork(address->toString(QUrl::FullyEncoded), options);
    artwork->setObjectName(u"league-logo"_s);
    return artwork;
}

QString tableToolTip(const QJsonObject &table)
{
    return jsonTextForm(table.value(u"title"_s)) + u' ' + leagueTableSubtitle(table);
}

// A card of the competition picker: logo, title and subtitle; filled when selected.
class CompetitionCard : public QAbstractButton
{
public:
    CompetitionCard(const QJsonObject &table, bool selected, qreal scale) : m_selected(selected)
    {
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this);
        setToolTip(tableToolTip(table));
        // A table without a subtitle leaves a blank at the end of the joined text; it is trimmed
        // for the spoken name.
        setAccessibleName(tableToolTip(table).trimmed());
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(0);
        column->addWidget(leagueLogo(table, 26), 0, Qt::AlignHCenter);
        auto *title = tablesText(jsonTextForm(table.value(u"title"_s)), 12, QFont::Bold, 1.38);
        title->setAlignment(Qt::AlignCenter);
        title->setMaxLines(2);
        // Two lines of size 12 at line height 1.38 take 33.12, so 34 holds both, and a text scale
        // of 1.5 makes it 51. The height is fixed so that a one-line title still leaves the
        // subtitles level across the cards.
        title->setFixedHeight(int(std::round(34 * scale)));
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(title);
        column->addSpacing(2);
        auto *subtitle = tablesText(leagueTableSubtitle(table), 11, QFont::Normal, 1.45);
        subtitle->setAlignment(Qt::AlignCenter);
        subtitle->setMaxLines(1);
        subtitle->setFixedHeight(int(std::round(18 * scale)));
        subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        subtitle->setColor([](const Theme &t) { return t.colors.onSurfaceVariant; });
        column->addWidget(subtitle);
        // This covers nested children too, such as the logo's parts, so a click anywhere on the
        // card reaches the button itself. It has to run after all the children have been added.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fill and border follow m_selected, which is fixed at construction; another selection
        // shows up because rebuild() creates new cards.
        paintRoundedBox(painter, QRectF(rect()), 14, m_selected ? theme.colors.primaryContainer : theme.colors.surface,
                        m_selected ? theme.colors.primary : theme.colors.outlineVariant, m_selected ? 1.5 : 1, 0.75);
    }

private:
    bool m_selected;
};

} // namespace

// The cards share the width left after gaps of 10, within limits that grow with the text scale. At
// scale 1 and a width of 360, three tables give (360 - 20) / 3, about 113 each. Six would give
// about 52 and are raised to 100, so the row becomes 650 wide and scrolls. Counting at least one
// table avoids a division by zero.
qreal CompetitionTables::pickerCardWidth(qreal available, qreal textScale, int tables)
{
    const int n = qMax(1, tables);
    return std::clamp((available - 10.0 * (n - 1)) / n, 100 * textScale, 168 * textScale);
}

CompetitionTables::CompetitionTables(PortalClient *client, QString sport, QList<QJsonObject> tables,
                                     std::function<void()> refreshTables, QWidget *parent)
    : QWidget(parent), m_client(client), m_sport(std::move(sport)), m_tables(std::move(tables)), m_refresh(std::move(refreshTables))
{
    setObjectName(m_sport);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    rebuild();
}

LeagueRows *CompetitionTables::rows() const
{
    return m_rows;
}

// A remembered identity that no table has, or no selection yet, falls back to the first table.
// With no tables at all, value(0) returns an empty object, so callers need no check of their own.
QJsonObject CompetitionTables::selectedTable() const
{
    if (m_selected) {
        for (const QJsonObject &table : m_tables) {
            if (leagueTableIdentity(table) == *m_selected)
                return table;
        }
    }
    return m_tables.value(0);
}

QList<QJsonObject> CompetitionTables::shownRows() const
{
    const QList<QJsonObject> teams = leagueTeams(selectedTable());
    return m_full ? teams : leagueShortRows(teams);
}

// The comparison uses the table on show and not m_selected, so choosing the first table while it
// is shown by default does nothing. A real change returns to the short table and opens the
// schedule again, even if it was closed for the previous table.
void CompetitionTables::select(const QString &identity)
{
    if (leagueTableIdentity(selectedTable()) == identity)
        return;
    m_selected = identity;
    m_full = false;
    m_scheduleExpanded = true;
    rebuild();
}

// Only the rows and actions are replaced. A full rebuild() would create new schedule and Asian
// panels and lose what they have loaded.
void CompetitionTables::toggleFullTable()
{
    m_full = !m_full;
    rebuildRows();
}

// The flag is kept here as well as in the disclosure because rebuild() passes it to the next one
// it creates.
void CompetitionTables::toggleSchedule()
{
    m_scheduleExpanded = !m_scheduleExpanded;
    if (m_schedule)
        m_schedule->setExpanded(m_scheduleExpanded);
}

// The image holds every team of the table, whether the short or the full form is on show. A table
// without teams opens nothing.
void CompetitionTables::exportTable()
{
    const QJsonObject table = selectedTable();
    const QList<QJsonObject> teams = leagueTeams(table);
    if (teams.isEmpty())
        return;
    openSportsImage(this, new LeagueExportTable(teams), u"korvath-standing-"_s + jsonTextForm(table.value(u"leagueId"_s)) + u".png"_s,
                    jsonTextForm(table.value(u"title"_s)) + u' ' + leagueTableSubtitle(table), 960);
}

// Called by rebuild() only when there is more than one table. The cards get no size here, since
// this widget may not have its width yet; they are collected in m_pickerCards for sizePicker().
QWidget *CompetitionTables::buildPicker()
{
    const qreal scale = textScaleOf(this);
    auto *picker = new QWidget;
    picker->setObjectName(u"competition-picker"_s);
    auto *column = new QVBoxLayout(picker);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tablesText(u"رقابت‌ها"_s, 15, QFont::Bold));
    m_pickerArea = PortalPageChrome::pageScroll(ScrollWay::Sideways);
    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    auto *cards = new QHBoxLayout(row);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    m_pickerCards.clear();
    const QString selected = leagueTableIdentity(selectedTable());
    for (const QJsonObject &table : std::as_const(m_tables)) {
        // The identity is captured by value, so a click does not depend on the loop's reference
        // into m_tables.
        const QString identity = leagueTableIdentity(table);
        auto *card = new CompetitionCard(table, identity == selected, scale);
        card->setObjectName(u"competition-card"_s);
        connect(card, &QAbstractButton::clicked, this, [this, identity] { select(identity); });
        cards->addWidget(card);
        m_pickerCards.append(card);
    }
    m_pickerArea->setWidget(row);
    column->addWidget(m_pickerArea);
    column->addSpacing(24);
    return picker;
}

// Runs at the end of rebuild() and on each resize. Before the first layout the width may be 0, and
// the resize that follows does the work. With no picker there is nothing to size.
void CompetitionTables::sizePicker()
{
    if (!m_pickerArea || m_pickerCards.isEmpty() || width() <= 0)
        return;
    const qreal scale = textScaleOf(this);
    const int cardWidth = int(std::round(pickerCardWidth(width(), scale, int(m_pickerCards.size()))));
    // The scaled 52 equals the title's 34 plus the subtitle's 18. The fixed 52 holds the margins
    // of 16, the logo of 26 and the gap of 2, with 8 to spare. At scale 1 a card is 104 high, at
    // 1.5 it is 130. A change to the card's parts needs a change here.
    const int cardHeight = int(std::round(52 * scale + 52));
    for (QWidget *card : std::as_const(m_pickerCards))
        card->setFixedSize(cardWidth, cardHeight);
    // The row is resized after its cards, so that its width is the sum of their new widths and
    // gaps.
    m_pickerArea->widget()->adjustSize();
    m_pickerArea->setFixedHeight(cardHeight);
}

void CompetitionTables::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sizePicker();
}

// Needs m_rowsSlot and m_actionsSlot, which rebuild() creates. The old widgets are hidden at once,
// so they do not show beside the new ones until the event loop deletes them.
void CompetitionTables::rebuildRows()
{
    const QJsonObject table = selectedTable();
    const QList<QJsonObject> teams = leagueTeams(table);
    for (QWidget *old : {static_cast<QWidget *>(m_rows.data()), m_actions.data()}) {
        if (old) {
            // A button of the old actions may be in the middle of its click.
            old->hide();
            old->deleteLater();
        }
    }
    m_rows = new LeagueRows(shownRows());
    m_rows->setObjectName(m_sport + u':' + leagueTableIdentity(table));
    m_rowsSlot->addWidget(m_rows);

    QList<QWidget *> actions;
    // A table of five teams or fewer gets no toggle.
    if (teams.size() > 5) {
        auto *toggle = new SportsActionButton([this] { toggleFullTable(); }, m_full ? u"round/expand_less"_s : u"round/expand_more"_s,
                                              m_full ? u"خلاصهٔ جدول"_s : u"جدول کامل"_s);
        toggle->setObjectName(u"table-toggle"_s);
        actions.append(toggle);
    }
    // Without teams the function stays empty: the image button keeps its place in the group but is
    // given no action.
    std::function<void()> image;
    if (!teams.isEmpty())
        image = [this] { exportTable(); };
    auto *imageAction = new SportsActionButton(image, u"round/image"_s, u"دریافت تصویر جدول"_s);
    imageAction->setObjectName(u"table-image"_s);
    actions.append(imageAction);
    // The button gets its own copy of the callback and does not reach back into this widget.
    // Without a callback a tap does nothing.
    const std::function<void()> refresh = m_refresh;
    auto *refreshAction = new SportsActionButton([refresh] {
        if (refresh)
            refresh();
    }, u"round/refresh"_s, u"به‌روزرسانی جدول‌ها"_s);
    refreshAction->setObjectName(u"table-refresh"_s);
    actions.append(refreshAction);
    m_actions = new SportsActionGroup(actions);
    m_actionsSlot->addWidget(m_actions);
}

// Builds a new body for the selected table and drops the old one. Any member that points into the
// body has to be reset or assigned again here, or it would refer to widgets that are about to be
// deleted.
void CompetitionTables::rebuild()
{
    if (m_body) {
        // A button of the old view may be in the middle of its click.
        m_body->hide();
        // Deletion waits for the event loop, so the old body leaves the layout now and takes no
        // space beside the new one.
        m_column->removeWidget(m_body);
        m_body->deleteLater();
    }
    // These are cleared before building because a single table creates no picker, and sizePicker()
    // would otherwise work on the old cards.
    m_pickerArea = nullptr;
    m_pickerCards.clear();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_tables.size() > 1) {
        m_picker = buildPicker();
        column->addWidget(m_picker);
    } else {
        m_picker = nullptr;
    }

    const QJsonObject table = selectedTable();
    auto *card = new RoundedSurface(outlinedLook(18));
    card->setObjectName(u"competition-card-body"_s);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(12, 12, 12, 12);
    cardColumn->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(leagueLogo(table, 36), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = tablesText(jsonTextForm(table.value(u"title"_s)), 16, QFont::Bold);
    title->setObjectName(u"competition-title"_s);
    titles->addWidget(title);
    const QString subtitle = leagueTableSubtitle(table);
    // An empty subtitle adds no label, so the title does not sit above a blank line.
    if (!subtitle.isEmpty())
        titles->addWidget(tablesText(subtitle, 12, QFont::Normal));
    header->addLayout(titles, 1);
    cardColumn->addLayout(header);
    m_rowsSlot = new QVBoxLayout;
    m_rowsSlot->setContentsMargins(0, 0, 0, 0);
    cardColumn->addLayout(m_rowsSlot);
    column->addWidget(card);
    column->addSpacing(10);
    m_actionsSlot = new QVBoxLayout;
    m_actionsSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_actionsSlot);
    // The old rows and actions are children of the old body and are deleted with it. Clearing the
    // pointers keeps rebuildRows() from handling them a second time.
    m_rows = nullptr;
    m_actions = nullptr;
    rebuildRows();

    const std::optional<qint64> league = jsonWholeNumber(table.value(u"leagueId"_s));
    // Only these two league ids get the Asian panel. It is new after each rebuild, so it starts
    // closed and loads again when opened.
    if (league && (*league == 26 || *league == 380)) {
        column->addSpacing(16);
        auto *asian = new AsianCompetitionPanel(m_client, *league);
        asian->setObjectName(leagueTableIdentity(table));
        column->addWidget(asian);
    }

    column->addSpacing(16);
    // The schedule panel receives the table with the sport added, or replaced if the table already
    // had that key. The insertion changes this copy and not the entry in m_tables.
    QJsonObject competition = table;
    competition.insert(u"sport"_s, m_sport);
    // The disclosure may build its body later than this call, so the builder captures the client
    // pointer, the competition and the name by value and does not rely on the selection at that
    // time.
    const QPointer<PortalClient> client = m_client;
    const QString scheduleKey = m_sport + u':' + leagueTableIdentity(table);
    m_schedule = new SportsDisclosure(u"برنامه و نتایج مسابقات"_s, u"outlined/calendar_month"_s, m_scheduleExpanded,
                                      [this] { toggleSchedule(); }, [client, competition, scheduleKey] {
                                          auto *panel = new ClubSchedulePanel(client, competition);
                                          panel->setObjectName(scheduleKey);
                                          return static_cast<QWidget *>(panel);
                                      });
    m_schedule->setObjectName(u"schedule-disclosure"_s);
    column->addWidget(m_schedule);

    m_column->addWidget(body);
    m_body = body;
    // Comes last because it needs the new cards. On a rebuild after a selection the width usually
    // stays the same, so no resize event would size them.
    sizePicker();
}

} // namespace korvath
