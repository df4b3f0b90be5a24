#include "news/social_links.h"

#include "core/app_config.h"

#include <QHash>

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

} // namespace korvath
