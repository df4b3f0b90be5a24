#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>

#include <optional>

namespace korvath {

// One public channel of the outlet.
struct SocialLink
{
    // Key of the service's icon and colour; none for the web site.
    std::optional<QString> asset;
    // Shown to the user.
    QString name;
    // An https address without user information.
    QString url;
};

// The ten public channels, in the order the about page's grid and the home card show them:
// the web site first, the news feed last. Follows the configured public site origin.
const QList<SocialLink> &socialLinks();

// The badge colour of a service's asset key; none for an unknown key.
std::optional<QColor> socialBadgeColor(const QString &asset);

// The packaged brand icon of a service (":/brands/" + asset + ".svg"), which may be absent.
QString socialPicturePath(const QString &asset);
// The neutral symbol that stands in for a service without a brand icon.
QString socialStandInSymbol(const QString &asset);
// The white picture of a service at `size` logical pixels: its brand icon drawn white, else
// its stand-in symbol.
QPixmap socialChannelPicture(const QString &asset, int size, qreal devicePixelRatio);

} // namespace korvath
