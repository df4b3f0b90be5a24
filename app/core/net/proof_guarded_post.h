#pragma once

#include "core/net/portal_transport.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace korvath {

// The proof of work a guarded post carries: the challenge is asked for with a body that names
// its purpose, solved by that purpose's solver, and its answer goes with the post.
struct ProofOfWork
{
    // {"purpose": …} or the form's id: the server's challenge is made for it.
    QJsonObject challengeRequest;
    // One of invisible_proof.h's solvers, bound to what the purpose binds the answer to. It may
    // also refuse a challenge before solving it (throw).
    std::function<QCoro::Task<QString>(QString challenge)> solve;
    // The failure when the server gives no challenge.
    QString noChallengeText;
    // The failure in place of the solver's own; none keeps the solver's.
    std::optional<QString> unsolvedText;
};

// Asks for the challenge, solves it off the UI thread, then posts the endpoint with the options
// request(answer) makes (which may still refuse, by throwing, what changed meanwhile); the
// post's data. The owner (the client) is looked at after each wait before the post; the post's
// own wait is the caller's to guard.
QCoro::Task<QJsonValue> postWithProof(PortalTransport &transport, const QObject *owner, ProofOfWork proof,
                                      Endpoint endpoint,
                                      std::function<PortalTransport::RequestOptions(const QString &answer)> request);

} // namespace korvath
