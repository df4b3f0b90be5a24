/*
 * Shows one fixture record as a card and updates it in place. The constructor builds a fixed frame
 * once, then refresh fills it from m_fixture; setFixture stores a newer record and runs refresh
 * again. Parts that can come and go, such as the live badge, the league logo and the countdown,
 * sit in slot layouts of their own, so each can be created or removed without disturbing its
 * neighbours. Pointers to these parts are set to null as soon as their slot is emptied, which is
 * how the next refresh knows to build them anew.
 */
#include "sports/fixture_card.h"

#include "core/kit/layout_emptying.h"
#include "core/kit/network_artwork.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "sports/club_team_name.h"
#include "sports/fixture_record.h"
#include "sports/live_match_clock.h"
#include "sports/match_countdown.h"
#include "sports/match_logistics.h"
#include "sports/team_emblem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString cardDash = u"—"_s;

// The label has no parent here; it gets one when its layout is joined to the card's. Plain text
// format keeps a score text from the server from being read as markup.
QLabel *scoreLabel()
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    QFont font = TextStyle{22, QFont::Bold, 1.3}.font();
    font.setFamily(u"Vazir"_s);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QFrame *cardDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    // With autoFillBackground on, the palette's Window colour is what fills the line. The palette
    // holds a copy of the theme colour, so it must be set again when the theme changes. Passing
    // the line as context ends the connection when the line is destroyed.
    auto paint = [line] {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, currentTheme().divider);
        line->setPalette(palette);
    };
    paint();
    QObject::connect(&ThemeController::instance(), &ThemeController::themeChanged, line, paint);
    return line;
}

// A missing key and an explicit JSON null count the same. A present zero or empty text still
// counts as there.
bool cardHas(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    return !value.isUndefined() && !value.isNull();
}

} // namespace

// The home keys decide whether there is a score at all: an away score without a home one still
// gives the single dash. With homeScore 0 and no away key the result is three parts, the zero, the
// colon and a dash. Callers tell the two forms apart by the list's size, 1 or 3.
QStringList FixtureCard::scoreParts(const QJsonObject &fixture)
{
    if (!cardHas(fixture, u"homeScore"_s) && !cardHas(fixture, u"homeGoals"_s))
        return {cardDash};
    const QString home = persianDigits(sportsText(fixture, {u"homeScore"_s, u"homeGoals"_s}));
    QString away = persianDigits(sportsText(fixture, {u"awayScore"_s, u"awayGoals"_s}));
    if (!cardHas(fixture, u"awayScore"_s) && !cardHas(fixture, u"awayGoals"_s))
        away = cardDash;
    return {home, u":"_s, away};
}

FixtureCard::FixtureCard(QJsonObject fixture, std::function<QDateTime()> clock, bool stale, QWidget *parent)
    : QWidget(parent), m_fixture(std::move(fixture)), m_clock(std::move(clock)), m_stale(stale)
{
    // paintEvent reads the theme each time it runs, so a repaint is enough to recolour the card's
    // own surface.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    // The frame must exist before refresh, which uses the slots, labels and logistics row without
    // checking them for null.
    buildFrame();
    refresh();
}

