#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include "core/state/pending_result.h"

namespace korvath {

class DataSection;
class PortalClient;

// One player of a leader board: rank, round picture, name with minutes played, and the
// category's value over its unit. The leader (rank 1) is drawn larger.
class HomeLeaderRow : public QWidget
{
    Q_OBJECT

public:
    HomeLeaderRow(PortalClient *client, QJsonObject player, int rank, QString field, QString unit,
                  QWidget *parent = nullptr);

    int rank() const { return m_rank; }
    QString nameText() const { return m_name; }
    QString valueText() const { return m_value; }
    qreal valueSize() const { return m_valueSize; }
    QString minutesText() const { return m_minutes; }

    // The display name: "name", else "playerName", else "—".
    static QString nameOf(const QJsonObject &player);
    // The category value in Persian digits, "—" when missing.
    static QString valueOf(const QJsonObject &player, const QString &field);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rank;
    QString m_name;
    QString m_value;
    QString m_minutes;
    qreal m_valueSize;
};

// The home strip of four small leader boards of the club's players (scorers, assists, yellow
// and red cards), three players each, every board with a button to the full table.
class HomeSquadStatistics : public QWidget
{
    Q_OBJECT

public:
    using Boards = QList<QList<QJsonObject>>;

    // `prefetched` (when valid) is the strip's first load, started early by the home page.
    HomeSquadStatistics(PortalClient *client, QString key, Pending<Boards> prefetched = {}, QWidget *parent = nullptr);

    DataSection *section() const { return m_section; }

    // The four boards' players in table order: the first three maps of each reply.
    static QCoro::Task<Boards> load(PortalClient *client);
    // The kept players of one reply.
    static QList<QJsonObject> playersOf(const QJsonValue &data);
    // A board's width for a screen width: 86 %, clamped to 265..380.
    static int boardWidth(int screenWidth);
    // The height of every board for the largest number of kept players.
    static int boardHeight(int rows, qreal textScale);

private:
    QWidget *build(const Boards &boards);

    PortalClient *m_client;
    DataSection *m_section;
};

} // namespace korvath
