/*
 * Builds and paints a short-news card and works out its height without laying it out. The same
 * style helpers feed both the measurement and the text blocks, so a change of font or line height
 * reaches both. The constructor stacks picture, heading row, title, text and hashtags;
 * resizeEvent() keeps the picture square and clips the card; paintEvent() draws the ground, the
 * accent bar and the border, which the child widgets then cover where they paint.
 */
#include "vantra/vantra_news_card.h"

#include "core/kit/focus_mark.h"
#include "core/kit/network_artwork.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

constexpr int vantraCardPadding = 16;
constexpr int vantraCardRadius = 20;
constexpr int vantraMaxCardWidth = 420;
const QString vantraPlaceholder = u":/assets/vantra-placeholder.webp"_s;

// Changes the size alone; weight and line height stay as the style gives them.
TextStyle scaled(TextStyle style, qreal scale)
{
    style.size *= scale;
    return style;
}

TextStyle vantraTextStyle(const Theme &theme)
{
    TextStyle style = theme.bodyMedium;
    style.lineHeight = 1.9;
    return style;
}

TextStyle vantraTitleStyle(const Theme &theme)
{
    TextStyle style = theme.titleMedium;
    style.weight = QFont::Bold;
    return style;
}

} // namespace

int vantraCardWidth(int availableWidth)
{
    // The product is cut to a whole number before the limit applies: 390 gives 366, and from 447
    // on the result stays 420.
    return qMin(int(0.94 * availableWidth), vantraMaxCardWidth);
}

int vantraCardHeight(const VantraNews &item, int cardWidth, qreal textScale, VantraWordWidths widths)
{
    const Theme &theme = currentTheme();
    // The texts are measured 36 narrower than the card, while the layout's padding takes only 32,
    // so the estimate wraps slightly earlier than the real text.
    const qreal width = cardWidth - 2 * 18;
    const qreal k = 12 * textScale;
    // The stamp row has a floor: at text scale 1 it is 12 * 1.6 + 6 = 25.2, even if the stamp's
    // text is lower.
    const qreal stamp = qMax(vantraTextHeight(item.stamp(), scaled(theme.bodySmall, textScale), width, widths), k * 1.6 + 6);
    const QString title = item.title();
    const qreal titleHeight =
        title.isEmpty() ? 0 : vantraTextHeight(title, scaled(vantraTitleStyle(theme), textScale), width, widths) + 8;
    const qreal body = vantraTextHeight(item.text(), scaled(vantraTextStyle(theme), textScale), width, widths);
    const QString tags = item.hashtagText();
    const qreal tagHeight =
        item.hashtags().isEmpty() ? 0 : vantraTextHeight(tags, scaled(theme.labelMedium, textScale), width, widths) + 12;
    // The first cardWidth is the square picture's height. With a width of 376, a stamp row of
    // 25.2, a text of 100 and no title or hashtags, the sum is 573.2 and the result 574; rounding
    // up keeps the last line from being cut.
    return int(std::ceil(cardWidth + stamp + titleHeight + body + tagHeight + 72));
}

