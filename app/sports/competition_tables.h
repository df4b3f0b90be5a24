#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace korvath {

class LeagueRows;
class PortalClient;
class SportsDisclosure;

// The competitions of one sport: a picker of the club's competitions when there is more than
// one, the chosen competition's table (short or full), its actions (the table's image, the
// sports page's refresh), the Asian stages for competitions 26 and 380, and the club's
// schedule of that competition in a section of its own.
class CompetitionTables : public QWidget
{
    Q_OBJECT

public:
    CompetitionTables(PortalClient *client, QString sport, QList<QJsonObject> tables, std::function<void()> refreshTables,
                      QWidget *parent = nullptr);

    // A picker card's width for the width available, the text scale and the number of tables.
    static qreal pickerCardWidth(qreal available, qreal textScale, int tables);

    QJsonObject selectedTable() const;
    QList<QJsonObject> shownRows() const;
    bool showsFullTable() const { return m_full; }
    bool isScheduleExpanded() const { return m_scheduleExpanded; }
    void select(const QString &identity);
    void toggleFullTable();
    void toggleSchedule();
    void exportTable();

    QWidget *picker() const { return m_picker; }
    LeagueRows *rows() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    // The table's rows and its actions, rebuilt alone when the short or full table is chosen.
    void rebuildRows();
    QWidget *buildPicker();
    void sizePicker();

    QPointer<PortalClient> m_client;
    QString m_sport;
    QList<QJsonObject> m_tables;
    std::function<void()> m_refresh;
    std::optional<QString> m_selected;
    bool m_scheduleExpanded = true;
    bool m_full = false;

    QVBoxLayout *m_column;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_picker;
    QScrollArea *m_pickerArea = nullptr;
    QList<QWidget *> m_pickerCards;
    QPointer<LeagueRows> m_rows;
    QPointer<QWidget> m_actions;
    QVBoxLayout *m_rowsSlot = nullptr;
    QVBoxLayout *m_actionsSlot = nullptr;
    QPointer<SportsDisclosure> m_schedule;
};

} // namespace korvath
