#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace korvath {

// The rows of an editorial reply: the array itself, or the array under "items"; of its
// elements only the objects, in order. Anything else gives none.
QList<QJsonObject> editorialRows(const QJsonValue &data);

// A post's status as shown: 1 "پیش‌نویس", 2 "منتشرشده", 3 "بایگانی", anything else "نامشخص".
QString postStatusLabel(const QJsonValue &status);

} // namespace korvath
