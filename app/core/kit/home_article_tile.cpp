/*
 * Builds a clickable article card in one of two forms and passes its clicks to a handler shared by
 * all tiles. The constructor makes the card, then the text, places that text with the picture in
 * the form chosen by `featured`, and ends with the footer. The card and the footer's button both
 * lead to open(), which calls the handler set through setArticleOpener(). The article is read at
 * construction, so a changed one needs a new tile.
 */
#include "core/kit/home_article_tile.h"

#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/net/portal_client.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/date_line.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/card_button.h"
#include "core/kit/aspect_box.h"
#include "core/kit/trailing_icon_caption.h"
#include "core/kit/round_corners.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr int padding = 12;

} // namespace

HomeArticleTile::HomeArticleTile(PortalClient *client, NewsArticle article, bool featured, QWidget *parent)
    : QWidget(parent), m_client(client), m_article(std::move(article)), m_featured(featured)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, spaceBelow);
    outer->setSpacing(0);

    m_card = new CardButton;
    m_card->setRadius(12);
    m_card->setBackground([](const Theme &theme) { return theme.colors.surface; });
    m_card->setBorder([](const Theme &theme) { return theme.colors.outlineVariant; });
    m_card->setAccessibleName(m_article.title);
    outer->addWidget(m_card);
    connect(m_card, &QAbstractButton::clicked, this, &HomeArticleTile::open);

    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Read from m_article, as the `article` parameter has been moved from by now. Without a client
    // there is no picture, whatever the article holds.
    const std::optional<QUrl> picture = client ? client->imageUri(m_article.imageUrl) : std::nullopt;
    QWidget *text = titleAndLead();
    if (featured)
        addFeaturedPicture(column, picture, text);
    else
        addThumbnailRow(column, picture, text);
    // In a box of bounded height the footer keeps to the bottom edge.
    column->addStretch(1);
    addFooter(column);
}

QWidget *HomeArticleTile::titleAndLead()
{
    const Theme &theme = currentTheme();
    m_title = new TextBlock(m_article.title);
    TextStyle titleStyle = theme.bodyMedium;
    titleStyle.size = m_featured ? 16 : 13;
    titleStyle.weight = QFont::Bold;
    titleStyle.lineHeight = 1.8;
    m_title->setTextStyle(titleStyle);
    m_title->setMaxLines(m_featured ? 3 : 4);
    auto *text = new QWidget;
    // Covers the text blocks inside as well: presses on the text go to the card beneath, which is
    // the button.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *textColumn = new QVBoxLayout(text);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(0);
    textColumn->addWidget(m_title);
    // A lead of blanks alone counts as none: no gap is added and m_lead stays null.
    if (m_featured && !m_article.lead.trimmed().isEmpty()) {
        textColumn->addSpacing(6);
        m_lead = new TextBlock(m_article.lead);
        TextStyle leadStyle = theme.bodySmall;
        leadStyle.size = 12;
        leadStyle.lineHeight = 1.9;
        m_lead->setTextStyle(leadStyle);
        m_lead->setMaxLines(2);
        m_lead->setColor([](const Theme &t) { return t.colors.onSurfaceVariant; });
        textColumn->addWidget(m_lead);
    }
    return text;
}

