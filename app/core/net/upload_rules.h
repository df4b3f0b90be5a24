#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace korvath {

// The checks every upload makes before anything is sent.

inline constexpr qsizetype kProfileImageMaxBytes = 2'097'152;
inline constexpr qsizetype kCmsImageMaxBytes = 10'485'760;
inline constexpr qsizetype kCmsFolderPathMaxLength = 512;
inline constexpr qsizetype kDocumentMaxBytes = 8'388'608;
inline constexpr qsizetype kDocumentMetadataMaxBytes = 16'384;

// Boundary prefixes, completed by uploadBoundary.
inline constexpr QStringView kProfileBoundaryPrefix = u"vesk-profile-";
inline constexpr QStringView kCmsBoundaryPrefix = u"vesk-";
inline constexpr QStringView kDocumentBoundaryPrefix = u"vesk-document-";

bool profileImageSizeAllowed(qsizetype size);
bool cmsImageSizeAllowed(qsizetype size);
// At most 512 UTF-16 code units and no line break (it goes into a form field).
bool cmsFolderPathAllowed(const QString &path);
bool documentSizeAllowed(qsizetype size);
// The length of the metadata's JSON text, counted in UTF-8 bytes.
bool documentMetadataAllowed(const QByteArray &metadataJsonUtf8);

// Whether the bytes are a picture (JPEG, PNG or WebP, as their signature says, read by that
// type's decoder alone) that decodes without error at the size its header states, read to the
// end: a file that only begins like a picture, or one cut short, is not. A GIF, which no upload
// takes, is refused by its signature, undecoded. A JPEG decoder fills a missing tail with grey
// and only warns, so a JPEG must also reach its end-of-image marker. Decoding is bound by the
// program's image allocation limit. On the photo decoder's pool, as photoDecodesWhole: never on
// the UI thread.
bool pictureDecodesWhole(const QByteArray &bytes);

// The content type of a media-library picture; the extension is matched exactly ("JPG" is
// unknown).
std::optional<QByteArray> cmsImageContentType(const QString &extension);
// The file extension of an allowed document type.
std::optional<QString> documentExtension(const QString &contentType);
// The same for the text at "data"."contentType" of a document's metadata; none when it is
// missing or not a text.
std::optional<QString> documentExtension(const QJsonObject &metadata);

} // namespace korvath
