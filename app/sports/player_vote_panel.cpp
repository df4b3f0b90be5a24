/*
 * Loads a match's vote record, shows its players as options and sends the reader's pick.
 * rebuildSection() starts a new load through a new DataSection, whose builder stores the record in
 * m_record and calls build(); refreshView() redraws the loaded record without a new request. Taps
 * and sendVote() change m_selected, m_busy and m_error and then call one of the two, so the view
 * is replaced and not edited in place. AccountBinding ties loads and votes to the account they
 * began under, and a change of account drops the state and loads again.
 */
#include "sports/player_vote_panel.h"

#include "core/kit/data_section.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/account_binding.h"
#include "core/net/core_endpoints.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "sports/fixture_record.h"
#include "sports/player_vote_option.h"
#include "sports/sports_requests.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>

#include <limits>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

TextBlock *voteText(const QString &text, qreal size, QFont::Weight weight, ThemeColor color)
{
    auto *block = new TextBlock(text);
    TextStyle style = currentTheme().bodyMedium;
    style.size = size;
    style.weight = weight;
    style.lineHeight = 1.8;
    block->setTextStyle(style);
    block->setColor(std::move(color));
    return block;
}

// A count that yields no number is taken as 0, so one bad entry does not spoil the total.
qint64 voteTally(const QJsonValue &count)
{
    return sportsTruncated(count).value_or(0);
}

} // namespace

QString PlayerVotePanel::noPlayersText()
{
    return u"فهرست بازیکنان برای رأی‌گیری منتشر نشده است."_s;
}

QString PlayerVotePanel::votedText()
{
    return u"رأی شما برای این بازی ثبت شده است."_s;
}

QString PlayerVotePanel::signInText()
{
    return u"برای انتخاب بازیکن برتر، از بخش «پروفایل» وارد شوید."_s;
}

QString PlayerVotePanel::closedText()
{
    return u"مهلت رأی‌گیری پایان یافته است."_s;
}

QString PlayerVotePanel::uncertainText()
{
    return u"معلوم نیست رأی شما ثبت شده باشد؛ وضعیت رأی دوباره دریافت شد."_s;
}

// The first entry for the player decides. An entry without a whole playerId is an empty optional,
// which equals no id and is passed over; a player without an entry has 0 votes.
qint64 PlayerVotePanel::countFor(const QJsonObject &record, qint64 playerId)
{
    for (const QJsonValue &item : record.value(u"counts"_s).toArray()) {
        if (!item.isObject())
            continue;
        const QJsonObject tally = item.toObject();
        if (jsonWholeNumber(tally.value(u"playerId"_s)) == playerId)
            return voteTally(tally.value(u"count"_s));
    }
    return 0;
}

qint64 PlayerVotePanel::totalOf(const QJsonObject &record)
{
    // Sums saturate: a huge tally cannot wrap into a negative total.
    qint64 total = 0;
    for (const QJsonValue &item : record.value(u"counts"_s).toArray()) {
        if (!item.isObject())
            continue;
        const qint64 count = voteTally(item.toObject().value(u"count"_s));
        // The limit is tested by subtraction before adding, because signed overflow is undefined
        // and could not be detected afterwards. With a total of max - 3 and a count of 5, max - 3
        // > max - 5 holds, so the total becomes max.
        if (count > 0 && total > std::numeric_limits<qint64>::max() - count)
            total = std::numeric_limits<qint64>::max();
        else if (count < 0 && total < std::numeric_limits<qint64>::min() - count)
            total = std::numeric_limits<qint64>::min();
        else
            total += count;
    }
    return total;
}

