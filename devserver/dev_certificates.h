#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>

namespace korvath::devserver {

// A throw-away certificate authority and a server certificate for 127.0.0.1 and localhost,
// made fresh at every start so nothing secret is ever committed or reused.
struct DevCertificates
{
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    // Throws std::runtime_error when OpenSSL fails.
    static DevCertificates generate();
};

} // namespace korvath::devserver
