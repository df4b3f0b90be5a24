#pragma once

#include <QJsonObject>

namespace korvath::devserver {

// Turns the sample file "sync/channel.json" (routes, texts and how many singles and albums
// each queue holds) into what DevSync::loadSample takes.
QJsonObject expandSyncSample(const QJsonObject &shape);

} // namespace korvath::devserver
