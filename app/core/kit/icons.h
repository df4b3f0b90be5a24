#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace korvath {

// Material icons compiled into the resources as ":/icons/<style>/<name>.svg" (see
// assets/icons.txt). Names read "round/home" or "outlined/inbox".

// An icon drawn in one colour at whatever size it is asked for; disabled it is drawn at 38 %.
QIcon themedIcon(const QString &name, const QColor &color);

// The icon rendered square at `size` logical pixels, tinted to the colour. Cached; a null
// pixmap when the icon is unknown.
QPixmap iconPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);

} // namespace korvath
