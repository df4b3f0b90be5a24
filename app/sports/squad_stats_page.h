#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class DataSection;
class PortalClient;

// The club's leader boards of the season in four categories (SquadStatCategory: scorers,
// assists, yellow and red cards): four buttons choose one, and its board (the
// category's endpoint) lists up to 50 players with their values. The index is clamped to 0..3.
class SquadStatsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SquadStatsPage(PortalClient *client, int initialCategory, QWidget *parent = nullptr);
    // The page as every press pushes it: inside the page frame, under its app bar with the title
    // and the way back.
    static QWidget *framed(PortalClient *client, int initialCategory);

    static constexpr int mostPlayers = 50;

    // The category shown first, and the one shown now.
    int initialCategory() const { return m_initialCategory; }
    int selectedCategory() const { return m_selected; }
    void select(int category);

    DataSection *section() const { return m_section; }
    QList<QAbstractButton *> categoryButtons() const { return m_buttons; }

    // The players of a board reply: its first 50 objects.
    static QList<QJsonObject> playersOf(const QJsonValue &data);

private:
    void rebuild();
    QWidget *board(const QJsonValue &data) const;

    QPointer<PortalClient> m_client;
    int m_initialCategory;
    int m_selected;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_buttonsBox;
    QPointer<QWidget> m_heading;
    DataSection *m_section = nullptr;
    QList<QAbstractButton *> m_buttons;
};

} // namespace korvath
