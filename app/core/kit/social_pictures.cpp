/*
 * Gives a channel, by its asset key, a badge colour and a white picture. The picture is drawn from
 * a packaged SVG where one exists and parses, otherwise from an icon symbol looked up by the same
 * key. Both lookup tables are built on first use and kept; a key missing from them yields no
 * colour but still a general symbol.
 */
#include "core/kit/social_pictures.h"

#include "core/kit/icons.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace korvath {

using namespace Qt::StringLiterals;

std::optional<QColor> socialBadgeColor(const QString &asset)
{
    static const QHash<QString, QColor> colors{
        {u"telegram"_s, QColor(0x16, 0x81, 0xB3)}, {u"bale"_s, QColor(0x08, 0x76, 0x49)},
        {u"rubika"_s, QColor(0x17, 0x69, 0xA6)},   {u"rubino"_s, QColor(0xB6, 0x34, 0x68)},
        {u"instagram"_s, QColor(0xA9, 0x34, 0x79)}, {u"youtube"_s, QColor(0xC9, 0x25, 0x2A)},
        {u"aparat"_s, QColor(0xC5, 0x26, 0x55)},   {u"x"_s, QColor(0x17, 0x29, 0x3B)},
        {u"rss"_s, QColor(0xA9, 0x56, 0x09)},
    };
    const auto found = colors.constFind(asset);
    if (found == colors.constEnd())
        return std::nullopt;
    return *found;
}

QString socialPicturePath(const QString &asset)
{
    return u":/brands/"_s + asset + u".svg"_s;
}

QString socialStandInSymbol(const QString &asset)
{
    static const QHash<QString, QString> symbols{
        {u"telegram"_s, u"round/send"_s},          {u"bale"_s, u"round/chat"_s},
        {u"rubika"_s, u"round/chat_bubble"_s},     {u"rubino"_s, u"round/photo_library"_s},
        {u"instagram"_s, u"round/photo_camera"_s}, {u"youtube"_s, u"round/smart_display"_s},
        {u"aparat"_s, u"round/play_circle"_s},     {u"x"_s, u"round/tag"_s},
        {u"rss"_s, u"round/rss_feed"_s},
    };
    return symbols.value(asset, u"round/public"_s);
}

QPixmap socialChannelPicture(const QString &asset, int size, qreal devicePixelRatio)
{
    const QString packaged = socialPicturePath(asset);
    if (QFile::exists(packaged)) {
        QSvgRenderer renderer(packaged);
        if (renderer.isValid()) {
            // Drawn at the size it is shown, then made white, keeping its shape's edges.
            const int pixels = qMax(1, qRound(size * devicePixelRatio));
            // Device pixels: size 24 at a ratio of 1.5 gives 36. The floor of 1 keeps a zero size
            // from making a null image, which could not be painted on.
            QImage white(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            white.fill(Qt::transparent);
            QPainter paint(&white);
            paint.setRenderHint(QPainter::Antialiasing);
            renderer.render(&paint, QRectF(0, 0, pixels, pixels));
            // SourceIn keeps the alpha already drawn and replaces only the colour, so
            // half-transparent edge pixels turn half-transparent white.
            paint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            paint.fillRect(white.rect(), Qt::white);
            paint.end();
            QPixmap picture = QPixmap::fromImage(white);
            // Without the ratio, the 36 pixels of that example would show as 36 logical pixels
            // instead of 24.
            picture.setDevicePixelRatio(devicePixelRatio);
            return picture;
        }
    }
    // Reached both when the file is absent and when it is no valid SVG.
    return iconPixmap(socialStandInSymbol(asset), Qt::white, size, devicePixelRatio);
}

} // namespace korvath
