/*
 * Lays out a news article as one column, from the title band through the information row,
 * categories, lead, picture and body down to the share buttons, hashtags and related posts. The
 * constructor fixes that order: its helpers either append to the shared body layout or return a
 * widget that it appends itself. Much of the content is read straight from the article's JSON,
 * where list entries that are not objects are passed over instead of failing the article. The
 * small widget classes at the top paint their own lines, and so have to follow changes of theme or
 * layout direction themselves where their painting or margins depend on them.
 */
#include "news/article_content.h"

#include "core/kit/accessibility.h"
#include "core/kit/chip.h"
#include "core/kit/flow_layout.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/news_article.h"
#include "core/net/portal_client.h"
#include "core/net/site_category.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "news/article_body.h"
#include "news/article_body_view.h"
#include "news/article_like_button.h"
#include "news/category_page.h"
#include "news/home_ranked_list.h"
#include "news/selectable_text.h"

#include <QEvent>
#include <QJsonArray>
#include <QPainter>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Fixed, unlike the theme colours used elsewhere here, so the rule that LeadBlock paints needs no
// repaint when the theme changes.
const QColor brandBlue(0x07, 0x55, 0xAD);

// Takes the colour by value, so the theme's own colour keeps its alpha.
QColor withAlphaF(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// The title band: the title with a thin primary line under it.
class HeaderBand : public QWidget
{
public:
    HeaderBand(const QString &title, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20, 20, 20);
        m_title = new TextBlock(persianDigits(title), this);
        m_title->setTextStyle(TextStyle{21, QFont::Bold, 1.7});
        setAccessibleRole(m_title, QAccessible::Heading);
        layout->addWidget(m_title);
        // The line is painted in a theme colour, so a new theme shows only after a repaint.
        // update() is overloaded, and qOverload<>() picks the form without arguments.
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Fills the last pixel row, which lies inside the bottom margin of 20 and so never touches
        // the title.
        painter.fillRect(QRectF(0, height() - 1, width(), 1), withAlphaF(currentTheme().colors.primary, 0.35));
    }

private:
    TextBlock *m_title;
};

// The lead: bold text with a 3-wide brand-blue rule on its start side.
class LeadBlock : public QWidget
{
public:
    LeadBlock(const QString &lead, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        auto *text = new TextBlock(persianDigits(lead), this);
        text->setTextStyle(TextStyle{16, QFont::Bold, 2.0});
        layout->addWidget(text);
        applyMargins();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The start side is the right edge in a right-to-left layout: at a width of 300 the rule
        // covers 297 to 300, otherwise 0 to 3.
        const qreal x = layoutDirection() == Qt::RightToLeft ? width() - 3 : 0;
        // Starting at 20 and being 40 shorter than the widget matches the top and bottom margins
        // of applyMargins(), so the rule is as tall as the text area. A change to those margins
        // has to be made here too.
        painter.fillRect(QRectF(x, 20, 3, height() - 40), brandBlue);
    }
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // The margins are stored in the layout and have to be set again for the new direction,
        // while paintEvent() reads the direction each time it runs.
        if (event->type() == QEvent::LayoutDirectionChange)
            applyMargins();
    }

private:
    // 3 for the rule and 12 between rule and text, on the start side (layouts do not mirror margins).
    void applyMargins()
    {
        if (layoutDirection() == Qt::RightToLeft)
            layout()->setContentsMargins(0, 20, 15, 20);
        else
            layout()->setContentsMargins(15, 20, 0, 20);
    }
};

// A divider 36 high: a line of the primary colour at 22 % in its middle.
class PrimaryDivider : public QWidget
{
public:
    explicit PrimaryDivider(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedHeight(36);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // With the fixed height of 36 the line fills 18 to 19, so the divider brings its own space
        // above and below and needs no spacing in the column.
        painter.fillRect(QRectF(0, height() / 2.0, width(), 1), withAlphaF(currentTheme().colors.primary, 0.22));
    }
};

// A short line of the information row. Measured text can come out a hair narrower than its
// shaped layout, which would break a two-word name over two lines; a little room prevents it.
class InfoText : public TextBlock
{
public:
    using TextBlock::TextBlock;
    // Asks for the height again at the widened width, so both halves of the hint belong together:
    // a measured width of 80 becomes 84, with the height the text needs at 84.
    QSize sizeHint() const override
    {
        const QSize hint = TextBlock::sizeHint();
        return QSize(hint.width() + 4, heightForWidth(hint.width() + 4));
    }
};

