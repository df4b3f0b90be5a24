/*
 * Turns a list of team objects into a league table whose places and names stay put while the
 * figures scroll sideways. The table's constructor derives columns and rows from the teams, then
 * hands the same rows to two parts: one widget per row for the frozen column, and a single painted
 * grid for the figures. They stay level because both take their heights from leagueRowHeight with
 * the same scale. The grid is hidden from screen readers, so the frozen rows carry the figures in
 * their labels. LeagueRows chooses between this table and a notice when there are no teams.
 */
#include "sports/scrollable_league_table.h"

#include "core/kit/accessibility.h"
#include "core/kit/hidden_from_screen_readers.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/round_corners.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/sideways_strip.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "sports/club_team_name.h"
#include "sports/league_table.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Pairs of JSON key and column heading. The order here is the display order, because columnsFor
// walks the list from front to back and filters it without sorting.
const QList<QPair<QString, QString>> &leagueColumnTable()
{
    static const QList<QPair<QString, QString>> columns{
        {u"played"_s, u"بازی"_s},         {u"points"_s, u"امتیاز"_s},   {u"wins"_s, u"برد"_s},
        {u"draws"_s, u"مساوی"_s},         {u"losses"_s, u"باخت"_s},     {u"goalsFor"_s, u"گل زده"_s},
        {u"goalsAgainst"_s, u"گل خورده"_s}, {u"goalDifference"_s, u"تفاضل"_s}, {u"setWins"_s, u"ست برده"_s},
        {u"setLosses"_s, u"ست باخته"_s},
    };
    return columns;
}

// Both halves of the table must size their rows through this function, or the names drift away
// from their figures. Each row is rounded by itself: at scale 1.25 a team row is 82.5, rounded to
// 83, and a gap row is 35.
int leagueRowHeight(ScrollableLeagueTable::RowKind kind, qreal scale)
{
    return int(std::round((kind == ScrollableLeagueTable::RowKind::Gap ? 28 : 66) * scale));
}

// The header wins over the club highlight, and a gap row ends up with the same faint tint as an
// ordinary team row. The club colours are fixed values picked by theme.dark instead of coming from
// the theme's palette.
QColor leagueRowFill(const Theme &theme, ScrollableLeagueTable::RowKind kind, bool club)
{
    if (kind == ScrollableLeagueTable::RowKind::Header)
        return theme.colors.primaryContainer;
    if (club)
        return theme.dark ? QColor(0xFF332D20) : QColor(0xFFFFF5DC);
    return blendOver(theme.colors.surface, theme.colors.primary, 0.04);
}

QColor leagueRowInk(const Theme &theme, ScrollableLeagueTable::RowKind kind)
{
    return kind == ScrollableLeagueTable::RowKind::Header ? theme.colors.onPrimaryContainer : theme.colors.onSurface;
}

// QRect::bottom() is top + height - 1, so the rule covers the last pixel line inside the row and
// adds nothing to its height. A row at y 66 with height 66 gets its rule at y 131.
void leagueRowRule(QPainter &painter, const QRect &row, const Theme &theme)
{
    QColor rule = theme.colors.primary;
    rule.setAlphaF(0.13f);
    painter.fillRect(QRect(row.left(), row.bottom(), row.width(), 1), rule);
}

TextStyle leagueCellStyle(bool bold)
{
    TextStyle style;
    style.size = 12;
    style.weight = bold ? QFont::Bold : QFont::Normal;
    style.lineHeight = 1.4;
    return style;
}

