/*
 * Renders SVG icons from the resources into single-colour pixmaps. Both ways in end at iconPixmap,
 * which looks in a shared cache before it renders: widgets call it directly, while themedIcon
 * wraps a name and colour in an icon engine that calls it for whatever size and mode Qt requests.
 */
#include "core/kit/icons.h"

#include <QCache>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

QString resourcePath(const QString &name)
{
    return u":/icons/"_s + name + u".svg"_s;
}

class TintedIconEngine : public QIconEngine
{
public:
    TintedIconEngine(QString name, QColor color) : m_name(std::move(name)), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = qMin(rect.width(), rect.height());
        // The icon stays square and centred: a rectangle of 40 by 20 gets a side of 20, drawn 10
        // in from the left.
        const QPixmap image = scaledPixmap(QSize(side, side), mode, state, ratio);
        const QRect target(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawPixmap(target, image);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QColor color = m_color;
        // The colour's own alpha is scaled, so 0.5 becomes 0.19. Alpha is part of the cache key,
        // which keeps the disabled picture apart from the normal one.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        return iconPixmap(m_name, color, qMin(size.width(), size.height()), scale);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return QSize(side, side);
    }

    QIconEngine *clone() const override { return new TintedIconEngine(m_name, m_color); }
    QString key() const override { return u"korvath-tinted"_s; }
    QString iconName() override { return m_name; }
    bool isNull() override { return !QFile::exists(resourcePath(m_name)); }

private:
    QString m_name;
    QColor m_color;
};

} // namespace

QIcon themedIcon(const QString &name, const QColor &color)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TintedIconEngine(name, color));
}

QPixmap iconPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    if (size <= 0 || devicePixelRatio <= 0)
        return {};
    // Each entry has the default cost of 1, so the cache holds up to 400 pixmaps whatever their
    // size.
    static QCache<QString, QPixmap> cache(400);
    // Everything that changes the pixels must be in the key, or one caller would be handed
    // another's picture.
    const QString key = name + u'|' + QString::number(color.rgba(), 16) + u'|' + QString::number(size) + u'|'
                        + QString::number(devicePixelRatio);
    if (const QPixmap *cached = cache.object(key))
        return *cached;

    QSvgRenderer renderer(resourcePath(name));
    // A failed load is not cached, so an unknown name is tried again on each call.
    if (!renderer.isValid())
        return {};
    // Size 20 at ratio 1.5 gives 30 pixels; the minimum of 1 keeps a tiny product from rounding to
    // an empty pixmap.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap image(pixels, pixels);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied into the cache.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // Keep the shape, replace its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    // Set only after painting, so that the drawing above works in plain pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    // The cache owns this copy and may drop it later; the returned pixmap does not depend on it.
    cache.insert(key, new QPixmap(image));
    return image;
}

} // namespace korvath
