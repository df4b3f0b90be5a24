#include "sports/home_sports.h"

#include "core/kit/data_section.h"
#include "core/kit/focus_hints.h"
#include "core/kit/portal_notice.h"
#include "core/net/live_score_stream.h"
#include "core/net/portal_client.h"
#include "core/state/app_lifecycle.h"
#include "sports/fixture_skeleton.h"
#include "sports/home_match_rail.h"
#include "sports/sports_endpoints.h"
#include "sports/sports_requests.h"

#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// What the section shows for a list: the rail, or the notice when there is nothing to show.
// Later lists update it in place.
class HomeSportsContent : public QWidget
{
public:
    explicit HomeSportsContent(PortalClient *client) : m_client(client)
    {
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
    }

    void show(const QList<QJsonObject> &fixtures, bool stale)
    {
        if (fixtures.isEmpty()) {
            if (!m_notice) {
                clear();
                m_notice = new PortalNotice(u"round/event_busy"_s, u"مسابقه‌ای در برنامه نیست"_s,
                                            u"با اعلام برنامهٔ جدید، زمان بازی اینجا نمایش داده می‌شود."_s);
                m_notice->setObjectName(u"no-fixtures"_s);
                m_column->addWidget(m_notice);
            }
            return;
        }
        if (m_rail) {
            m_rail->setFixtures(fixtures, stale);
            return;
        }
        clear();
        m_rail = new HomeMatchRail(m_client, fixtures, stale);
        m_column->addWidget(m_rail);
    }

    HomeMatchRail *rail() const { return m_rail; }

private:
    void clear()
    {
        for (QWidget *widget : {static_cast<QWidget *>(m_rail.data()), static_cast<QWidget *>(m_notice.data())}) {
            if (widget) {
                widget->hide();
                widget->deleteLater();
            }
        }
        m_rail = nullptr;
        m_notice = nullptr;
    }

    QPointer<PortalClient> m_client;
    QVBoxLayout *m_column;
    QPointer<HomeMatchRail> m_rail;
    QPointer<PortalNotice> m_notice;
};

} // namespace

QList<QJsonObject> HomeSports::fixturesOf(const QJsonValue &data)
{
    QList<QJsonObject> fixtures;
    for (const QJsonValue &entry : data.toArray()) {
        if (entry.isObject())
            fixtures.append(entry.toObject());
    }
    return fixtures;
}

HomeSports::HomeSports(PortalClient *client, Pending<QJsonValue> fixtures, LiveFixtures onLive, QString key,
                       QWidget *parent)
    : QWidget(parent), m_client(client), m_fixtures(std::move(fixtures)), m_onLive(std::move(onLive)), m_key(std::move(key)),
      m_hints(new FocusHints(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    buildSection();
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, [this](LifecycleState state) {
        if (state == LifecycleState::Resumed)
            connectLive();
        else
            disconnectLive();
    });
    connectLive();
}

HomeSports::~HomeSports() = default;

HomeMatchRail *HomeSports::rail() const
{
    const auto *content = dynamic_cast<const HomeSportsContent *>(m_content.data());
    return content ? content->rail() : nullptr;
}

void HomeSports::buildSection()
{
    DataSection::Options<QJsonValue> options;
    const QPointer<PortalClient> client = m_client;
    options.loader = [client] { return sportsRead(client, sports::endpoints::footballFixtures, QJsonObject()); };
    options.builder = [this](const QJsonValue &data) { return buildContent(data); };
    options.placeholder = [] { return new FixtureSkeleton; };
    options.key = m_live.has_value();
    if (m_live) {
        QJsonArray list;
        for (const QJsonObject &fixture : std::as_const(*m_live))
            list.append(fixture);
        options.initial = Pending<QJsonValue>::ready(list).wait();
    } else if (m_fixtures.isValid()) {
        options.initial = withinLimit(m_fixtures.wait(), DataSection::loadBound);
    }
    auto *section = new DataSection(std::move(options), this);
    section->setObjectName(u"home-sports-section"_s);
    // The section made afresh (the first streamed list) takes the focus back once it shows it.
    if (section->phase() == DataSection::Phase::Waiting)
        m_hints->awaitContent();
    connect(section, &DataSection::phaseChanged, m_hints, [this](DataSection::Phase phase) {
        if (phase == DataSection::Phase::Waiting)
            m_hints->awaitContent();
        else
            m_hints->settle();
    });
    DataSection::place(layout(), m_section, section);
    m_section = section;
}

QWidget *HomeSports::buildContent(const QJsonValue &data)
{
    auto *content = new HomeSportsContent(m_client);
    content->show(m_live ? *m_live : fixturesOf(data), m_stale);
    m_content = content;
    return content;
}

void HomeSports::refreshContent()
{
    if (auto *content = dynamic_cast<HomeSportsContent *>(m_content.data()); content && m_live)
        content->show(*m_live, m_stale);
}

void HomeSports::connectLive()
{
    if (m_stream || !m_client)
        return;
    m_stream = m_client->liveScores();
    connect(m_stream.get(), &LiveScoreStream::frameArrived, this, &HomeSports::onFrame);
    connect(m_stream.get(), &LiveScoreStream::failed, this, &HomeSports::onStreamFailure);
    m_stream->listen();
}

void HomeSports::disconnectLive()
{
    // Dropping the watch cancels it; its loop winds down on its own.
    m_stream.reset();
}

void HomeSports::onFrame(const QJsonObject &frame)
{
    const QJsonValue fixtures = frame.value(u"fixtures"_s);
    if (!fixtures.isArray())
        return;
    const bool first = !m_live;
    m_live = fixturesOf(fixtures);
    m_stale = frame.value(u"isStale"_s) == QJsonValue(true);
    // The first frame replaces the prefetched list: the section starts afresh, once.
    if (first)
        buildSection();
    else
        refreshContent();
    if (m_onLive) {
        QJsonArray list;
        for (const QJsonObject &fixture : std::as_const(*m_live))
            list.append(fixture);
        m_onLive(list);
    }
}

void HomeSports::onStreamFailure()
{
    if (m_stale)
        return;
    m_stale = true;
    if (auto *content = dynamic_cast<HomeSportsContent *>(m_content.data()); content && content->rail())
        content->rail()->setFixtures(content->rail()->shownFixtures(), true);
}

} // namespace korvath