TextBlock *smallText(const QString &text, QWidget *parent)
{
    auto *block = new InfoText(text, parent);
    block->setTextStyle(TextStyle{12, QFont::Normal, 1.6});
    block->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    return block;
}

} // namespace

ArticleContent::ArticleContent(PortalClient *client, const NewsArticle &article, const QString &link)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HeaderBand(article.title, this));

    auto *area = new QWidget(this);
    auto *body = new QVBoxLayout(area);
    body->setContentsMargins(18, 18, 18, 18);
    body->setSpacing(0);
    column->addWidget(area);
    const QJsonObject &json = article.json;

    body->addWidget(informationRow(article, area));

    // A slot for a notice under the information row. While hidden it takes no room, so its top
    // margin of 12 shows only together with the notice.
    m_noticeHolder = new QWidget(area);
    auto *noticeLayout = new QVBoxLayout(m_noticeHolder);
    noticeLayout->setContentsMargins(0, 12, 0, 0);
    m_noticeHolder->hide();
    body->addWidget(m_noticeHolder);

    body->addSpacing(14);

    addCategories(body, client, json, area);

    if (!article.lead.isEmpty())
        body->addWidget(new LeadBlock(article.lead, area));

    // Without a usable address neither the picture nor the space after it is added. FullyEncoded
    // keeps the percent-encoding, so a space stays %20 in the address handed on.
    if (const std::optional<QUrl> picture = client->imageUri(article.imageUrl)) {
        body->addWidget(new ArticlePicture(picture->toString(QUrl::FullyEncoded), article.title, area));
        body->addSpacing(20);
    }

    m_body = new ArticleBodyView(client, parseArticleBody(article.content), link, area);
    body->addWidget(m_body);

    addSourceAndAuthors(body, json, area);

    body->addWidget(new PrimaryDivider(area));

    body->addWidget(shareActions(area));
    body->addSpacing(28);

    addHashtags(body, json, area);
    addRelated(body, client, article, area);
}

// Author and date appear only when the article has them, but the like button is always added, so
// the row is never empty.
QWidget *ArticleContent::informationRow(const NewsArticle &article, QWidget *area)
{
    const QJsonObject &json = article.json;
    auto *info = new QWidget(area);
    auto *infoFlow = new FlowLayout(info, 16, 10);
    const QString author = jsonTextForm(json.value(u"createdByName"_s));
    if (!author.isEmpty())
        infoFlow->addWidget(smallText(u"نویسنده: "_s + author, info));
    // The record's own field only decides whether a date appears; the text is made from the raw
    // JSON value of the same name.
    if (article.publishDate)
        infoFlow->addWidget(smallText(persianDateValue(jsonTextForm(json.value(u"publishDate"_s))), info));
    m_likeButton = new ArticleLikeButton(info);
    infoFlow->addWidget(m_likeButton);
    return info;
}

void ArticleContent::addCategories(QVBoxLayout *body, PortalClient *client, const QJsonObject &json, QWidget *area)
{
    // Categories.
    const QJsonValue categories = json.value(u"postCategories"_s);
    if (categories.isArray()) {
        auto *chips = new QWidget(area);
        auto *flow = new FlowLayout(chips, 8, 8);
        for (const QJsonValue &item : categories.toArray()) {
            if (!item.isObject())
                continue;
            const QJsonObject category = item.toObject();
            // The archive page is opened by this id, so a category without a whole-number id is
            // skipped before a chip is made for it.
            const std::optional<qint64> id = jsonWholeNumber(category.value(u"id"_s));
            if (!id)
                continue;
            const QString title = jsonTextForm(category.value(u"title"_s));
            auto *chip = new Chip(title, chips);
            // A click opens a page, so the chip must not stay behind in a checked state.
            chip->setCheckable(false);
            const qint64 categoryId = *id;
            // The id and the title are captured by value, because the loop's variables are gone by
            // the time of a click. Having this as the context ends the connection when the widget
            // is destroyed.
            connect(chip, &QAbstractButton::clicked, this, [this, client, categoryId, title] {
                // Looked up at the time of the click, not while the widget is being built; without
                // a navigator the click does nothing.
                PageNavigator *navigator = PageNavigator::of(this);
                if (!navigator)
                    return;
                SiteCategory category;
                category.id = categoryId;
                category.title = title;
                // The second argument is the page's path: a category with id 42 gives
                // "/category/42".
                navigator->push(new CategoryArchivePage(client, category), u"/category/"_s + QString::number(categoryId));
            });
            flow->addWidget(chip);
        }
        // The container is already a child of area. Left alive without a place in the layout, it
        // would stay behind as an empty widget at the area's corner, so it is deleted, and its
        // flow layout goes with it.
        if (flow->count() > 0)
            body->addWidget(chips);
        else
            delete chips;
    }
}

