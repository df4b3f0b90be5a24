#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace korvath {

class PortalClient;

// How long the slider waits for its sources.
inline constexpr std::chrono::milliseconds slideLoadLimit{30000};

// The slider's two sources: the urgent posts and the site's slider entries, each none when
// its fetch failed.
struct SlideSources
{
    std::optional<QList<QJsonObject>> urgent;
    std::optional<QList<QJsonObject>> entries;
};

// The slides built from the sources, and whether the load got nothing at all.
struct SlideSet
{
    QList<QJsonObject> slides;
    bool failed = false;

    static constexpr int maxSlides = 16;
    // Urgent posts with an integer id become slides of their own; the slider entries follow as
    // they are; only the first 16 are kept.
    static SlideSet build(const SlideSources &sources);
};

// Both sources fetched at once; never fails.
QCoro::Task<SlideSources> fetchSlideSources(PortalClient *client);

// Where a slide's link leads.
struct SlideTarget
{
    enum Kind { Ignored, Article, Outside };
    Kind kind = Ignored;
    qint64 articleId = 0;
    QString address;

    // Resolves the link against the public site: an https link (port 443, no user
    // information) to a post of the site opens its article, any other https link goes
    // outside, anything else is ignored.
    static SlideTarget resolve(const QString &link);
};


// A slide's member as text: a string as it is, a number without a needless fraction, a
// boolean as "true" or "false", anything else empty.
QString slideText(const QJsonValue &value);
// The slide's subtitle, or its description when it has none.
QString slideDescription(const QJsonObject &slide);

} // namespace korvath
