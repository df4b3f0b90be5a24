#pragma once

#include "news/article_body.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

namespace korvath {

class NetworkArtwork;
class PortalClient;

// A picture of an article: as wide as the column allows (never wider than the picture), its
// height following the picture's proportions, corners rounded. While it loads a quiet
// placeholder stands in; a picture that cannot be loaded shows a broken-picture box 100 high.
class ArticlePicture : public QWidget
{
    Q_OBJECT

public:
    ArticlePicture(const QString &address, const QString &label, QWidget *parent = nullptr);

    static constexpr int radius = 12;
    static constexpr int loadingHeight = 180;
    static constexpr int brokenHeight = 100;

    NetworkArtwork *artwork() const { return m_artwork; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSizeF shownSize(int width) const;

    NetworkArtwork *m_artwork;
};

// The column of an article body made from its blocks: video buttons, pictures (only those
// whose source gives an address on the API client) and selectable text, consecutive texts in
// one selectable run. Headings are 20 bold, other text 16, line height 2, 18 below each. A
// body that was cut ends with a line that says so and opens the article's public link.
class ArticleBodyView : public QWidget
{
    Q_OBJECT

public:
    ArticleBodyView(PortalClient *client, const QList<ArticleBodyBlock> &blocks, const QString &publicLink = {},
                    QWidget *parent = nullptr);

    // The pieces in order: AparatEmbed, ArticlePicture or SelectableText widgets.
    QList<QWidget *> pieces() const { return m_pieces; }

private:
    QList<QWidget *> m_pieces;
};

} // namespace korvath
