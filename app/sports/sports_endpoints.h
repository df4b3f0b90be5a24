#pragma once

#include "core/net/endpoint.h"

// The endpoints of the sports elements. The home page and the notification destinations embed
// them and name the ones they call from here. Votes and predictions are core's
// (core::endpoints::playerVotes, playerVote, myPrediction, prediction, proofChallenge): the
// request core treats them apart.
namespace korvath::sports::endpoints {

// The club's fixtures, one of its matches and the open best-player invitation: anonymous,
// sent as POST with a body that says what to read, and not marked as reads (a failure may
// leave their outcome unknown, as it always has).
inline constexpr Endpoint footballFixtures = Endpoint::post(u"Fixture/GetFootballFixtures");
inline constexpr Endpoint clubMatch = Endpoint::post(u"Fixture/GetClubMatch");
inline constexpr Endpoint playerVoteInvitation = Endpoint::post(u"Fixture/GetPlayerVoteInvitation");

// The sports tab: a sport's league tables, the stages of an Asian competition and the club's
// schedule in one competition.
inline constexpr Endpoint leagueTables = Endpoint::post(u"Fixture/GetClubLeagueTables");
inline constexpr Endpoint asianCompetitionPath = Endpoint::post(u"Fixture/GetAsianCompetitionPath");
inline constexpr Endpoint clubSchedule = Endpoint::post(u"Fixture/GetClubSchedule");

// The season's leader boards of the squad, one per statistics category (SquadStatCategory).
inline constexpr Endpoint topScorers = Endpoint::post(u"Fixture/GetTopScorers");
inline constexpr Endpoint topAssists = Endpoint::post(u"Fixture/GetTopAssists");
inline constexpr Endpoint topYellowCards = Endpoint::post(u"Fixture/GetTopYellowCards");
inline constexpr Endpoint topRedCards = Endpoint::post(u"Fixture/GetTopRedCards");

// The next match before kickoff, and how the readers predicted a match.
inline constexpr Endpoint nextMatchPreview = Endpoint::get(u"MatchPreview/GetNext");
inline constexpr Endpoint predictionDistribution = Endpoint::get(u"MatchPrediction/GetMatchPredictionStat");

} // namespace korvath::sports::endpoints
