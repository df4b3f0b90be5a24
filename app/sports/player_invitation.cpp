/*
 * Polls for an open best-player vote and turns the answer into a card and, when the match has not
 * been shown before, a dialog. The timer and the constructor start read(), which tests the
 * invitation, asks for the reader's own vote and passes the outcome to the card through
 * setInvitation(). read() may then await openDialog(), which a click on the card starts as well.
 * m_reading and m_showing stop either coroutine from running twice at once. The widget can be
 * destroyed during a co_await, so a QPointer is tested before members are used again.
 */
#include "sports/player_invitation.h"

#include "core/kit/dialog_service.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/net/core_endpoints.h"
#include "core/net/portal_client.h"
#include "core/state/app_lifecycle.h"
#include "core/state/async_preference_store.h"
#include "core/state/clock.h"
#include "core/text/iso_date_time.h"
#include "core/text/json_values.h"
#include "sports/player_vote_dialog.h"
#include "sports/sports_endpoints.h"
#include "sports/sports_requests.h"

#include <QApplication>
#include <QVBoxLayout>

#include <exception>

namespace korvath {

using namespace Qt::StringLiterals;

// The closing instant must lie strictly after now: with closing at 18:00:00, a call at 17:59:59
// gives true and one at 18:00:00 gives false. A field that yields no usable value makes the
// invitation count as not open.
bool PlayerInvitation::isOpen(const QJsonValue &invitation, const QDateTime &now)
{
    if (!invitation.isObject())
        return false;
    const QJsonObject record = invitation.toObject();
    const std::optional<qint64> match = jsonWholeNumber(record.value(u"matchId"_s));
    if (!match || *match <= 0)
        return false;
    const std::optional<qint64> league = jsonWholeNumber(record.value(u"leagueId"_s));
    if (!league || (*league != 6 && *league != 26 && *league != 380 && *league != 324))
        return false;
    const std::optional<QDateTime> closes = utcInstant(record.value(u"closesUtc"_s));
    return closes && *closes > now;
}

PlayerInvitation::PlayerInvitation(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_poll(Clock::current().createTimer(this)),
      m_card(new TonalButton(u"انتخاب بازیکن برتر مسابقه"_s))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    static_cast<TonalButton *>(m_card)->setIconName(u"round/star"_s);
    m_card->setObjectName(u"player-invitation-card"_s);
    m_card->hide();
    connect(m_card, &QAbstractButton::clicked, this, [this] { openDialog(); });
    column->addWidget(m_card);
    connect(m_poll, &ClockTimer::timeout, this, [this] { read(); });
    // The timer first fires after a full interval, so read() is also called directly; otherwise
    // the card could not appear during the first minute.
    m_poll->start(std::chrono::milliseconds(pollMs));
    read();
}

// The one place that writes m_invitation, so the card is shown exactly when there is a record for
// openDialog() to use.
void PlayerInvitation::setInvitation(std::optional<QJsonObject> invitation)
{
    m_invitation = std::move(invitation);
    m_card->setVisible(m_invitation.has_value());
}

bool PlayerInvitation::homeOnTop() const
{
    if (!isVisible() || QApplication::activeModalWidget())
        return false;
    // The home page must be the top page of every navigator it stands in.
    const PageNavigator *navigator = PageNavigator::of(this);
    if (!navigator)
        return false;
    // Climbs from the nearest navigator outwards, restarting at each navigator's parent so that it
    // does not find itself again. One level where another page is current is enough to answer
    // false.
    for (; navigator; navigator = navigator->parentWidget() ? PageNavigator::of(navigator->parentWidget()) : nullptr) {
        if (!navigator->isCurrent(this))
            return false;
    }
    return true;
}

QCoro::Task<> PlayerInvitation::read()
{
    // A tick that falls into a running read, or into a paused application, is dropped and not
    // queued; the next tick starts afresh.
    if (m_reading || !AppLifecycle::instance().resumed())
        co_return;
    const QPointer<PlayerInvitation> self(this);
    const QPointer<PortalClient> client = m_client;
    m_reading = true;
    try {
        const QJsonValue answer = co_await sportsRead(client, sports::endpoints::playerVoteInvitation, QJsonObject());
        if (!self)
            co_return;
        if (!client || !isOpen(answer, client->now())) {
            setInvitation(std::nullopt);
        } else {
            const QJsonObject record = answer.toObject();
            const QJsonObject body{{u"leagueId"_s, record.value(u"leagueId"_s)}, {u"matchId"_s, record.value(u"matchId"_s)}};
            // The invitation does not say whether this reader has voted, so the vote record of the
            // same match is asked for next.
            const QJsonValue mine = co_await sportsRead(client, core::endpoints::playerVotes, body);
            if (!self)
                co_return;
            const QJsonValue myPlayer = mine.toObject().value(u"myPlayerId"_s);
            // A missing and a null myPlayerId both mean no vote; another value, even 0, counts as
            // one.
            const bool voted = mine.isObject() && !myPlayer.isUndefined() && !myPlayer.isNull();
            if (voted) {
                setInvitation(std::nullopt);
            } else {
                // Set before the next wait because openDialog() returns at once without
                // m_invitation.
                setInvitation(record);
                AsyncPreferenceStore preferences;
                const std::optional<QString> shown = co_await preferences.getString(QString::fromLatin1(shownKey));
                if (!self)
                    co_return;
                bool known = false;
                const qint64 shownMatch = shown ? shown->toLongLong(&known) : 0;
                const qint64 match = jsonWholeNumber(record.value(u"matchId"_s)).value_or(0);
                // Opens unasked only if the stored number is not this match: a stored "4512"
                // blocks match 4512 but not 4513, and nothing stored or unreadable text blocks
                // none. An answer that is no object leaves the vote unknown, so the card shows but
                // the dialog waits for a click.
                if (!(known && shownMatch == match) && mine.isObject() && homeOnTop()) {
                    // The read waits for the dialog: no other read runs while it is open.
                    co_await openDialog();
                    if (!self)
                        co_return;
                }
            }
        }
    } catch (const std::exception &) {
        // The card keeps its state; the next tick asks again.
    }
    if (self)
        m_reading = false;
}

QCoro::Task<> PlayerInvitation::openDialog()
{
    if (m_showing || !m_invitation)
        co_return;
    const QPointer<PlayerInvitation> self(this);
    // A copy, since onVoted clears m_invitation while the dialog is still open and the match
    // number is needed afterwards.
    const QJsonObject invitation = *m_invitation;
    m_showing = true;
    auto onVoted = [self] {
        if (self)
            self->setInvitation(std::nullopt);
    };
    auto *dialog = new PlayerVoteDialog(m_client, invitation, onVoted, window());
    // The failure is held back so that m_showing is cleared before it reaches the caller; a flag
    // left set would block later openings.
    std::exception_ptr failure;
    try {
        co_await DialogService::current().showOnce(this, dialog);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        try {
            AsyncPreferenceStore preferences;
            // Written after the dialog has been shown without failure, whether it was opened by a
            // click or by read(), so a click also stops the later automatic opening for that
            // match.
            co_await preferences.setString(QString::fromLatin1(shownKey),
                                           QString::number(jsonWholeNumber(invitation.value(u"matchId"_s)).value_or(0)));
        } catch (const std::exception &) {
            // Not remembered: the dialog may open by itself again at a later tick.
        }
    }
    if (self)
        m_showing = false;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace korvath
