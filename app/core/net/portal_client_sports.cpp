/*
 * Starts a live score stream for the server address this client uses.
 */
#include "core/net/live_score_stream.h"
#include "core/net/portal_client.h"

namespace korvath {

std::unique_ptr<LiveScoreStream> PortalClient::liveScores() const
{
    return watchLiveScores(m_baseUri);
}

} // namespace korvath
