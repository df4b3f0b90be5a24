/*
 * Lays a sports view out as a branded poster, previews it and saves it as a PNG. openSportsImage
 * pushes the preview, and its save() waits for the pictures, paints the poster on the UI thread,
 * encodes it on a worker thread and passes the bytes through the export rule to the host. A
 * failure at one of these steps surfaces as an exception or as empty bytes, and both end in the
 * same retry message. A busy flag keeps saves from overlapping, and save() checks after each
 * suspension that the preview still exists.
 */
#include "sports/sports_export.h"

#include "core/channel/next_signal.h"
#include "core/kit/accessibility.h"
#include "core/kit/busy_button_label.h"
#include "core/kit/hidden_from_screen_readers.h"
#include "core/kit/host_services.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/vesk_masthead.h"
#include "core/state/app_config.h"
#include "core/state/clock.h"
#include "core/state/pending_result.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QSvgRenderer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Thrown when pixelRatioFor gives no ratio, so for an empty poster as well as an oversized one.
// save() catches it itself and shows its own message, not this text.
class SportsImageTooLarge : public std::runtime_error
{
public:
    SportsImageTooLarge() : std::runtime_error("Image too large") {}
};

// Thrown when the time limit passes before the pictures settle; the save is given up rather than
// drawn with gaps.
class SportsPicturesLate : public std::runtime_error
{
public:
    SportsPicturesLate() : std::runtime_error("pictures still loading") {}
};

// The portal's public domain, as the poster's footer prints it.
QString posterDomain()
{
    // An origin written without a scheme parses as a path and has no host, so the fallback is
    // printed then.
    const QString host = QUrl(AppConfig::current().publicSiteOrigin).host();
    return host.isEmpty() ? u"korvath.example"_s : host;
}

// The poster: the masthead, the view, the footer, and the club's mark faintly over all of it.
class SportsPoster : public QWidget
{
public:
    SportsPoster(const QString &title, QWidget *child, int width) : m_width(width)
    {
        setObjectName(u"sports-poster"_s);
        setFixedWidth(width);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new VeskMasthead(title, std::nullopt, u"همراه هواداران تاروان"_s));
        auto *holder = new QVBoxLayout;
        holder->setContentsMargins(16, 16, 16, 16);
        holder->addWidget(child);
        column->addLayout(holder);
        auto *footer = new TextBlock(posterDomain());
        TextStyle style;
        style.size = 12;
        footer->setTextStyle(style);
        footer->setAlignment(Qt::AlignCenter);
        // A domain reads left to right even where the page around it runs right to left.
        footer->setTextDirection(Qt::LeftToRight);
        footer->setColor([](const Theme &t) { return t.colors.onSurfaceVariant; });
        footer->setObjectName(u"poster-footer"_s);
        column->addWidget(footer);
        column->addSpacing(12);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
        fit();
    }

    // The poster's own width, and the height its content needs at that width.
    void fit()
    {
        QLayout *column = layout();
        // Applies pending layout changes first, so that the sizes asked for next are current.
        column->activate();
        // Wrapped text makes the height depend on the width, so the layout is asked at m_width;
        // its plain size hint could assume another wrapping.
        const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(m_width) : column->totalSizeHint().height();
        setFixedSize(m_width, qMax(height, column->totalMinimumSize().height()));
    }

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QWidget::event(event);
        // Pictures that arrive or texts that wrap change the height the content needs.
        if (event->type() == QEvent::LayoutRequest)
            fit();
        return handled;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), currentTheme().colors.surface);
    }

private:
    int m_width;
};

// The faint mark over the poster: transparent for the mouse and for screen readers.
class PosterWatermark : public QWidget
{
public:
    explicit PosterWatermark(QWidget *poster) : QWidget(poster)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hideFromScreenReaders(this);
        // The poster's own events pass through this filter, which lets the mark follow a size that
        // fit() changes later.
        poster->installEventFilter(this);
        setGeometry(poster->rect());
        raise();
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    // Over the whole poster, whatever its size, and above what is added to it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A widget added later would stack above the mark, so an added child raises it again just
        // as a resize does.
        if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        static QSvgRenderer logo(u":/assets/logo.svg"_s);
        // The mark takes 42% of the width within 80 to 300: a 360 wide poster gives 151.2, a 1000
        // wide one stops at 300.
        const qreal side = qBound(80.0, width() * 0.42, 300.0);
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        // Rounded up and then scaled to device pixels: a side of 151.2 becomes 152, or 304 pixels
        // at a ratio of 2.
        QImage tinted(QSize(int(std::ceil(side)), int(std::ceil(side))) * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        tinted.setDevicePixelRatio(devicePixelRatioF());
        tinted.fill(Qt::transparent);
        {
            QPainter inner(&tinted);
            logo.render(&inner, QRectF(0, 0, side, side));
            // SourceIn keeps the logo's alpha and replaces its colours, so the fill below leaves
            // the logo's shape in the primary colour.
            inner.setCompositionMode(QPainter::CompositionMode_SourceIn);
            inner.fillRect(QRectF(0, 0, side, side), currentTheme().colors.primary);
        }
        QPainter painter(this);
        painter.setOpacity(0.055);
        painter.drawImage(box, tinted);
    }
};

