#pragma once

#include "core/net/site_category.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace korvath {

// The rows of an editorial reply: the array itself, or the array under "items"; of its
// elements only the objects, in order. Anything else gives none.
QList<QJsonObject> editorialRows(const QJsonValue &data);

// A post's status as shown: 1 "پیش‌نویس", 2 "منتشرشده", 3 "بایگانی", anything else "نامشخص".
QString postStatusLabel(const QJsonValue &status);

// The whole numbers under `key` of a reply's rows (as editorialRows reads them), in order;
// rows without one are skipped.
QList<qint64> editorialIds(const QJsonValue &rows, const QString &key = QStringLiteral("id"));

// The messenger a target's "platform" names ("telegram", "bale", "rubika"), or none.
std::optional<QString> publishMessenger(const QString &platform);

// The address that shares a post in Telegram: the share host, "/share/url" and the query
// {"url": the post's public link, "text": its title}, each value percent-encoded as UTF-8
// with a space written as "+".
QString telegramShareAddress(qint64 postId, const QString &title);

// The category tree as option rows, in pre-order: each node {"id", "title": its ancestors'
// titles and its own, joined by " / "}. Iterative: a tree of any depth is read.
QJsonArray flattenedCategories(const QList<SiteCategory> &tree);

// The rows and the total count of a reply of endpoints::categories on a page index: a bare
// array of objects whose first row carries "totalCount" (without it, the row count; an empty
// page beyond the first counts 20 per page before it). Throws for any other shape.
std::pair<QList<QJsonObject>, qint64> categoryListReply(const QJsonValue &reply, int pageIndex);
// The rows and total of a reply of endpoints::hashtags: {"items": objects, "totalCount"}; no
// count is 0. Throws for any other shape.
std::pair<QList<QJsonObject>, qint64> hashtagListReply(const QJsonValue &reply);

} // namespace korvath
