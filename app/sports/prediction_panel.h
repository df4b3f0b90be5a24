#pragma once

#include "core/state/load_generation.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QVBoxLayout;

namespace korvath {

class DataSection;
class FocusHints;
class PortalClient;

// The reader's result prediction of one coming match (home win, draw, away win) with the fans'
// distribution so far. Predictions belong to the installation: every request goes without the
// session; the client adds the prediction identity to the installation's own check and
// prediction. One prediction per installation and match; a failed or uncertain prediction is
// never sent again before the reader checks anew what the server recorded. The kickoff is
// checked before and after the challenge, so nothing is sent at or after it.
class PredictionPanel : public QWidget
{
    Q_OBJECT

public:
    PredictionPanel(PortalClient *client, QJsonObject fixture, QWidget *parent = nullptr);

    QJsonObject fixture() const { return m_fixture; }
    // A newer state of the fixture: only another match (prediction or fixture id) checks again.
    void setFixture(const QJsonObject &fixture);

    // The match id sent (as text): "predictionMatchId", else "fixtureId".
    static QString matchIdOf(const QJsonObject &fixture);
    QString id() const { return matchIdOf(m_fixture); }
    // 1 home win, 2 draw, 3 away win, with their labels.
    QMap<int, QString> options() const;

    // Asks whether this installation has predicted the match (the retry does the same).
    QCoro::Task<> checkVote();
    // Sends the chosen prediction (the button does the same).
    QCoro::Task<> save();
    // Picks an option (what tapping its row does).
    void choose(int option);

    enum class View { Checking, Failed, Voted, Closed, Choice };
    View view() const;
    bool isChecking() const { return m_checking; }
    bool isVoted() const { return m_voted; }
    bool isSaving() const { return m_saving; }
    std::optional<int> prediction() const { return m_prediction; }
    std::optional<QString> errorText() const { return m_error; }
    DataSection *distributionSection() const;
    // The status box shown now (its object name tells which), or the choice.
    QWidget *stateView() const { return m_state; }

    // The distribution's view of a statistics reply.
    static QWidget *distribution(const QJsonValue &stats, const QMap<int, QString> &labels);
    // The percentage shown for a value: clamped to 0..100, rounded (halves away from zero).
    static QString percentText(const QJsonValue &value);
    static double barFraction(const QJsonValue &value);

    static QString closedError();

private:
    void rebuild();
    void rebuildDistribution();
    QWidget *status(const QString &text, const QString &icon, const QString &title, bool failed = false, QWidget *action = nullptr);
    QWidget *choice();
    bool beforeKickoff() const;

    QPointer<PortalClient> m_client;
    QJsonObject m_fixture;
    bool m_checking = true;
    bool m_voted = false;
    std::optional<int> m_prediction;
    bool m_saving = false;
    std::optional<QString> m_error;
    LoadGeneration m_loads;

    QVBoxLayout *m_stateSlot = nullptr;
    QVBoxLayout *m_distributionSlot = nullptr;
    QPointer<DataSection> m_distribution;
    QPointer<QWidget> m_state;
    // The focus of a view swapped for the next goes on to its counterpart there.
    FocusHints *m_hints = nullptr;
    QString m_distributionKey;
};

} // namespace korvath
