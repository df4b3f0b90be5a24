// Uploads of PortalClient: checked before anything is sent, sent once as signed-in multipart POSTs.
#include "core/net/portal_client.h"

#include "core/net/byte_wipe.h"
#include "core/net/owner_guard.h"
#include "core/net/permissions.h"
#include "core/net/portal_failure.h"
#include "core/net/multipart_body.h"
#include "core/net/upload_rules.h"
#include "core/text/ordered_json.h"

#include <QJsonDocument>

namespace korvath {

using namespace Qt::StringLiterals;

QCoro::Task<> PortalClient::uploadProfileImage(QByteArray picture)
{
    // The member's own picture: this copy is zeroed however the upload ends.
    const WipedOnExit wipe(picture);
    // Checked before the body is built, so an oversized picture costs no request.
    if (!profileImageSizeAllowed(picture.size()))
        throw PortalFailure(u"تصویر باید کمتر از دو مگابایت باشد."_s);
    RequestOptions options;
    options.authenticated = true;
    options.retry = false;
    options.multipart = std::make_shared<const MultipartBody>(profileImageBody(uploadBoundary(kProfileBoundaryPrefix), picture));
    const OwnerGuard alive(this);
    co_await alive(request("POST", u"ProfileImage/Upload"_s, options));
    // Reached only when the upload succeeded; the higher version and the signal tell the screens
    // that the picture they hold is out of date.
    ++m_profileImageVersion;
    Q_EMIT changed();
}

// Counts as a picture change too: the version rises exactly as after an upload.
QCoro::Task<> PortalClient::removeProfileImage()
{
    RequestOptions options;
    options.authenticated = true;
    options.retry = false;
    const OwnerGuard alive(this);
    co_await alive(request("POST", u"ProfileImage/Remove"_s, options));
    ++m_profileImageVersion;
    Q_EMIT changed();
}

// Uploads an image to a content folder and returns the path the server gave it. Extension,
// permission, size and folder are all checked first and share one message. No member is used after
// the request, so no owner guard is needed.
QCoro::Task<QString> PortalClient::uploadCmsImage(QString folderPath, QByteArray picture, QString extension)
{
    const std::optional<QByteArray> contentType = cmsImageContentType(extension);
    if (!contentType || !adminAllows(Permission::mediaUpload) || !cmsImageSizeAllowed(picture.size())
        || !cmsFolderPathAllowed(folderPath))
        throw PortalFailure(u"تصویر یا دسترسی بارگذاری معتبر نیست."_s);
    RequestOptions options;
    options.authenticated = true;
    options.retry = false;
    options.multipart = std::make_shared<const MultipartBody>(
        cmsImageBody(uploadBoundary(kCmsBoundaryPrefix), folderPath, picture, extension, *contentType));
    const Reply reply = co_await request("POST", u"FileManager/Upload"_s, options);
    const QJsonValue path = reply.data.toObject().value(u"path"_s);
    // An answer that is not an object gave an empty one above, so its path is no string. A path
    // must also lie in the expected folder: "/files/cms/a.png" is accepted, "/files/a.png" is
    // refused.
    if (!reply.data.isObject() || !path.isString() || !path.toString().startsWith(u"/files/cms/"_s))
        throw PortalFailure(u"مسیر تصویر بارگذاری‌شده تأیید نشد."_s);
    co_return path.toString();
}

// Checks the metadata, permission and size, works out the file extension from the declared content
// type, then sends both parts and returns the server's answer unchanged.
QCoro::Task<QJsonValue> PortalClient::uploadCorporateDocument(OrderedJson metadata, QByteArray document)
{
    // This copy of the document is zeroed however the upload ends.
    const WipedOnExit wipe(document);
    if (!metadata.is_object())
        throw PortalFailure(u"فایل یا دسترسی بارگذاری معتبر نیست."_s);
    // Serialised once, so the text that is checked is the very text that is sent and that the
    // boundary is made from.
    const QByteArray metadataJson = orderedJsonText(metadata);
    if (!adminAllows(Permission::documentsUpload) || !documentSizeAllowed(document.size())
        || !documentMetadataAllowed(metadataJson))
        throw PortalFailure(u"فایل یا دسترسی بارگذاری معتبر نیست."_s);
    // Stays empty when "data" or its "contentType" is missing or has another type;
    // documentExtension() then decides on the empty text. With
    // {"data":{"contentType":"application/pdf"}} it becomes "application/pdf".
    QString contentType;
    const auto data = metadata.find("data");
    if (data != metadata.end() && data->is_object()) {
        const auto type = data->find("contentType");
        if (type != data->end() && type->is_string())
            contentType = QString::fromStdString(type->get<std::string>());
    }
    // The extension comes from the declared type, not from a file name, and a type without one
    // stops the upload.
    const std::optional<QString> extension = documentExtension(contentType);
    if (!extension)
        throw PortalFailure(u"نوع سند مجاز نیست."_s);
    RequestOptions options;
    options.authenticated = true;
    options.retry = false;
    // The metadata names the request (its id, token and the file's digest): a follow-up of the
    // same upload goes out byte for byte, boundary included.
    options.multipart = std::make_shared<const MultipartBody>(corporateDocumentBody(
        requestBoundary(kDocumentBoundaryPrefix, metadataJson), metadataJson, document, *extension, contentType.toUtf8()));
    const Reply reply = co_await request("POST", u"CorporateDocument/Upload"_s, std::move(options));
    co_return reply.data;
}

} // namespace korvath
