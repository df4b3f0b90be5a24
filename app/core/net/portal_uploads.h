#pragma once

#include "core/text/ordered_json_fwd.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QString>

namespace korvath {

class PortalGateway;
class PortalTransport;

// The client's uploads: the member's picture, the editors' images and the private documents.
// Each is checked before anything is sent (size, kind, the permission it needs) and goes once
// as a signed-in multipart POST; the copies of a private file made here are zeroed however the
// upload ends.
//
// It belongs to the client and lives exactly as long: after every wait it looks whether the
// client still stands before it touches anything of its own.
class PortalUploads
{
public:
    PortalUploads(PortalGateway &client, PortalTransport &transport);

    // Raised by every change of the member's picture, so its views load it again.
    int profileImageVersion() const { return m_profileImageVersion; }

    QCoro::Task<> uploadProfileImage(QByteArray picture);
    QCoro::Task<> removeProfileImage();
    QCoro::Task<QString> uploadCmsImage(QString folderPath, QByteArray picture, QString extension);
    // The metadata goes out with its members in the order they were added.
    QCoro::Task<QJsonValue> uploadCorporateDocument(OrderedJson metadata, QByteArray document);

private:
    PortalGateway &m_client;
    PortalTransport &m_transport;
    int m_profileImageVersion = 0;
};

} // namespace korvath
