/*
 * Shows the video catalogue page by page, with chips for the sort order and a row for the page
 * number. The state is m_sort and m_page: a chip or the page row changes them through moveTo(),
 * reload() turns them into a key, and a changed key makes the section load again. The loader reads
 * the same two fields, the reply is parsed into a VideoCatalogPage, and build() turns that into
 * cards. The state therefore has to be updated before the key is set. A click on a card opens its
 * public link.
 */
#include "news/video_page.h"

#include "core/kit/chip.h"
#include "core/kit/data_section.h"
#include "core/kit/flow_layout.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/icon_view.h"
#include "core/net/core_endpoints.h"
#include "core/text/json_values.h"
#include "core/kit/network_artwork.h"
#include "core/text/persian_format.h"
#include "core/net/portal_client.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "news/aparat_links.h"
#include "core/kit/news_pagination.h"
#include "core/kit/card_button.h"
#include "core/kit/aspect_box.h"
#include "core/kit/round_corners.h"
#include "core/kit/public_link.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>


namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// No catalogue comes near this; it keeps the page count within an int.
constexpr qint64 largestTotal = 1000000000;

// The sort key is taken by value, so the coroutine keeps its own copy while it waits, even if
// another chip is chosen meanwhile.
QCoro::Task<VideoCatalogPage> loadCatalog(PortalClient *client, QString sort, int page)
{
    const QueryItems query{{u"page"_s, QString::number(page)}, {u"sort"_s, sort}};
    const QJsonValue reply = co_await client->read(core::endpoints::videoCatalog, query);
    co_return VideoCatalogPage::fromReply(reply);
}

// A poster that could not be loaded: the video icon on the primary container colour.
class VideoPlaceholder : public QWidget
{
public:
    VideoPlaceholder()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new IconView(u"round/smart_display"_s, 48,
                                       [](const Theme &theme) { return theme.colors.onPrimaryContainer; }, this),
                          0, Qt::AlignCenter);
        // The fill colour is read from the current theme at each paint, so a theme change needs
        // just a repaint.
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), currentTheme().colors.primaryContainer);
    }
};

// The poster with a large play icon over it.
QWidget *poster(const QUrl &address, const QString &title)
{
    auto *stack = new QWidget;
    auto *grid = new QGridLayout(stack);
    grid->setContentsMargins(0, 0, 0, 0);
    NetworkArtwork::Options options;
    options.cacheWidth = 800;
    options.fit = ArtworkFit::Cover;
    options.semanticLabel = title;
    // The placeholder replaces the picture when loading fails; it carries its own icon, which is
    // why the play icon is hidden in that state.
    options.errorBuilder = [] { return new VideoPlaceholder; };
    auto *artwork = new NetworkArtwork(address.toString(QUrl::FullyEncoded), options, stack);
    grid->addWidget(artwork, 0, 0);
    auto *play = new IconView(u"round/play_circle"_s, 64, fixedColor(Qt::white), stack);
    // Both widgets share cell 0,0, so they overlap. The play icon is created after the artwork and
    // therefore lies on top of it.
    grid->addWidget(play, 0, 0, Qt::AlignCenter);
    // Over a poster only: a failed one gives way to the video icon.
    QObject::connect(artwork, &NetworkArtwork::stateChanged, play,
                     [play](NetworkArtwork::State state) { play->setVisible(state != NetworkArtwork::State::Failed); });
    // The signal reports later changes alone, so the state the artwork already has is applied once
    // by hand.
    play->setVisible(artwork->state() != NetworkArtwork::State::Failed);
    auto *box = new AspectBox(stack, 9.0 / 16.0);
    // The poster is the top of its card: its corners follow the card's.
    roundCorners(
        box, 16, [](const Theme &theme) { return theme.pageBackground; },
        [](const Theme &theme) { return theme.colors.outlineVariant; }, true);
    return box;
}

class VideoCard : public CardButton
{
public:
    VideoCard(PortalClient *client, const QJsonObject &video, QWidget *parent = nullptr) : CardButton(parent)
    {
        const QString title = jsonTextForm(video.value(u"title"_s));
        const QString uid = jsonTextForm(video.value(u"uid"_s));
        setRadius(16);
        setAccessibleName(title);

        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 14);
        column->setSpacing(10);

        // A poster field that is missing or not a string is treated as empty text and not
        // converted from another type.
        const QString posterText = video.value(u"posterUrl"_s).isString() ? video.value(u"posterUrl"_s).toString() : QString();
        // Without a usable address the card has no picture area, just a small gap above the title.
        if (const std::optional<QUrl> address = client->imageUri(posterText))
            column->addWidget(poster(*address, title));
        else
            column->addSpacing(4);

