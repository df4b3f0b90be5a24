/*
 * Shows slides side by side and moves them by one fractional position, where 1.25 means a quarter
 * of the way from page 1 to page 2. Animation and dragging both write m_position, and each change
 * of its value runs place(), which builds, moves or hides cards. SlideLayout::make() supplies the
 * measures for the height the pager asks for as well as for the cards, so the two agree. Cards are
 * built for one width and thrown away when it changes. Pausing, choosing the final page and
 * opening links are left to the owning HomeCarousel.
 */
#include "news/slide_pager.h"

#include "core/kit/clock_animation.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/round_corners.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/sideways_strip.h"
#include "core/kit/text_block.h"
#include "core/kit/trailing_icon_caption.h"
#include "core/net/portal_client.h"
#include "core/state/motion.h"
#include "news/home_carousel.h"
#include "news/home_slides.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QColor imageGround = QColor::fromRgba(0xFF0B1E34);

// Stands in for a picture that has no usable address or fails to load. The holder lets the icon
// stay centred while the layout stretches it; it has no parent until the caller places it.
QWidget *whiteImageIcon()
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(u"round/image"_s, 40, fixedColor(Qt::white)), 0, Qt::AlignCenter);
    return holder;
}

// A fixed-size box in one colour.
class GroundBox : public QWidget
{
public:
    explicit GroundBox(QColor color) : m_color(color) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_color);
    }

private:
    QColor m_color;
};

// A card's own surface.
class SlideCardSurface : public QWidget
{
public:
    SlideCardSurface()
    {
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), currentTheme().colors.surface);
    }
};

} // namespace

// Works out every measure from theme, width and text scale without creating a widget, so a height
// can be asked for before a card exists. The heights reserve full line counts, so all cards come
// out equally tall whatever their texts.
SlideLayout SlideLayout::make(const Theme &theme, bool anyDescription, qreal width, qreal textScale)
{
    SlideLayout layout;
    layout.wide = width >= 720;
    layout.titleStyle = theme.titleLarge;
    layout.titleStyle.size = 20;
    layout.titleStyle.lineHeight = 1.5;
    layout.titleStyle.weight = QFont::Bold;
    layout.labelStyle = theme.labelMedium;
    layout.labelStyle.size = 12;
    layout.labelStyle.lineHeight = 1.5;
    layout.descriptionStyle = theme.bodyMedium;
    layout.descriptionStyle.size = 14;
    layout.descriptionStyle.lineHeight = 1.6;
    // Three lines: 20 * 1.5 * 3 = 90 at a text scale of 1.
    layout.titleHeight = 20 * textScale * 1.5 * 3;
    layout.labelHeight = 12 * textScale * 1.5;
    // Two lines, 44.8 at scale 1, kept for every card of a wide pager as soon as one slide has a
    // description; a narrow pager shows none.
    layout.descriptionHeight = layout.wide && anyDescription ? 14 * textScale * 1.6 * 2 : 0;
    const qreal buttonFont = theme.labelLarge.size > 0 ? theme.labelLarge.size : 14;
    // A font of 14 gives 14 * 1.5 + 20 = 41, which is raised to 48; the text scale can take it
    // higher.
    layout.buttonHeight = qMax(buttonFont * textScale * 1.5 + 20, 48.0);
    // The 32 is the caption's upper and lower margin of 16 each, and the 14 is the least gap above
    // the button. At scale 1 with a 48 button this gives 32 + 18 + 8 + 90 + 14 + 48 = 210, or
    // 262.8 with descriptions.
    layout.captionHeight = 32 + layout.labelHeight + 8 + layout.titleHeight
        + (layout.descriptionHeight > 0 ? layout.descriptionHeight + 8 : 0) + 14 + layout.buttonHeight;
    layout.imageWidth = layout.wide ? 0.6 * width : width;
    layout.imageHeight = layout.imageWidth * 9 / 16;
    if (layout.wide) {
        // Side by side, the taller part decides. At a width of 1000 the picture is 600 by 337.5
        // and wins over a caption of 262.8; at 720 it is 432 by 243, so the picture's box grows to
        // 262.8.
        layout.height = qMax(layout.imageHeight, layout.captionHeight);
        layout.imageHeight = layout.height;
    } else {
        // Stacked, the heights add up: a width of 360 gives 202.5 + 210 = 412.5, which
        // heightForWidth() rounds up to 413.
        layout.height = layout.imageHeight + layout.captionHeight;
    }
    return layout;
}