void HomeArticleTile::addFeaturedPicture(QVBoxLayout *column, const std::optional<QUrl> &picture, QWidget *text)
{
    // A 16:9 picture area; the whole picture stays visible inside it.
    QWidget *inside = nullptr;
    if (picture) {
        NetworkArtwork::Options options;
        options.fit = ArtworkFit::Contain;
        // The tile is still under construction and has no laid-out width, so the screen's width is
        // used to choose the decoding size.
        options.cacheWidth = decodeWidthFor(screenWidthOf(this), devicePixelRatioF(), 120, 1280);
        options.semanticLabel = m_article.title;
        options.errorBuilder = [this] { return pictureStandIn(30); };
        m_artwork = new NetworkArtwork(picture->toString(QUrl::FullyEncoded), options);
        m_artwork->setObjectName(u"home-tile-picture"_s);
        inside = m_artwork;
    } else {
        // The picture area is kept even without a picture; m_artwork then stays null.
        inside = pictureStandIn(30);
    }
    // The ratio is height over width: an area 320 wide is 180 high.
    auto *area = new AspectBox(inside, 9.0 / 16.0);
    area->setAttribute(Qt::WA_TransparentForMouseEvents);
    area->setBackground([](const Theme &t) { return t.colors.surfaceContainerHighest; });
    roundCorners(area, 12, {}, {}, true);
    column->addWidget(area);
    auto *body = new QVBoxLayout;
    // No bottom margin: the 10 at the top of the footer makes the gap.
    body->setContentsMargins(padding + 2, padding, padding + 2, 0);
    body->addWidget(text);
    column->addLayout(body);
}

void HomeArticleTile::addThumbnailRow(QVBoxLayout *column, const std::optional<QUrl> &picture, QWidget *text)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(padding, padding, padding, 0);
    row->setSpacing(0);
    if (picture) {
        NetworkArtwork::Options options;
        options.fit = ArtworkFit::Cover;
        options.width = 66;
        options.height = 74;
        options.cacheWidth = decodeWidthFor(88, devicePixelRatioF(), 120, 1280);
        options.semanticLabel = m_article.title;
        options.errorBuilder = [this] { return pictureStandIn(26); };
        m_artwork = new NetworkArtwork(picture->toString(QUrl::FullyEncoded), options);
        m_artwork->setObjectName(u"home-tile-picture"_s);
        m_artwork->setAttribute(Qt::WA_TransparentForMouseEvents);
        roundCorners(m_artwork, 8, [](const Theme &t) { return t.colors.surface; });
        row->addWidget(m_artwork, 0, Qt::AlignTop);
        row->addSpacing(10);
    }
    row->addWidget(text, 1, Qt::AlignTop);
    // The widgets added above get their parent here: until the row joins the card's layout it has
    // no widget to give them.
    column->addLayout(row);
}

void HomeArticleTile::addFooter(QVBoxLayout *column)
{
    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(padding, 10, padding, padding);
    footer->setSpacing(8);
    // Kept for dateText(); the line on screen is made by DateLine from the article itself.
    m_dateText = articleDateText(m_article);
    footer->addWidget(new DateLine(m_article, 14, 11));
    m_view = new TonalButton;
    m_view->setContent(new TrailingIconCaption(u"مشاهده"_s, chevronToReadingEnd()));
    m_view->setAccessibleName(u"مشاهده"_s);
    m_view->setMinimumHeight(48);
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_view, &QAbstractButton::clicked, this, &HomeArticleTile::open);
    footer->addWidget(m_view);
    column->addLayout(footer);
}

QWidget *HomeArticleTile::pictureStandIn(int iconSize) const
{
    // Made without a parent: the caller hands it on to the box or the artwork that shows it.
    auto *holder = new QWidget;
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(u"round/newspaper"_s, iconSize, [](const Theme &t) { return t.colors.primary; }), 0,
                      Qt::AlignCenter);
    return holder;
}

namespace {

HomeArticleTile::ArticleOpener &tileArticleOpener()
{
    // One handler for the whole process, empty until set; a function static is ready at its first
    // use, whatever the order of start-up.
    static HomeArticleTile::ArticleOpener opener;
    return opener;
}

} // namespace

void HomeArticleTile::setArticleOpener(ArticleOpener opener)
{
    // Tiles look the handler up at each click, so those already built follow the change too.
    tileArticleOpener() = std::move(opener);
}

// The copy taken here outlives a setArticleOpener() made during the call, and the article's id
// goes by value.
void HomeArticleTile::open()
{
    // The opener may push a page over this one; it is called with a copy.
    if (const ArticleOpener opener = tileArticleOpener())
        opener(this, m_client, m_article.id);
}

} // namespace korvath