// Runs once, from the constructor, after m_fixture is set, because the logistics row is
// constructed from that record. Slots for optional parts start empty, and their place in the
// column fixes the order in which the parts appear whenever they are added later.
void FixtureCard::buildFrame()
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 14, 16, 14);
    m_column->setSpacing(8);

    m_liveSlot = new QVBoxLayout;
    m_liveSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addLayout(m_liveSlot);
    m_logoSlot = new QVBoxLayout;
    m_logoSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addLayout(m_logoSlot);

    m_competition = new TextBlock;
    m_competition->setObjectName(u"fixture-competition"_s);
    TextStyle small = currentTheme().bodySmall;
    small.size = 12;
    m_competition->setTextStyle(small);
    m_competition->setAlignment(Qt::AlignCenter);
    m_competition->setColor([](const Theme &t) { return t.colors.onSurfaceVariant; });
    m_column->addWidget(m_competition);
    m_column->addWidget(cardDivider());

    // In the right-to-left layout the home team, added first, stands on the right.
    auto *teams = new QHBoxLayout;
    teams->setSpacing(8);
    // The slot is taken by reference, so the call both fills in the member and hands the new
    // layout to addLayout. Equal stretch on the two team columns, against 0 for the score, shares
    // the spare width between the teams.
    auto teamColumn = [](QVBoxLayout *&slot) {
        slot = new QVBoxLayout;
        slot->setContentsMargins(0, 0, 0, 0);
        slot->setSpacing(6);
        return slot;
    };
    teams->addLayout(teamColumn(m_homeSlot), 1);
    auto *score = new QHBoxLayout;
    score->setSpacing(6);
    m_scoreHome = scoreLabel();
    m_scoreColon = scoreLabel();
    m_scoreAway = scoreLabel();
    m_scoreHome->setObjectName(u"score-home"_s);
    m_scoreAway->setObjectName(u"score-away"_s);
    score->addWidget(m_scoreHome);
    score->addWidget(m_scoreColon);
    score->addWidget(m_scoreAway);
    teams->addLayout(score, 0);
    teams->addLayout(teamColumn(m_awaySlot), 1);
    // Joining the row to the card's column also makes the card the parent of the score labels,
    // which had none until now.
    m_column->addLayout(teams);
    m_column->addWidget(cardDivider());

    m_date = new TextBlock;
    m_date->setObjectName(u"fixture-date"_s);
    TextStyle dateStyle = currentTheme().bodyMedium;
    dateStyle.size = 13;
    m_date->setTextStyle(dateStyle);
    m_date->setAlignment(Qt::AlignCenter);
    m_column->addWidget(m_date);
    m_logistics = new MatchLogistics(m_fixture);
    m_column->addWidget(m_logistics);
    m_countdownSlot = new QVBoxLayout;
    m_countdownSlot->setContentsMargins(0, 4, 0, 0);
    m_column->addLayout(m_countdownSlot);
}

void FixtureCard::setFixture(const QJsonObject &fixture, bool stale)
{
    if (fixture == m_fixture && stale == m_stale)
        return;
    m_fixture = fixture;
    m_stale = stale;
    refresh();
}

void FixtureCard::refresh()
{
    const QJsonObject &record = m_fixture;

    // The live badge keeps its pulse across updates.
    if (sportsTrue(record.value(u"isLive"_s))) {
        const QString clock = sportsText(record, {u"liveClock"_s});
        // Either source is enough to grey the badge: the flag for the live data as a whole or the
        // record's own liveStale.
        const bool stale = m_stale || sportsTrue(record.value(u"liveStale"_s));
        if (m_live) {
            m_live->setValues(clock, stale);
        } else {
            m_live = new LiveMatchClock(clock, stale);
            m_liveSlot->addWidget(m_live, 0, Qt::AlignHCenter);
        }
    } else if (m_live) {
        emptyLayout(m_liveSlot);
        m_live = nullptr; // it goes later; a badge shown again is a new one
    }

    const std::optional<QUrl> logo = sportsHttpsAddress(record.value(u"leagueLogo"_s));
    const QString logoAddress = logo ? logo->toString(QUrl::FullyEncoded) : QString();
    // The address is compared in encoded form, so an unchanged logo is left alone. The second test
    // rebuilds a logo whose widget is gone although its address is the same. When the address
    // becomes unusable, it compares as empty, and the slot is cleared without a replacement.
    if (logoAddress != m_leagueLogoAddress || (logo && !m_leagueLogo)) {
        emptyLayout(m_logoSlot);
        m_leagueLogo = nullptr;
        m_leagueLogoAddress = logoAddress;
        if (logo) {
            NetworkArtwork::Options options;
            options.decorative = true;
            options.excludeFromSemantics = true;
            options.fit = ArtworkFit::Contain;
            options.width = 52;
            options.height = 36;
            options.cacheWidth = 156;
            options.errorBuilder = [] { return new QWidget; };
            m_leagueLogo = new NetworkArtwork(logoAddress, options);
            m_leagueLogo->setObjectName(u"league-logo"_s);
            m_logoSlot->addWidget(m_leagueLogo, 0, Qt::AlignHCenter);
        }
    }

    // The round stands in when the league is missing or null, but not when the league is an empty
    // text.
    m_competition->setText(sportsText(record, {u"league"_s, u"round"_s}));
    refreshTeam(true);
    refreshTeam(false);

    const QStringList score = scoreParts(record);
    // value() gives an empty text past the end of the list, so a one-part score needs no separate
    // branch: the home label carries the dash while the colon and the away label are hidden.
    m_scoreHome->setText(score.value(0));
    m_scoreColon->setVisible(score.size() > 1);
    m_scoreAway->setVisible(score.size() > 1);
    m_scoreColon->setText(score.value(1));
    m_scoreAway->setText(score.value(2));
    const QJsonValue date = record.value(u"date"_s);
    m_date->setText(date.isUndefined() || date.isNull() ? QString() : persianDateValue(date.toVariant()));
    m_date->setVisible(!m_date->text().isEmpty());
    m_logistics->setRecord(record);

    const std::optional<QDateTime> kickoff = fixtureKickoff(record);
    // No kickoff means the record has none that can be counted down to, for example after a
    // postponement, and a countdown already shown is then removed. Otherwise the existing one is
    // given the new time and keeps running.
    if (kickoff) {
        if (m_countdown) {
            m_countdown->setKickoff(*kickoff);
        } else {
            m_countdown = new MatchCountdown(*kickoff, m_clock);
            m_countdownSlot->addWidget(m_countdown);
        }
    } else if (m_countdown) {
        emptyLayout(m_countdownSlot);
        m_countdown = nullptr;
    }
    update();
}

