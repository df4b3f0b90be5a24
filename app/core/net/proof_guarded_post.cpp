// The challenge, the solving and the post of every post under a proof of work.
#include "core/net/proof_guarded_post.h"

#include "core/net/core_endpoints.h"
#include "core/net/owner_guard.h"
#include "core/net/portal_failure.h"

namespace korvath {

QCoro::Task<QJsonValue> postWithProof(PortalTransport &transport, const QObject *owner, ProofOfWork proof,
                                      Endpoint endpoint,
                                      std::function<PortalTransport::RequestOptions(const QString &answer)> request)
{
    // The transport is used again after the first two waits, so each of them must find the owner
    // still there.
    const OwnerGuard alive(owner);
    PortalTransport::RequestOptions challengeOptions{.body = proof.challengeRequest};
    const QJsonValue challenge
        = co_await alive(transport.callData(core::endpoints::proofChallenge, std::move(challengeOptions)));
    // The challenge has to be a JSON string; anything else, a missing value included, stops here
    // before any solving.
    if (!challenge.isString())
        throw PortalFailure(proof.noChallengeText);
    QString answer;
    try {
        answer = co_await alive(proof.solve(challenge.toString()));
    } catch (const PortalFailure &) {
        // Looked at first, so that an owner gone during the solving is not reported as an unsolved
        // proof.
        alive.rethrowIfGone();
        if (!proof.unsolvedText)
            throw;
        throw PortalFailure(*proof.unsolvedText);
    }
    // Built after both waits, so request() sees the state as it is now; if it throws, nothing is
    // posted.
    PortalTransport::RequestOptions postOptions = request(answer);
    co_return co_await transport.callData(endpoint, std::move(postOptions));
}

} // namespace korvath
