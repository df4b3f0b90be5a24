#pragma once

#include "core/net/photo_decoder.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

#include <initializer_list>

namespace korvath::test {

// Whether nothing is under way: no request unanswered on the network managers under these
// roots, and no decoding on the photo decoder's pool or the shared one.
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
    return photoDecoderPool()->activeThreadCount() == 0 && QThreadPool::globalInstance()->activeThreadCount() == 0;
}

} // namespace korvath::test
