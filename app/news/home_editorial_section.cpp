/*
 * Shows one feed of the home page under a heading. The data section calls the loader and hands the
 * articles to build(), which picks a notice, a single tile, the sideways carousel or the ranked
 * list. The carousel has to tell its height before its tiles exist, so the text is measured with a
 * text layout. The same two static functions give tile width and height both when the parent asks
 * and when the tiles are made, which keeps the two in step.
 */
#include "news/home_editorial_section.h"

#include "core/kit/data_section.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/portal_notice.h"
#include "core/kit/theme.h"
#include "core/kit/home_article_tile.h"
#include "news/home_feed.h"
#include "news/home_ranked_list.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/sideways_strip.h"

#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Height of a text at a width in a style, right to left, cut to a number of lines.
qreal measuredHeight(const QString &text, const TextStyle &style, int maxLines, qreal width, qreal scale)
{
    // The scaled copy gives both the font for wrapping and the line spacing at the end, so the two
    // cannot differ in size.
    TextStyle scaled = style;
    scaled.size = style.size * scale;
    QTextLayout layout(text, scaled.font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // Each line needs its width before the next is created, as that decides where the next one
    // starts. A text of five lines with a limit of three stops at the fourth, uncounted.
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid() || lines >= maxLines)
            break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // Counts at least one line, so an empty title still reserves its row.
    return qMax(1, lines) * scaled.lineSpacing();
}

// The sideways carousel of featured tiles.
class FeaturedCarousel : public QWidget
{
public:
    FeaturedCarousel(PortalClient *client, QList<NewsArticle> articles)
        : m_client(client), m_articles(std::move(articles))
    {
        setObjectName(u"home-carousel-homeFeatured"_s);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The height depends on the width, and the fixed vertical policy holds the parent's layout
        // to the height it is given.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

protected:
    // Tiles are made here because their size follows from the width. Widths of 500 and 600 both
    // give tiles of 420, so that change only stretches the strip and keeps the tiles.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const int tileWidth = HomeEditorialSection::carouselTileWidth(width());
        if (tileWidth == m_tileWidth) {
            if (m_strip)
                m_strip->setGeometry(0, 0, width(), m_strip->height());
            return;
        }
        m_tileWidth = tileWidth;
        // The strip keeps its tiles across width changes that give the same tile width.
        const int height = HomeEditorialSection::carouselHeight(m_articles, tileWidth, textScaleOf(this));
        QList<QWidget *> tiles;
        for (const NewsArticle &article : std::as_const(m_articles)) {
            auto *tile = new HomeArticleTile(m_client, article, true);
            tile->setFixedSize(tileWidth, height);
            tiles.append(tile);
        }
        // Null on the first build, which delete accepts.
        delete m_strip;
        // No layout: a widget's own layout would answer for its height in place of heightForWidth.
        m_strip = new SidewaysStrip(tiles, 12, 0, this);
        m_strip->setGeometry(0, 0, width(), m_strip->height());
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_strip->show();
    }

public:
    // A starting size only, at text scale 1: width 420 gives tiles of 394. The real height comes
    // from heightForWidth().
    QSize sizeHint() const override
    {
        const int width = 420;
        const int tile = HomeEditorialSection::carouselTileWidth(width);
        return QSize(width, HomeEditorialSection::carouselHeight(m_articles, tile, 1.0));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int tile = HomeEditorialSection::carouselTileWidth(width);
        return HomeEditorialSection::carouselHeight(m_articles, tile, textScaleOf(this));
    }

private:
    PortalClient *m_client;
    QList<NewsArticle> m_articles;
    SidewaysStrip *m_strip = nullptr;
    // No real tile width is below 240, so -1 makes the first resize build the strip.
    int m_tileWidth = -1;
};

} // namespace

// A width of 400 gives 376, leaving 24 for the next tile to show. The lower bound wins in narrow
// places: 200 gives 240, wider than the room itself.
int HomeEditorialSection::carouselTileWidth(int availableWidth)
{
    return qBound(240, int(std::floor(availableWidth * 0.94)), 420);
}

// One height for all tiles, set by the article with the tallest text. The text styles are written
// out here and not asked of HomeArticleTile, so the two have to agree for the text to fit.
int HomeEditorialSection::carouselHeight(const QList<NewsArticle> &articles, int tileWidth, qreal textScale)
{
    const Theme &theme = currentTheme();
    TextStyle title = theme.bodyMedium;
    title.size = 16;
    title.weight = QFont::Bold;
    title.lineHeight = 1.8;
    TextStyle lead = theme.bodySmall;
    lead.size = 12;
    lead.lineHeight = 1.9;
    const qreal width = tileWidth - 28;
    qreal tallest = 0;
    for (const NewsArticle &article : articles) {
        qreal height = measuredHeight(article.title, title, 3, width, textScale);
        // A blank lead adds neither its lines nor the gap of 6 above them.
        if (!article.lead.trimmed().isEmpty())
            height += 6 + measuredHeight(article.lead, lead, 2, width, textScale);
        tallest = qMax(tallest, height);
    }
    const qreal s = textScale;
    // For a tile of 320 at scale 1 this is 180 + 28 + 40 + 48 + 18 = 314 plus the tallest text; at
    // scale 1.5 the two scaled parts grow from 88 to 132. Rounding up keeps a fraction of a pixel
    // from being lost.
    return int(std::ceil(tileWidth * 9.0 / 16.0 + tallest + 28 + 40 * s + 48 * s + 18));
}

HomeEditorialSection::HomeEditorialSection(std::shared_ptr<HomeFeed> feed, QString feedKey, QString title, QString icon,
                                           QString key, QWidget *parent)
    : QWidget(parent), m_feed(std::move(feed)), m_feedKey(std::move(feedKey)), m_icon(std::move(icon))
{
    setObjectName(key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_heading = new HomeSectionHeading(title, m_icon, nullptr, this);
    column->addWidget(m_heading);

    // The loader and the retry hold the feed and its key themselves and do not reach through this
    // widget. The builder does use it, and the data section that holds the builder is its child.
    std::shared_ptr<HomeFeed> shared = m_feed;
    const QString listKey = m_feedKey;
    DataSection::Options<QList<NewsArticle>> options;
    options.loader = [shared, listKey] { return shared->posts(listKey); };
    options.onRetry = [shared, listKey] { shared->retry(listKey); };
    options.builder = [this](const QList<NewsArticle> &articles) { return build(articles); };
    options.key = key;
    // Made in place: moving a shown subtree to another parent styles all of it again.
    m_section = new DataSection(std::move(options), this);
    column->addWidget(m_section);
}

QWidget *HomeEditorialSection::build(const QList<NewsArticle> &articles)
{
    PortalClient *client = m_feed->client();
    // Tested first, so the featured branch can take the first article. A single featured article
    // gets a plain tile, without the carousel's fixed size.
    if (articles.isEmpty())
        return new PortalNotice(m_icon, u"هنوز مطلبی در این بخش منتشر نشده است"_s);
    if (m_feedKey == HomeFeed::featuredKey) {
        if (articles.size() == 1)
            return new HomeArticleTile(client, articles.first(), true);
        return new FeaturedCarousel(client, articles);
    }
    return new HomeRankedList(client, articles);
}

} // namespace korvath
