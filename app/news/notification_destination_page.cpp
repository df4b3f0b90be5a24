/*
 * Builds the page for one notice: the destination picks either a plain notice or a section that
 * loads a JSON answer and turns it into widgets. The player path takes two requests, first the
 * invitation and, once that passes its checks, the match whose players can be voted for. The
 * prediction path takes one request and searches its fixtures for the target. The checks are
 * static functions that work on their arguments alone, and an answer that fails them ends in the
 * same inactive notice. Loaders go through post and hold guarded pointers, as they can run after
 * the page or client is gone.
 */
#include "news/notification_destination_page.h"

#include "core/kit/request_state.h"
#include "core/text/iso_date_time.h"
#include "core/state/clock.h"
#include "core/kit/data_section.h"
#include "core/text/json_values.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "sports/fixture_card.h"
#include "sports/player_vote_panel.h"
#include "sports/prediction_panel.h"
#include "sports/sports_endpoints.h"

#include <QJsonArray>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

QString NotificationDestinationPage::inactiveTitle()
{
    return u"این دعوت دیگر فعال نیست"_s;
}

NotificationDestinationPage::NotificationDestinationPage(PortalClient *client, NotificationNotice notice, QWidget *parent)
    : QWidget(parent), m_client(client), m_notice(std::move(notice))
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(this));
    column->setSpacing(0);

    // The section callbacks copy these guarded pointers, which turn null when the object is
    // destroyed, so a late call finds null instead of a dangling address.
    const QPointer<PortalClient> guard(client);
    const QPointer<NotificationDestinationPage> self(this);
    switch (m_notice.destination) {
    case NotificationDestination::Home: {
        auto *back = new FilledButton(u"صفحهٔ اصلی"_s);
        connect(back, &QAbstractButton::clicked, this, [this] {
            // The user's way home: pages with edits below this one ask first.
            if (PageNavigator *navigator = PageNavigator::of(this))
                navigator->leaveToRoot(false);
        });
        // An empty body is passed on as no message at all rather than as an empty text.
        std::optional<QString> message;
        if (!m_notice.body.isEmpty())
            message = m_notice.body;
        column->addWidget(new PortalNotice(u"round/notifications"_s, m_notice.title, message, back));
        break;
    }
    case NotificationDestination::Player:
        // The builder has to return a widget even when the page is gone, hence the empty one as a
        // fallback.
        m_section = new DataSection(DataSection::Options<QJsonValue>{
            .loader = [guard] { return post(guard, sports::endpoints::playerVoteInvitation, QJsonObject()); },
            .builder = [self](const QJsonValue &answer) { return self ? self->invitation(answer) : new QWidget; },
        });
        column->addWidget(m_section);
        break;
    // Whatever is neither Home nor Player lands here, Article and Preview included, and is looked
    // up among the fixtures.
    default:
        m_section = new DataSection(DataSection::Options<QJsonValue>{
            .loader = [guard] { return post(guard, sports::endpoints::footballFixtures, QJsonObject()); },
            .builder = [self](const QJsonValue &answer) { return self ? self->prediction(answer) : new QWidget; },
        });
        column->addWidget(m_section);
        break;
    }
    column->addStretch(1);

    auto *scroll = PortalPageChrome::pageScroll();
    scroll->setWidget(body);
    PortalPageChrome::pageFrame(this, m_notice.title, scroll);
}

// The parameters are taken by value because the coroutine keeps its own copies while suspended;
// references to the caller's objects could dangle by then. The client is tested before the read
// and not touched after it. A client that is already gone surfaces as a PortalFailure when the
// task is awaited.
QCoro::Task<QJsonValue> NotificationDestinationPage::post(QPointer<PortalClient> client, Endpoint endpoint, QJsonObject body)
{
    if (!client)
        throw PortalFailure(RequestState::generalFailureText());
    const QJsonValue answer = co_await client->read(endpoint, body);
    co_return answer;
}

