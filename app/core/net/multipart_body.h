#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace korvath {

// A multipart/form-data body written byte for byte (RFC 7578): each part is "--boundary",
// its header lines and an empty line, then its content; parts are separated by CR LF and
// the body ends with CR LF "--boundary--" CR LF.
//
// Names, file names and content types go into header lines, so any of them holding CR, LF
// or (for the quoted names) a double quote is refused with std::invalid_argument rather than
// let a value forge a header. Content holding "--boundary" is refused too: it would end its
// part early.
//
// The parts may hold a private file: the body has one owner (it moves, it is never copied)
// and overwrites them with zeros when it goes; bytes() hands out a copy of its own, in one
// buffer of the exact size, which its taker zeroes in turn.
class MultipartBody
{
public:
    // Throws std::invalid_argument unless the boundary is 1 to 70 characters of the set
    // RFC 2046 allows, not ending in a space.
    explicit MultipartBody(QString boundary);
    ~MultipartBody();
    MultipartBody(const MultipartBody &) = delete;
    MultipartBody &operator=(const MultipartBody &) = delete;
    MultipartBody(MultipartBody &&) noexcept = default;
    MultipartBody &operator=(MultipartBody &&other) noexcept;

    // A text field. It has no Content-Type line, so the receiver takes it as text/plain;
    // the value is written as UTF-8.
    void addText(const QString &name, const QString &value);
    // A file field: Content-Disposition with a file name, then Content-Type.
    void addFile(const QString &name, const QString &fileName, const QByteArray &contentType,
                 const QByteArray &bytes);
    // A field with a content type but no file name (the JSON metadata of a document).
    void addPart(const QString &name, const QByteArray &contentType, const QByteArray &bytes);

    const QString &boundary() const noexcept { return m_boundary; }
    // "multipart/form-data; boundary=…", the value of the request's Content-Type header.
    QByteArray contentType() const;
    QByteArray bytes() const;

private:
    void append(const QString &name, const QString *fileName, const QByteArray *contentType,
                const QByteArray &content);

    QString m_boundary;
    QByteArray m_delimiter;
    QList<QByteArray> m_parts;
};

// A boundary of its own for one upload: the prefix, then the current time of the application
// clock in microseconds since the epoch (the clock counts milliseconds, so the last three
// digits are zeros).
QString uploadBoundary(QStringView prefix);
// A boundary for an upload that may go out again as it is (the follow-up of one whose outcome is
// unknown): the prefix, then the first 40 hexadecimal digits of the SHA-256 of what names the
// request (its metadata). The same request takes the same boundary, so it is resent byte for
// byte; another request takes another.
QString requestBoundary(QStringView prefix, const QByteArray &request);

// The bodies of the three uploads, parts in the order the server reads them.
// "file": "profile-image", application/octet-stream.
MultipartBody profileImageBody(const QString &boundary, const QByteArray &picture);
// "path": the folder path; "file": "<boundary>.<extension>" of the given type.
MultipartBody cmsImageBody(const QString &boundary, const QString &folderPath, const QByteArray &picture,
                           const QString &extension, const QByteArray &contentType);
// "metadata": application/json, the metadata's JSON text; "file": "document.<extension>".
MultipartBody corporateDocumentBody(const QString &boundary, const QByteArray &metadataJson,
                                    const QByteArray &document, const QString &extension,
                                    const QByteArray &contentType);

} // namespace korvath
