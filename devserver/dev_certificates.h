#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>

namespace korvath::devserver {

// A throw-away certificate authority and a server certificate for 127.0.0.1 and localhost,
// made in memory so nothing secret is ever committed or kept past the process.
struct DevCertificates
{
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    // Throws std::runtime_error when OpenSSL fails.
    static DevCertificates generate();
    // One set for every server of this process, made at the first call: a test starts a
    // server for each of its cases, and making the set costs more than most cases.
    static const DevCertificates &ofThisProcess();
};

} // namespace korvath::devserver
