#include "news/home_carousel.h"

#include "core/kit/accessibility.h"
#include "core/state/app_config.h"
#include "core/state/app_lifecycle.h"
#include "core/state/clock.h"
#include "core/kit/clock_animation.h"
#include "core/kit/icon_view.h"
#include "core/text/json_values.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/state/motion.h"
#include "core/kit/network_artwork.h"
#include "core/kit/page_navigator.h"
#include "core/text/persian_format.h"
#include "core/net/portal_client.h"
#include "core/net/portal_links.h"
#include "core/kit/text_block.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/trailing_icon_caption.h"
#include "core/kit/round_corners.h"
#include "core/kit/sideways_strip.h"
#include "news/article_links.h"
#include "core/kit/public_link.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QColor imageGround = QColor::fromRgba(0xFF0B1E34);

QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isUndefined() || value.isNull())
        return {};
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::floor(number) == number && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number);
    }
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return {};
}

QString descriptionOf(const QJsonObject &slide)
{
    const QString subtitle = textOf(slide.value(u"subtitle"_s));
    return subtitle.isEmpty() ? textOf(slide.value(u"description"_s)) : subtitle;
}

QCoro::Task<std::optional<QList<QJsonObject>>> fetchSource(PortalClient *client, QString action,
                                                           std::optional<QJsonObject> body)
{
    try {
        const QJsonValue data = co_await withinLimit(client->read(action, false, body), HomeCarousel::loadLimit);
        if (!data.isArray())
            co_return std::nullopt;
        QList<QJsonObject> objects;
        const QJsonArray items = data.toArray();
        for (const QJsonValue &item : items) {
            if (item.isObject())
                objects.append(item.toObject());
        }
        co_return objects;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

// ---- the data

SlideSet SlideSet::build(const SlideSources &sources)
{
    SlideSet set;
    set.failed = !sources.urgent && !sources.entries;
    if (sources.urgent) {
        for (const QJsonObject &post : *sources.urgent) {
            const std::optional<qint64> id = jsonWholeNumber(post.value(u"id"_s));
            if (!id)
                continue;
            const QJsonValue title = post.value(u"title"_s);
            QJsonObject slide;
            slide.insert(u"url"_s, post.value(u"imageUrl"_s));
            slide.insert(u"title"_s, title);
            slide.insert(u"subtitle"_s, post.value(u"lead"_s));
            slide.insert(u"link"_s, publicPostLink(*id, textOf(title)));
            slide.insert(u"buttonText"_s, u"مشاهده"_s);
            set.slides.append(slide);
        }
    }
    if (sources.entries)
        set.slides.append(*sources.entries);
    if (set.slides.size() > maxSlides)
        set.slides.resize(maxSlides);
    return set;
}

QCoro::Task<SlideSources> fetchSlideSources(PortalClient *client)
{
    QJsonObject urgentBody;
    urgentBody.insert(u"priority"_s, 3);
    urgentBody.insert(u"showLead"_s, true);
    // Both at once; each never fails.
    auto urgent = Pending<std::optional<QList<QJsonObject>>>::start(fetchSource(client, u"Post/GetPostList"_s, urgentBody));
    auto entries = Pending<std::optional<QList<QJsonObject>>>::start(
        fetchSource(client, u"Slider/GetAllSiteSliders"_s, std::nullopt));
    SlideSources sources;
    sources.urgent = co_await urgent.wait();
    sources.entries = co_await entries.wait();
    co_return sources;
}

SlideTarget SlideTarget::resolve(const QString &link)
{
    const QUrl origin(AppConfig::current().publicSiteOrigin, QUrl::TolerantMode);
    QUrl base;
    base.setScheme(u"https"_s);
    base.setHost(origin.host());
    if (origin.port() > 0)
        base.setPort(origin.port());
    base.setPath(u"/"_s);
    // Read leniently, like every other link of the client: a blank in a slug is still a link.
    const QUrl given(link, QUrl::TolerantMode);
    const QUrl resolved = given.isValid() ? base.resolved(given) : base;

    SlideTarget target;
    if (resolved.scheme() != u"https"_s || !resolved.userInfo().isEmpty() || resolved.port(443) != 443)
        return target;
    auto bare = [](QString host) {
        host = host.toLower();
        return host.startsWith(u"www."_s) ? host.mid(4) : host;
    };
    if (!resolved.host().isEmpty() && bare(resolved.host()) == bare(origin.host())) {
        const QStringList segments = resolved.path().split(u'/', Qt::SkipEmptyParts);
        if (segments.size() >= 2 && segments.at(0) == u"post"_s) {
            const std::optional<qint64> id = persian_detail::integerValue(segments.at(1));
            const bool digitsOnly = !segments.at(1).isEmpty()
                && std::all_of(segments.at(1).cbegin(), segments.at(1).cend(),
                               [](QChar c) { return c >= u'0' && c <= u'9'; });
            if (id && digitsOnly && *id > 0) {
                target.kind = Article;
                target.articleId = *id;
                target.address = resolved.toString(QUrl::FullyEncoded);
                return target;
            }
        }
    }
    target.kind = Outside;
    target.address = resolved.toString(QUrl::FullyEncoded);
    return target;
}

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
    layout.titleHeight = 20 * textScale * 1.5 * 3;
    layout.labelHeight = 12 * textScale * 1.5;
    layout.descriptionHeight = layout.wide && anyDescription ? 14 * textScale * 1.6 * 2 : 0;
    const qreal buttonFont = theme.labelLarge.size > 0 ? theme.labelLarge.size : 14;
    layout.buttonHeight = qMax(buttonFont * textScale * 1.5 + 20, 48.0);
    layout.captionHeight = 32 + layout.labelHeight + 8 + layout.titleHeight
        + (layout.descriptionHeight > 0 ? layout.descriptionHeight + 8 : 0) + 14 + layout.buttonHeight;
    layout.imageWidth = layout.wide ? 0.6 * width : width;
    layout.imageHeight = layout.imageWidth * 9 / 16;
    if (layout.wide) {
        layout.height = qMax(layout.imageHeight, layout.captionHeight);
        layout.imageHeight = layout.height;
    } else {
        layout.height = layout.imageHeight + layout.captionHeight;
    }
    return layout;
}

// ---- the pages

namespace {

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
class CardSurface : public QWidget
{
public:
    CardSurface()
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

// The page view: cards side by side, one per page, moved by an animated page position.
class SlidePager : public QWidget
{
public:
    SlidePager(HomeCarousel *owner, PortalClient *client, QList<QJsonObject> slides)
        : QWidget(owner), m_owner(owner), m_client(client), m_slides(std::move(slides)),
          m_position(new ClockAnimation(0, this))
    {
        for (const QJsonObject &slide : std::as_const(m_slides))
            m_anyDescription = m_anyDescription || !descriptionOf(slide).isEmpty();
        m_cards.resize(m_slides.size());
        m_position->setEasing(QEasingCurve::OutCubic);
        connect(m_position, &ClockAnimation::valueChanged, this, [this] { place(); });
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        new SidewaysDrag(
            this, [this] { dragStarted(); }, [this](int dx) { dragMoved(dx); }, [this](int dx) { dragEnded(dx); });
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return qCeil(SlideLayout::make(currentTheme(), m_anyDescription, width, textScaleOf(this)).height);
    }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

    QWidget *card(int index) const { return index >= 0 && index < m_cards.size() ? m_cards.at(index).data() : nullptr; }

    void showPage(int index)
    {
        const int duration = Motion::duration(HomeCarousel::slideMs);
        if (duration == 0)
            m_position->setValue(index);
        else
            m_position->animateTo(index, duration);
        place();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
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

private:
    void place()
    {
        if (m_builtWidth <= 0 || m_slides.isEmpty())
            return;
        const qreal position = m_position->value();
        const int w = width();
        const bool rtl = isRightToLeft();
        for (int i = 0; i < m_slides.size(); ++i) {
            const qreal shift = (i - position) * w;
            const bool near = std::fabs(shift) < w;
            if (!near) {
                if (m_cards.at(i))
                    m_cards.at(i)->hide();
                continue;
            }
            if (!m_cards.at(i))
                m_cards[i] = buildCard(i);
            QWidget *card = m_cards.at(i);
            const int x = qRound(rtl ? -shift : shift);
            card->setGeometry(x, 0, w, qCeil(m_layout.height));
            card->show();
        }
    }

    QWidget *buildCard(int index)
    {
        const QJsonObject &slide = m_slides.at(index);
        const SlideLayout &layout = m_layout;
        const QString title = textOf(slide.value(u"title"_s));
        auto *card = new CardSurface;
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
        const std::optional<QUrl> address = m_client ? m_client->imageUri(textOf(slide.value(u"url"_s))) : std::nullopt;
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
        if (layout.descriptionHeight > 0) {
            column->addSpacing(8);
            auto *description = new TextBlock(descriptionOf(slide));
            description->setTextStyle(layout.descriptionStyle);
            description->setMaxLines(2);
            description->setColor([](const Theme &t) { return t.colors.onSurfaceVariant; });
            description->setFixedHeight(qCeil(layout.descriptionHeight));
            column->addWidget(description);
        }
        column->addStretch(1);
        auto *buttonBox = new QWidget;
        buttonBox->setFixedHeight(qCeil(layout.buttonHeight));
        auto *buttonRow = new QHBoxLayout(buttonBox);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        const QString link = textOf(slide.value(u"link"_s));
        if (!link.isEmpty()) {
            QString text = textOf(slide.value(u"buttonText"_s));
            if (slide.value(u"buttonText"_s).isUndefined() || slide.value(u"buttonText"_s).isNull())
                text = u"مشاهده"_s;
            auto *button = new FilledButton;
            button->setObjectName(u"slide-open"_s);
            button->setContent(new TrailingIconCaption(text, arrowToReadingEnd(), 18));
            button->setAccessibleName(text);
            button->setMinimumHeight(qCeil(layout.buttonHeight));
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

    void dragStarted()
    {
        m_owner->pause();
        m_position->stop();
        m_dragFrom = m_position->value();
    }

    qreal draggedPosition(int dx) const
    {
        if (width() <= 0)
            return m_dragFrom;
        // Content follows the pointer; pages run to the left in right-to-left.
        const qreal pages = qreal(dx) / width();
        const qreal position = isRightToLeft() ? m_dragFrom + pages : m_dragFrom - pages;
        return qBound<qreal>(0, position, m_slides.size() - 1);
    }

    void dragMoved(int dx) { m_position->setValue(draggedPosition(dx)); }

    void dragEnded(int dx)
    {
        const int page = qBound(0, int(std::lround(draggedPosition(dx))), int(m_slides.size()) - 1);
        m_owner->select(page, false);
    }

    HomeCarousel *m_owner;
    PortalClient *m_client;
    QList<QJsonObject> m_slides;
    bool m_anyDescription = false;
    ClockAnimation *m_position;
    QList<QPointer<QWidget>> m_cards;
    SlideLayout m_layout;
    int m_builtWidth = -1;
    qreal m_dragFrom = 0;
};

namespace {

// The position text over a short progress bar.
class PositionIndicator : public QWidget
{
public:
    PositionIndicator()
    {
        setFixedWidth(64);
        setFixedHeight(34);
        setAccessibleRole(this, QAccessible::StaticText);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

    void setPosition(int index, int count)
    {
        m_index = index;
        m_count = count;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        TextStyle style = theme.labelMedium;
        style.weight = QFont::Bold;
        painter.setFont(style.font());
        painter.setPen(theme.colors.onSurface);
        const QString text = persianDigits(QString::number(m_index + 1)) + u" از "_s + persianDigits(QString::number(m_count));
        painter.drawText(QRectF(0, 0, width(), 22), Qt::AlignCenter, text);
        const QRectF track((width() - 52) / 2.0, 26, 52, 3);
        QColor trackColor = theme.colors.primary;
        trackColor.setAlphaF(0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColor);
        painter.drawRoundedRect(track, 1.5, 1.5);
        const qreal share = m_count > 0 ? qreal(m_index + 1) / m_count : 0;
        QRectF filled = track;
        filled.setWidth(track.width() * share);
        // The bar fills from the reading start.
        if (isRightToLeft())
            filled.moveRight(track.right());
        painter.setBrush(theme.colors.primary);
        painter.drawRoundedRect(filled, 1.5, 1.5);
    }

private:
    int m_index = 0;
    int m_count = 0;
};

// The control bar: surface colour, rounded, outlined.
class ControlBar : public QWidget
{
public:
    ControlBar()
    {
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        painter.fillPath(path, theme.colors.surface);
        painter.setPen(QPen(theme.colors.outlineVariant, 1));
        painter.drawPath(path);
    }
};

} // namespace

// ---- the slider

HomeCarousel::HomeCarousel(PortalClient *client, Pending<SlideSources> prepared, QString key, QWidget *parent)
    : QWidget(parent), m_client(client), m_prepared(std::move(prepared)), m_timer(Clock::current().createTimer(this)),
      m_layout(new QVBoxLayout(this))
{
    setObjectName(key);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(m_timer, &ClockTimer::timeout, this, &HomeCarousel::tick);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] {
        if (!m_loading)
            schedule();
    });
    connect(&Motion::instance(), &Motion::reducedChanged, this, [this] {
        if (m_loading)
            return;
        rebuild();
        schedule();
    });
    load();
}

HomeCarousel::~HomeCarousel() = default;

bool HomeCarousel::isTimerActive() const
{
    return m_timer->isActive();
}

QString HomeCarousel::positionText() const
{
    return persianDigits(QString::number(m_index + 1)) + u" از "_s + persianDigits(QString::number(m_slides.size()));
}

QString HomeCarousel::positionLabel() const
{
    return u"اسلاید "_s + QString::number(m_index + 1) + u" از "_s + QString::number(m_slides.size());
}

QWidget *HomeCarousel::card(int index) const
{
    return m_pager ? m_pager->card(index) : nullptr;
}

void HomeCarousel::load()
{
    m_loading = true;
    rebuild();
    const int generation = ++m_generation;
    Pending<SlideSources> sources;
    if (!m_usedPrepared && m_prepared.isValid())
        sources = m_prepared;
    else
        sources = Pending<SlideSources>::start(fetchSlideSources(m_client));
    m_usedPrepared = true;
    m_prepared = {};
    runLoad(QPointer<HomeCarousel>(this), generation, sources);
}

QCoro::Task<> HomeCarousel::runLoad(QPointer<HomeCarousel> self, int generation, Pending<SlideSources> sources)
{
    std::optional<SlideSources> result;
    try {
        result = co_await withinLimit(sources.wait(), loadLimit);
    } catch (...) {
        result.reset();
    }
    if (!self)
        co_return;
    self->finishLoad(generation, std::move(result));
}

void HomeCarousel::finishLoad(int generation, std::optional<SlideSources> sources)
{
    if (generation != m_generation)
        return;
    const SlideSet set = SlideSet::build(sources.value_or(SlideSources{}));
    m_loading = false;
    m_failed = set.failed;
    m_slides = set.slides;
    m_index = 0;
    rebuild();
    schedule();
}

void HomeCarousel::rebuild()
{
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_pager = nullptr;
    m_previous = nullptr;
    m_next = nullptr;
    m_autoplayButton = nullptr;
    m_retry = nullptr;
    m_indicator = nullptr;
    QWidget *body = nullptr;
    if (m_loading) {
        body = new LoadingFeedback(u"در حال آماده‌سازی اسلایدر"_s, false, false);
    } else if (!m_slides.isEmpty()) {
        body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 22);
        column->setSpacing(0);
        m_pager = new SlidePager(this, m_client, m_slides);
        m_pager->setParent(body);
        column->addWidget(m_pager);
        if (m_slides.size() > 1) {
            column->addSpacing(12);
            column->addWidget(buildControls(), 0, Qt::AlignHCenter);
        }
        m_pager->showPage(m_index);
    } else if (m_failed) {
        auto *retry = new TextButton(u"دریافت دوبارهٔ خبرهای برگزیده"_s);
        retry->setIconName(u"round/refresh"_s);
        connect(retry, &QAbstractButton::clicked, this, &HomeCarousel::load);
        m_retry = retry;
        body = new QWidget;
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 12);
        row->addWidget(retry, 0, Qt::AlignHCenter);
    } else {
        body = new QWidget;
        body->setFixedHeight(0);
    }
    m_body = body;
    m_layout->addWidget(body);
    body->show();
}

QWidget *HomeCarousel::buildControls()
{
    auto *bar = new ControlBar;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    auto *previous = new IconButton(chevronToReadingStart(), u"اسلاید قبلی"_s);
    connect(previous, &QAbstractButton::clicked, this, [this] { select(m_index - 1); });
    row->addWidget(previous);
    auto *indicator = new PositionIndicator;
    row->addWidget(indicator);
    auto *next = new IconButton(chevronToReadingEnd(), u"اسلاید بعدی"_s);
    connect(next, &QAbstractButton::clicked, this, [this] { select(m_index + 1); });
    row->addWidget(next);
    m_previous = previous;
    m_next = next;
    m_indicator = indicator;
    if (!Motion::reduced()) {
        auto *autoplay = new IconButton(u"round/pause"_s, u"توقف پخش خودکار"_s);
        connect(autoplay, &QAbstractButton::clicked, this, &HomeCarousel::toggleAutoplay);
        row->addWidget(autoplay);
        m_autoplayButton = autoplay;
    }
    refreshControls();
    return bar;
}

void HomeCarousel::refreshControls()
{
    if (auto *indicator = static_cast<PositionIndicator *>(m_indicator.data())) {
        indicator->setPosition(m_index, int(m_slides.size()));
        const QString label = positionLabel();
        if (indicator->accessibleName() != label) {
            indicator->setAccessibleName(label);
            // Announced only while the slides do not move by themselves.
            if (!m_autoplay)
                announceLiveRegion(indicator);
        }
    }
    if (auto *button = static_cast<IconButton *>(m_autoplayButton.data())) {
        button->setIconName(m_autoplay ? u"round/pause"_s : u"round/play_arrow"_s);
        const QString tip = m_autoplay ? u"توقف پخش خودکار"_s : u"ادامهٔ پخش خودکار"_s;
        button->setToolTip(tip);
        button->setAccessibleName(tip);
    }
}

void HomeCarousel::schedule()
{
    m_timer->stop();
    if (m_autoplay && m_slides.size() > 1 && !Motion::reduced())
        m_timer->start(advanceInterval);
}

void HomeCarousel::pause()
{
    m_timer->stop();
    if (m_autoplay) {
        m_autoplay = false;
        refreshControls();
    }
}

void HomeCarousel::toggleAutoplay()
{
    m_autoplay = !m_autoplay;
    refreshControls();
    schedule();
}

bool HomeCarousel::isOnScreen() const
{
    if (!isVisible() || width() <= 0 || height() <= 0)
        return false;
    return !visibleRegion().isEmpty();
}

void HomeCarousel::tick()
{
    if (m_slides.isEmpty())
        return;
    if (PageNavigator *navigator = PageNavigator::of(this); navigator && !navigator->isCurrent(this))
        return;
    if (!isOnScreen() || !AppLifecycle::instance().resumed())
        return;
    select((m_index + 1) % int(m_slides.size()), false);
}

void HomeCarousel::select(int position, bool manual)
{
    if (m_slides.isEmpty() || !m_pager)
        return;
    const int count = int(m_slides.size());
    const int page = ((position % count) + count) % count;
    if (manual)
        pause();
    const bool changed = page != m_index;
    m_index = page;
    m_pager->showPage(page);
    refreshControls();
    if (changed)
        Q_EMIT indexChanged(page);
}

void HomeCarousel::open(const QString &link)
{
    const SlideTarget target = SlideTarget::resolve(link);
    switch (target.kind) {
    case SlideTarget::Ignored:
        return;
    case SlideTarget::Article:
        openArticle(this, m_client, target.articleId);
        return;
    case SlideTarget::Outside:
        openPublicLink(this, target.address);
        return;
    }
}

} // namespace korvath
