#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>

namespace korvath {

class TextBlock;

// The kickoff time and stadium of a match (a fixture record or a schedule match): the time in
// Persian digits, or "اعلام نشده", on one line scaled down to fit; then the stadium, unless it
// is missing or "اعلام نشده".
class MatchLogistics : public QWidget
{
    Q_OBJECT

public:
    explicit MatchLogistics(const QJsonObject &record, QWidget *parent = nullptr);

    void setRecord(const QJsonObject &record);

    // What the time line shows, and the stadium shown (empty when there is no stadium line).
    QString timeText() const { return m_time; }
    QString stadium() const { return m_stadium; }
    QWidget *timeLine() const { return m_timeLine; }
    QWidget *stadiumLine() const { return m_stadiumLine; }

private:
    QString m_time;
    QString m_stadium;
    QWidget *m_timeLine;
    QWidget *m_stadiumLine;
    TextBlock *m_stadiumName;
};

} // namespace korvath
