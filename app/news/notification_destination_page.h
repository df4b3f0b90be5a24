#pragma once

#include "core/net/endpoint.h"
#include "news/notification_inbox.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace korvath {

class DataSection;
class PortalClient;

// The page a match notification leads to, titled with the notice's title: for the "home"
// destination a notice with a button back to the first page; for "player" the best-player
// vote of the target match, while the server's invitation still names it; otherwise the
// result prediction of the target match. An invitation or fixture that no longer matches shows
// "این دعوت دیگر فعال نیست".
class NotificationDestinationPage : public QWidget
{
    Q_OBJECT

public:
    NotificationDestinationPage(PortalClient *client, NotificationNotice notice, QWidget *parent = nullptr);

    static QString inactiveTitle();

    NotificationNotice notice() const { return m_notice; }
    // The loading section (player and prediction destinations), else null.
    DataSection *section() const { return m_section; }

    // Whether an invitation (sports::endpoints::playerVoteInvitation) still names the target match:
    // its "matchId" is the target, its "leagueId" one of 6, 26, 380, 324 and its "closesUtc"
    // after `now`.
    static bool invitationOpen(const QJsonValue &invitation, std::optional<qint64> targetId, const QDateTime &now);
    // The first fixture of a sports::endpoints::footballFixtures answer whose "predictionMatchId"
    // (in text form, read as an integer) is the target.
    static std::optional<QJsonObject> predictionFixture(const QJsonValue &fixtures, std::optional<qint64> targetId);

private:
    QWidget *inactive() const;
    QWidget *invitation(const QJsonValue &answer);
    QWidget *vote(qint64 leagueId, const QJsonValue &match);
    QWidget *prediction(const QJsonValue &fixtures);
    static QCoro::Task<QJsonValue> post(QPointer<PortalClient> client, Endpoint endpoint, QJsonObject body);

    QPointer<PortalClient> m_client;
    NotificationNotice m_notice;
    DataSection *m_section = nullptr;
};

} // namespace korvath
