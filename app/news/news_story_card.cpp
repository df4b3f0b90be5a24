/*
 * Builds one story of a news list inside a single clickable card, so that a press on the card
 * opens the article. The constructor makes the card, the title block and the picture address
 * first, then hands over to one of two layouts: a lead story with a full-width photo, or a row
 * with a thumbnail. Both take their picture from photo() and their date from dateArea(). Texts and
 * pictures inside let the mouse through, since a child that took the press would keep it from the
 * card. After construction only the lead photo's height is adjusted, on resize.
 */
#include "news/news_story_card.h"

#include "core/kit/icon_view.h"
#include "core/kit/network_artwork.h"
#include "core/net/portal_client.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/date_line.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/card_button.h"
#include "core/kit/themed_box.h"
#include "core/kit/round_corners.h"
#include "news/article_links.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QColor paleBlue = QColor::fromRgba(0xFFE4EDFA);
const QColor storyBlue = QColor::fromRgba(0xFF0755AD);

// Mixes 4 % of the primary colour into the surface: a channel of 255 with a primary of 5 gives
// 245. The thumbnail's corner mask uses this function as well as the card, so the corners blend
// into the card's ground.
QColor cardGround(const Theme &theme)
{
    return blendOver(theme.colors.surface, theme.colors.primary, 0.04);
}

// The pale blue box that stands in for a missing or failed photo.
QWidget *photoStandIn(const QString &icon)
{
    auto *box = new QWidget;
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, paleBlue);
    box->setPalette(palette);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(icon, 32, fixedColor(storyBlue)), 0, Qt::AlignCenter);
    return box;
}

// A photo box: the picture filling it, optionally with the title laid over a dark gradient.
class StoryPhotoBox : public QWidget
{
public:
    StoryPhotoBox(QWidget *picture, TextBlock *title) : m_picture(picture), m_title(title)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->setParent(this);
        // The order sets the stacking: picture at the bottom, shade over it, title on top. Without
        // a title there is no shade either, which is why resizeEvent stops early.
        if (title) {
            m_shade = new Shade(this);
            title->setParent(this);
            title->raise();
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_picture->setGeometry(rect());
        if (!m_title)
            return;
        m_shade->setGeometry(rect());
        // The title keeps 16 free at the sides and the bottom and grows upwards: in a box of 400
        // by 240, a title 60 high is placed at y 164 with a width of 368.
        const int width = qMax(1, this->width() - 32);
        const int height = m_title->heightForWidth(width);
        m_title->setGeometry(16, this->height() - 16 - height, width, height);
    }

private:
    class Shade : public QWidget
    {
    public:
        explicit Shade(QWidget *parent) : QWidget(parent) {}

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            // Clear over the top quarter, then darkening to nearly opaque at the bottom, where the
            // title lies. Both stops share one colour and differ in alpha alone.
            QLinearGradient gradient(QPointF(0, 0), QPointF(0, height()));
            gradient.setColorAt(0.25, QColor(0x05, 0x26, 0x4D, 0));
            gradient.setColorAt(1.0, QColor::fromRgba(0xEE05264D));
            painter.fillRect(rect(), gradient);
        }
    };

    QWidget *m_picture;
    TextBlock *m_title;
    Shade *m_shade = nullptr;
};

} // namespace

bool NewsStoryCard::laysTitleOverPhoto(bool hasPhoto, qreal textScale)
{
    return hasPhoto && textScale <= 1.25;
}

// A width of 360 gives 216, 200 gives 170 instead of 120, and 1000 gives 280 instead of 600.
int NewsStoryCard::leadPhotoHeight(int screenWidth)
{
    return qBound(170, int(std::round(screenWidth * 0.6)), 280);
}

// Sets m_artwork only when there is an address. A width or height of zero or less leaves that
// option unset; the lead story passes -1 because its box sizes the picture.
QWidget *NewsStoryCard::photo(const std::optional<QUrl> &address, int width, int height)
{
    if (!address)
        return photoStandIn(u"round/newspaper"_s);
    NetworkArtwork::Options options;
    options.fit = ArtworkFit::Cover;
    if (width > 0)
        options.width = width;
    if (height > 0)
        options.height = height;
    // Rows count with 104 even when compact: at a pixel ratio of 1 that is raised to the minimum
    // of 120, at 2 it gives 208.
    const int base = m_lead ? screenWidthOf(this) : 104;
    options.cacheWidth = decodeWidthFor(base, devicePixelRatioF(), 120, 1280);
    options.semanticLabel = m_article.title;
    options.errorBuilder = [] { return photoStandIn(u"round/image"_s); };
    m_artwork = new NetworkArtwork(address->toString(QUrl::FullyEncoded), options);
    m_artwork->setAttribute(Qt::WA_TransparentForMouseEvents);
    return m_artwork;
}

