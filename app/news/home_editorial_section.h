#pragma once

#include "core/net/news_article.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace korvath {

class DataSection;
class HomeFeed;
class HomeSectionHeading;

// A titled home section over one of the home feed's editorial lists: featured posts as a
// sideways carousel of large tiles (one post: a single large tile), the other lists as a
// ranked list. Loads once per instance through a DataSection; its retry first makes the feed
// forget the list.
class HomeEditorialSection : public QWidget
{
    Q_OBJECT

public:
    HomeEditorialSection(std::shared_ptr<HomeFeed> feed, QString feedKey, QString title, QString icon, QString key,
                         QWidget *parent = nullptr);

    QString feedKey() const { return m_feedKey; }
    HomeSectionHeading *heading() const { return m_heading; }
    DataSection *section() const { return m_section; }

    // Width of a carousel tile for an available width: 94 %, clamped to 240..420.
    static int carouselTileWidth(int availableWidth);
    // Height of the carousel that fits the tallest of the articles' tiles without clipping.
    static int carouselHeight(const QList<NewsArticle> &articles, int tileWidth, qreal textScale);

private:
    QWidget *build(const QList<NewsArticle> &articles);

    std::shared_ptr<HomeFeed> m_feed;
    QString m_feedKey;
    QString m_icon;
    HomeSectionHeading *m_heading;
    DataSection *m_section;
};

} // namespace korvath