PlayerVotePanel::PlayerVotePanel(PortalClient *client, qint64 leagueId, qint64 matchId, QList<QJsonObject> players,
                                 std::optional<QDateTime> closesAt, bool headerHidden, std::function<void()> afterVote,
                                 QWidget *parent)
    : QWidget(parent), m_client(client), m_leagueId(leagueId), m_matchId(matchId), m_players(std::move(players)),
      m_closesAt(std::move(closesAt)), m_headerHidden(headerHidden), m_afterVote(std::move(afterVote))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Without players there is nothing to vote on: neither the account binding nor the section is
    // made, and no request goes out.
    if (m_players.isEmpty()) {
        auto *none = voteText(noPlayersText(), 13, QFont::Normal, [](const Theme &t) { return t.colors.onSurfaceVariant; });
        none->setObjectName(u"vote-no-players"_s);
        m_column->addWidget(none);
        return;
    }
    // A reader who is not signed in votes too: being signed out is a reader of its own.
    m_reader = new AccountBinding(client, this, AccountBinding::OnAnotherAccount::Rebind, AccountBinding::SignedOut::Holds);
    // Connected before the first load, so that a change of account during that load is noticed.
    connect(m_reader, &AccountBinding::rebound, this, &PlayerVotePanel::onAccountChanged);
    rebuildSection();
}

// Empty while the record is loading or has failed, since no option view is current then.
QList<PlayerVoteOption *> PlayerVotePanel::options() const
{
    // Only the view shown now: a replaced one waits for its deletion.
    QWidget *shown = m_section && m_section->phase() == DataSection::Phase::Loaded ? m_section->current() : nullptr;
    return shown ? shown->findChildren<PlayerVoteOption *>() : QList<PlayerVoteOption *>();
}

FilledButton *PlayerVotePanel::sendButton() const
{
    return m_send;
}

// Static, and given all it needs by value, so it does not touch the panel, which may be gone when
// the answer comes. The account is compared after the wait: an answer asked for under one account
// must not be shown as the vote of another, so it is thrown away as a failure.
QCoro::Task<QJsonObject> PlayerVotePanel::load(QPointer<PortalClient> client, QPointer<AccountBinding> reader,
                                              qint64 leagueId, qint64 matchId, std::optional<QString> startedUnder)
{
    if (!client)
        throw PortalFailure(RequestState::generalFailureText());
    const QJsonObject body{{u"leagueId"_s, leagueId}, {u"matchId"_s, matchId}};
    const QJsonValue answer = co_await client->read(core::endpoints::playerVotes, body);
    if (!client || !reader || !reader->holds(startedUnder))
        throw PortalFailure(u"حساب تغییر کرده است."_s);
    if (!answer.isObject())
        throw PortalFailure(RequestState::generalFailureText());
    co_return answer.toObject();
}

// Callers advance m_loads first, which gives the section a key that differs from the last one even
// when match and account are the same, as after a vote.
void PlayerVotePanel::rebuildSection()
{
    DataSection::Options<QJsonObject> options;
    const QPointer<PortalClient> client = m_client;
    const qint64 league = m_leagueId;
    const qint64 match = m_matchId;
    const QPointer<AccountBinding> reader = m_reader;
    // Fixed when the section is made, so load() can tell whether the account is still the one that
    // asked.
    const std::optional<QString> owner = m_reader->account();
    options.loader = [client, reader, league, match, owner] { return load(client, reader, league, match, owner); };
    options.builder = [this](const QJsonObject &record) {
        // Stored before the view is built: refreshView() and sendVote() work from m_record and do
        // nothing without it.
        m_record = record;
        return build(record);
    };
    options.key = QVariantList{m_loads.value(), owner.value_or(QString())};
    auto *section = new DataSection(std::move(options));
    section->setObjectName(u"vote-section"_s);
    // The old section is passed along to be replaced, so m_section may be reassigned only after
    // this call.
    DataSection::place(m_column, m_section, section);
    m_section = section;
}

// Gives the loaded section a new builder, so that the view is made again from the present pick,
// error and busy state. Before a record has loaded there is nothing to redraw, and the first build
// will read those members anyway.
void PlayerVotePanel::refreshView()
{
    if (m_section && m_section->phase() == DataSection::Phase::Loaded && m_record) {
        m_section->setBuilder<QJsonObject>([this](const QJsonObject &loaded) {
            m_record = loaded;
            return build(loaded);
        });
    }
}

