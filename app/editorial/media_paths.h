#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvath {

class PortalClient;

// The media library's reading of the file store's paths.

// The folder above: the path without its last "/" piece ("/files/cms/x" → "/files/cms",
// "/files" → the root, which is empty).
QString mediaParentFolder(const QString &path);

// Whether a listed folder may be opened: "/files/cms" or a path under it, without a ".."
// piece, a backslash or a control character, short enough to upload into.
bool mediaFolderOpenable(const QString &path);

// Whether a listed file is a picture the library shows and offers: under "/files/cms/", named
// with a picture's extension (jpg, jpeg, png, gif, webp, bmp in any case), and with an address.
bool isMediaPicture(const QString &path, const PortalClient *client);

// The upload extension of a picture told by its first bytes: "jpg", "png" or "webp"; none
// for anything else.
std::optional<QString> sniffedPictureExtension(const QByteArray &bytes);

} // namespace korvath