QByteArray encodeSportsPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A light compression: posters are flat colours, and the save should not keep the reader
    // waiting.
    writer.setQuality(80);
    // A failed write returns an empty array, which save() takes as its sign of failure.
    if (!writer.write(image))
        return {};
    return bytes;
}

// Waits until no picture of the list is still loading; false when the limit passes first.
QCoro::Task<bool> sportsPicturesSettled(QList<QPointer<NetworkArtwork>> pictures, std::chrono::milliseconds limit)
{
    // The timer has no parent; the coroutine frame owns it and it goes when the wait ends.
    std::unique_ptr<ClockTimer> deadline(Clock::current().createTimer(nullptr));
    deadline->setSingleShot(true);
    deadline->start(limit);
    bool late = false;
    PendingNotifier relay;
    // The relay is the context object because the lambda refers to locals of this coroutine: the
    // connection ends with them.
    QObject::connect(deadline.get(), &ClockTimer::timeout, &relay, [&late, &relay] {
        late = true;
        Q_EMIT relay.settled();
    });
    // Picture changes and the deadline feed one notifier, so the loop below has a single signal to
    // await.
    for (const QPointer<NetworkArtwork> &picture : std::as_const(pictures)) {
        if (picture)
            QObject::connect(picture, &NetworkArtwork::stateChanged, &relay, &PendingNotifier::settled);
    }
    // A picture destroyed meanwhile counts as done, and so does one in any state but Loading.
    auto loading = [&pictures] {
        for (const QPointer<NetworkArtwork> &picture : std::as_const(pictures)) {
            if (picture && picture->state() == NetworkArtwork::State::Loading)
                return true;
        }
        return false;
    };
    // One change says nothing about the other pictures, so each wake-up checks them all again.
    // With nothing loading the body is skipped and the result is true at once.
    while (loading() && !late) {
        NextSignal woken(&relay, &PendingNotifier::settled);
        co_await woken;
    }
    co_return !late;
}

} // namespace

// The parameters are taken by value because a coroutine must keep its own copies while it is
// suspended.
QCoro::Task<bool> saveSportsFile(QByteArray bytes, QString fileName, QString mimeType)
{
    if (!sportsExportAllowed(bytes, fileName, mimeType))
        throw SportsExportRefused();
    co_return co_await saveFileThroughHost(std::move(bytes), std::move(fileName), std::move(mimeType));
}

void openSportsImage(QWidget *context, QWidget *child, const QString &fileName, const QString &title, std::optional<qreal> width)
{
    PageNavigator *navigator = PageNavigator::of(context);
    if (!navigator) {
        // The view was handed over to this function, so without a navigator to take it, it is
        // deleted here. Callers must not use it after the call.
        delete child;
        return;
    }
    navigator->push(new SportsImagePreview(title, fileName, child, width), u"/sports-image"_s);
}

// Pixels grow with the square of the ratio, so the largest ratio that fits is the root of
// mostPixels / area. 360 × 2000 would allow 5 and is capped at 2; 1000 × 9000 gets about 1.41. A
// poster at the limit gets exactly 1, so the result is never a reduction.
std::optional<double> SportsImagePreview::pixelRatioFor(QSizeF poster)
{
    const double area = poster.width() * poster.height();
    // Written as a negation so that a NaN area is refused too.
    if (!(area > 0) || area > mostPixels)
        return std::nullopt;
    return std::min(2.0, std::sqrt(mostPixels / area));
}

