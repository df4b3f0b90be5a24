/*
 * Builds the outlet's list of public channels from the current configuration and keeps it in
 * function-local statics, so calls return the same list until the site origin or the channel
 * addresses differ from those it was built for.
 */
#include "news/social_links.h"

#include "core/state/app_config.h"

#include <QHash>

namespace korvath {

using namespace Qt::StringLiterals;

const QList<SocialLink> &socialLinks()
{
    // Rebuilt when the configuration changes (tests switch configurations).
    static QString builtForOrigin;
    static QHash<QString, QString> builtForChannels;
    static QList<SocialLink> links;
    const AppConfig &config = AppConfig::current();
    const QString &origin = config.publicSiteOrigin;
    if (links.isEmpty() || builtForOrigin != origin || builtForChannels != config.channelAddresses) {
        builtForOrigin = origin;
        builtForChannels = config.channelAddresses;
        // A service without a configured address gets an empty url but keeps its entry, so the
        // list's length and order do not depend on the configuration.
        auto channel = [&config](const QString &asset) { return config.channelAddresses.value(asset); };
        links = {
            {std::nullopt, u"وب‌سایت کوروات"_s, origin},
            {u"telegram"_s, u"تلگرام"_s, channel(u"telegram"_s)},
            {u"bale"_s, u"بله"_s, channel(u"bale"_s)},
            {u"rubika"_s, u"روبیکا"_s, channel(u"rubika"_s)},
            {u"rubino"_s, u"روبینو"_s, channel(u"rubino"_s)},
            {u"instagram"_s, u"اینستاگرام"_s, channel(u"instagram"_s)},
            {u"youtube"_s, u"یوتیوب"_s, channel(u"youtube"_s)},
            {u"aparat"_s, u"آپارات"_s, channel(u"aparat"_s)},
            {u"x"_s, u"ایکس"_s, channel(u"x"_s)},
            {u"rss"_s, u"خوراک خبری"_s, origin + u"/rss.xml"_s},
        };
    }
    // The reference outlives a configuration change, but the next call after one replaces the
    // entries behind it.
    return links;
}

} // namespace korvath