// One row of the frozen column: the place in a narrow cell, then the team's name.
class FrozenLeagueRow : public QWidget
{
public:
    // Header and gap rows carry an empty team object, so the club test is made for team rows
    // alone. The label is used for team rows; a gap row sets its own spoken text.
    FrozenLeagueRow(const ScrollableLeagueTable::Row &row, qreal scale, const QString &label)
        : m_kind(row.kind), m_club(row.kind == ScrollableLeagueTable::RowKind::Team && isLeagueClubRow(row.team))
    {
        setFixedHeight(leagueRowHeight(m_kind, scale));
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(4);
        const bool bold = m_kind == ScrollableLeagueTable::RowKind::Header || m_club;
        // Builds a text cell in the row's weight. It captures bold by value and returns the block
        // without a parent; adding it to the layout hands it to this row.
        auto text = [bold](const QString &value, Qt::Alignment alignment) {
            auto *block = new TextBlock(value);
            block->setTextStyle(leagueCellStyle(bold));
            block->setAlignment(alignment);
            block->setMaxLines(2);
            return block;
        };
        switch (m_kind) {
        case ScrollableLeagueTable::RowKind::Header: {
            auto *place = text(u"رتبه"_s, Qt::AlignCenter);
            // The place cell has the same scaled width in header, gap and team rows, which keeps
            // the places in one straight column and starts the names at the same point.
            place->setFixedWidth(int(std::round(32 * scale)));
            place->setColor([](const Theme &t) { return t.colors.onPrimaryContainer; });
            line->addWidget(place, 0, Qt::AlignVCenter);
            auto *team = text(u"تیم"_s, Qt::AlignLeading);
            team->setColor([](const Theme &t) { return t.colors.onPrimaryContainer; });
            line->addWidget(team, 1, Qt::AlignVCenter);
            break;
        }
        case ScrollableLeagueTable::RowKind::Gap: {
            auto *gap = text(u"…"_s, Qt::AlignCenter);
            gap->setFixedWidth(int(std::round(32 * scale)));
            line->addWidget(gap, 0, Qt::AlignVCenter);
            line->addStretch(1);
            labelForScreenReaders(this, u"رتبه‌های میانی نمایش داده نشده‌اند"_s);
            break;
        }
        case ScrollableLeagueTable::RowKind::Team: {
            const QJsonValue rank = row.team.value(u"rank"_s);
            auto *place = text(ScrollableLeagueTable::cellText(rank), Qt::AlignCenter);
            place->setFixedWidth(int(std::round(32 * scale)));
            // The place is laid out left to right even though the table itself may run right to
            // left.
            place->setTextDirection(Qt::LeftToRight);
            line->addWidget(place, 0, Qt::AlignVCenter);
            auto *name = new ClubTeamName(leagueTeamName(row.team, false), m_club, leagueCellStyle(m_club), Qt::AlignLeading);
            line->addWidget(name, 1, Qt::AlignVCenter);
            labelForScreenReaders(this, label);
            break;
        }
        }
        // Colours are read again in paintEvent, so a repaint is enough after a theme change.
        // qOverload<> picks the update() without arguments, and naming this as receiver ends the
        // connection with the widget.
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.fillRect(rect(), leagueRowFill(theme, m_kind, m_club));
        leagueRowRule(painter, rect(), theme);
        // The line between the frozen column and the statistics, at its end side.
        QColor edge = theme.colors.primary;
        edge.setAlphaF(0.35f);
        painter.fillRect(QRect(isRightToLeft() ? 0 : width() - 1, 0, 1, height()), edge);
    }

private:
    ScrollableLeagueTable::RowKind m_kind;
    bool m_club;
};