// With target 41, an invitation with matchId 41, leagueId 26 and a closing time one minute after
// now is open. At the exact closing time it is not, since the comparison is strict, and an
// invitation without a closing time counts as closed.
bool NotificationDestinationPage::invitationOpen(const QJsonValue &invitation, std::optional<qint64> targetId,
                                                 const QDateTime &now)
{
    if (!invitation.isObject() || !targetId)
        return false;
    const QJsonObject object = invitation.toObject();
    // The target is known to be set here, so a missing match number compares as different and is
    // refused too.
    if (jsonWholeNumber(object.value(u"matchId"_s)) != targetId)
        return false;
    const std::optional<qint64> league = jsonWholeNumber(object.value(u"leagueId"_s));
    if (!league || (*league != 6 && *league != 26 && *league != 380 && *league != 324))
        return false;
    const std::optional<QDateTime> closes = utcInstant(object.value(u"closesUtc"_s));
    return closes && *closes > now;
}

std::optional<QJsonObject> NotificationDestinationPage::predictionFixture(const QJsonValue &fixtures,
                                                                          std::optional<qint64> targetId)
{
    if (!targetId)
        return std::nullopt;
    // An answer that is not an array converts to an empty one, so the loop does not run and the
    // result is empty.
    for (const QJsonValue &entry : fixtures.toArray()) {
        if (!entry.isObject())
            continue;
        bool ok = false;
        // The text "57" reads as 57. Text that is no integer gives 0 with ok false, so without the
        // ok test it would match a target of 0.
        const qint64 match = jsonTextForm(entry.toObject().value(u"predictionMatchId"_s)).toLongLong(&ok);
        if (ok && match == *targetId)
            return entry.toObject();
    }
    return std::nullopt;
}

QWidget *NotificationDestinationPage::inactive() const
{
    return new PortalNotice(u"round/event_busy"_s, inactiveTitle(), u"وضعیت تازهٔ مسابقات را از صفحهٔ اصلی بررسی کنید."_s);
}

// Runs as the builder of the first section and returns a second section nested inside it, so the
// match is requested only after the invitation has passed.
QWidget *NotificationDestinationPage::invitation(const QJsonValue &answer)
{
    if (!m_client || !invitationOpen(answer, m_notice.targetId, m_client->now()))
        return inactive();
    // invitationOpen has already required a league number and a target, so the fallback 0 is not
    // reached and the target can be dereferenced below.
    const qint64 leagueId = jsonWholeNumber(answer.toObject().value(u"leagueId"_s)).value_or(0);
    QJsonObject request;
    request.insert(u"leagueId"_s, answer.toObject().value(u"leagueId"_s));
    request.insert(u"matchId"_s, *m_notice.targetId);
    const QPointer<PortalClient> guard(m_client);
    const QPointer<NotificationDestinationPage> self(this);
    return new DataSection(DataSection::Options<QJsonValue>{
        .loader = [guard, request] { return post(guard, sports::endpoints::clubMatch, request); },
        .builder = [self, leagueId](const QJsonValue &match) { return self ? self->vote(leagueId, match) : new QWidget; },
    });
}

QWidget *NotificationDestinationPage::vote(qint64 leagueId, const QJsonValue &match)
{
    // A match that is not an object cannot be voted on: the invitation no longer leads anywhere.
    if (!match.isObject())
        return inactive();
    // Entries that are not objects are skipped; without a player list the panel is still built,
    // with no players.
    QList<QJsonObject> players;
    for (const QJsonValue &player : match.toObject().value(u"players"_s).toArray()) {
        if (player.isObject())
            players.append(player.toObject());
    }
    // The target is dereferenced unchecked: this method is reached only through invitation, which
    // turns back without one, and the notice does not change after construction.
    return new PlayerVotePanel(m_client, leagueId, *m_notice.targetId, players,
                               utcInstant(match.toObject().value(u"voteClosesUtc"_s)), false);
}

QWidget *NotificationDestinationPage::prediction(const QJsonValue &fixtures)
{
    const std::optional<QJsonObject> fixture = predictionFixture(fixtures, m_notice.targetId);
    if (!fixture)
        return inactive();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QPointer<PortalClient> guard(m_client);
    // The card gets a function instead of a fixed time, so it can ask again later; once the client
    // is gone, the application clock answers.
    column->addWidget(new FixtureCard(*fixture, [guard] { return guard ? guard->now() : Clock::current().localNow(); }, false));
    column->addSpacing(16);
    column->addWidget(new PredictionPanel(m_client, *fixture));
    return box;
}

} // namespace korvath
