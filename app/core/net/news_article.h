#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// Its dates are read with the one strict ISO 8601 reader.
#include "core/text/iso_date_time.h"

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

} // namespace korvath
