#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QIODevice>
#include <QString>
#include <QVariant>

#include <optional>

namespace korvath {

// A private file the user picked: its bytes, its name and the content type its extension
// gives ("application/pdf", "image/png", "image/jpeg" or "image/webp"). Whoever keeps the bytes
// zeroes them when it lets go of them (wipeBytes).
struct PickedPrivateFile
{
    QByteArray bytes;
    QString fileName;
    QString contentType;
};

inline constexpr qint64 privateImageLimit = 2097152;
inline constexpr qint64 privateDocumentLimit = 8388608;

// Lets the user choose an image (PNG, JPEG, WebP) or a document (PDF, PNG, JPEG) through the
// host's open dialog; nothing when the user cancels. A chosen path is measured before it is
// read, so an oversized file is never loaded. Size, extension and leading bytes are checked;
// every refusal is a PortalFailure with its text, and the refused bytes are zeroed; a failure
// of the host's call reaches the caller unchanged.
QCoro::Task<std::optional<PickedPrivateFile>> pickPrivateFile(bool imageOnly = false);

// The checks of a picked file, on bytes already read (the host's map reply, or a path's
// content): throws the PortalFailure of the first check that fails, after zeroing the bytes.
// It decodes a picture whole: call it, and the two below, on the photo decoder's pool, as
// pickPrivateFile does.
PickedPrivateFile checkedPrivateFile(QByteArray bytes, QString fileName, bool imageOnly);

// The bytes of an opened file, read no further than the use's limit plus one byte (so a file
// that grew since it was measured fails the size check), then checked as above.
PickedPrivateFile readPrivateFile(QIODevice &file, QString fileName, bool imageOnly);

// The host's reply to "pickImage" / "pickDocument" turned into a checked file; none for a
// cancelled dialog.
std::optional<PickedPrivateFile> privateFileFromReply(const QVariant &reply, bool imageOnly);

} // namespace korvath
