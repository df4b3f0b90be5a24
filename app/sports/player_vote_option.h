#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>
#include <optional>

namespace korvath {

// One player of the best-player vote: the shirt number (or a person icon), the name, a radio
// mark, the votes so far with the player's share of all votes, and a bar filled to that share.
// Disabled without a tap action. Screen readers hear a button with its checked state.
class PlayerVoteOption : public QAbstractButton
{
    Q_OBJECT

public:
    PlayerVoteOption(QString name, std::optional<qint64> shirtNumber, qint64 count, qint64 total, bool selected,
                     std::function<void()> onTap = {}, QWidget *parent = nullptr);

    // count / total within 0..1; 0 when the total is not above 0.
    static double share(qint64 count, qint64 total);
    // "۳۳٪" (the share rounded, halves away from zero), empty when the total is not above 0.
    static QString percentText(qint64 count, qint64 total);

    QString name() const { return m_name; }
    double shareShown() const { return share(m_count, m_total); }
    // The count line: "۵ رأی" and, with a total, the percentage.
    QString countText() const;
    QString percentShown() const { return percentText(m_count, m_total); }
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    std::optional<qint64> m_shirtNumber;
    qint64 m_count;
    qint64 m_total;
    bool m_selected;
};

} // namespace korvath
