#pragma once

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

// The matches of a schedule reply ("Fixture/GetClubSchedule"): its first 128 map items.
QList<QJsonObject> clubScheduleMatches(const QJsonValue &reply);
// Whether a match is still to come: live, status 0 or 1, or (unless status 7) a start
// ("startUtc", zone-less read as UTC) after now.
bool upcomingClubMatch(const QJsonObject &match, const QDateTime &now);
// The iCalendar text (RFC 5545: escaped, folded at 75 octets, CRLF) of the coming matches that
// qualify; none when no match does.
std::optional<QString> buildClubCalendar(const QJsonValue &reply, const QDateTime &now);
// A text value as a calendar writes it: backslash, line breaks, ";" and "," escaped; other
// control characters left out.
QString calendarText(const QString &text);
// One content line folded: CRLF and a blank before any code point that would take the physical
// line past 75 octets of UTF-8.
QString foldCalendarLine(const QString &line);
// An instant in the calendar's UTC form, 20250301T143000Z.
QString calendarStamp(const QDateTime &instant);

// The club's matches of one competition: coming or played (the reader's choice, else coming
// when any match is still to come), six more at a time, an image of the list and the coming
// matches as a calendar file. Football rows open the match centre.
class ClubSchedulePanel : public QWidget
{
    Q_OBJECT

public:
    ClubSchedulePanel(PortalClient *client, QJsonObject competition, QWidget *parent = nullptr);

    static constexpr int mostMatches = 128;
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
    int m_generation = 0;
    bool m_saving = false;
    std::optional<QString> m_message;
    std::optional<QJsonValue> m_reply;
    QVBoxLayout *m_column;
    DataSection *m_section = nullptr;
};

} // namespace korvath
