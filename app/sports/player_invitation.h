#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QAbstractButton;

namespace korvath {

class ClockTimer;
class PortalClient;

// The home page's invitation to the best-player vote. Every 60 s, while the application is
// resumed, it asks sports::endpoints::playerVoteInvitation; while an invitation is open and the
// reader has not voted, it shows a button that opens the vote dialog, and it opens that dialog
// by itself once per match (remembered across runs) when the home page is on top. Reads never
// overlap, and none runs while the dialog it opened by itself is open. Failures change nothing.
// A card that goes with the focus hands it to the next control.
class PlayerInvitation : public QWidget
{
    Q_OBJECT

public:
    explicit PlayerInvitation(PortalClient *client, QWidget *parent = nullptr);

    static constexpr char shownKey[] = "vesk-player-invitation-v1";
    static constexpr int pollMs = 60000;

    // Whether an invitation record is open at an instant: matchId a whole number above 0,
    // leagueId one with a match centre, closesUtc after the instant.
    static bool isOpen(const QJsonValue &invitation, const QDateTime &now);

    std::optional<QJsonObject> invitation() const { return m_invitation; }
    bool isReading() const { return m_reading; }
    bool isShowing() const { return m_showing; }
    QAbstractButton *card() const { return m_card; }

    // One read, as a tick does.
    QCoro::Task<> read();
    // Opens the vote dialog for the invitation shown (what the card does).
    QCoro::Task<> openDialog();

private:
    void setInvitation(std::optional<QJsonObject> invitation);
    bool homeOnTop() const;

    QPointer<PortalClient> m_client;
    ClockTimer *m_poll;
    QAbstractButton *m_card;
    std::optional<QJsonObject> m_invitation;
    bool m_reading = false;
    bool m_showing = false;
};

} // namespace korvath