NewsStoryCard::NewsStoryCard(PortalClient *client, NewsArticle article, bool lead, bool compact, QWidget *parent)
    : QWidget(parent), m_client(client), m_article(std::move(article)), m_lead(lead), m_compact(compact)
{
    setObjectName(u"news-story-"_s + QString::number(m_article.id));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *outer = new QVBoxLayout(this);
    // The bottom margin is the gap to the next story. It lies outside the button, so a press there
    // opens nothing.
    outer->setContentsMargins(0, 0, 0, compact ? 8 : 14);
    m_card = new CardButton;
    m_card->setRadius(16);
    m_card->setBackground(cardGround);
    m_card->setBorder([](const Theme &t) { return t.colors.outlineVariant; });
    m_card->setAccessibleName(m_article.title);
    connect(m_card, &QAbstractButton::clicked, this, [this] { openArticle(this, m_client, m_article.id); });
    outer->addWidget(m_card);

    // Without a client there is no address, and the story is built as one without a photo.
    const std::optional<QUrl> address = client ? client->imageUri(m_article.imageUrl) : std::nullopt;
    m_dateText = articleDateText(m_article);
    // Both layouts style and place this block, so it must exist before either runs.
    m_title = new TextBlock(m_article.title);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (lead)
        addLeadStory(address);
    else
        addStoryRow(address);
}

QWidget *NewsStoryCard::dateArea() const
{
    auto *area = new QWidget;
    area->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *line = new ThemedBox([](const Theme &t) { return t.colors.outlineVariant; });
    line->setFixedHeight(1);
    column->addWidget(line);
    column->addWidget(new DateLine(m_article, 14, 11, true));
    return area;
}

void NewsStoryCard::addLeadStory(const std::optional<QUrl> &address)
{
    const Theme &theme = currentTheme();
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Decided first, since the title block can sit in one place only: over the photo or in the
    // body. Without an address no photo box is made, and the title goes to the body.
    m_titleOverPhoto = laysTitleOverPhoto(address.has_value(), textScaleOf(this));
    if (address) {
        TextBlock *overlay = nullptr;
        if (m_titleOverPhoto) {
            TextStyle style = theme.bodyLarge;
            style.size = 17;
            style.weight = QFont::Bold;
            style.lineHeight = 1.8;
            m_title->setTextStyle(style);
            m_title->setMaxLines(4);
            m_title->setColor(QColor(Qt::white));
            overlay = m_title;
        }
        auto *box = new StoryPhotoBox(photo(address, -1, -1), overlay);
        box->setObjectName(u"news-thumbnail-"_s + QString::number(m_article.id));
        box->setFixedHeight(leadPhotoHeight(screenWidthOf(this)));
        // The radius matches the card's. The bottom corners stay square because the body continues
        // below them.
        roundCorners(box, 16, {}, {}, true);
        m_photoBox = box;
        column->addWidget(box);
    }
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(0);
    if (!m_titleOverPhoto) {
        TextStyle style = theme.bodyLarge;
        style.size = 17;
        style.weight = QFont::Bold;
        style.lineHeight = 1.8;
        m_title->setTextStyle(style);
        body->addWidget(m_title);
        body->addSpacing(12);
    }
    // A lead of blanks alone is left out together with its spacing.
    if (!m_article.lead.trimmed().isEmpty()) {
        auto *leadText = new TextBlock(m_article.lead);
        leadText->setAttribute(Qt::WA_TransparentForMouseEvents);
        TextStyle style = theme.bodySmall;
        style.size = 12;
        style.lineHeight = 1.8;
        leadText->setTextStyle(style);
        leadText->setMaxLines(2);
        leadText->setColor([](const Theme &t) { return t.colors.onSurfaceVariant; });
        body->addWidget(leadText);
        body->addSpacing(14);
    }
    body->addWidget(dateArea());
    column->addLayout(body);
}

void NewsStoryCard::addStoryRow(const std::optional<QUrl> &address)
{
    const Theme &theme = currentTheme();
    auto *row = new QHBoxLayout(m_card);
    const int padding = m_compact ? 12 : 14;
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(m_compact ? 10 : 12);
    // With the padding, these set the least height of the card: 80 + 2 x 12 = 104 when compact,
    // 100 + 2 x 14 = 128 otherwise.
    const QSize thumb = m_compact ? QSize(80, 80) : QSize(104, 100);
    QWidget *picture = photo(address, thumb.width(), thumb.height());
    picture->setFixedSize(thumb);
    picture->setObjectName(u"news-thumbnail-"_s + QString::number(m_article.id));
    roundCorners(picture, 12, cardGround);
    row->addWidget(picture, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    TextStyle style = theme.bodyMedium;
    style.size = 13;
    style.weight = QFont::Bold;
    style.lineHeight = 1.8;
    m_title->setTextStyle(style);
    m_title->setMaxLines(3);
    text->addWidget(m_title);
    text->addSpacing(m_compact ? 8 : 12);
    // Takes up the spare height beside a short title, so the date stays at the bottom.
    text->addStretch(1);
    text->addWidget(dateArea());
    row->addLayout(text, 1);
}

void NewsStoryCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Null for rows and for leads without a photo. The height comes from the window's width, not
    // this widget's, so a resize it causes computes the same value and settles. This also corrects
    // a height worked out before the card was in its final window.
    if (m_photoBox)
        m_photoBox->setFixedHeight(leadPhotoHeight(screenWidthOf(this)));
}

} // namespace korvath
