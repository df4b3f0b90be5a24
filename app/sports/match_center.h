#pragma once

#include <QtGlobal>

class QWidget;

namespace korvath {

class PortalClient;

// Opens the match centre of a club match (competition and match id) on the page navigator
// that encloses the context; nothing when there is none.
void openMatchCenter(QWidget *context, PortalClient *client, qint64 leagueId, qint64 matchId);

} // namespace korvath