// Serves both sides by binding references to that side's members, so assignments below write
// straight into the card's state. It reads m_fixture, which must already hold the new record.
void FixtureCard::refreshTeam(bool home)
{
    const QString name = home ? sportsText(m_fixture, {u"homeTeam"_s, u"home"_s}) : sportsText(m_fixture, {u"awayTeam"_s, u"away"_s});
    const QJsonValue logo = m_fixture.value(home ? u"homeTeamLogo"_s : u"awayTeamLogo"_s);
    const QString logoText = logo.isString() ? logo.toString() : QString();
    QString &shownName = home ? m_homeName : m_awayName;
    QString &shownLogo = home ? m_homeLogo : m_awayLogo;
    QPointer<TeamEmblem> &emblem = home ? m_homeEmblem : m_awayEmblem;
    QPointer<QWidget> &nameView = home ? m_homeNameView : m_awayNameView;
    QVBoxLayout *slot = home ? m_homeSlot : m_awaySlot;
    // Emblem and name are rebuilt together when either text changes or either widget is gone.
    // Otherwise both stay, and the picture isn't asked for again.
    if (emblem && nameView && name == shownName && logoText == shownLogo)
        return;
    emptyLayout(slot);
    shownName = name;
    shownLogo = logoText;
    emblem = new TeamEmblem(name, logo, 42, 126, 36);
    emblem->setObjectName(home ? u"home-emblem"_s : u"away-emblem"_s);
    slot->addWidget(emblem, 0, Qt::AlignHCenter);
    TextStyle style = currentTheme().bodyMedium;
    style.size = 14;
    style.weight = QFont::Bold;
    style.lineHeight = 1.5;
    nameView = new ClubTeamName(name, std::nullopt, style, Qt::AlignCenter);
    nameView->setObjectName(home ? u"home-name"_s : u"away-name"_s);
    slot->addWidget(nameView);
    // The stretch takes the spare height below the name, so the emblems stay level when one team's
    // name wraps to more lines than the other's.
    slot->addStretch(1);
}

// Null when the last refresh found the fixture not live.
LiveMatchClock *FixtureCard::liveClock() const
{
    return m_live;
}

MatchCountdown *FixtureCard::countdown() const
{
    return m_countdown;
}

TeamEmblem *FixtureCard::homeEmblem() const
{
    return m_homeEmblem;
}

TeamEmblem *FixtureCard::awayEmblem() const
{
    return m_awayEmblem;
}

QString FixtureCard::competitionText() const
{
    return m_competition->text();
}

// Worked out from the record through scoreParts, the same source refresh uses for the labels.
QString FixtureCard::scoreText() const
{
    return scoreParts(m_fixture).join(u' ');
}

QString FixtureCard::dateText() const
{
    return m_date->text();
}

void FixtureCard::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the whole border inside
    // the widget. At a width of 300 the path runs from 0.5 to 299.5 and the stroke covers 0 to
    // 300.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    painter.fillPath(card, theme.colors.surfaceContainerLowest);
    painter.setPen(QPen(theme.colors.outlineVariant, 1));
    painter.drawPath(card);
}

} // namespace korvath
