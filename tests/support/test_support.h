#pragma once

#include "dev_server.h"
#include "wait_until.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace korvath::test {

// TLS settings that trust the stand-in server's throw-away authority and nothing else extra.
QSslConfiguration trustingTls(const devserver::DevServer &server);

struct FetchResult
{
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QList<QSslError> sslErrors;
    QNetworkReply *reply = nullptr; // valid until the manager goes
};

// Sends one request with plain Qt networking and waits for it to end (or for the timeout).
FetchResult fetch(QNetworkAccessManager &network, const QByteArray &method, const QUrl &url,
                  const QSslConfiguration &tls, const QByteArray &body = {}, int timeoutMs = waitCapMs);

} // namespace korvath::test
