#pragma once

#include "sample_api.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace korvath::devserver {

// The security administration's records as the stand-in keeps them (guarded by the sample
// API's state lock): accounts, roles, the permission entries and which are active, sessions
// and the system log.
struct SecurityStore
{
    QList<QJsonObject> users;
    QList<QJsonObject> roles;
    QList<QJsonObject> permissions;
    QSet<qint64> inactive;
    QList<QJsonObject> sessions;
    QList<QJsonObject> logs;
    QJsonObject health;
    qint64 nextUser = 1;
    qint64 nextRole = 1;
    qint64 nextLog = 1;

    QJsonObject *user(qint64 id);
    QJsonObject *role(qint64 id);
    // The permission ids of a role (none when unknown).
    QSet<qint64> rolePermissions(qint64 id) const;
    // Adds an event of the kept audit trail to the log: clean-up never removes these.
    void audit(const QString &who, const QString &message);
};

// The acting administrator of a signed-in request: who, and what the token grants.
struct SecurityActor
{
    QString userName;
    QSet<qint64> permissions;

    // Whether the administrator may hand on a permission: everything with 1000, 1001 always,
    // group ids below 1000, else only what they hold.
    bool mayGrant(qint64 permission) const;
};

// 401 without a valid token, 403 unless the token holds 1000 or one of the permissions; the
// actor when allowed.
std::optional<DevReply> securityAuthorize(const SampleApi &api, const RecordedRequest &request,
                                          std::initializer_list<qint64> any, SecurityActor *actor = nullptr);

// A page of records as the lists answer it: {"items", "totalCount"}.
QJsonObject securityPage(const QList<QJsonObject> &found, qint64 index, qint64 size);
qint64 securityQueryNumber(const RecordedRequest &request, const QString &key, qint64 fallback);

// Sessions and the system log (sample_system_logs.cpp).
bool installSystemAdminLogs(SampleApi &api, const std::shared_ptr<SecurityStore> &store);

} // namespace korvath::devserver
