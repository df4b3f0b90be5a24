#include "sports/home_match_rail.h"

#include "core/kit/home_section_heading.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/sideways_strip.h"
#include "core/net/portal_client.h"
#include "core/state/clock.h"
#include "core/text/json_values.h"
#include "sports/fixture_card.h"
#include "sports/fixture_record.h"
#include "sports/match_center.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

bool railHasMatchCentre(qint64 leagueId)
{
    return leagueId == 6 || leagueId == 26 || leagueId == 380 || leagueId == 324;
}

} // namespace

QList<QJsonObject> HomeMatchRail::ordered(const QList<QJsonObject> &fixtures)
{
    // Without a date and time a fixture goes after all others.
    const QDateTime last(QDate(2100, 1, 1), QTime(0, 0), Qt::LocalTime);
    QList<QPair<QDateTime, QJsonObject>> keyed;
    for (const QJsonObject &fixture : fixtures.mid(0, mostFixtures)) {
        QJsonObject dated = fixture;
        dated.insert(u"type"_s, 2);
        dated.insert(u"status"_s, QString());
        keyed.append({fixtureKickoff(dated).value_or(last), fixture});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QJsonObject> sorted;
    for (const auto &entry : std::as_const(keyed))
        sorted.append(entry.second);
    return sorted;
}

int HomeMatchRail::initialIndex(const QList<QJsonObject> &ordered, const QDateTime &now)
{
    for (int i = 0; i < ordered.size(); ++i) {
        if (sportsTrue(ordered.at(i).value(u"isLive"_s)))
            return i;
    }
    for (int i = 0; i < ordered.size(); ++i) {
        const std::optional<QDateTime> kickoff = fixtureKickoff(ordered.at(i));
        if (kickoff && *kickoff > now)
            return i;
    }
    return qMax(0, int(ordered.size()) - 1);
}

int HomeMatchRail::cardWidthFor(int available)
{
    return qBound(240, int(std::floor(available * 0.92)), 420);
}

std::optional<HomeMatchRail::MatchCentre> HomeMatchRail::matchCentreOf(const QJsonObject &fixture)
{
    const std::optional<qint64> league = jsonWholeNumber(fixture.value(u"leagueId"_s));
    if (!league || !railHasMatchCentre(*league))
        return std::nullopt;
    bool ok = false;
    const qint64 match = jsonTextForm(fixture.value(u"predictionMatchId"_s)).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return MatchCentre{*league, match};
}

QString HomeMatchRail::cardKey(const QJsonObject &fixture)
{
    return u"home-match-"_s + jsonTextForm(fixture.value(u"fixtureId"_s));
}

HomeMatchRail::HomeMatchRail(PortalClient *client, const QList<QJsonObject> &fixtures, bool stale, QWidget *parent)
    : QWidget(parent), m_client(client), m_area(PortalPageChrome::pageScroll(ScrollWay::Sideways)), m_content(new QWidget)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HomeSectionHeading(u"بازی‌های تاروان"_s, u"outlined/calendar_month"_s));

    auto *row = new QHBoxLayout(m_content);
    row->setSpacing(cardGap);
    m_content->setAutoFillBackground(false);
    m_area->setObjectName(u"home-match-rail"_s);
    m_area->setWidget(m_content);
    dragSideways(m_area);
    connect(m_area->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &HomeMatchRail::applyInitialOffset);
    connect(m_area->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_moving && m_positioned)
            m_readerMoved = true;
    });
    column->addWidget(m_area);

    setFixtures(fixtures, stale);
}

QWidget *HomeMatchRail::makeButton(const MatchCentre &centre)
{
    auto *button = new TonalButton(u"اطلاعات بازی و رأی هواداران"_s);
    button->setIconName(u"round/sports_soccer"_s);
    button->setObjectName(u"match-centre-button"_s);
    button->setProperty("leagueId", centre.leagueId);
    button->setProperty("matchId", centre.matchId);
    const QPointer<PortalClient> client = m_client;
    connect(button, &QAbstractButton::clicked, this, [this, client, centre] {
        openMatchCenter(this, client, centre.leagueId, centre.matchId);
    });
    return button;
}

