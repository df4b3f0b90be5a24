/*
 * Turns the list of body blocks into a column of widgets. Text blocks that follow one another are
 * collected into a run and shown by a single SelectableText; a video, a usable picture or a cut
 * closes the run first, which keeps the page in list order. ArticlePicture leaves loading and
 * failure to its NetworkArtwork child but paints the loaded image itself. Its height depends on
 * the child's state, so each state change asks for a new layout as well as a repaint.
 */
#include "news/article_body_view.h"

#include "core/kit/accessibility.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/public_link.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/network_artwork.h"
#include "core/net/portal_client.h"
#include "news/aparat_embed.h"
#include "news/selectable_text.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

constexpr qreal bodyLineHeight = 2.0;
constexpr int textSpaceBelow = 18;
constexpr int pictureSpaceBelow = 20;
constexpr int videoSpaceBelow = 18;

TextStyle headingStyle()
{
    return TextStyle{20, QFont::Bold, bodyLineHeight};
}

TextStyle paragraphStyle()
{
    return TextStyle{16, QFont::Normal, bodyLineHeight};
}

// The width of an article's column: the widest window, at most the shell's widest column,
// less the page's and the card's padding (2 × 14 and 2 × 18).
int articleColumnWidth()
{
    // The floor also serves when no window is visible yet. At 460 the column comes to at most 460
    // − 28 − 36 = 396.
    int widest = 460;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            widest = qMax(widest, window->width());
    }
    return qMin(widest, NetworkArtwork::widestShownWidth) - 2 * 14 - 2 * 18;
}

// The end of a body too large to show whole: says so, and offers the article on the site.
QWidget *cutLine(const QString &publicLink)
{
    auto *line = new QWidget;
    line->setObjectName(u"article-body-cut"_s);
    auto *column = new QVBoxLayout(line);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *text = new TextBlock(u"ادامهٔ این مطلب در برنامه نمایش داده نمی‌شود."_s);
    text->setTextStyle(currentTheme().bodyMedium);
    text->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    column->addWidget(text);
    if (!publicLink.isEmpty()) {
        auto *open = new TextButton(u"خواندن متن کامل در سایت"_s);
        open->setObjectName(u"article-body-cut-link"_s);
        open->setIconName(u"round/open_in_new"_s);
        // With line as the context object the connection ends when line is destroyed, so the
        // captured pointer is not used after that. The link is captured by value because the
        // parameter is gone by the time of a click.
        QObject::connect(open, &QAbstractButton::clicked, line, [line, publicLink] { openPublicLink(line, publicLink); });
        column->addWidget(open, 0, Qt::AlignLeading);
    }
    return line;
}

// The broken-picture placeholder: the icon centred in a box 100 high.
QWidget *brokenPicture()
{
    auto *box = new QWidget;
    box->setFixedHeight(ArticlePicture::brokenHeight);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(u"round/broken_image"_s, 36,
                                   [](const Theme &theme) { return theme.colors.onSurfaceVariant; }),
                      0, Qt::AlignCenter);
    return box;
}

} // namespace

ArticlePicture::ArticlePicture(const QString &address, const QString &label, QWidget *parent) : QWidget(parent)
{
    setAccessibleRole(this, QAccessible::Graphic);
    setAccessibleName(label);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the parent's layout would not ask heightForWidth and would go by the size
    // hint alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    NetworkArtwork::Options options;
    // Asked for and decoded at the width of the article's column in the widest window.
    options.cacheWidth = NetworkArtwork::decodeWidthFor(articleColumnWidth());
    options.fit = ArtworkFit::Contain;
    // This widget already carries the graphic role and the label.
    options.excludeFromSemantics = true;
    options.errorBuilder = [] { return brokenPicture(); };
    // No layout: a layout would answer for this widget's height instead of heightForWidth.
    m_artwork = new NetworkArtwork(address, options, this);
    auto follow = [this](NetworkArtwork::State state) {
        // Loaded pictures are drawn here, with their corners rounded.
        m_artwork->setVisible(state != NetworkArtwork::State::Loaded);
        // The height changes with the state, from loadingHeight to the picture's own or to
        // brokenHeight, so the layout must ask again.
        updateGeometry();
        update();
    };
    connect(m_artwork, &NetworkArtwork::stateChanged, this, follow);
    // Applies the state the artwork has now, as the connection only reports later changes.
    follow(m_artwork->state());
}

