#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace korvath {

class DataSection;
class PortalClient;
class SportsDisclosure;

// The path of one of the club's Asian competitions: a collapsed section that loads the
// competition's stages (sports::endpoints::asianCompetitionPath) the first time it is opened and
// shows one stage at a time, its matches short (the first four and the club's) or all, and
// an image of the stage.
class AsianCompetitionPanel : public QWidget
{
    Q_OBJECT

public:
    AsianCompetitionPanel(PortalClient *client, qint64 leagueId, QWidget *parent = nullptr);

    void toggle();
    void chooseStage(int index);
    void toggleAll();
    bool isExpanded() const { return m_expanded; }
    bool showsAll() const { return m_all; }
    SportsDisclosure *disclosure() const { return m_disclosure; }
    // Null until first opened.
    DataSection *section() const;
    // The stage shown and the matches listed, for the loaded reply.
    std::optional<QJsonObject> shownStage() const;
    QList<QJsonObject> listedMatches() const;

private:
    QWidget *build(const QJsonValue &reply);
    void refresh();
    void exportStage();

    QPointer<PortalClient> m_client;
    qint64 m_leagueId;
    bool m_expanded = false;
    bool m_all = false;
    std::optional<QString> m_chosen;
    std::optional<QJsonValue> m_reply;
    SportsDisclosure *m_disclosure;
    QPointer<DataSection> m_section;
};

} // namespace korvath