        auto *text = new QVBoxLayout;
        text->setContentsMargins(14, 0, 14, 0);
        text->setSpacing(8);
        column->addLayout(text);

        auto *titleBlock = new TextBlock(title, this);
        titleBlock->setTextStyle(TextStyle{16, QFont::Bold, 1.6});
        text->addWidget(titleBlock);

        auto *info = new QHBoxLayout;
        info->setSpacing(16);
        const QJsonValue views = video.value(u"views"_s);
        // A missing or null view count is shown as zero, so the line is present on each card.
        const QVariant count = views.isUndefined() || views.isNull() ? QVariant(0) : views.toVariant();
        auto *viewLine = new TextBlock(persianNumber(count) + u" بازدید"_s, this);
        viewLine->setTextStyle(currentTheme().bodySmall);
        viewLine->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        // Measured text can come out a hair narrower than its shaped layout; keep it on one line.
        viewLine->setMinimumWidth(viewLine->sizeHint().width() + 4);
        info->addWidget(viewLine);

        const QString duration = formatVideoDuration(video.value(u"durationSeconds"_s));
        auto *durationBox = new QWidget(this);
        // The box is laid out left to right on its own, so the clock icon stays to the left of the
        // time even when the page runs right to left.
        durationBox->setLayoutDirection(Qt::LeftToRight);
        durationBox->setToolTip(u"مدت ویدئو"_s);
        durationBox->setAccessibleName(u"مدت ویدئو: "_s + duration);
        auto *durationRow = new QHBoxLayout(durationBox);
        durationRow->setContentsMargins(0, 0, 0, 0);
        durationRow->setSpacing(4);
        durationRow->addWidget(new IconView(u"round/schedule"_s, 16,
                                            [](const Theme &theme) { return theme.colors.onSurfaceVariant; }, durationBox));
        auto *durationText = new TextBlock(duration, durationBox);
        durationText->setTextStyle(currentTheme().bodySmall);
        durationText->setTextDirection(Qt::LeftToRight);
        durationText->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        // The same small allowance as for the view count keeps the duration on one line.
        durationText->setMinimumWidth(durationText->sizeHint().width() + 4);
        durationRow->addWidget(durationText);
        info->addWidget(durationBox);
        info->addStretch(1);
        text->addLayout(info);

        auto *open = new TextBlock(u"باز کردن در آپارات"_s, this);
        open->setTextStyle(currentTheme().labelLarge);
        open->setColor([](const Theme &theme) { return theme.colors.primary; });
        text->addWidget(open);

        // The id is captured by copy, so the click does not need the JSON object the card was
        // built from.
        connect(this, &QAbstractButton::clicked, this, [this, uid] {
            // A video without an id has no page to open.
            if (!uid.isEmpty())
                openPublicLink(this, aparatLink(uid).toString(QUrl::FullyEncoded));
        });
    }
};

} // namespace

// Starts from the struct's defaults and overwrites each field only when its own value is usable,
// so one bad field does not spoil the others. A reply that is not an object gives an empty first
// page.
VideoCatalogPage VideoCatalogPage::fromReply(const QJsonValue &reply)
{
    VideoCatalogPage page;
    if (!reply.isObject())
        return page;
    const QJsonObject object = reply.toObject();
    const QJsonValue items = object.value(u"items"_s);
    if (items.isArray()) {
        for (const QJsonValue &item : items.toArray()) {
            // Entries that are not objects are skipped, so the list can be shorter than what the
            // server sent while the total stays as reported.
            if (item.isObject())
                page.items.append(item.toObject());
        }
    }
    const QJsonValue total = object.value(u"total"_s);
    if (const std::optional<qint64> count = jsonClampedInteger(total, 0, largestTotal))
        page.total = *count;
    const QJsonValue size = object.value(u"pageSize"_s);
    // A size of 0 keeps the default of 12. This check matters because pageCount() divides by the
    // page size.
    if (const std::optional<qint64> count = jsonClampedInteger(size, 0, largestTotal); count && *count >= 1)
        page.pageSize = int(*count);
    return page;
}

int VideoCatalogPage::pageCount() const
{
    // Rounds up in 64-bit arithmetic: 25 videos at 12 a page give (25 + 11) / 12 = 3 pages, 24
    // give 2, and none give 0. With the total capped and the size at least 1, the result fits an
    // int.
    return int((total + pageSize - 1) / pageSize);
}

// The order matters beyond display: chooseSort() matches each chip to its key by index, and the
// constructor creates the chips from this same list.
const QStringList &VideoPage::sortKeys()
{
    static const QStringList keys{u"latest"_s, u"popular"_s, u"shorts"_s};
    return keys;
}

