#pragma once

#include "sample_api.h"

#include <QJsonArray>

#include <functional>

namespace korvath::devserver {

// The club's fixtures as the stand-in lists them now, pictures on the host the client asked.
using SportsFixtures = std::function<QJsonArray(const QString &host)>;

// The match centre, best-player votes and invitation, predictions and the match preview, all
// around the fixtures of the sports samples.
bool installSportsMatchSamples(SampleApi &api, SportsFixtures fixtures, QString *error);
// The tables of the five sports, the Asian paths and the competitions' schedules.
bool installSportsTablesSamples(SampleApi &api, SportsFixtures fixtures, QString *error);

} // namespace korvath::devserver
