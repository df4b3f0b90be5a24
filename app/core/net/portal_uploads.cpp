// Uploads: checked before anything is sent, sent once as signed-in multipart POSTs.
#include "core/net/portal_uploads.h"

#include "core/net/byte_wipe.h"
#include "core/net/core_endpoints.h"
#include "core/net/multipart_body.h"
#include "core/net/owner_guard.h"
#include "core/net/permissions.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_gateway.h"
#include "core/net/portal_transport.h"
#include "core/net/upload_rules.h"
#include "core/text/ordered_json.h"

namespace korvath {

using namespace Qt::StringLiterals;
namespace endpoints = core::endpoints;

// Both references are kept for the object's life, so the client and the transport must outlive it.
PortalUploads::PortalUploads(PortalGateway &client, PortalTransport &transport) : m_client(client), m_transport(transport) {}

// The size is checked first, then the picture goes out as one multipart body, and the version and
// signal follow only a call that did not throw. A refused or failed upload therefore leaves the
// views with the picture they have.
QCoro::Task<> PortalUploads::uploadProfileImage(QByteArray picture)
{
    // The member's own picture: this copy is zeroed however the upload ends.
    const WipedOnExit wipe(picture);
    if (!profileImageSizeAllowed(picture.size()))
        throw PortalFailure(u"تصویر باید کمتر از دو مگابایت باشد."_s);
    // The options hold the body through a shared pointer, so moving or copying them does not
    // duplicate the picture's bytes.
    auto body = std::make_shared<const MultipartBody>(profileImageBody(uploadBoundary(kProfileBoundaryPrefix), picture));
    // The counter and the signal below belong to objects that may go during the wait, so the call
    // is awaited through the guard.
    const OwnerGuard alive(&m_client);
    PortalTransport::RequestOptions profilePictureUploadOptions{.multipart = std::move(body)};
    co_await alive(m_transport.call(endpoints::profilePictureUpload, std::move(profilePictureUploadOptions)));
    // Raised before the signal: a view that answers changed() by asking for the version must
    // already find the new number.
    ++m_profileImageVersion;
    Q_EMIT m_client.changed();
}

// Removal counts as a change of the picture like an upload: the version rises, so views load
// again. The request needs no options, since the endpoint itself says the method and the session.
QCoro::Task<> PortalUploads::removeProfileImage()
{
    const OwnerGuard alive(&m_client);
    PortalTransport::RequestOptions profilePictureRemovalOptions{};
    co_await alive(m_transport.call(endpoints::profilePictureRemoval, std::move(profilePictureRemovalOptions)));
    ++m_profileImageVersion;
    Q_EMIT m_client.changed();
}

// Returns the path under which the server stored the image. No owner guard is needed: after the
// wait the code touches locals alone.
QCoro::Task<QString> PortalUploads::uploadCmsImage(QString folderPath, QByteArray picture, QString extension)
{
    // An extension without a content type is refused by the check below, which must come before
    // *contentType is read for the body.
    const std::optional<QByteArray> contentType = cmsImageContentType(extension);
    if (!contentType || !m_client.adminAllows(Permission::mediaUpload) || !cmsImageSizeAllowed(picture.size())
        || !cmsFolderPathAllowed(folderPath))
        throw PortalFailure(u"تصویر یا دسترسی بارگذاری معتبر نیست."_s);
    auto body = std::make_shared<const MultipartBody>(
        cmsImageBody(uploadBoundary(kCmsBoundaryPrefix), folderPath, picture, extension, *contentType));
    PortalTransport::RequestOptions cmsImageUploadOptions{.multipart = std::move(body)};
    const QJsonValue reply = co_await m_transport.callData(endpoints::cmsImageUpload, std::move(cmsImageUploadOptions));
    // A reply that is not an object gives an empty object here and so an undefined path, which the
    // next check turns into a failure.
    const QJsonValue path = reply.toObject().value(u"path"_s);
    // "/files/cms/a.png" is accepted, while "/files/a.png" or a missing path throws. The image has
    // already been sent by then: the failure means its path is unconfirmed.
    if (!reply.isObject() || !path.isString() || !path.toString().startsWith(u"/files/cms/"_s))
        throw PortalFailure(u"مسیر تصویر بارگذاری‌شده تأیید نشد."_s);
    co_return path.toString();
}

QCoro::Task<QJsonValue> PortalUploads::uploadCorporateDocument(OrderedJson metadata, QByteArray document)
{
    // This copy of the document is zeroed however the upload ends.
    const WipedOnExit wipe(document);
    if (!metadata.is_object())
        throw PortalFailure(u"فایل یا دسترسی بارگذاری معتبر نیست."_s);
    // Serialised once: the same bytes are checked, give the boundary and go into the body, so the
    // three cannot differ.
    const QByteArray metadataJson = orderedJsonText(metadata);
    if (!m_client.adminAllows(Permission::documentsUpload) || !documentSizeAllowed(document.size())
        || !documentMetadataAllowed(metadataJson))
        throw PortalFailure(u"فایل یا دسترسی بارگذاری معتبر نیست."_s);
    // Read from {"data": {"contentType": "…"}}. When a level is missing or has another type the
    // text stays empty, and documentExtension() decides on it like on any other.
    QString contentType;
    const auto data = metadata.find("data");
    if (data != metadata.end() && data->is_object()) {
        const auto type = data->find("contentType");
        if (type != data->end() && type->is_string())
            contentType = QString::fromStdString(type->get<std::string>());
    }
    const std::optional<QString> extension = documentExtension(contentType);
    if (!extension)
        throw PortalFailure(u"نوع سند مجاز نیست."_s);
    // The metadata names the request (its id, token and the file's digest): a follow-up of the
    // same upload goes out byte for byte, boundary included.
    auto body = std::make_shared<const MultipartBody>(corporateDocumentBody(
        requestBoundary(kDocumentBoundaryPrefix, metadataJson), metadataJson, document, *extension, contentType.toUtf8()));
    PortalTransport::RequestOptions corporateDocumentUploadOptions{.multipart = std::move(body)};
    // The caller gets the reply's data as it came. Nothing of this object is used after the wait,
    // so it goes unguarded.
    co_return co_await m_transport.callData(endpoints::corporateDocumentUpload, std::move(corporateDocumentUploadOptions));
}

} // namespace korvath
