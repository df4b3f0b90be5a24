#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace korvath {

// One post as the news screens show it.
struct NewsArticle
{
    qint64 id = 0;
    QString title;
    QString lead;
    // A reference for PortalClient::imageUri, not yet an address.
    QString imageUrl;
    // The body HTML.
    QString content;
    // With a zone in the text: that instant, in UTC. Without one: the wall-clock time as
    // written, in local time. A date alone is local midnight.
    std::optional<QDateTime> publishDate;
    // The whole post object, for pages that read further keys.
    QJsonObject json;

    // Throws std::invalid_argument when "id" is not a number.
    static NewsArticle fromJson(const QJsonObject &json);
};

struct NewsPageResult
{
    QList<NewsArticle> items;
    int totalPages = 0;
};

// An ISO 8601 calendar date, optionally followed ("T", "t" or a space) by a time of hours,
// minutes, seconds and a fraction (extended or basic form) and a zone ("Z", ±HH, ±HHMM or
// ±HH:MM). Out-of-range fields are refused, not carried over. None when the text is anything
// else.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

} // namespace korvath
