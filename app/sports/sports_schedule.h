#pragma once

#include "core/state/load_generation.h"
#include "sports/club_calendar.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QVBoxLayout;

namespace korvath {

class DataSection;
class PortalClient;

// The club's matches of one competition: coming or played (the reader's choice, else coming
// when any match is still to come), six more at a time, an image of the list and the coming
// matches as a calendar file. Football rows open the match centre.
class ClubSchedulePanel : public QWidget
{
    Q_OBJECT

public:
    ClubSchedulePanel(PortalClient *client, QJsonObject competition, QWidget *parent = nullptr);

    static constexpr int mostMatches = clubScheduleMostMatches;
    static constexpr int step = 6;

    DataSection *section() const { return m_section; }
    // What the panel shows for the loaded reply.
    bool showsPlayed() const;
    QList<QJsonObject> shownMatches() const;
    int visibleCount() const { return m_visible; }
    std::optional<QString> message() const { return m_message; }
    bool isSaving() const { return m_saving; }

    void choose(bool played);
    void showMore();
    void recheck();
    void exportImage();
    // Saves the calendar file of the coming matches.
    QCoro::Task<> calendar();

    static QString comingTitle();
    static QString playedTitle();

private:
    void rebuildSection();
    void refresh();
    QWidget *build(const QJsonValue &reply);
    QList<QJsonObject> listFor(bool played) const;

    QPointer<PortalClient> m_client;
    QJsonObject m_competition;
    std::optional<bool> m_filter;
    int m_visible = step;
    // Keys the section: a new key makes a new section, and the old one's going ends its load.
    LoadGeneration m_loads;
    bool m_saving = false;
    std::optional<QString> m_message;
    // The message answers a save just ended: it comes into view once shown.
    bool m_messageNew = false;
    std::optional<QJsonValue> m_reply;
    QVBoxLayout *m_column;
    DataSection *m_section = nullptr;
};

} // namespace korvath
