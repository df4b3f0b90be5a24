#pragma once

#include <QList>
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

} // namespace korvath
