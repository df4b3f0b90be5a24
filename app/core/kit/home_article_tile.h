#pragma once

#include "core/net/news_article.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace korvath {

class CardButton;
class KitButton;
class NetworkArtwork;
class PortalClient;
class TextBlock;

// The article card of the home page, the article page's related posts and the match preview:
// a featured form (16:9 picture, title and lead) or a compact one (thumbnail and title), a
// date line and a "مشاهده" button; the button or a tap anywhere on the card opens the article
// through the opener the reading area provides (installed by the shell).
// In a box of bounded height the footer sits at the bottom edge.
class HomeArticleTile : public QWidget
{
    Q_OBJECT

public:
    HomeArticleTile(PortalClient *client, NewsArticle article, bool featured, QWidget *parent = nullptr);

    const NewsArticle &article() const { return m_article; }
    bool isFeatured() const { return m_featured; }
    CardButton *card() const { return m_card; }
    TextBlock *titleBlock() const { return m_title; }
    // Null when the lead is not shown.
    TextBlock *leadBlock() const { return m_lead; }
    QString dateText() const { return m_dateText; }
    KitButton *viewButton() const { return m_view; }
    // Null without a picture address.
    NetworkArtwork *artwork() const { return m_artwork; }
    // Whether the compact form shows a thumbnail (and the gap before the text).
    bool hasThumbnail() const { return m_artwork != nullptr; }

    // How a tile opens its article (the reading area's article page). Without one a tap does
    // nothing.
    using ArticleOpener = std::function<void(const QWidget *from, PortalClient *client, qint64 articleId)>;
    static void setArticleOpener(ArticleOpener opener);

    // The space kept below the card.
    static constexpr int spaceBelow = 10;

private:
    void open();
    // The title, and under it the lead in the featured form, in a column of their own.
    QWidget *titleAndLead();
    // The featured form: the 16:9 picture area over the text.
    void addFeaturedPicture(QVBoxLayout *column, const std::optional<QUrl> &picture, QWidget *text);
    // The compact form: the thumbnail, where there is a picture, beside the text.
    void addThumbnailRow(QVBoxLayout *column, const std::optional<QUrl> &picture, QWidget *text);
    // The date line and the "مشاهده" button.
    void addFooter(QVBoxLayout *column);
    QWidget *pictureStandIn(int iconSize) const;

    PortalClient *m_client;
    NewsArticle m_article;
    bool m_featured;
    CardButton *m_card = nullptr;
    TextBlock *m_title = nullptr;
    TextBlock *m_lead = nullptr;
    QString m_dateText;
    KitButton *m_view = nullptr;
    NetworkArtwork *m_artwork = nullptr;
};

} // namespace korvath