// The statistics part: every cell painted, one row per table row.
class LeagueStatisticsGrid : public QWidget
{
public:
    // The size is fixed here from the rows and columns, which do not change afterwards. At scale
    // 1, a header, three teams and one gap give 4 × 66 + 28 = 292 in height, and five columns give
    // 370 in width.
    LeagueStatisticsGrid(QList<ScrollableLeagueTable::Row> rows, QList<QPair<QString, QString>> columns, qreal scale)
        : m_rows(std::move(rows)), m_columns(std::move(columns)), m_scale(scale)
    {
        int height = 0;
        for (const auto &row : std::as_const(m_rows))
            height += leagueRowHeight(row.kind, scale);
        setFixedSize(cellWidth() * int(m_columns.size()), height);
        hideFromScreenReaders(this);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

    // Rounded once per cell and then multiplied, so the columns tile the grid exactly. At scale
    // 1.25 a cell is 92.5, rounded to 93, and five columns take 465.
    int cellWidth() const { return int(std::round(74 * m_scale)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        const bool rtl = isRightToLeft();
        int y = 0;
        for (const auto &row : std::as_const(m_rows)) {
            const int height = leagueRowHeight(row.kind, m_scale);
            const QRect band(0, y, width(), height);
            // Same test as in FrozenLeagueRow, so the highlight runs across both halves of the
            // row.
            const bool club = row.kind == ScrollableLeagueTable::RowKind::Team && isLeagueClubRow(row.team);
            painter.fillRect(band, leagueRowFill(theme, row.kind, club));
            leagueRowRule(painter, band, theme);
            // A gap row gets its fill and rule here but no figures; its "…" stands in the frozen
            // column.
            if (row.kind != ScrollableLeagueTable::RowKind::Gap) {
                painter.setPen(leagueRowInk(theme, row.kind));
                for (int c = 0; c < m_columns.size(); ++c) {
                    const QString &key = m_columns.at(c).first;
                    const bool bold = row.kind == ScrollableLeagueTable::RowKind::Header || club || key == u"points"_s;
                    painter.setFont(leagueCellStyle(bold).font());
                    // The first column at the reading start.
                    const int x = rtl ? width() - (c + 1) * cellWidth() : c * cellWidth();
                    const QRect cell(x, y, cellWidth(), height);
                    if (row.kind == ScrollableLeagueTable::RowKind::Header)
                        painter.drawText(cell, Qt::AlignCenter | Qt::TextForceRightToLeft | Qt::TextWordWrap, m_columns.at(c).second);
                    else
                        painter.drawText(cell, Qt::AlignCenter | Qt::TextForceLeftToRight,
                                         ScrollableLeagueTable::cellText(row.team.value(key)));
                }
            }
            y += height;
        }
    }

private:
    QList<ScrollableLeagueTable::Row> m_rows;
    QList<QPair<QString, QString>> m_columns;
    qreal m_scale;
};

} // namespace

QList<QPair<QString, QString>> ScrollableLeagueTable::columnsFor(const QList<QJsonObject> &teams)
{
    QList<QPair<QString, QString>> shown;
    for (const auto &column : leagueColumnTable()) {
        // These two columns show even for an empty team list. For the others an explicit JSON null
        // counts as missing, while a zero counts as a value and keeps the column.
        bool carried = column.first == u"played"_s || column.first == u"points"_s;
        for (const QJsonObject &team : teams) {
            const QJsonValue value = team.value(column.first);
            carried = carried || (!value.isUndefined() && !value.isNull());
        }
        if (carried)
            shown.append(column);
    }
    return shown;
}

QList<ScrollableLeagueTable::Row> ScrollableLeagueTable::rowsFor(const QList<QJsonObject> &teams)
{
    QList<Row> rows{{RowKind::Header, {}}};
    for (int i = 0; i < teams.size(); ++i) {
        // Places 1, 2, 3, 7 give one gap row, before 7, since 7 > 3 + 1. Equal places give none,
        // and a list that starts at place 5 has no gap row ahead of its first team.
        if (i > 0 && leaguePlace(teams.at(i)) > leaguePlace(teams.at(i - 1)) + 1)
            rows.append({RowKind::Gap, {}});
        rows.append({RowKind::Team, teams.at(i)});
    }
    return rows;
}

QString ScrollableLeagueTable::cellText(const QJsonValue &value)
{
    // Missing and null read alike, so a team without a figure still fills its cell in a column
    // another team brought in. A zero is shown as a digit.
    if (value.isUndefined() || value.isNull())
        return u"—"_s;
    return persianDigits(jsonTextForm(value));
}

int ScrollableLeagueTable::frozenWidthFor(int available)
{
    // 400 available gives 212; 200 would give 106 and is raised to 140; 600 would give 318 and is
    // cut to 270.
    return qBound(140, int(std::floor(available * 0.53)), 270);
}

ScrollableLeagueTable::ScrollableLeagueTable(QList<QJsonObject> teams, QWidget *parent)
    : QWidget(parent), m_teams(std::move(teams)), m_columns(columnsFor(m_teams)), m_rows(rowsFor(m_teams)),
      m_frozen(new QWidget), m_area(PortalPageChrome::pageScroll(ScrollWay::Sideways))
{
    // The scale is read once, and the row heights, cell widths and painted grid are all built from
    // that value.
    const qreal scale = textScaleOf(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_frozen->setObjectName(u"league-frozen"_s);
    auto *frozen = new QVBoxLayout(m_frozen);
    frozen->setContentsMargins(0, 0, 0, 0);
    frozen->setSpacing(0);
    for (const Row &entry : std::as_const(m_rows)) {
        QString label;
        if (entry.kind == RowKind::Team) {
            // Screen readers hear the whole row here: the statistics are drawn only.
            label = cellText(entry.team.value(u"rank"_s)) + u". "_s + leagueTeamName(entry.team, false);
            for (const auto &column : std::as_const(m_columns))
                label += u"، "_s + column.second + u": "_s + cellText(entry.team.value(column.first));
        }
        frozen->addWidget(new FrozenLeagueRow(entry, scale, label));
    }
    // The frozen column stands at the start side: first in the row.
    row->addWidget(m_frozen);

    auto *grid = new LeagueStatisticsGrid(m_rows, m_columns, scale);
    grid->setObjectName(u"league-statistics"_s);
    m_area->setObjectName(u"league-statistics-area"_s);
    // The scroll area takes ownership of the grid. Area and table then both get the grid's height,
    // which equals the sum of the frozen rows' fixed heights.
    m_area->setWidget(grid);
    m_area->setFixedHeight(grid->height());
    dragSideways(m_area);
    row->addWidget(m_area, 1);
    setFixedHeight(grid->height());
    roundCorners(this, 12);
}

void ScrollableLeagueTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width depends on the table's own width, so it is set on each resize; the statistics
    // area, with stretch 1, takes what remains.
    m_frozen->setFixedWidth(frozenWidthFor(width()));
}

LeagueRows::LeagueRows(QList<QJsonObject> teams, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // With no teams the function returns before a table exists, so table() stays null and callers
    // have to check it.
    if (teams.isEmpty()) {
        auto *notice = new PortalNotice(u"round/leaderboard"_s, u"جدول رقابت هنوز منتشر نشده"_s);
        notice->setObjectName(u"league-empty"_s);
        column->addWidget(notice);
        return;
    }
    m_table = new ScrollableLeagueTable(std::move(teams));
    column->addWidget(m_table);
}

} // namespace korvath
