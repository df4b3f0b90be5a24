#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

namespace korvath::test {

QSslConfiguration trustingTls(const devserver::DevServer &server)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(server.certificateAuthority());
    return tls;
}

FetchResult fetch(QNetworkAccessManager &network, const QByteArray &method, const QUrl &url,
                  const QSslConfiguration &tls, const QByteArray &body, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    FetchResult result;
    result.reply = reply;
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&result](const QList<QSslError> &errors) { result.sslErrors = errors; });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&result, reply] { result.body += reply->readAll(); });
    QSignalSpy finished(reply, &QNetworkReply::finished);
    result.finished = reply->isFinished() || finished.wait(timeoutMs);
    QObject::disconnect(reply, nullptr, reply, nullptr);
    result.body += reply->readAll();
    result.error = reply->error();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return result;
}

} // namespace korvath::test
