#pragma once

#include "admin_console/content_field.h"
#include "core/net/endpoint.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace korvath {

// One kind of site content administered through the generic list and edit pages: the route
// that opens it, its title, its endpoints, the permission ids of listing, adding, editing and
// deleting (0: not offered) and the form of one record.
struct ContentResource
{
    QString route;
    QString title;
    // The endpoints of a page of records, one record, adding, saving and deleting, each a
    // constant of admin_console_endpoints.h; those of what the resource does not offer are null.
    const Endpoint *list = nullptr;
    const Endpoint *record = nullptr;
    const Endpoint *create = nullptr;
    const Endpoint *update = nullptr;
    const Endpoint *remove = nullptr;
    qint64 viewPermission = 0;
    qint64 createPermission = 0;
    qint64 editPermission = 0;
    qint64 deletePermission = 0;
    QList<ContentField> fields;

    // Whether this is the resource whose page of records the endpoint answers: what tells the
    // resources apart.
    bool listedBy(const Endpoint &endpoint) const { return list == &endpoint; }
};

// The seven content resources, in search order: match previews, slider, surveys, dynamic
// pages, dynamic forms, comments, country calling codes.
const QList<ContentResource> &contentResources();
// The resource whose route equals the text exactly, else null.
const ContentResource *contentResource(const QString &route);

// The rows of a list reply: an object's "items" (missing or null: none), else the value
// itself, which must be a list of objects (replyRows).
QList<QJsonObject> contentRows(const QJsonValue &reply);

} // namespace korvath
