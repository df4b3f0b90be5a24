#include "core/net/multipart_body.h"

#include "core/net/byte_wipe.h"
#include "core/state/clock.h"

#include <QCryptographicHash>

#include <stdexcept>
#include <string>

namespace korvath {

namespace {

constexpr char kCrLf[] = "\r\n";

bool isBoundaryCharacter(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return QStringView(u"'()+_,-./:=? ").contains(QChar(c));
}

void requireHeaderSafe(QStringView value, bool quoted, const char *what)
{
    for (const QChar c : value) {
        if (c == u'\r' || c == u'\n' || (quoted && c == u'"'))
            throw std::invalid_argument(std::string("multipart: unsafe character in the ") + what);
    }
}

void requireHeaderSafe(const QByteArray &value, const char *what)
{
    if (value.isEmpty() || value.contains('\r') || value.contains('\n'))
        throw std::invalid_argument(std::string("multipart: unusable ") + what);
}

} // namespace

MultipartBody::MultipartBody(QString boundary)
    : m_boundary(std::move(boundary))
{
    if (m_boundary.isEmpty() || m_boundary.size() > 70 || m_boundary.endsWith(u' '))
        throw std::invalid_argument("multipart: unusable boundary");
    for (const QChar c : m_boundary) {
        if (!isBoundaryCharacter(c.unicode()))
            throw std::invalid_argument("multipart: unusable boundary");
    }
    m_delimiter = "--" + m_boundary.toLatin1();
}

MultipartBody::~MultipartBody()
{
    for (QByteArray &part : m_parts)
        wipeBytes(part);
}

MultipartBody &MultipartBody::operator=(MultipartBody &&other) noexcept
{
    if (this != &other) {
        for (QByteArray &part : m_parts)
            wipeBytes(part);
        m_boundary = std::move(other.m_boundary);
        m_delimiter = std::move(other.m_delimiter);
        m_parts = std::move(other.m_parts);
    }
    return *this;
}

void MultipartBody::addText(const QString &name, const QString &value)
{
    append(name, nullptr, nullptr, value.toUtf8());
}

void MultipartBody::addFile(const QString &name, const QString &fileName, const QByteArray &contentType,
                            const QByteArray &bytes)
{
    append(name, &fileName, &contentType, bytes);
}

void MultipartBody::addPart(const QString &name, const QByteArray &contentType, const QByteArray &bytes)
{
    append(name, nullptr, &contentType, bytes);
}

void MultipartBody::append(const QString &name, const QString *fileName, const QByteArray *contentType,
                           const QByteArray &content)
{
    requireHeaderSafe(name, true, "field name");
    if (fileName)
        requireHeaderSafe(*fileName, true, "file name");
    if (contentType)
        requireHeaderSafe(*contentType, "content type");
    if (content.contains(m_delimiter))
        throw std::invalid_argument("multipart: the content holds the boundary");

    QString head = QLatin1String("Content-Disposition: form-data; name=\"") + name + u'"';
    if (fileName)
        head += QLatin1String("; filename=\"") + *fileName + u'"';
    head += QLatin1String(kCrLf);

    QByteArray part = m_delimiter + kCrLf + head.toUtf8();
    if (contentType)
        part += "Content-Type: " + *contentType + kCrLf;
    part += kCrLf;
    part += content;
    m_parts.append(part);
}

QByteArray MultipartBody::contentType() const
{
    return "multipart/form-data; boundary=" + m_boundary.toLatin1();
}

QByteArray MultipartBody::bytes() const
{
    // Written into one buffer of the exact size: a buffer that grew would leave the parts it
    // held so far behind in the one it left, where nothing zeroes them.
    constexpr qsizetype lineEnd = sizeof(kCrLf) - 1;
    qsizetype size = m_delimiter.size() + 2 + lineEnd;
    for (const QByteArray &part : m_parts)
        size += part.size() + lineEnd;
    QByteArray body;
    body.reserve(size);
    for (const QByteArray &part : m_parts) {
        body.append(QByteArrayView(part));
        body.append(kCrLf);
    }
    body.append(QByteArrayView(m_delimiter));
    body.append("--");
    body.append(kCrLf);
    return body;
}

QString uploadBoundary(QStringView prefix)
{
    const qint64 micros = Clock::current().nowMsecs() * 1000;
    return prefix.toString() + QString::number(micros);
}

QString requestBoundary(QStringView prefix, const QByteArray &request)
{
    const QByteArray digest = QCryptographicHash::hash(request, QCryptographicHash::Sha256).toHex().left(40);
    return prefix.toString() + QString::fromLatin1(digest);
}

MultipartBody profileImageBody(const QString &boundary, const QByteArray &picture)
{
    MultipartBody body(boundary);
    body.addFile(QStringLiteral("file"), QStringLiteral("profile-image"), QByteArrayLiteral("application/octet-stream"),
                 picture);
    return body;
}

MultipartBody cmsImageBody(const QString &boundary, const QString &folderPath, const QByteArray &picture,
                           const QString &extension, const QByteArray &contentType)
{
    MultipartBody body(boundary);
    body.addText(QStringLiteral("path"), folderPath);
    body.addFile(QStringLiteral("file"), boundary + u'.' + extension, contentType, picture);
    return body;
}

MultipartBody corporateDocumentBody(const QString &boundary, const QByteArray &metadataJson,
                                    const QByteArray &document, const QString &extension,
                                    const QByteArray &contentType)
{
    MultipartBody body(boundary);
    body.addPart(QStringLiteral("metadata"), QByteArrayLiteral("application/json"), metadataJson);
    body.addFile(QStringLiteral("file"), QLatin1String("document.") + extension, contentType, document);
    return body;
}

} // namespace korvath