QString VideoPage::sortLabel(const QString &key)
{
    if (key == u"latest"_s)
        return u"تازه‌ترین"_s;
    if (key == u"popular"_s)
        return u"پربیننده‌ترین"_s;
    if (key == u"shorts"_s)
        return u"ویدئوهای کوتاه"_s;
    // An unknown key is returned unchanged, so a key added without a label shows as itself.
    return key;
}

VideoPage::VideoPage(PortalClient *client, QWidget *parent) : QWidget(parent), m_client(client)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = PortalPageChrome::pageScroll(ScrollWay::Down, this);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, PortalPageChrome::bottomPadding(this));
    m_column->setSpacing(0);
    m_scroll->setWidget(content);

    m_column->addWidget(new HomeSectionHeading(u"ویدئوهای کوروات"_s, u"round/video_library"_s, nullptr, content));

    auto *chips = new QWidget(content);
    auto *flow = new FlowLayout(chips, 8, 8);
    for (const QString &key : sortKeys()) {
        auto *chip = new Chip(sortLabel(key), chips);
        chip->setChecked(key == m_sort);
        // The chip shows the page's choice, never its own toggling.
        connect(chip, &QAbstractButton::clicked, this, [this, key] { chooseSort(key); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    m_column->addWidget(chips);
    m_column->addSpacing(16);

    m_catalog = new DataSection(DataSection::Options<VideoCatalogPage>{
                                    .loader = [this] { return loadCatalog(m_client, m_sort, m_page); },
                                    .builder = [this](const VideoCatalogPage &page) { return build(page); },
                                    .key = QVariant(m_sort + u'-' + QString::number(m_page)),
                                },
                                content);
    m_column->addWidget(m_catalog);
    m_column->addStretch(1);
}

// Stores the sort first, since moveTo() leads to the key being built from it. The checks on all
// chips are then set again, because a click may have toggled the one pressed. Choosing the current
// sort while on page 3 still goes back to page 1.
void VideoPage::chooseSort(const QString &key)
{
    m_sort = key;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(sortKeys().at(i) == m_sort);
    moveTo(1);
}

void VideoPage::moveTo(int page)
{
    // Videos never play in place on the desktop, so nothing else is reset here.
    m_page = qMax(1, page);
    const bool loads = reload();
    // The section is passed only when a load has begun. The first card is given as a callback
    // because the new cards do not exist yet at this point; value(0) yields null when the page has
    // none.
    showPageFromTop(loads ? m_catalog : nullptr, m_scroll, [this] { return cards().value(0); });
}

bool VideoPage::reload()
{
    // Every sort and page has its own key: a change loads, the same choice keeps what is shown.
    const QVariant key(m_sort + u'-' + QString::number(m_page));
    // With popular and page 2 the key is popular-2. An equal key returns early, so the cards on
    // show stay in place.
    if (key == m_catalog->key())
        return false;
    m_catalog->setKey(key);
    return true;
}

QWidget *VideoPage::build(const VideoCatalogPage &page)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    if (page.items.isEmpty()) {
        layout->addWidget(new PortalNotice(u"round/video_library"_s, u"ویدئویی برای نمایش وجود ندارد"_s, std::nullopt,
                                           nullptr, box));
    }
    for (const QJsonObject &video : page.items)
        layout->addWidget(new VideoCard(m_client, video, box));
    // This depends on the total and not on the items, so an empty page past the end shows the
    // notice together with the page row, which offers a way back.
    if (page.paged()) {
        // The page number comes from m_page because the parsed reply does not carry one.
        auto *pagination = new NewsPagination(m_page, page.pageCount(), box);
        connect(pagination, &NewsPagination::pageRequested, this, &VideoPage::moveTo);
        layout->addWidget(pagination);
    }
    return box;
}

NewsPagination *VideoPage::pagination() const
{
    QWidget *shown = m_catalog->current();
    // Null while nothing is shown, and also when the catalogue fits on one page, since build()
    // then adds no row.
    return shown ? shown->findChild<NewsPagination *>() : nullptr;
}

QList<QAbstractButton *> VideoPage::cards() const
{
    QList<QAbstractButton *> result;
    QWidget *shown = m_catalog->current();
    if (!shown)
        return result;
    // Only direct children are taken, so a card button nested deeper, for instance within the page
    // row, would not be counted as a video.
    for (CardButton *card : shown->findChildren<CardButton *>(Qt::FindDirectChildrenOnly))
        result.append(card);
    return result;
}

} // namespace korvath
