#pragma once

#include "admin_console/content_field.h"
#include "core/net/endpoint.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvath {

// A fact each row of a resource's list shows under its headline beside the common ones.
struct ContentRowFact
{
    QString label;
    QString (*text)(const QJsonObject &row) = nullptr;
    bool leftToRight = false;
};

// One kind of site content administered through the generic list and edit pages: the route
// that opens it, its title, its endpoints, the permission ids of listing, adding, editing and
// deleting (0: not offered), the form of one record and what its list does of its own.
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

    // The query key its list's search goes under.
    QString searchKey = QStringLiteral("title");
    // When not empty, the server sends every record at once: the page keeps those whose texts
    // under these keys, joined by spaces, hold the search, and pages them itself.
    QStringList searchedHere;
    // A fact of its own under each row's headline.
    std::optional<ContentRowFact> rowFact;
    // Its rows are moderated, approved or rejected, rather than edited.
    bool moderated = false;
    // Each row is a survey: its questions, its lock, its responses and its report.
    bool surveyRows = false;
    // Each row is a form whose submissions open as a report.
    bool formRows = false;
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