SportsImagePreview::SportsImagePreview(QString title, QString fileName, QWidget *child, std::optional<qreal> width, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_fileName(std::move(fileName))
{
    const int posterWidth = int(std::round(width.value_or(screenWidthOf(this))));
    m_poster = new SportsPoster(m_title, child, posterWidth);
    // Made after the poster has its content, so it starts on top; the poster is its parent and
    // deletes it.
    new PosterWatermark(m_poster);
    m_scroll = PortalPageChrome::pageScroll(ScrollWay::Either);
    m_scroll->setObjectName(u"sports-poster-scroll"_s);
    m_scroll->setWidget(m_poster);
    QVBoxLayout *page = PortalPageChrome::pageFrame(this, u"پیش‌نمایش تصویر"_s, m_scroll).column;

    auto *footer = new QWidget;
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(16, 10, 16, PortalPageChrome::bottomPadding(this));
    footerColumn->setSpacing(8);
    m_messageBlock = new TextBlock;
    m_messageBlock->setObjectName(u"sports-image-message"_s);
    m_messageBlock->setAlignment(Qt::AlignCenter);
    m_messageBlock->hide();
    footerColumn->addWidget(m_messageBlock);
    m_save = new FilledButton(u"ذخیرهٔ تصویر"_s);
    m_save->setIconName(u"round/download"_s);
    m_save->setObjectName(u"sports-image-save"_s);
    // The returned task is dropped: a QCoro task starts at once and runs on by itself, so nothing
    // waits for it if the preview closes.
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
    footerColumn->addWidget(m_save);
    page->addWidget(footer);
}

void SportsImagePreview::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setEnabled(!busy);
    m_save->setContent(busy ? new BusyButtonLabel(u"در حال ساخت تصویر…"_s) : nullptr);
}

void SportsImagePreview::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    m_messageBlock->setText(m_message.value_or(QString()));
    m_messageBlock->setVisible(m_message.has_value());
    // Clearing the message at the start of a save stays silent; just a real message is announced.
    if (m_message) {
        makeLiveRegion(m_messageBlock, *m_message);
        announceLiveRegion(m_messageBlock);
    }
}

QCoro::Task<> SportsImagePreview::save()
{
    // A call during a running save returns without a message and without emitting saveEnded.
    if (m_busy)
        co_return;
    const QPointer<SportsImagePreview> self(this);
    setBusy(true);
    setMessage(std::nullopt);
    std::optional<QString> outcome;
    try {
        // Every picture once, in the order they stand.
        QList<QPointer<NetworkArtwork>> pictures;
        QSet<QString> seen;
        for (NetworkArtwork *picture : m_poster->findChildren<NetworkArtwork *>()) {
            // Pictures beyond the limit are not waited for, but they are still drawn in whatever
            // state they have.
            if (pictures.size() >= mostPictures)
                break;
            // Thirty artworks of one source take a single place of the 256, and the first of them
            // stands for the rest.
            if (!seen.contains(picture->source())) {
                seen.insert(picture->source());
                pictures.append(picture);
            }
        }
        const bool settled = co_await sportsPicturesSettled(pictures, std::chrono::milliseconds(pictureLimitMs));
        if (!self)
            co_return;
        if (!settled)
            throw SportsPicturesLate();
        // A turn of the event loop, so that what arrived is laid out and painted.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self)
            co_return;
        // The height may have changed since the last layout, and the ratio must be worked out from
        // the final size.
        static_cast<SportsPoster *>(m_poster)->fit();
        const std::optional<double> ratio = pixelRatioFor(QSizeF(m_poster->size()));
        if (!ratio)
            throw SportsImageTooLarge();
        // Rounding down keeps the image within the limit: 1000 × 9000 at 1.4142 becomes 1414 ×
        // 12727, or 17,995,978 pixels.
        QImage image(QSize(int(std::floor(m_poster->width() * *ratio)), int(std::floor(m_poster->height() * *ratio))),
                     QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the painter works in the poster's logical coordinates and scales the
        // drawing up to the image.
        image.setDevicePixelRatio(*ratio);
        // A new QImage holds uninitialised pixels, and the render below does not draw the window
        // background.
        image.fill(currentTheme().colors.surface);
        {
            // The scope ends the painter before the image is moved to the encoder.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            m_poster->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        // Read here because the image is moved away on the next line.
        m_lastImage = image.size();
        // The worker gets the finished image alone; widgets may be touched only on the UI thread.
        const QByteArray bytes = co_await QtConcurrent::run(encodeSportsPng, std::move(image));
        if (!self)
            co_return;
        if (bytes.isEmpty()) {
            // The encoder gave nothing: say so rather than leave the reader guessing.
            outcome = u"تصویر ذخیره نشد؛ دوباره تلاش کنید."_s;
        } else {
            const bool saved = co_await saveSportsFile(bytes, m_fileName, u"image/png"_s);
            if (!self)
                co_return;
            outcome = saved ? u"تصویر ذخیره شد."_s : u"ذخیرهٔ تصویر لغو شد."_s;
        }
    } catch (...) {
        if (!self)
            co_return;
        outcome = u"تصویر ذخیره نشد؛ دوباره تلاش کنید."_s;
    }
    // The message and the busy state are final before the signal goes out, so a receiver can read
    // both or start another save.
    setMessage(outcome);
    setBusy(false);
    Q_EMIT saveEnded();
}

} // namespace korvath