// The picture's size in device-independent units, shrunk to the width but never enlarged. An image
// of 800 × 400 pixels at ratio 2 is 400 × 200; at width 300 it becomes 300 × 150.
QSizeF ArticlePicture::shownSize(int width) const
{
    const QImage image = m_artwork->image();
    if (image.isNull() || width <= 0)
        return {};
    QSizeF natural = QSizeF(image.size()) / qMax(qreal(1), image.devicePixelRatio());
    if (natural.width() > width)
        natural = QSizeF(width, natural.height() * width / natural.width());
    return natural;
}

int ArticlePicture::heightForWidth(int width) const
{
    switch (m_artwork->state()) {
    case NetworkArtwork::State::Loaded:
        // Rounded up, so that a fractional last row is not cut off.
        return qCeil(shownSize(width).height());
    case NetworkArtwork::State::Failed:
        return brokenHeight;
    case NetworkArtwork::State::Loading:
        break;
    }
    return loadingHeight;
}

QSize ArticlePicture::sizeHint() const
{
    // A widget not yet laid out may be very narrow; 320 keeps the hint's height from being worked
    // out for such a width.
    const int width = qMax(this->width(), 320);
    return QSize(width, heightForWidth(width));
}

QSize ArticlePicture::minimumSizeHint() const
{
    // Lets the column shrink freely, whatever the picture's size.
    return QSize(0, 0);
}

void ArticlePicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With no layout to do it, the child has to be sized by hand.
    m_artwork->setGeometry(rect());
}

void ArticlePicture::paintEvent(QPaintEvent *)
{
    // In the other states the visible child shows itself.
    if (m_artwork->state() != NetworkArtwork::State::Loaded)
        return;
    const QSizeF shown = shownSize(width());
    if (shown.isEmpty())
        return;
    // Centred across and aligned to the top: a picture 300 wide in a widget of 500 starts at 100.
    const QRectF target(QPointF((width() - shown.width()) / 2, 0), shown);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath outline;
    outline.addRoundedRect(target, radius, radius);
    painter.setClipPath(outline);
    painter.drawImage(target, m_artwork->image());
}

ArticleBodyView::ArticleBodyView(PortalClient *client, const QList<ArticleBodyBlock> &blocks, const QString &publicLink,
                                 QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QList<SelectableText::Paragraph> run;
    // Turns the collected texts into one widget and empties the run; does nothing when there are
    // none. It has to be called before any other widget is added, or the text would land below
    // what follows it.
    auto closeRun = [&] {
        if (run.isEmpty())
            return;
        auto *text = new SelectableText(this);
        text->setParagraphs(run, bodyLineHeight, textSpaceBelow);
        layout->addWidget(text);
        layout->addSpacing(textSpaceBelow);
        m_pieces.append(text);
        run.clear();
    };

    for (const ArticleBodyBlock &block : blocks) {
        switch (block.kind) {
        case ArticleBodyBlock::Kind::Text:
            run.append({block.value, block.heading ? headingStyle() : paragraphStyle()});
            break;
        case ArticleBodyBlock::Kind::Video: {
            closeRun();
            auto *video = new AparatEmbed(block.value, this);
            layout->addWidget(video);
            // An unusable id gives an empty widget, and space below it would leave a gap in the
            // text.
            if (video->button())
                layout->addSpacing(videoSpaceBelow);
            m_pieces.append(video);
            break;
        }
        case ArticleBodyBlock::Kind::Picture: {
            // Without a client or a usable address the picture is skipped before closeRun, so the
            // texts on both sides of it stay in one run.
            const std::optional<QUrl> address = client ? client->imageUri(block.value) : std::nullopt;
            if (!address)
                break;
            closeRun();
            auto *picture = new ArticlePicture(address->toString(QUrl::FullyEncoded), block.alt, this);
            layout->addWidget(picture);
            layout->addSpacing(pictureSpaceBelow);
            m_pieces.append(picture);
            break;
        }
        case ArticleBodyBlock::Kind::Cut: {
            closeRun();
            // cutLine returns a widget without a parent; adding it to the layout makes it a child
            // of this view.
            QWidget *cut = cutLine(publicLink);
            layout->addWidget(cut);
            layout->addSpacing(textSpaceBelow);
            m_pieces.append(cut);
            break;
        }
        }
    }
    // Text at the end of the list has no later block to close its run.
    closeRun();
}

} // namespace korvath