VantraNewsCard::VantraNewsCard(PortalClient *client, VantraNews item, bool fill, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_fill(fill)
{
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_StyledBackground, false);
    const Theme &theme = currentTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The square picture, on the low surface colour; the placeholder when there is no usable
    // address or the picture fails.
    const std::optional<QUrl> address = client && !m_item.image().isEmpty() ? client->imageUri(m_item.image()) : std::nullopt;
    // Used both directly and as the artwork's error builder, so a missing and a failed picture
    // look the same.
    auto placeholder = [] {
        auto *label = new QLabel;
        label->setPixmap(QPixmap(vantraPlaceholder));
        label->setScaledContents(true);
        // Scaled to the card: the picture's own size never widens it.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        label->setAccessibleName(QString());
        return label;
    };
    // Any scheme other than https gets the placeholder too, and m_address then stays empty.
    if (address && address->scheme() == u"https"_s) {
        m_address = address->toString();
        NetworkArtwork::Options options;
        options.decorative = true;
        options.fit = ArtworkFit::Contain;
        options.errorBuilder = placeholder;
        m_picture = new NetworkArtwork(m_address, options);
    } else {
        m_picture = placeholder();
    }
    // As wide as the card, whatever the picture's size; its height follows the width.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_picture);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(vantraCardPadding, vantraCardPadding, vantraCardPadding, vantraCardPadding);
    content->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    // This widget paints nothing itself: it reserves 6 by 18 in the row, and paintEvent() finds it
    // by its object name and draws the bar there. Renaming it in one place only would make the bar
    // vanish.
    auto *bar = new QWidget;
    bar->setFixedSize(6, 18);
    bar->setObjectName(u"vantra-accent"_s);
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(bar, 0, Qt::AlignVCenter);
    auto *stamp = new TextBlock(m_item.stamp());
    stamp->setTextStyle(theme.bodySmall);
    stamp->setColor([](const Theme &t) { return t.colors.onSurfaceVariant; });
    head->addWidget(stamp, 1);
    if (m_item.urgent()) {
        auto *urgent = new TextBlock(u"فوری"_s);
        urgent->setTextStyle(TextStyle{12, QFont::Bold, 1.4});
        urgent->setColor([](const Theme &t) { return t.colors.error; });
        head->addWidget(urgent);
    }
    content->addLayout(head);
    if (!m_item.title().isEmpty()) {
        content->addSpacing(12);
        auto *title = new TextBlock(m_item.title());
        title->setTextStyle(vantraTitleStyle(theme));
        content->addWidget(title);
    }
    content->addSpacing(10);
    auto *text = new TextBlock(m_item.text());
    text->setTextStyle(vantraTextStyle(theme));
    text->setTextDirection(Qt::RightToLeft);
    content->addWidget(text);
    if (!m_item.hashtags().isEmpty()) {
        content->addSpacing(12);
        auto *tags = new TextBlock(m_item.hashtagText());
        tags->setTextStyle(theme.labelMedium);
        tags->setColor([](const Theme &t) { return t.colors.primary; });
        content->addWidget(tags);
    }
    // In a card stretched to the strip's height the spare room gathers below the hashtags instead
    // of spreading between the texts.
    if (fill)
        content->addStretch(1);
    column->addLayout(content, 1);
    // A repaint is enough for the card's own drawing, because paintEvent() reads the current theme
    // each time.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    // No Tab stop, but a page of the archive gives its first card the focus: the ring follows
    // the card's outline, and a screen reader says which item it is.
    setFocusMarkShape(this, vantraCardRadius);
    setAccessibleName(m_item.title().isEmpty() ? m_item.text() : m_item.title());
}

void VantraNewsCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout alone cannot tie height to width, so each resize sets the height anew.
    m_picture->setFixedHeight(width());
    // The card clips what it holds, the picture's corners included, to its outline.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), vantraCardRadius, vantraCardRadius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

int VantraNewsCard::heightForWidth(int width) const
{
    // Replaces the 72 of general spacing with 32 of padding plus 22, so the natural height is 18
    // less than the strip's estimate: 574 becomes 556.
    return vantraCardHeight(m_item, width, textScaleOf(this)) - 72 + 2 * vantraCardPadding + 22;
}

void VantraNewsCard::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // Half a pixel inwards, so that the border's one-pixel pen falls on whole pixels inside the
    // widget and is not cut off at its edge.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), vantraCardRadius, vantraCardRadius);
    painter.fillPath(outline, blendOver(theme.colors.surface, theme.colors.primary, 0.07));
    // The picture's ground and the accent bar.
    painter.save();
    // Keeps the square ground inside the rounded upper corners. The clip is undone before the
    // border, which would otherwise lose the outer half of its line.
    painter.setClipPath(outline);
    // Children paint after their parent, so this shows wherever the contained picture leaves part
    // of its square free.
    painter.fillRect(QRect(0, 0, width(), width()), theme.colors.surfaceContainerLow);
    painter.restore();
    if (auto *bar = findChild<QWidget *>(u"vantra-accent"_s)) {
        QPainterPath accent;
        // The bar's place is in its own coordinates and has to be mapped to the card's. A radius
        // of 3 on a width of 6 makes the ends round.
        accent.addRoundedRect(QRectF(bar->mapTo(this, QPoint(0, 0)), bar->size()), 3, 3);
        painter.fillPath(accent, theme.colors.primary);
    }
    QColor border = theme.colors.primary;
    border.setAlphaF(0.24);
    painter.setPen(QPen(border, 1));
    painter.drawPath(outline);
}

} // namespace korvath
