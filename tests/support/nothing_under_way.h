#pragma once

#include "core/net/invisible_proof.h"
#include "core/net/photo_decoder.h"
#include "core/state/work_under_way.h"
#include "wait_until.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

#include <initializer_list>

namespace korvath::test {

// Whether nothing is under way: no request unanswered on the network managers under these
// roots, none the application counts as work under way (its pictures' own managers included),
// no proof of work searched for, and no decoding on the photo decoder's pool or the shared one.
inline bool nothingUnderWay(std::initializer_list<const QObject *> roots)
{
    for (const QObject *root : roots) {
        for (const QNetworkAccessManager *network : root->findChildren<QNetworkAccessManager *>()) {
            for (const QNetworkReply *reply : network->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly)) {
                if (!reply->isFinished())
                    return false;
            }
        }
    }
    return WorkUnderWay::instance().count() == 0 && proofSearchesRunning() == 0 && photoDecoderPool()->activeThreadCount() == 0
        && QThreadPool::globalInstance()->activeThreadCount() == 0;
}

// Waits until nothing is under way over a few turns of the event loop in a row: what one answer
// starts (its pictures, the next page of a list) begins within its own turn.
inline bool waitUntilCalm(std::initializer_list<const QObject *> roots)
{
    int calm = 0;
    return waitUntil([&] {
        calm = nothingUnderWay(roots) ? calm + 1 : 0;
        return calm >= 3;
    });
}

} // namespace korvath::test
