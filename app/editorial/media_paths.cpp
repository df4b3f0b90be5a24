#include "editorial/media_paths.h"

#include "core/net/portal_client.h"
#include "core/net/upload_rules.h"

#include <QRegularExpression>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString cmsRoot = u"/files/cms"_s;

} // namespace

QString mediaParentFolder(const QString &path)
{
    QStringList pieces = path.split(u'/');
    pieces.removeLast();
    return pieces.join(u'/');
}

bool mediaFolderOpenable(const QString &path)
{
    if (path != cmsRoot && !path.startsWith(cmsRoot + u'/'))
        return false;
    if (!cmsFolderPathAllowed(path) || path.contains(u'\\'))
        return false;
    for (QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    const QStringList pieces = path.split(u'/');
    return !pieces.contains(u".."_s) && !pieces.contains(u"."_s);
}

bool isMediaPicture(const QString &path, const PortalClient *client)
{
    static const QRegularExpression pictureName(u"\\.(jpe?g|png|gif|webp|bmp)$"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    return path.startsWith(u"/files/cms/"_s) && pictureName.match(path).hasMatch() && client
        && client->imageUri(path).has_value();
}

std::optional<QString> sniffedPictureExtension(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return u"jpg"_s;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return u"png"_s;
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return u"webp"_s;
    return std::nullopt;
}

} // namespace korvath
