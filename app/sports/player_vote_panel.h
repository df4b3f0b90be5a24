#pragma once

#include "core/state/load_generation.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace korvath {

class AccountBinding;
class DataSection;
class FilledButton;
class PlayerVoteOption;
class PortalClient;
class TextBlock;

// The best-player vote of one match: its players with the votes each has so far, one pick and
// one vote per reader. The vote record (core::endpoints::playerVotes) and the vote go with the
// session whenever one exists; the client adds the prediction identity. Results are applied
// only for the reader (owner key) they began for; a sign-in or sign-out loads the record of
// the new reader. Voting is open only before the closing instant (none means closed). After a
// vote whose outcome is unknown the panel says so and reads the record again before it offers
// the vote again.
class PlayerVotePanel : public QWidget
{
    Q_OBJECT

public:
    PlayerVotePanel(PortalClient *client, qint64 leagueId, qint64 matchId, QList<QJsonObject> players,
                    std::optional<QDateTime> closesAt, bool headerHidden, std::function<void()> afterVote = {},
                    QWidget *parent = nullptr);

    qint64 leagueId() const { return m_leagueId; }
    qint64 matchId() const { return m_matchId; }
    QList<QJsonObject> players() const { return m_players; }
    std::optional<QDateTime> closesAt() const { return m_closesAt; }
    bool isHeaderHidden() const { return m_headerHidden; }

    // What the panel shows now (for the checks of its users and tests).
    DataSection *section() const { return m_section; }
    std::optional<QJsonObject> record() const { return m_record; }
    QList<PlayerVoteOption *> options() const;
    FilledButton *sendButton() const;
    // The notices shown above the list (voted, sign in, closed), in order.
    QStringList notices() const { return m_notices; }
    std::optional<QString> errorText() const { return m_error; }
    bool isBusy() const { return m_busy; }
    std::optional<qint64> selectedPlayer() const { return m_selected; }

    // Sends the vote for the selected player (what the button does).
    void send();

    // The counts of a vote record: the first tally of each player id, and the sum of all.
    static qint64 countFor(const QJsonObject &record, qint64 playerId);
    static qint64 totalOf(const QJsonObject &record);

    static QString noPlayersText();
    static QString votedText();
    static QString signInText();
    static QString closedText();
    static QString uncertainText();

private:
    void rebuildSection();
    QWidget *build(const QJsonObject &record);
    void refreshView();
    void onAccountChanged();
    bool open(const QJsonObject &record) const;
    bool loginBlocked(const QJsonObject &record) const;
    static bool hasVoted(const QJsonObject &record);
    // The record for the reader `startedUnder`: refused once the panel's reader is another.
    static QCoro::Task<QJsonObject> load(QPointer<PortalClient> client, QPointer<AccountBinding> reader, qint64 leagueId,
                                         qint64 matchId, std::optional<QString> startedUnder);
    QCoro::Task<> sendVote();

    QPointer<PortalClient> m_client;
    qint64 m_leagueId;
    qint64 m_matchId;
    QList<QJsonObject> m_players;
    std::optional<QDateTime> m_closesAt;
    bool m_headerHidden;
    std::function<void()> m_afterVote;

    bool m_busy = false;
    std::optional<qint64> m_selected;
    // Keys the section: a new key makes a new section, and the old one's going ends its load.
    LoadGeneration m_loads;
    std::optional<QString> m_error;
    // The reader results are applied for; another one reloads the record.
    AccountBinding *m_reader = nullptr;
    std::optional<QJsonObject> m_record;

    QVBoxLayout *m_column = nullptr;
    DataSection *m_section = nullptr;
    QPointer<FilledButton> m_send;
    QStringList m_notices;
};

} // namespace korvath
