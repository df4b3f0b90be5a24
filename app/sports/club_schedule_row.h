#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace korvath {

// The card of one match of a schedule, an Asian stage or a result list: round and status,
// both teams with their emblems and the score, the Solar date and the logistics line.
// Tappable (mouse, Enter or Space) only when given an action; the caller decides what a tap
// does.
class ClubScheduleRow : public QWidget
{
    Q_OBJECT

public:
    explicit ClubScheduleRow(QJsonObject match, std::function<void()> onTap = {}, QWidget *parent = nullptr);

    // One team's column: emblem and, 6 below, the name.
    static QWidget *team(const QString &name, const QJsonValue &logo);

    QJsonObject match() const { return m_match; }
    bool isTappable() const { return bool(m_onTap); }
    // "away : home" in Persian digits, or "—".
    QString scoreText() const { return m_score; }
    QString scoreLabel() const;
    QString dateText() const { return m_date; }
    QString roundText() const { return m_round; }
    QString statusText() const { return m_status; }
    bool showsLive() const { return m_live; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void tap();

    QJsonObject m_match;
    std::function<void()> m_onTap;
    QString m_score;
    QString m_date;
    QString m_round;
    QString m_status;
    bool m_live = false;
    bool m_pressed = false;
    QWidget *m_scoreView = nullptr;
};

} // namespace korvath
