/*
 * Shows articles as rows on one painted card, building row widgets only as they are needed. A
 * press on the more button changes the wanted row count, and apply then brings the widgets in line
 * with it. Rows once built are hidden rather than deleted, so opening the list again reuses them.
 * Inside a row the child widgets let the mouse through, so the row itself receives the press and
 * opens its article.
 */
#include "news/home_ranked_list.h"

#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/net/portal_client.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/round_corners.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/themed_box.h"
#include "news/article_links.h"
#include "core/kit/date_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A thin line between rows: primary at 12 %, inset 16 at both sides.
class RowDivider : public QWidget
{
public:
    RowDivider()
    {
        setFixedHeight(1);
        // The colour is read while painting, so a repaint is all a theme change needs.
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = currentTheme().colors.primary;
        color.setAlphaF(0.12f);
        painter.fillRect(rect().adjusted(16, 0, -16, 0), color);
    }
};

// Serves both an article without a picture address and a picture that fails to load. It sets no
// size; the branch without an address fixes that itself.
QWidget *thumbnailStandIn()
{
    auto *holder = new ThemedBox([](const Theme &t) { return t.colors.primaryContainer; });
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *icon = new IconView(u"round/newspaper"_s, 28, [](const Theme &t) { return t.colors.onPrimaryContainer; });
    layout->addWidget(icon, 0, Qt::AlignCenter);
    return holder;
}

} // namespace

// The title block reads m_article, not the parameter, which has been moved from by then. This
// relies on m_article being declared before m_title in the class.
HomeRankedArticle::HomeRankedArticle(PortalClient *client, NewsArticle article, QWidget *parent)
    : CardButton(parent), m_client(client), m_article(std::move(article)), m_title(new TextBlock(m_article.title))
{
    // The row draws no card of its own, so the one painted by HomeRankedList shows through.
    setBackground({});
    setBorder({});
    setRadius(0);
    setAccessibleName(m_article.title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);

    auto *text = new QWidget;
    // Covers the title and date inside as well; otherwise they could take the press instead of the
    // row.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    TextStyle titleStyle = currentTheme().bodyMedium;
    titleStyle.size = 13;
    titleStyle.weight = QFont::Bold;
    titleStyle.lineHeight = 1.8;
    m_title->setTextStyle(titleStyle);
    m_title->setMaxLines(3);
    column->addWidget(m_title);
    m_dateText = articleDateText(m_article);
    column->addWidget(new DateLine(m_article, 13, 10));
    row->addWidget(text, 1);

    QWidget *thumbnail = nullptr;
    const std::optional<QUrl> picture = client ? client->imageUri(m_article.imageUrl) : std::nullopt;
    if (picture) {
        NetworkArtwork::Options options;
        options.fit = ArtworkFit::Cover;
        options.width = 76;
        options.height = 76;
        options.cacheWidth = 240;
        options.semanticLabel = m_article.title;
        options.errorBuilder = [] { return thumbnailStandIn(); };
        m_artwork = new NetworkArtwork(picture->toString(QUrl::FullyEncoded), options);
        thumbnail = m_artwork;
    } else {
        thumbnail = thumbnailStandIn();
        thumbnail->setFixedSize(76, 76);
    }
    thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The card behind the rows is the surface tinted with primary at 4.5 %.
    roundCorners(thumbnail, 12, [](const Theme &t) { return blendOver(t.colors.surface, t.colors.primary, 0.045); });
    row->addWidget(thumbnail, 0, Qt::AlignVCenter);

    connect(this, &QAbstractButton::clicked, this, [this] { openArticle(this, m_client, m_article.id); });
}

HomeRankedList::HomeRankedList(PortalClient *client, QList<NewsArticle> articles, QWidget *parent)
    : QWidget(parent), m_client(client), m_articles(std::move(articles)), m_column(new QVBoxLayout)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 4, 0, 4);
    outer->setSpacing(0);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Rows go into their own nested column, so those added later still land above the button.
    outer->addLayout(m_column);
    if (m_articles.size() > step) {
        m_more = new TextButton;
        m_more->setMinimumHeight(48);
        m_more->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(m_more, &QAbstractButton::clicked, this, &HomeRankedList::toggle);
        outer->addWidget(m_more);
    }
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    apply();
}

QList<HomeRankedArticle *> HomeRankedList::visibleRows() const
{
    QList<HomeRankedArticle *> rows;
    // isHidden reports only an explicit hide, so the answer is right even before the list itself
    // is on screen; isVisible would then be false for each row.
    for (HomeRankedArticle *row : m_built) {
        if (!row->isHidden())
            rows.append(row);
    }
    return rows;
}

void HomeRankedList::toggle()
{
    // With 7 articles the count runs 3, 6, 9 and back to 3; with 6 it runs 3, 6, 3. The overshoot
    // to 9 is harmless because apply clamps it.
    m_rows = m_rows < m_articles.size() ? m_rows + step : step;
    apply();
}

void HomeRankedList::apply()
{
    const int shown = int(qMin<qsizetype>(m_rows, m_articles.size()));
    // Rows are built when first shown, so that pictures of hidden rows are not fetched.
    while (m_built.size() < shown) {
        // Every row but the first is preceded by a divider, so the divider at i - 1 belongs to the
        // row at i.
        if (!m_built.isEmpty()) {
            auto *divider = new RowDivider;
            m_dividers.append(divider);
            m_column->addWidget(divider);
        }
        // The number of built rows is also the index of the next article, so built rows are always
        // an unbroken run from the start.
        auto *row = new HomeRankedArticle(m_client, m_articles.at(m_built.size()));
        m_built.append(row);
        m_column->addWidget(row);
    }
    // Collapsing 7 built rows to 3 hides rows 3 to 6 and dividers 2 to 5.
    for (qsizetype i = 0; i < m_built.size(); ++i) {
        m_built.at(i)->setVisible(i < shown);
        if (i > 0)
            m_dividers.at(i - 1)->setVisible(i < shown);
    }
    if (m_more) {
        // Uses the same test as toggle, so the label matches what the next press will do.
        const bool more = m_rows < m_articles.size();
        m_more->setText(more ? u"نمایش بیشتر"_s : u"نمایش کمتر"_s);
        m_more->setIconName(more ? u"round/expand_more"_s : u"round/expand_less"_s);
    }
}

void HomeRankedList::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel outline, which is centred on the path, inside the
    // widget: a width of 300 gives edges at 0.5 and 299.5.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    painter.fillPath(path, theme.colors.surface);
    QColor tint = theme.colors.primary;
    // The rounded thumbnails blend their corners with this same 4.5 %; change both together, or
    // the corners will stand out from the card.
    tint.setAlphaF(0.045f);
    painter.fillPath(path, tint);
    painter.setPen(QPen(theme.colors.outlineVariant, 1));
    painter.drawPath(path);
}

} // namespace korvath
