#include "sports/league_export_table.h"

#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "sports/club_team_name.h"
#include "sports/fixture_record.h"
#include "sports/league_table.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb exportInk = 0xFF153451;
constexpr QRgb exportHeaderFill = 0xFFE7F0FB;
constexpr QRgb exportRule = 0xFFB9D5F5;
constexpr QRgb exportClubFill = 0xFFDCECFF;
constexpr QRgb exportClubInk = 0xFF0755AD;

const QList<QPair<QString, QString>> &exportColumnTable()
{
    static const QList<QPair<QString, QString>> columns{
        {u"played"_s, u"بازی"_s},       {u"wins"_s, u"برد"_s},           {u"draws"_s, u"مساوی"_s},
        {u"losses"_s, u"باخت"_s},       {u"goalsFor"_s, u"گل زده"_s},    {u"goalsAgainst"_s, u"گل خورده"_s},
        {u"setWins"_s, u"ست برده"_s},   {u"setLosses"_s, u"ست باخته"_s}, {u"goalDifference"_s, u"تفاضل"_s},
        {u"points"_s, u"امتیاز"_s},
    };
    return columns;
}

TextStyle exportStyle(bool bold)
{
    TextStyle style;
    style.size = 12;
    style.weight = bold ? QFont::Bold : QFont::Normal;
    style.lineHeight = 1.5;
    return style;
}

// One row's ground and rule, behind its cells.
class ExportRowGround : public QWidget
{
public:
    ExportRowGround(QRgb fill, bool rule) : m_fill(fill), m_rule(rule) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(m_fill));
        if (m_rule)
            painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(exportRule));
    }

private:
    QRgb m_fill;
    bool m_rule;
};

TextBlock *exportCell(const QString &text, bool bold, QRgb ink, Qt::Alignment alignment, Qt::LayoutDirection direction)
{
    auto *cell = new TextBlock(text);
    cell->setTextStyle(exportStyle(bold));
    cell->setColor(QColor::fromRgba(ink));
    cell->setAlignment(alignment);
    cell->setTextDirection(direction);
    return cell;
}

QString exportValue(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return u"—"_s;
    return persianDigits(jsonTextForm(value));
}

} // namespace

QList<QPair<QString, QString>> LeagueExportTable::columnsFor(const QList<QJsonObject> &teams)
{
    QList<QPair<QString, QString>> shown;
    for (const auto &column : exportColumnTable()) {
        for (const QJsonObject &team : teams) {
            const QJsonValue value = team.value(column.first);
            if (!value.isUndefined() && !value.isNull()) {
                shown.append(column);
                break;
            }
        }
    }
    return shown;
}

LeagueExportTable::LeagueExportTable(QList<QJsonObject> teams, QWidget *parent)
    : QWidget(parent), m_columns(columnsFor(teams))
{
    setObjectName(u"league-export-table"_s);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnMinimumWidth(0, 44);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 3);
    for (int c = 0; c < m_columns.size(); ++c)
        grid->setColumnStretch(2 + c, 1);
    const int lastColumn = 1 + int(m_columns.size());

    auto addRow = [&](int row, QRgb fill, bool rule, QList<QWidget *> cells) {
        grid->addWidget(new ExportRowGround(fill, rule), row, 0, 1, lastColumn + 1);
        for (int c = 0; c < cells.size(); ++c) {
            auto *holder = new QWidget;
            auto *padding = new QVBoxLayout(holder);
            padding->setContentsMargins(4, 8, 4, 8);
            padding->addWidget(cells.at(c));
            grid->addWidget(holder, row, c);
        }
    };

    QList<QWidget *> header{exportCell(u"رتبه"_s, true, exportInk, Qt::AlignCenter, Qt::RightToLeft),
                            exportCell(u"تیم"_s, true, exportInk, Qt::AlignLeading, Qt::RightToLeft)};
    for (const auto &column : std::as_const(m_columns))
        header.append(exportCell(column.second, true, exportInk, Qt::AlignCenter, Qt::RightToLeft));
    addRow(0, exportHeaderFill, false, header);

    for (int i = 0; i < teams.size(); ++i) {
        const QJsonObject &team = teams.at(i);
        const bool club = sportsTrue(team.value(u"taravan"_s));
        QList<QWidget *> cells{exportCell(exportValue(team.value(u"rank"_s)), false, exportInk, Qt::AlignCenter, Qt::LeftToRight)};
        auto *name = new ClubTeamName(leagueTeamName(team, true), club, exportStyle(false), Qt::AlignLeading);
        name->textBlock()->setColor(QColor::fromRgba(exportInk));
        cells.append(name);
        for (const auto &column : std::as_const(m_columns))
            cells.append(exportCell(exportValue(team.value(column.first)), club, club ? exportClubInk : exportInk, Qt::AlignCenter,
                                    Qt::LeftToRight));
        addRow(1 + i, club ? exportClubFill : 0xFFFFFFFF, true, cells);
    }
}

} // namespace korvath
