#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace korvath {

class FixtureCard;
class PortalClient;

// The home page's rail of the club's fixtures: the heading "بازی‌های تاروان" and at most 16
// fixture cards ordered by kickoff, opened at the live match, else the next kickoff, else the
// last one. Cards are 92 % of the width (240..420), 12 apart, the first and the last can be
// scrolled to the middle; dragged sideways with the mouse. A fixture of a competition with a
// match centre and a match id gets the button "اطلاعات بازی و رأی هواداران" under its card.
// A new list updates the cards in place and keeps the reader's scroll position; a card with the
// keyboard's focus that a new order carries away comes back into view.
class HomeMatchRail : public QWidget
{
    Q_OBJECT

public:
    HomeMatchRail(PortalClient *client, const QList<QJsonObject> &fixtures, bool stale, QWidget *parent = nullptr);

    static constexpr int mostFixtures = 16;
    static constexpr int cardGap = 12;

    void setFixtures(const QList<QJsonObject> &fixtures, bool stale);

    // The first 16 records, by kickoff (played, live and postponed ones by their date and
    // time too; without one, after all others), ties in the order received.
    static QList<QJsonObject> ordered(const QList<QJsonObject> &fixtures);
    // Where the rail opens in an ordered list.
    static int initialIndex(const QList<QJsonObject> &ordered, const QDateTime &now);
    // A card's width for the width available.
    static int cardWidthFor(int available);
    // The competition and match id of a fixture's match centre, when it has one.
    struct MatchCentre
    {
        qint64 leagueId;
        qint64 matchId;
    };
    static std::optional<MatchCentre> matchCentreOf(const QJsonObject &fixture);
    // The identity of a card: "home-match-" and the fixture's id.
    static QString cardKey(const QJsonObject &fixture);

    QList<FixtureCard *> cards() const;
    QList<QJsonObject> shownFixtures() const { return m_shown; }
    int openingIndex() const { return m_initialIndex; }
    int cardWidth() const { return m_cardWidth; }
    QScrollArea *scrollArea() const { return m_area; }
    bool isStale() const { return m_stale; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Column
    {
        QString key;
        QPointer<QWidget> box;
        QPointer<FixtureCard> card;
        QPointer<QWidget> button;
    };

    QWidget *makeButton(const MatchCentre &centre);
    // The index of the column that holds the widget, or -1.
    int columnOf(const QWidget *widget) const;
    void relayout();
    void applyInitialOffset();

    QPointer<PortalClient> m_client;
    QScrollArea *m_area;
    QWidget *m_content;
    QList<Column> m_columns;
    QList<QJsonObject> m_shown;
    bool m_stale = false;
    int m_initialIndex = 0;
    int m_cardWidth = 0;
    int m_layoutWidth = -1;
    bool m_positioned = false;   // the opening position was applied
    bool m_readerMoved = false;  // the reader scrolled since
    bool m_moving = false;       // the rail itself is moving the bar
};

} // namespace korvath
