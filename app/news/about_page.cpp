/*
 * Builds the about page as one scrolling column of a banner, a mission box and a grid of link
 * tiles. SocialGrid picks its column count from its width, asks each tile how tall its wrapped
 * name makes it and gives them all the largest height. heightForWidth() and resizeEvent() must
 * reach the same height, or the column reserves the wrong space. AboutBanner changes between a row
 * and a stack at a width limit. The tiles and the mission box read their box colours while
 * painting, so a theme change just repaints them.
 */
#include "news/about_page.h"

#include "core/kit/brand_logo.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/vesk_surface.h"
#include "core/kit/round_corners.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/public_link.h"
#include "core/kit/social_pictures.h"
#include "news/social_links.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

constexpr int badgeSize = 36;
constexpr int badgeIcon = 20;

// nameHeight() measures with this style and paintEvent() draws with it; if the two differed, a
// long name could be cut off or sit off centre.
TextStyle nameStyle()
{
    return TextStyle{12, QFont::DemiBold, 1.4};
}

// The mission box: a tinted surface with a thin primary border.
class MissionBox : public QWidget
{
public:
    explicit MissionBox(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(18, 16, 18, 16);
        layout->setSpacing(8);
        auto *title = new TextBlock(u"خبر، تحلیل و صدای هواداران"_s, this);
        TextStyle titleStyle = currentTheme().titleMedium;
        titleStyle.weight = QFont::Bold;
        title->setTextStyle(titleStyle);
        layout->addWidget(title);
        auto *text = new TextBlock(
            u"رسانهٔ وسک با هدف ایجاد بستری مستقل، حرفه‌ای و قابل اعتماد برای هواداران تاروان شکل گرفته است؛ پلی میان باشگاه و هواداران، با خبر دقیق و گفت‌وگوی سازنده."_s,
            this);
        TextStyle textStyle = currentTheme().bodyMedium;
        textStyle.lineHeight = 1.9;
        text->setTextStyle(textStyle);
        text->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        layout->addWidget(text);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        QColor tint = theme.colors.primary;
        tint.setAlphaF(theme.dark ? 0.10f : 0.05f);
        QColor border = theme.colors.primary;
        border.setAlphaF(0.35f);
        // The tint lies over the surface colour, so the card reads the same over any page; each
        // layer has its border, as the card always had.
        paintRoundedBox(painter, QRectF(rect()), 16, theme.colors.surface, border);
        paintRoundedBox(painter, QRectF(rect()), 16, tint, border);
    }
};

} // namespace

SocialTile::SocialTile(const SocialLink &link, QWidget *parent) : QAbstractButton(parent), m_link(link)
{
    setAccessibleName(link.name);
    setToolTip(link.name);
    setCursor(Qt::PointingHandCursor);
    makeKeyboardPressable(this);
    // Hover tracking makes Qt repaint the tile when the pointer enters or leaves, which
    // paintEvent() needs to change the fill.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] { openPublicLink(this, m_link.url); });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QColor SocialTile::badgeColor() const
{
    const Theme &theme = currentTheme();
    if (!m_link.asset) {
        const QColor container = theme.colors.primaryContainer;
        return container.isValid() ? container : theme.colors.primary;
    }
    return socialBadgeColor(*m_link.asset).value_or(theme.colors.primary);
}

QString SocialTile::badgeSymbol() const
{
    if (!m_link.asset)
        return u"round/language"_s;
    return QFile::exists(socialPicturePath(*m_link.asset)) ? QString() : socialStandInSymbol(*m_link.asset);
}

int SocialTile::nameHeight(int width) const
{
    // Has to wrap as paintEvent() does, with 6 px free at each side: a 120 px tile wraps its name
    // within 108 px. The height of 1000 is just room to measure in, and the width is kept at 1 or
    // more for a very narrow tile.
    const QFontMetrics metrics(nameStyle().font());
    return metrics.boundingRect(QRect(0, 0, qMax(1, width - 12), 1000), Qt::AlignHCenter | Qt::TextWordWrap, m_link.name)
        .height();
}

int SocialTile::neededHeight(int width) const
{
    // Padding, badge, gap, name, padding: a name 34 px high needs 14 + 36 + 8 + 34 + 14 = 106 px.
    return 14 + badgeSize + 8 + nameHeight(width) + 14;
}

QSize SocialTile::sizeHint() const
{
    return QSize(120, SocialGrid::minimumTileHeight);
}

void SocialTile::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.colors.surfaceContainerLow;
    // Pressed is tested before hovered, since a tile held down with the mouse is also under it.
    if (isDown())
        fill = theme.colors.surfaceContainerHigh;
    else if (underMouse())
        fill = theme.colors.surfaceContainer;
    paintRoundedBox(painter, QRectF(rect()), 14, fill, theme.colors.outlineVariant, 1);

    // Badge, gap and name are centred as one block: in a 110 px tile with a name 20 px high, the
    // block takes 64 px and starts at 23.
    const int top = (height() - (badgeSize + 8 + nameHeight(width()))) / 2;
    const QRectF badge((width() - badgeSize) / 2.0, top, badgeSize, badgeSize);
    paintRoundedBox(painter, badge, 10, badgeColor(), QColor(), 1, 0);
    QPixmap picture;
    if (m_link.asset) {
        picture = socialChannelPicture(*m_link.asset, badgeIcon, devicePixelRatioF());
    } else {
        const QColor onContainer = theme.colors.onPrimaryContainer;
        picture = iconPixmap(badgeSymbol(), onContainer.isValid() ? onContainer : theme.colors.onPrimary, badgeIcon,
                             devicePixelRatioF());
    }
    // A pixmap's size is in device pixels, so it is divided by the ratio: 40 px at a ratio of 2
    // are drawn as 20. The empty source rectangle below stands for the whole pixmap.
    const QSizeF shown = QSizeF(picture.size()) / picture.devicePixelRatio();
    painter.drawPixmap(QRectF(badge.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), picture, QRectF());

    painter.setPen(theme.colors.onSurface);
    painter.setFont(nameStyle().font());
    const QRect name(6, int(badge.bottom()) + 8, width() - 12, nameHeight(width()));
    painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_link.name);
}

