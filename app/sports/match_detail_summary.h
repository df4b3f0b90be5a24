#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>

namespace korvath {

// The head of the match centre: a band with the competition and the round, both teams with
// their emblems around the score and status, then the date and time, the stadium and the
// referee.
class MatchDetailSummary : public QWidget
{
    Q_OBJECT

public:
    MatchDetailSummary(QJsonObject match, QJsonObject details, QWidget *parent = nullptr);

    // "away : home" in Persian digits when both scores are numbers, else "—".
    static QString scoreText(const QJsonObject &match);
    // What screen readers hear for the score.
    static QString scoreLabel(const QJsonObject &match);
    // "زنده" while live, else the status title.
    static QString statusText(const QJsonObject &match);
    // One team in the compact form of the pinned bar: a 30 logo and up to two lines of name.
    static QWidget *compactTeam(const QString &name, const QJsonValue &logo);

    QString competition() const { return m_competition; }
    QString round() const { return m_round; }
    // The facts shown, in order (date, stadium, referee), as screen readers hear them.
    QStringList facts() const { return m_facts; }

private:
    QString m_competition;
    QString m_round;
    QStringList m_facts;
};

// The bar of both teams that stays at the top of the match centre while its statistics
// scroll past: the home team, space, the away team (2 : 3 : 2) on a light tint.
class StatsTeamsHeader : public QWidget
{
    Q_OBJECT

public:
    StatsTeamsHeader(const QJsonObject &match, QWidget *parent = nullptr);

    // 64 + 3.4 × s, s the text scale.
    static int heightFor(qreal textScale);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvath
