#pragma once

#include "core/state/pending_result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace korvath {

class DataSection;
class FocusHints;
class HomeMatchRail;
class LiveScoreStream;
class PortalClient;

// The home page's sports section: the club's fixtures from the home page's prefetched
// sports::endpoints::footballFixtures reply until the live-score stream's first frame arrives, then
// from the stream. Every streamed list goes to onLive as well. Stream failures keep the list
// and grey the live badges until the next frame. The stream runs while the application is
// resumed; on return a new watch starts from scratch. An empty list shows "مسابقه‌ای در برنامه
// نیست". The key is the home page's refresh generation.
class HomeSports : public QWidget
{
    Q_OBJECT

public:
    using LiveFixtures = std::function<void(const QJsonArray &fixtures)>;

    HomeSports(PortalClient *client, Pending<QJsonValue> fixtures, LiveFixtures onLive, QString key,
               QWidget *parent = nullptr);
    ~HomeSports() override;

    Pending<QJsonValue> fixtures() const { return m_fixtures; }
    QString key() const { return m_key; }

    DataSection *section() const { return m_section; }
    // The rail shown now, or null (loading, failed, or no fixtures).
    HomeMatchRail *rail() const;
    bool isWatching() const { return bool(m_stream); }
    bool isStale() const { return m_stale; }
    // The last streamed list; none before the first frame.
    std::optional<QList<QJsonObject>> liveFixtures() const { return m_live; }

    // The fixture records of a reply's data: its objects, in order (anything else: none).
    static QList<QJsonObject> fixturesOf(const QJsonValue &data);

private:
    void connectLive();
    void disconnectLive();
    void onFrame(const QJsonObject &frame);
    void onStreamFailure();
    void buildSection();
    QWidget *buildContent(const QJsonValue &data);
    void refreshContent();

    QPointer<PortalClient> m_client;
    Pending<QJsonValue> m_fixtures;
    LiveFixtures m_onLive;
    QString m_key;
    std::unique_ptr<LiveScoreStream> m_stream;
    std::optional<QList<QJsonObject>> m_live;
    bool m_stale = false;
    DataSection *m_section = nullptr;
    QPointer<QWidget> m_content;
    FocusHints *m_hints;
};

} // namespace korvath
