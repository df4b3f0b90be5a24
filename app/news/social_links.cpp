#include "news/social_links.h"

#include "core/state/app_config.h"
#include "core/kit/icons.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>

namespace korvath {

using namespace Qt::StringLiterals;

const QList<SocialLink> &socialLinks()
{
    // Rebuilt when the configured origin changes (tests switch configurations).
    static QString builtFor;
    static QList<SocialLink> links;
    const QString origin = AppConfig::current().publicSiteOrigin;
    if (links.isEmpty() || builtFor != origin) {
        builtFor = origin;
        // The outside channels' addresses are build settings; these stand in for them.
        links = {
            {std::nullopt, u"وب‌سایت کوروات"_s, origin},
            {u"telegram"_s, u"تلگرام"_s, u"https://telegram.example/korvath"_s},
            {u"bale"_s, u"بله"_s, u"https://bale.example/korvath"_s},
            {u"rubika"_s, u"روبیکا"_s, u"https://rubika.example/korvath"_s},
            {u"rubino"_s, u"روبینو"_s, u"https://rubino.example/korvath"_s},
            {u"instagram"_s, u"اینستاگرام"_s, u"https://instagram.example/korvath"_s},
            {u"youtube"_s, u"یوتیوب"_s, u"https://youtube.example/@korvath"_s},
            {u"aparat"_s, u"آپارات"_s, u"https://aparat.example/korvath"_s},
            {u"x"_s, u"ایکس"_s, u"https://x.example/korvath"_s},
            {u"rss"_s, u"خوراک خبری"_s, origin + u"/rss.xml"_s},
        };
    }
    return links;
}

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
    return u":/assets/social/"_s + asset + u".png"_s;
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
        const QPixmap picture(packaged);
        if (!picture.isNull()) {
            QImage white = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tint(&white);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(white.rect(), Qt::white);
            tint.end();
            QPixmap scaled = QPixmap::fromImage(white).scaled(QSize(size, size) * devicePixelRatio, Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation);
            scaled.setDevicePixelRatio(devicePixelRatio);
            return scaled;
        }
    }
    return iconPixmap(socialStandInSymbol(asset), Qt::white, size, devicePixelRatio);
}

} // namespace korvath
