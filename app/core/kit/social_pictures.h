#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

#include <optional>

namespace korvath {

// The pictures and colours of the outlet's channels by their asset key ("telegram", "bale",
// …), shared by the about page, the home card and the shareholders' media statistics.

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