// Missing and null both mean no vote yet; a value of 0 would count as a vote.
bool PlayerVotePanel::hasVoted(const QJsonObject &record)
{
    const QJsonValue mine = record.value(u"myPlayerId"_s);
    return !mine.isUndefined() && !mine.isNull();
}

// A vanished client counts as signed out, so a record that demands a login stays blocked then.
bool PlayerVotePanel::loginBlocked(const QJsonObject &record) const
{
    return sportsTrue(record.value(u"requireLogin"_s)) && !(m_client && m_client->signedIn());
}

// The one rule for whether a vote may be sent, asked when the view is built and again by
// sendVote(). A missing closing instant counts as closed, and with closing at 18:00:00 the answer
// is already false at 18:00:00. m_busy is part of it, so options and button are disabled while a
// vote is on its way.
bool PlayerVotePanel::open(const QJsonObject &record) const
{
    return !m_busy && !loginBlocked(record) && !hasVoted(record) && m_closesAt && m_client && *m_closesAt > m_client->now();
}

QWidget *PlayerVotePanel::build(const QJsonObject &record)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The list describes the view being built; without this, each refresh would add the same
    // notices again.
    m_notices.clear();

    if (!m_headerHidden) {
        auto *heading = new QHBoxLayout;
        heading->setSpacing(10);
        heading->addWidget(new IconView(u"round/star"_s, 26, [](const Theme &t) { return t.colors.primary; }), 0, Qt::AlignTop);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(0);
        titles->addWidget(voteText(u"انتخاب هواداران"_s, 12, QFont::Normal, [](const Theme &t) { return t.colors.onSurfaceVariant; }));
        titles->addWidget(voteText(u"بازیکن برتر تاروان"_s, 18, QFont::Bold, [](const Theme &t) { return t.colors.onSurface; }));
        heading->addLayout(titles, 1);
        column->addLayout(heading);
    }

    // These are tested separately, so several notices can stand together: a reader who voted
    // before the deadline sees both that the vote is recorded and that voting is closed.
    const bool voted = hasVoted(record);
    const bool blocked = loginBlocked(record);
    const bool closed = !m_closesAt || !m_client || !(*m_closesAt > m_client->now());
    auto notice = [&](const QString &text, const QString &name) {
        auto *block = voteText(text, 13, QFont::Bold, [](const Theme &t) { return t.colors.primary; });
        block->setObjectName(name);
        column->addWidget(block);
        m_notices.append(text);
    };
    if (voted)
        notice(votedText(), u"vote-recorded"_s);
    if (blocked)
        notice(signInText(), u"vote-sign-in"_s);
    if (closed)
        notice(closedText(), u"vote-closed"_s);

    column->addWidget(voteText(persianDigits(QString::number(m_players.size())) + u" بازیکن · برای دیدن همه، صفحه را اسکرول کنید"_s,
                               12, QFont::Normal, [](const Theme &t) { return t.colors.onSurfaceVariant; }));

    const std::optional<qint64> mine = jsonWholeNumber(record.value(u"myPlayerId"_s));
    const qint64 total = totalOf(record);
    const bool enabled = open(record);
    for (const QJsonObject &player : std::as_const(m_players)) {
        const std::optional<qint64> id = jsonWholeNumber(player.value(u"id"_s));
        const QJsonValue nameValue = player.value(u"name"_s);
        const QString name = nameValue.isUndefined() || nameValue.isNull() ? QString() : jsonTextForm(nameValue);
        // Once voted, the recorded player is marked and a local pick is ignored. The test of id
        // comes first because two empty optionals compare equal: without it, players lacking an id
        // would all look selected while nothing is picked.
        const bool selected = id && (voted ? mine == id : m_selected == id);
        std::function<void()> tap;
        // No tap action is given when voting is not open or the player has no id to send, and that
        // alone disables the option.
        if (enabled && id) {
            const qint64 chosen = *id;
            // The tap records the id and builds the view again, which moves the mark and enables
            // the send button.
            tap = [this, chosen] {
                m_selected = chosen;
                refreshView();
            };
        }
        column->addWidget(new PlayerVoteOption(name, jsonWholeNumber(player.value(u"shirtNumber"_s)), id ? countFor(record, *id) : 0,
                                               total, selected, tap));
    }

    if (m_error) {
        auto *error = voteText(*m_error, 13, QFont::Normal, [](const Theme &t) { return t.colors.error; });
        error->setObjectName(u"vote-error"_s);
        column->addWidget(error);
    }
    // Each build makes a new button, so m_send refers to the latest view and should not be kept by
    // callers across a refresh.
    m_send = new FilledButton(m_busy ? u"در حال ثبت…"_s : u"ثبت رأی بازیکن برتر"_s);
    m_send->setObjectName(u"vote-send"_s);
    m_send->setEnabled(enabled && m_selected.has_value());
    connect(m_send, &QAbstractButton::clicked, this, &PlayerVotePanel::send);
    column->addWidget(m_send);
    return view;
}

