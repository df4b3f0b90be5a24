#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

namespace korvath {

// The print-style league table of a poster, in a fixed light palette whatever the theme: the
// place, the team, then each statistic some team carries, the club's row ("taravan" true)
// highlighted.
class LeagueExportTable : public QWidget
{
    Q_OBJECT

public:
    explicit LeagueExportTable(QList<QJsonObject> teams, QWidget *parent = nullptr);

    // The statistic columns for these teams, in the table's fixed order.
    static QList<QPair<QString, QString>> columnsFor(const QList<QJsonObject> &teams);
    QList<QPair<QString, QString>> columns() const { return m_columns; }

private:
    QList<QPair<QString, QString>> m_columns;
};

} // namespace korvath
