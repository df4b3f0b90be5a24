#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace korvath {

class PortalClient;
class StatsTeamsHeader;

// The match centre of one club match from its details record (sports::endpoints::clubMatch): the
// summary, a bar of three tabs (match statistics, form and results, best player) and the
// selected tab. Standalone it is a page body that scrolls by itself, the statistics tab keeping
// the bar of both teams pinned while its rows scroll past; embedded it is a plain column
// inside another scrolling page. Switching tabs loads nothing: every tab shows the same record,
// except the best-player tab, whose vote panel is made anew each time it is selected.
class MatchCenterContent : public QWidget
{
    Q_OBJECT

public:
    MatchCenterContent(PortalClient *client, qint64 leagueId, QJsonObject details, int initialTab, bool standalone,
                       QWidget *parent = nullptr);

    static constexpr int mostResults = 12;

    int selectedTab() const { return m_tab; }
    void selectTab(int tab);
    bool isStandalone() const { return m_standalone; }
    QJsonObject details() const { return m_details; }
    QJsonObject match() const;
    // The tab's body shown now.
    QWidget *tabBody() const { return m_body; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The copy of the bar of both teams that stays at the top of the view, when shown.
    StatsTeamsHeader *pinnedHeader() const;
    bool isHeaderPinned() const;

    // Opens the image preview of the statistics (tab 0) or the form and results (tab 1).
    void exportTab();
    // The file name of a tab's image: "korvath-match-<id>-<tab>.png".
    QString exportFileName() const;

    // The statistical notes worth showing: each item's text form, blank ones dropped.
    static QStringList notesOf(const QJsonObject &details);
    // A list's JSON objects, in order.
    static QList<QJsonObject> objectsOf(const QJsonValue &list);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTabBar();
    QWidget *buildStatistics(bool withHeader);
    QWidget *buildNotes();
    QWidget *buildResults();
    QWidget *buildVote();
    QWidget *resultSection(const QString &title, const QList<QJsonObject> &matches);
    QWidget *exportButton();
    void showTab();
    void placePinnedHeader();

    QPointer<PortalClient> m_client;
    qint64 m_leagueId;
    QJsonObject m_details;
    int m_tab;
    bool m_standalone;

    QVBoxLayout *m_column = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_tabBar;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_statsGroup;
    QPointer<StatsTeamsHeader> m_inlineHeader;
    QPointer<StatsTeamsHeader> m_pinned;
};

} // namespace korvath
