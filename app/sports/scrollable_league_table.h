#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QScrollArea;

namespace korvath {

// The on-screen league table: a frozen place-and-team column at the start side and the
// statistics beside it, scrolling sideways (dragged with the mouse) with rows of the same
// heights. A gap row "…" stands where places are skipped; the club's row is highlighted.
class ScrollableLeagueTable : public QWidget
{
    Q_OBJECT

public:
    explicit ScrollableLeagueTable(QList<QJsonObject> teams, QWidget *parent = nullptr);

    enum class RowKind { Header, Team, Gap };
    struct Row
    {
        RowKind kind;
        QJsonObject team;
    };

    // The statistics columns shown for these teams: "played" and "points" always, each other
    // one only when a team has a value for it.
    static QList<QPair<QString, QString>> columnsFor(const QList<QJsonObject> &teams);
    // Header, then the teams with a gap row before a team placed more than one below the one
    // before it.
    static QList<Row> rowsFor(const QList<QJsonObject> &teams);
    // A value cell: its text with Persian digits, "—" when absent.
    static QString cellText(const QJsonValue &value);
    // The frozen column's width for the width available: 53 %, clamped to 140..270.
    static int frozenWidthFor(int available);

    QList<QPair<QString, QString>> columns() const { return m_columns; }
    QList<Row> rows() const { return m_rows; }
    QScrollArea *statisticsArea() const { return m_area; }
    QWidget *frozenColumn() const { return m_frozen; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QJsonObject> m_teams;
    QList<QPair<QString, QString>> m_columns;
    QList<Row> m_rows;
    QWidget *m_frozen;
    QScrollArea *m_area;
};

// The teams of a table, or the notice that the table is not published yet.
class LeagueRows : public QWidget
{
    Q_OBJECT

public:
    explicit LeagueRows(QList<QJsonObject> teams, QWidget *parent = nullptr);

    // Null when the notice is shown.
    ScrollableLeagueTable *table() const { return m_table; }

private:
    ScrollableLeagueTable *m_table = nullptr;
};

} // namespace korvath
