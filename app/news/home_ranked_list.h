#pragma once

#include "core/kit/rounded_surface.h"
#include "core/net/news_article.h"
#include "core/kit/card_button.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace korvath {

class KitButton;
class NetworkArtwork;
class PortalClient;
class TextBlock;

// One row of a ranked list: title and date at the start, a 76 × 76 thumbnail at the end; a
// tap anywhere opens the article.
class HomeRankedArticle : public CardButton
{
    Q_OBJECT

public:
    HomeRankedArticle(PortalClient *client, NewsArticle article, QWidget *parent = nullptr);

    const NewsArticle &article() const { return m_article; }
    TextBlock *titleBlock() const { return m_title; }
    QString dateText() const { return m_dateText; }
    // Null when the article has no usable picture address.
    NetworkArtwork *artwork() const { return m_artwork; }

private:
    PortalClient *m_client;
    NewsArticle m_article;
    TextBlock *m_title;
    QString m_dateText;
    NetworkArtwork *m_artwork = nullptr;
};

// A compact list of articles on one tinted card: the first three rows, three more per press
// of "نمایش بیشتر", back to three after the last step ("نمایش کمتر").
class HomeRankedList : public RoundedSurface
{
    Q_OBJECT

public:
    HomeRankedList(PortalClient *client, QList<NewsArticle> articles, QWidget *parent = nullptr);

    static constexpr int step = 3;

    // The state's row count (may exceed the number of articles).
    int rowCount() const { return m_rows; }
    // Rows shown now.
    QList<HomeRankedArticle *> visibleRows() const;
    // Null when the list holds three articles or fewer.
    KitButton *moreButton() const { return m_more; }

    // Runs what a press of the button does.
    void toggle();

private:
    void apply();

    PortalClient *m_client;
    QList<NewsArticle> m_articles;
    int m_rows = step;
    QVBoxLayout *m_column;
    QList<HomeRankedArticle *> m_built;
    QList<QWidget *> m_dividers;
    KitButton *m_more = nullptr;
};

} // namespace korvath