void PlayerVotePanel::send()
{
    sendVote();
}

// Sends the pick and settles the view by one of three outcomes. Accepted or unknown: the record is
// loaded again, so the server decides what is shown. Refused or failed: record and pick stay, and
// the error appears above the button for another try. Account changed meanwhile: the result is not
// shown, as it belongs to the former reader.
QCoro::Task<> PlayerVotePanel::sendVote()
{
    // Closing is checked again here: a vote never goes out at or after it.
    if (m_busy || !m_selected || !m_record || !open(*m_record))
        co_return;
    const QPointer<PlayerVotePanel> self(this);
    const QPointer<PortalClient> client = m_client;
    const std::optional<QString> owner = m_reader->account();
    // Set before refreshView(), so that the rebuilt view is already disabled and a second click
    // finds the panel busy.
    m_busy = true;
    m_error.reset();
    refreshView();
    const QJsonObject body{{u"leagueId"_s, m_leagueId}, {u"matchId"_s, m_matchId}, {u"playerId"_s, *m_selected}};
    std::optional<QString> error;
    bool uncertain = false;
    bool accepted = false;
    try {
        const QJsonValue answer = co_await client->submit(core::endpoints::playerVote, body);
        // A write answered with exactly false was refused.
        if (answer == QJsonValue(false))
            error = u"رأی ثبت نشد؛ دوباره تلاش کنید."_s;
        else
            accepted = true;
    } catch (const PortalFailure &failure) {
        // An unknown outcome means the vote may have arrived, so offering a plain retry could send
        // it twice; it is handled like an acceptance below, but with a message.
        uncertain = failure.outcomeUnknown();
        error = uncertain ? uncertainText() : failure.userMessage();
    } catch (...) {
        error = RequestState::generalFailureText();
    }
    if (!self)
        co_return;
    // Cleared before the account test, or the new reader could not vote after a vote sent by the
    // former one.
    m_busy = false;
    if (!m_reader->holds(owner)) {
        refreshView();
        co_return;
    }
    if (accepted || uncertain) {
        // Read the record again: it shows the vote, or the vote is offered again.
        m_error = error;
        // The old record still says that there is no vote. Dropping it keeps sendVote() and
        // refreshView() idle until the new one has loaded, and m_error, set just before, appears
        // with that one.
        m_record.reset();
        m_selected.reset();
        m_loads.advance();
        rebuildSection();
        if (accepted && m_afterVote) {
            // A local copy, called as the last step: the callback may destroy the panel and
            // m_afterVote with it. It runs for accepted votes only, not for uncertain ones.
            const std::function<void()> afterVote = m_afterVote;
            afterVote();
        }
        co_return;
    }
    m_error = error;
    refreshView();
}

// Pick, record and error belong to the former reader and are dropped before the new load. m_busy
// is left alone, because a vote still under way clears it itself in sendVote().
void PlayerVotePanel::onAccountChanged()
{
    m_loads.advance();
    m_selected.reset();
    m_record.reset();
    m_error.reset();
    rebuildSection();
}

} // namespace korvath
