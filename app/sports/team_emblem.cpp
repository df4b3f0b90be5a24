/*
 * Shows a team's emblem in one of three ways, chosen once in the constructor. The club's own
 * picture is painted by paintEvent(), while a network logo or a shield icon is a child widget in
 * the layout.
 */
#include "sports/team_emblem.h"

#include "core/kit/icon_view.h"
#include "core/kit/network_artwork.h"
#include "sports/fixture_record.h"

#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QWidget *emblemShield(int shieldSize)
{
    auto *shield = new IconView(u"outlined/shield"_s, shieldSize, [](const Theme &t) { return t.colors.onSurfaceVariant; });
    shield->setObjectName(u"team-shield"_s);
    return shield;
}

const QPixmap &clubEmblemPixmap()
{
    // Loaded on first use and then shared by all emblems. A QPixmap needs the running GUI
    // application, so this can't become a global.
    static const QPixmap emblem(QString::fromLatin1(TeamEmblem::clubEmblem));
    return emblem;
}

} // namespace

TeamEmblem::TeamEmblem(const QString &name, const QJsonValue &logo, int size, int decodeWidth, int shieldSize,
                       QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The name is tested before the logo, so the club's own picture wins even when a logo address
    // is given.
    if (isClubTeamName(name)) {
        m_kind = Kind::Club;
        return;
    }
    const std::optional<QUrl> address = sportsHttpsAddress(logo);
    if (!address) {
        m_kind = Kind::Shield;
        box->addWidget(emblemShield(shieldSize), 0, Qt::AlignCenter);
        return;
    }
    m_kind = Kind::Logo;
    m_logo = address->toString(QUrl::FullyEncoded);
    NetworkArtwork::Options options;
    options.decorative = true;
    options.excludeFromSemantics = true;
    options.fit = ArtworkFit::Contain;
    options.width = size;
    options.height = size;
    options.cacheWidth = decodeWidth;
    // Runs after the constructor has returned, so it captures the size by value.
    options.errorBuilder = [shieldSize] { return emblemShield(shieldSize); };
    box->addWidget(new NetworkArtwork(m_logo, options));
}

void TeamEmblem::paintEvent(QPaintEvent *)
{
    if (m_kind != Kind::Club)
        return;
    const QPixmap &emblem = clubEmblemPixmap();
    if (emblem.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fits the picture inside the widget and centres it: 200 by 100 in a box of 40 becomes 40 by
    // 20, drawn 10 from the top.
    const QSizeF shown = QSizeF(emblem.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    painter.drawPixmap(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), emblem,
                       QRectF(emblem.rect()));
}

} // namespace korvath