AboutBanner::AboutBanner(QWidget *parent) : QWidget(parent)
{
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(14);
    m_logo = new BrandLogo(QSize(54, 60), Qt::transparent, 0, this);
    m_layout->addWidget(m_logo);

    m_texts = new QBoxLayout(QBoxLayout::TopToBottom);
    m_texts->setSpacing(4);
    m_title = new TextBlock(u"دربارهٔ کوروات"_s, this);
    m_title->setTextStyle(TextStyle{20, QFont::Bold, 1.5});
    m_title->setColor(fixedColor(Qt::white));
    m_subtitle = new TextBlock(u"همراه هواداران تاروان"_s, this);
    m_subtitle->setTextStyle(TextStyle{12, QFont::Normal, 1.5});
    m_subtitle->setColor(fixedColor(QColor(255, 255, 255, 220)));
    m_texts->addWidget(m_title);
    m_texts->addWidget(m_subtitle);
    m_layout->addLayout(m_texts, 1);
    arrange(400);
}

QSize AboutBanner::logoSize() const
{
    return m_logo->size();
}

void AboutBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width() - 2 * padding);
}

void AboutBanner::arrange(int contentWidth)
{
    const bool stacked = contentWidth < rowFrom;
    // A resize that does not cross the limit ends here, since the calls below ask for a new
    // layout, which can resize the banner again. m_arranged lets the first call through even if
    // m_stacked already has the wanted value.
    if (m_arranged && stacked == m_stacked)
        return;
    m_arranged = true;
    m_stacked = stacked;
    m_logo->setFixedSize(stacked ? QSize(48, 54) : QSize(54, 60));
    m_layout->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_layout->setAlignment(m_logo, stacked ? Qt::AlignHCenter : Qt::AlignVCenter);
    const Qt::Alignment textAlignment = stacked ? Qt::AlignCenter : Qt::AlignLeading;
    m_title->setAlignment(textAlignment);
    m_subtitle->setAlignment(textAlignment);
    m_layout->invalidate();
    updateGeometry();
}

SocialGrid::SocialGrid(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes the parent's layout ask heightForWidth(). The grid has no layout of its own and places
    // its tiles in resizeEvent().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const SocialLink &link : socialLinks()) {
        auto *tile = new SocialTile(link, this);
        m_tiles.append(tile);
    }
}

// The limits are inclusive: 449 px give two columns, 450 give three, 649 still three and 650 four.
int SocialGrid::columnsFor(int width)
{
    if (width >= 650)
        return 4;
    if (width >= 450)
        return 3;
    return 2;
}

int SocialGrid::tileHeight(int tileWidth) const
{
    int height = minimumTileHeight;
    for (const SocialTile *tile : m_tiles)
        height = qMax(height, tile->neededHeight(tileWidth));
    return height;
}

int SocialGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    const int tileWidth = qMax(1, (width - gap * (columns - 1)) / columns);
    // Rounds up, so 7 tiles in 3 columns take (7 + 2) / 3 = 3 rows. Without tiles there are 0
    // rows, and qMax keeps the number of gaps from becoming -1.
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    return rows * tileHeight(tileWidth) + qMax(0, rows - 1) * gap;
}

QSize SocialGrid::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

QSize SocialGrid::minimumSizeHint() const
{
    return QSize(0, 0);
}

void SocialGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(width());
    // The fraction is kept for the offsets, so that rounding does not add up from column to
    // column. Heights are measured with the truncated width, as in heightForWidth(): 638 px shared
    // by 4 columns give 159.5, and tiles 159 wide.
    const qreal tileWidth = qMax(qreal(1), (width() - gap * (columns - 1)) / qreal(columns));
    const int height = tileHeight(int(tileWidth));
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        const qreal offset = column * (tileWidth + gap);
        // Right to left, the first column ends at the right edge, and each next one lies a tile
        // and a gap further left.
        const qreal x = rightToLeft ? width() - offset - tileWidth : offset;
        m_tiles.at(i)->setGeometry(QRect(qRound(x), row * (height + gap), int(tileWidth), height));
    }
}

AboutPage::AboutPage(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = PortalPageChrome::pageScroll(ScrollWay::Down, this);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(this));
    column->setSpacing(0);
    m_scroll->setWidget(content);

    m_banner = new AboutBanner;
    auto *surface = new VeskSurface(m_banner, false, content);
    roundCorners(surface, 20);
    column->addWidget(surface);
    column->addSpacing(16);
    column->addWidget(new MissionBox(content));
    column->addWidget(new HomeSectionHeading(u"وسک را دنبال کنید"_s, u"round/language"_s, nullptr, content));
    m_grid = new SocialGrid(content);
    column->addWidget(m_grid);
    // Takes the height left over in a tall window, so the sections stay together at the top.
    column->addStretch(1);
}

} // namespace korvath
