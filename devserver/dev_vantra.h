#pragma once

#include "dev_server.h"
#include "dev_tokens.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSet>

namespace korvath::devserver {

// The short-news stand-in ("VantraVesk/…"): the public recent list and archive, and the staff
// list, create, update (each request id applied once), publish, settings, targets and the
// one-time claim of an immediate dispatch, each staff action checked against its permission.
class DevVantra
{
public:
    DevVantra(DevServer &server, const DevTokens &tokens);
    ~DevVantra();
    DevVantra(const DevVantra &) = delete;
    DevVantra &operator=(const DevVantra &) = delete;

    // Items newest first, as the server keeps them; ids are taken from them.
    void setItems(const QJsonArray &items);
    void setSettings(const QJsonObject &settings);
    void setTargets(const QJsonArray &targets);
    // The demo's items, settings and targets.
    void loadSample(const QJsonObject &sample);

    QJsonArray items() const;
    QJsonObject settings() const;
    // Claims granted so far, by item id.
    QSet<qint64> claimed() const;

private:
    DevReply handle(const RecordedRequest &request);

    DevServer &m_server;
    const DevTokens &m_tokens;
    mutable QMutex m_mutex;
    QJsonArray m_items;
    QJsonObject m_settings;
    QJsonArray m_targets;
    QHash<QString, QJsonObject> m_applied; // request id → the saved item
    QSet<qint64> m_claimed;
    qint64 m_nextId = 1;
    qint64 m_version = 1;
};

} // namespace korvath::devserver