SlidePager::SlidePager(HomeCarousel *owner, PortalClient *client, QList<QJsonObject> slides)
    : QWidget(owner), m_owner(owner), m_client(client), m_slides(std::move(slides)),
      m_position(new ClockAnimation(0, this))
{
    for (const QJsonObject &slide : std::as_const(m_slides))
        m_anyDescription = m_anyDescription || !slideDescription(slide).isEmpty();
    // One empty pointer per slide; place() fills each when its card first comes into view.
    m_cards.resize(m_slides.size());
    m_position->setEasing(QEasingCurve::OutCubic);
    connect(m_position, &ClockAnimation::valueChanged, this, [this] { place(); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    new SidewaysDrag(
        this, [this] { dragStarted(); }, [this](int dx) { dragMoved(dx); }, [this](int dx) { dragEnded(dx); });
}

int SlidePager::heightForWidth(int width) const
{
    return qCeil(SlideLayout::make(currentTheme(), m_anyDescription, width, textScaleOf(this)).height);
}

QWidget *SlidePager::card(int index) const
{
    return index >= 0 && index < m_cards.size() ? m_cards.at(index).data() : nullptr;
}

void SlidePager::showPage(int index)
{
    const int duration = Motion::duration(HomeCarousel::slideMs);
    // Without a duration the position jumps straight to the page.
    if (duration == 0)
        m_position->setValue(index);
    else
        m_position->animateTo(index, duration);
    place();
}

void SlidePager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Cards carry fixed sizes taken from m_layout, so a new width makes them useless, while a
    // change of height alone keeps them. The new layout must be in place before place() builds
    // from it.
    if (width() != m_builtWidth) {
        // New measures: the cards are made again for the new width.
        for (QPointer<QWidget> &card : m_cards) {
            delete card.data();
            card = nullptr;
        }
        m_builtWidth = width();
        m_layout = SlideLayout::make(currentTheme(), m_anyDescription, width(), textScaleOf(this));
    }
    place();
}

void SlidePager::place()
{
    // Until a resize has given a positive width there is no layout to build from.
    if (m_builtWidth <= 0 || m_slides.isEmpty())
        return;
    const qreal position = m_position->value();
    const int w = width();
    const bool rtl = isRightToLeft();
    for (int i = 0; i < m_slides.size(); ++i) {
        const qreal shift = (i - position) * w;
        // Strictly less, so a card exactly one width away does not count: at rest one card is
        // shown, and during a move two. With w = 400 and position 1.25, card 1 has shift -100,
        // card 2 has 300, and card 0 at -500 is hidden.
        const bool near = std::fabs(shift) < w;
        if (!near) {
            if (m_cards.at(i))
                m_cards.at(i)->hide();
            continue;
        }
        // A card that leaves the view is hidden but kept, so coming back to it does not build it
        // or its picture again.
        if (!m_cards.at(i))
            m_cards[i] = buildCard(i);
        QWidget *card = m_cards.at(i);
        // Right-to-left mirrors the row: in the same example card 1 lies at 100 and card 2 at
        // -300.
        const int x = qRound(rtl ? -shift : shift);
        card->setGeometry(x, 0, w, qCeil(m_layout.height));
        card->show();
    }
}

// Reads its sizes from m_layout, so it may run only after resizeEvent() has set that for the
// current width. The card becomes a child of the pager, and m_cards merely watches it.
QWidget *SlidePager::buildCard(int index)
{
    const QJsonObject &slide = m_slides.at(index);
    const SlideLayout &layout = m_layout;
    const QString title = slideText(slide.value(u"title"_s));
    auto *card = new SlideCardSurface;
    card->setParent(this);
    card->setObjectName(u"slide-"_s + QString::number(index));
    auto *box = layout.wide ? static_cast<QBoxLayout *>(new QHBoxLayout(card)) : new QVBoxLayout(card);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    // The picture, whole, on the dark ground.
    auto *image = new GroundBox(imageGround);
    image->setFixedSize(qCeil(layout.imageWidth), qCeil(layout.imageHeight));
    auto *imageLayout = new QHBoxLayout(image);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    const std::optional<QUrl> address = m_client ? m_client->imageUri(slideText(slide.value(u"url"_s))) : std::nullopt;
    if (address) {
        NetworkArtwork::Options options;
        options.fit = ArtworkFit::Contain;
        options.cacheWidth = decodeWidthFor(layout.imageWidth, devicePixelRatioF(), 240, 1600);
        options.semanticLabel = title;
        options.decorative = true;
        options.errorBuilder = [] { return whiteImageIcon(); };
        imageLayout->addWidget(new NetworkArtwork(address->toString(QUrl::FullyEncoded), options));
    } else {
        imageLayout->addWidget(whiteImageIcon());
    }
    box->addWidget(image);

    // The caption.
    auto *caption = new QWidget;
    // Beside the picture the caption fills the card's height; below it, it takes its own.
    caption->setFixedHeight(qCeil(layout.wide ? layout.height : layout.captionHeight));
    auto *column = new QVBoxLayout(caption);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto *label = new TextBlock(u"برگزیدهٔ وسک"_s);
    TextStyle labelStyle = layout.labelStyle;
    labelStyle.weight = QFont::Bold;
    label->setTextStyle(labelStyle);
    label->setMaxLines(1);
    label->setColor([](const Theme &t) { return t.colors.primary; });
    label->setFixedHeight(qCeil(layout.labelHeight));
    column->addWidget(label);
    column->addSpacing(8);
    auto *titleBlock = new TextBlock(title);
    titleBlock->setTextStyle(layout.titleStyle);
    titleBlock->setMaxLines(3);
    titleBlock->setFixedHeight(qCeil(layout.titleHeight));
    column->addWidget(titleBlock);
    // Decided by the shared layout and not by this slide: a slide without a description keeps the
    // empty space, so the cards stay aligned.
    if (layout.descriptionHeight > 0) {
        column->addSpacing(8);
        auto *description = new TextBlock(slideDescription(slide));
        description->setTextStyle(layout.descriptionStyle);
        description->setMaxLines(2);
        description->setColor([](const Theme &t) { return t.colors.onSurfaceVariant; });
        description->setFixedHeight(qCeil(layout.descriptionHeight));
        column->addWidget(description);
    }
    // Takes up the spare height and holds the button at the bottom, at the same place on every
    // card.
    column->addStretch(1);
    auto *buttonBox = new QWidget;
    // The box keeps its height even when the slide has no link and therefore no button.
    buttonBox->setFixedHeight(qCeil(layout.buttonHeight));
    auto *buttonRow = new QHBoxLayout(buttonBox);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    const QString link = slideText(slide.value(u"link"_s));
    if (!link.isEmpty()) {
        QString text = slideText(slide.value(u"buttonText"_s));
        // The default text is for a field that is absent or null; any other value is used as
        // slideText() returns it.
        if (slide.value(u"buttonText"_s).isUndefined() || slide.value(u"buttonText"_s).isNull())
            text = u"مشاهده"_s;
        auto *button = new FilledButton;
        button->setObjectName(u"slide-open"_s);
        button->setContent(new TrailingIconCaption(text, arrowToReadingEnd(), 18));
        button->setAccessibleName(text);
        button->setMinimumHeight(qCeil(layout.buttonHeight));
        // The handler copies the link and watches the owner, so it relies on neither the slide
        // data nor the carousel still being there.
        QPointer<HomeCarousel> owner(m_owner);
        QObject::connect(button, &QAbstractButton::clicked, card, [owner, link] {
            if (owner)
                owner->open(link);
        });
        buttonRow->addWidget(button, 0, Qt::AlignLeading | Qt::AlignVCenter);
        buttonRow->addStretch(1);
    }
    column->addWidget(buttonBox);
    box->addWidget(caption, 1);
    roundCorners(card, 20, {}, [](const Theme &t) { return t.colors.outlineVariant; });
    return card;
}

void SlidePager::dragStarted()
{
    m_owner->pause();
    // The animation stops before the position is read; otherwise it would go on writing values
    // against the drag, and the drag would start from an outdated place.
    m_position->stop();
    m_dragFrom = m_position->value();
}

qreal SlidePager::draggedPosition(int dx) const
{
    if (width() <= 0)
        return m_dragFrom;
    // Content follows the pointer; pages run to the left in right-to-left.
    const qreal pages = qreal(dx) / width();
    const qreal position = isRightToLeft() ? m_dragFrom + pages : m_dragFrom - pages;
    // Dragging stops at the first and last page. With a width of 400, a start at page 1 and dx =
    // -100, the position is 1.25 in left-to-right and 0.75 in right-to-left.
    return qBound<qreal>(0, position, m_slides.size() - 1);
}

void SlidePager::dragMoved(int dx)
{
    m_position->setValue(draggedPosition(dx));
}

void SlidePager::dragEnded(int dx)
{
    // The nearest page wins, whatever the speed of the drag: 1.25 returns to page 1 and 1.5 goes
    // on to page 2.
    const int page = qBound(0, int(std::lround(draggedPosition(dx))), int(m_slides.size()) - 1);
    m_owner->select(page, false);
}

} // namespace korvath