void ArticleContent::addSourceAndAuthors(QVBoxLayout *body, const QJsonObject &json, QWidget *area)
{
    const QString source = jsonTextForm(json.value(u"source"_s));
    if (!source.isEmpty()) {
        auto *line = new SelectableText(u"منبع: "_s + source, currentTheme().bodyMedium, 1.85, area);
        line->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        body->addWidget(line);
    }
    // These names are separate from the one in the information row, which comes from createdByName
    // under the same label; an article can show both. Each entry gets its own line.
    const QJsonValue authors = json.value(u"contentAuthors"_s);
    if (authors.isArray()) {
        for (const QJsonValue &item : authors.toArray()) {
            if (!item.isObject())
                continue;
            auto *line = new TextBlock(u"نویسنده: "_s + jsonTextForm(item.toObject().value(u"authorName"_s)), area);
            line->setTextStyle(currentTheme().bodyMedium);
            line->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
            body->addWidget(line);
        }
    }
}

QWidget *ArticleContent::shareActions(QWidget *area)
{
    auto *actions = new QWidget(area);
    auto *actionsLayout = new QBoxLayout(QBoxLayout::LeftToRight, actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    auto *share = new FilledButton(u"اشتراک‌گذاری"_s, actions);
    share->setIconName(u"round/share"_s);
    auto *copy = new TonalButton(u"کپی پیوند"_s, actions);
    copy->setIconName(u"round/link"_s);
    // Equal stretch factors share the width evenly between the buttons, as far as their minimum
    // sizes allow, though their labels differ in length.
    actionsLayout->addWidget(share, 1);
    actionsLayout->addWidget(copy, 1);
    m_actions = actions;
    m_share = share;
    m_copy = copy;
    return actions;
}

void ArticleContent::addHashtags(QVBoxLayout *body, const QJsonObject &json, QWidget *area)
{
    const QJsonValue hashtags = json.value(u"postHashtags"_s);
    // An absent, null or empty list leaves out the heading together with the chips.
    if (hashtags.isArray() && !hashtags.toArray().isEmpty()) {
        body->addWidget(new HomeSectionHeading(u"هشتگ‌ها"_s, u"round/tag"_s, nullptr, area));
        auto *tags = new QWidget(area);
        auto *flow = new FlowLayout(tags, 8, 8);
        for (const QJsonValue &item : hashtags.toArray()) {
            if (!item.isObject())
                continue;
            // Unlike a category chip, this one opens nothing, so it needs no id, only a title.
            auto *chip = new Chip(u"#"_s + jsonTextForm(item.toObject().value(u"title"_s)), tags);
            chip->setCheckable(false);
            flow->addWidget(chip);
        }
        body->addWidget(tags);
    }
}

void ArticleContent::addRelated(QVBoxLayout *body, PortalClient *client, const NewsArticle &article, QWidget *area)
{
    // Gathered before any widget is made, so the heading appears only if at least one post
    // remains.
    QList<NewsArticle> related;
    const QJsonValue relatedPosts = article.json.value(u"relatedPosts"_s);
    if (relatedPosts.isArray()) {
        for (const QJsonValue &item : relatedPosts.toArray()) {
            if (!item.isObject())
                continue;
            const std::optional<qint64> id = jsonWholeNumber(item.toObject().value(u"id"_s));
            // Keeps the article from being listed as related to itself: for article 7, related
            // posts with the ids 7 and 9 leave only 9. A post without a whole-number id is dropped
            // as well.
            if (!id || *id == article.id)
                continue;
            // The try stands inside the loop, so one malformed post costs only itself and the
            // posts after it are still read.
            try {
                related.append(NewsArticle::fromJson(item.toObject()));
            } catch (const std::exception &) {
                // A post the record cannot be made of is left out.
            }
        }
    }
    if (!related.isEmpty()) {
        body->addWidget(new HomeSectionHeading(u"مطالب مرتبط"_s, u"round/newspaper"_s, nullptr, area));
        body->addWidget(new HomeRankedList(client, related, area));
    }
}

} // namespace korvath
