#pragma once

#include "core/net/news_article.h"

#include <QPointer>
#include <QWidget>

namespace korvath {

class CardButton;
class NetworkArtwork;
class PortalClient;
class TextBlock;

// One story of a news list: the large lead story (photo over the full width, the title laid
// over it when it fits) or a row with a thumbnail, smaller on the home page (compact). A tap
// opens the article.
class NewsStoryCard : public QWidget
{
    Q_OBJECT

public:
    NewsStoryCard(PortalClient *client, NewsArticle article, bool lead, bool compact, QWidget *parent = nullptr);

    const NewsArticle &article() const { return m_article; }
    bool isLead() const { return m_lead; }
    bool isCompact() const { return m_compact; }
    CardButton *card() const { return m_card; }
    TextBlock *titleBlock() const { return m_title; }
    bool titleOverPhoto() const { return m_titleOverPhoto; }
    QString dateText() const { return m_dateText; }
    // Null without a photo address.
    NetworkArtwork *artwork() const { return m_artwork; }

    // Whether a lead story lays its title over its photo: with a photo, at a text scale up to 1.25.
    static bool laysTitleOverPhoto(bool hasPhoto, qreal textScale);
    // Height of a lead story's photo for a screen width: 60 %, clamped to 170..280.
    static int leadPhotoHeight(int screenWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *photo(const std::optional<QUrl> &address, int width, int height);
    // The date line under a thin line.
    QWidget *dateArea() const;
    // The lead story: the photo over the full width, then the title where it is not laid over
    // it, the lead and the date.
    void addLeadStory(const std::optional<QUrl> &address);
    // A row: the thumbnail beside the title and the date.
    void addStoryRow(const std::optional<QUrl> &address);

    PortalClient *m_client;
    NewsArticle m_article;
    bool m_lead;
    bool m_compact;
    bool m_titleOverPhoto = false;
    CardButton *m_card = nullptr;
    TextBlock *m_title = nullptr;
    QString m_dateText;
    NetworkArtwork *m_artwork = nullptr;
    QPointer<QWidget> m_photoBox;
};

} // namespace korvath