void HomeMatchRail::setFixtures(const QList<QJsonObject> &fixtures, bool stale)
{
    m_shown = ordered(fixtures);
    m_stale = stale;
    const QPointer<PortalClient> client = m_client;
    auto clock = [client] { return client ? client->now() : Clock::current().localNow(); };
    // The opening position is taken once, on the first layout; after that the reader scrolls.
    if (!m_positioned)
        m_initialIndex = initialIndex(m_shown, clock());

    auto *row = static_cast<QHBoxLayout *>(m_content->layout());
    while (QLayoutItem *item = row->takeAt(0))
        delete item; // the column widgets stay
    QList<Column> kept;
    QHash<QString, int> seen;
    for (const QJsonObject &fixture : std::as_const(m_shown)) {
        QString key = cardKey(fixture);
        // Fixtures that share an id keep their cards by their order among themselves.
        const int repeat = seen.value(key);
        seen.insert(key, repeat + 1);
        if (repeat > 0)
            key += u'#' + QString::number(repeat);
        const std::optional<MatchCentre> centre = matchCentreOf(fixture);
        Column column;
        const auto found = std::find_if(m_columns.begin(), m_columns.end(), [&key](const Column &c) { return c.key == key; });
        if (found != m_columns.end() && found->box && found->card) {
            column = *found;
            m_columns.erase(found);
            column.card->setFixture(fixture, stale);
            const bool same = column.button && centre && column.button->property("leagueId").toLongLong() == centre->leagueId
                && column.button->property("matchId").toLongLong() == centre->matchId;
            if (!same) {
                if (column.button) {
                    column.button->hide();
                    column.button->deleteLater();
                }
                column.button = nullptr;
                if (centre) {
                    column.button = makeButton(*centre);
                    static_cast<QVBoxLayout *>(column.box->layout())->insertWidget(1, column.button);
                }
            }
        } else {
            column.key = key;
            column.box = new QWidget(m_content);
            column.box->setObjectName(key);
            auto *stack = new QVBoxLayout(column.box);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(8);
            column.card = new FixtureCard(fixture, clock, stale);
            column.card->setObjectName(key);
            stack->addWidget(column.card);
            if (centre) {
                column.button = makeButton(*centre);
                stack->addWidget(column.button);
            }
            stack->addStretch(1);
            column.box->show();
        }
        row->addWidget(column.box, 0, Qt::AlignTop);
        kept.append(column);
    }
    // Cards of fixtures that left the list; a button of one may be inside its own click.
    for (const Column &gone : std::as_const(m_columns)) {
        if (gone.box) {
            gone.box->hide();
            gone.box->deleteLater();
        }
    }
    m_columns = kept;
    m_layoutWidth = -1;
    relayout();
}

QList<FixtureCard *> HomeMatchRail::cards() const
{
    QList<FixtureCard *> cards;
    for (const Column &column : m_columns) {
        if (column.card)
            cards.append(column.card);
    }
    return cards;
}

void HomeMatchRail::relayout()
{
    const int available = width();
    if (available <= 0 || available == m_layoutWidth)
        return;
    m_layoutWidth = available;
    const int previousStep = m_cardWidth + cardGap;
    m_cardWidth = cardWidthFor(available);
    const int margin = qMax(0, (available - m_cardWidth) / 2);
    auto *row = static_cast<QHBoxLayout *>(m_content->layout());
    row->setContentsMargins(margin, 0, margin, 0);
    int tallest = 0;
    for (const Column &column : std::as_const(m_columns)) {
        column.box->setMinimumHeight(0);
        column.box->setMaximumHeight(QWIDGETSIZE_MAX);
        column.box->setFixedWidth(m_cardWidth);
        const int height = column.box->hasHeightForWidth() ? column.box->heightForWidth(m_cardWidth)
                                                           : column.box->sizeHint().height();
        tallest = qMax(tallest, height);
    }
    for (const Column &column : std::as_const(m_columns))
        column.box->setFixedHeight(tallest);
    const int count = int(m_columns.size());
    const int contentWidth = 2 * margin + count * m_cardWidth + qMax(0, count - 1) * cardGap;
    QScrollBar *bar = m_area->horizontalScrollBar();
    const int value = bar->value();
    m_content->setFixedSize(contentWidth, tallest);
    m_area->setFixedHeight(tallest);
    if (m_positioned && !m_readerMoved) {
        // The width settled after the first layout: open at the same card, at its new size.
        m_positioned = false;
    } else if (m_positioned && previousStep > cardGap) {
        // Keep the card the reader looks at where it was.
        m_moving = true;
        bar->setValue(value * (m_cardWidth + cardGap) / previousStep);
        m_moving = false;
    }
    applyInitialOffset();
}

void HomeMatchRail::applyInitialOffset()
{
    if (m_positioned || m_cardWidth <= 0)
        return;
    QScrollBar *bar = m_area->horizontalScrollBar();
    const int offset = m_initialIndex * (m_cardWidth + cardGap);
    if (bar->maximum() < offset)
        return; // the range follows the content once it is laid out
    m_moving = true;
    bar->setValue(offset);
    m_moving = false;
    m_positioned = true;
}

void HomeMatchRail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void HomeMatchRail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
    applyInitialOffset();
}

} // namespace korvath
