/*
 * Lets the user frame a photo inside a circle and hands back the framed square as PNG bytes. The
 * bytes are decoded on a worker pool; until that ends, and for good if it fails, a text stands in
 * for the viewport and choosing stays disabled. Mouse, wheel, keys and slider all change one
 * shared state, a zoom and an offset in viewport pixels, through methods that clamp both and keep
 * the slider in step. Painting and the final render apply the same transform to that state, so the
 * two must change together.
 */
#include "account/profile_photo_crop.h"

#include "account/photo_decoding.h"

#include "core/kit/busy_button_label.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QKeyEvent>
#include <QMarginsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;


namespace {

// How far an arrow key moves the photo, and how much + and - zoom, as a step of the wheel does.
constexpr qreal keyStep = 10;
// A factor, not an amount: two steps in give 1.1 * 1.1 = 1.21, and one step out divides by 1.1, so
// equal steps in and out cancel unless a zoom limit cuts in.
constexpr qreal zoomStep = 1.1;

} // namespace

// The round viewport: the photo under the current zoom and shift, clipped to the circle;
// dragging or the arrow keys move it, the wheel or + and - zoom. It takes the keyboard's focus
// and shows its ring round the circle.
class CropViewport : public QWidget
{
public:
    explicit CropViewport(ProfilePhotoCrop *crop) : m_crop(crop)
    {
        setCursor(Qt::OpenHandCursor);
        setAccessibleName(u"کادر تصویر"_s);
        setFocusPolicy(Qt::StrongFocus);
        shapeRing();
        // The colours are read anew at each paint, so a theme change needs only a repaint.
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

    // The ring follows the circle, wherever the viewport's side puts it.
    void shapeRing()
    {
        const qreal side = m_crop->viewport();
        // The margins are what is left beside the circle: a widget 400 wide with a side of 300
        // gets 50 on the left and right. The floor of 0 covers a side larger than the widget.
        const qreal across = qMax<qreal>(0, (width() - side) / 2);
        const qreal down = qMax<qreal>(0, (height() - side) / 2);
        setFocusMarkShape(this, -1, QMarginsF(across, down, across, down));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal side = m_crop->viewport();
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        QPainterPath circle;
        circle.addEllipse(box);
        painter.fillPath(circle, currentTheme().colors.surfaceContainerHigh);
        painter.setClipPath(circle);
        const qreal scale = m_crop->coverScale() * m_crop->zoom();
        // Moving before scaling keeps the offset in viewport pixels; the other way round, the same
        // drag would carry the photo further the more it is zoomed. The image is then drawn
        // centred on the new origin.
        painter.translate(box.center() + m_crop->offset());
        painter.scale(scale, scale);
        const QImage &image = m_crop->image();
        painter.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
        // Transform and clip go before the outline is drawn, or the pen would grow with the zoom
        // and the outer half of the line would be cut off.
        painter.resetTransform();
        painter.setClipping(false);
        painter.setPen(QPen(currentTheme().colors.primary, 2));
        painter.drawEllipse(box);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        m_crop->beginGesture(event->position());
        setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() & Qt::LeftButton)
            m_crop->updateGesture(1, event->position());
    }
    void mouseReleaseEvent(QMouseEvent *) override { setCursor(Qt::OpenHandCursor); }
    void wheelEvent(QWheelEvent *event) override
    {
        // One notch of a common wheel reports 120, so it counts as one step; finer devices report
        // less and zoom by a fraction of it.
        const qreal steps = event->angleDelta().y() / 120.0;
        m_crop->setZoom(m_crop->zoom() * std::pow(zoomStep, steps));
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Shift is let through because many layouts need it for +, and the keypad flag because
        // keypad keys carry it. Other combinations go to the base class, which leaves them for the
        // parent widgets.
        if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
            QWidget::keyPressEvent(event);
            return;
        }
        // The photo goes the way of the arrow, as the hand drags it, whatever the writing's way.
        switch (event->key()) {
        case Qt::Key_Left:
            m_crop->dragBy(QPointF(-keyStep, 0));
            break;
        case Qt::Key_Right:
            m_crop->dragBy(QPointF(keyStep, 0));
            break;
        case Qt::Key_Up:
            m_crop->dragBy(QPointF(0, -keyStep));
            break;
        case Qt::Key_Down:
            m_crop->dragBy(QPointF(0, keyStep));
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            m_crop->setZoom(m_crop->zoom() * zoomStep);
            break;
        case Qt::Key_Minus:
            m_crop->setZoom(m_crop->zoom() / zoomStep);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        shapeRing();
    }

private:
    ProfilePhotoCrop *m_crop;
};

ProfilePhotoCrop::ProfilePhotoCrop(QByteArray bytes, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"profile-photo-crop"_s);
    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *hint = new TextBlock(u"عکس را جابه‌جا کنید و با دو انگشت بزرگ‌نمایی کنید."_s);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);

    m_area = new QWidget;
    auto *area = new QVBoxLayout(m_area);
    area->setContentsMargins(0, 0, 0, 0);
    m_state = new TextBlock(u"در حال آماده‌سازی تصویر"_s);
    m_state->setAlignment(Qt::AlignCenter);
    area->addWidget(m_state, 1, Qt::AlignCenter);
    m_view = new CropViewport(this);
    m_view->hide();
    area->addWidget(m_view, 1);
    column->addWidget(m_area, 1);

    m_sliderRow = new QWidget;
    auto *sliderRow = new QHBoxLayout(m_sliderRow);
    sliderRow->setContentsMargins(0, 0, 0, 0);
    sliderRow->addWidget(new TextBlock(u"بزرگ‌نمایی"_s));
    m_slider = new QSlider(Qt::Horizontal);
    // The slider counts hundredths of the zoom: 250 stands for 2.5.
    m_slider->setRange(100, 500);
    m_slider->setAccessibleName(u"بزرگ‌نمایی"_s);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!qFuzzyCompare(m_zoom, value / 100.0))
            setZoom(value / 100.0);
    });
    sliderRow->addWidget(m_slider, 1);
    m_sliderRow->hide();
    column->addWidget(m_sliderRow);

    m_choose = new FilledButton(u"انتخاب این کادر"_s);
    m_choose->setIconName(u"round/check"_s);
    connect(m_choose, &QAbstractButton::clicked, this, [this] { choose(); });
    column->addWidget(m_choose);
    PortalPageChrome::pageFrame(this, u"تنظیم تصویر پروفایل"_s, body);
    // Reads nearly every widget built above, so it can't run earlier; decoding starts after it
    // because its answer calls it again.
    refresh();
    startDecoding(std::move(bytes));
}

ProfilePhotoCrop::~ProfilePhotoCrop() = default;

std::optional<QImage> ProfilePhotoCrop::decode(const QByteArray &bytes)
{
    return decodeProfilePhoto(bytes);
}

// Takes the bytes by value so that they outlive the caller while the coroutine is suspended. The
// worker gets its own copy and touches no member of the page.
QCoro::Task<> ProfilePhotoCrop::startDecoding(QByteArray bytes)
{
    QPointer<ProfilePhotoCrop> self(this);
    QFuture<std::optional<QImage>> decoding = QtConcurrent::run(photoDecoderPool(), [bytes] { return decode(bytes); });
    const std::optional<QImage> image = co_await decoding;
    // The page may have been closed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    if (image)
        m_image = *image;
    else
        m_failed = true;
    clampOffset();
    refresh();
}

qreal ProfilePhotoCrop::viewportFor(const QSizeF &available)
{
    // The width passed in is the whole page's, so it loses 32, the column's two side margins of
    // 16; the height is already that of the inner area. 360 by 500 gives 328, unless maxViewport
    // is smaller.
    return qMax<qreal>(0, std::min({available.width() - 32, available.height(), maxViewport}));
}

// The larger ratio makes the photo fill the viewport on both axes at zoom 1. For a viewport of 300
// and a photo of 1200 by 600 the ratios are 0.25 and 0.5; 0.5 wins and the photo shows as 600 by
// 300. Without a photo or a viewport it returns 1, which avoids dividing by zero.
qreal ProfilePhotoCrop::coverScale() const
{
    if (m_image.isNull() || m_viewport <= 0)
        return 1;
    return qMax(m_viewport / m_image.width(), m_viewport / m_image.height());
}

void ProfilePhotoCrop::setAvailable(const QSizeF &available)
{
    m_viewport = viewportFor(available);
    clampOffset();
    if (m_view)
        m_view->shapeRing();
}

void ProfilePhotoCrop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_area)
        setAvailable(QSizeF(width(), m_area->height()));
}

// Keeps the photo's edges from entering the viewport: it may shift by half of what overhangs. A
// photo shown as 600 by 300 in a viewport of 300 can move 150 sideways and not at all vertically.
// The floor of 0 also keeps rounding from giving std::clamp a lower bound above the upper one.
void ProfilePhotoCrop::clampOffset()
{
    if (m_image.isNull())
        return;
    const qreal scale = coverScale() * m_zoom;
    const qreal limitX = qMax<qreal>(0, (m_image.width() * scale - m_viewport) / 2);
    const qreal limitY = qMax<qreal>(0, (m_image.height() * scale - m_viewport) / 2);
    m_offset.setX(std::clamp(m_offset.x(), -limitX, limitX));
    m_offset.setY(std::clamp(m_offset.y(), -limitY, limitY));
    if (m_view)
        m_view->update();
}

void ProfilePhotoCrop::setZoom(qreal zoom)
{
    m_zoom = std::clamp(zoom, minZoom, maxZoom);
    // Zooming out shrinks the limits, so an offset that was valid before may now have to be pulled
    // in.
    clampOffset();
    // The slider holds whole hundredths only. Unblocked, a zoom of 1.234 would come back from it
    // as 1.23.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(int(std::lround(m_zoom * 100)));
}

// Stores the state that later updates are measured from. As they don't add up step by step, a drag
// pulled past the limit moves the photo back only once the pointer returns within it.
void ProfilePhotoCrop::beginGesture(const QPointF &focal)
{
    m_startZoom = m_zoom;
    m_startOffset = m_offset;
    m_startFocal = focal;
}

void ProfilePhotoCrop::updateGesture(qreal scale, const QPointF &focal)
{
    m_zoom = std::clamp(m_startZoom * scale, minZoom, maxZoom);
    m_offset = m_startOffset + (focal - m_startFocal);
    clampOffset();
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(int(std::lround(m_zoom * 100)));
}

// A whole gesture in one call, from the origin to delta, so key moves get the same clamping as a
// mouse drag. It overwrites the stored gesture start.
void ProfilePhotoCrop::dragBy(const QPointF &delta)
{
    beginGesture(QPointF());
    updateGesture(1, delta);
}

// Returns the full square around the circle, corners included, or empty bytes when there is no
// photo, no viewport or the encoding fails.
QByteArray ProfilePhotoCrop::render() const
{
    if (m_image.isNull() || m_viewport <= 0)
        return {};
    QImage output(outputSide, outputSide, QImage::Format_ARGB32_Premultiplied);
    output.fill(Qt::transparent);
    QPainter painter(&output);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // This outer scale turns viewport pixels into output pixels, so the offset and cover scale
    // below can be used just as on screen.
    painter.scale(outputSide / m_viewport, outputSide / m_viewport);
    painter.translate(m_viewport / 2 + m_offset.x(), m_viewport / 2 + m_offset.y());
    const qreal scale = coverScale() * m_zoom;
    painter.scale(scale, scale);
    painter.drawImage(QPointF(-m_image.width() / 2.0, -m_image.height() / 2.0), m_image);
    // Painting has to be finished before the image is read for saving.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !output.save(&buffer, "PNG"))
        return {};
    return png;
}

QCoro::Task<> ProfilePhotoCrop::choose()
{
    if (m_busy || m_image.isNull())
        co_return;
    // Blocks a second press. It is cleared only when rendering fails, so that the user can try
    // again; after a success it stays set and the photo is handed over once.
    m_busy = true;
    refresh();
    const QByteArray png = render();
    if (png.isEmpty()) {
        m_busy = false;
        refresh();
        co_return;
    }
    Q_EMIT chosen(png);
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->pop();
    co_return;
}

void ProfilePhotoCrop::refresh()
{
    const bool decoded = !m_image.isNull();
    m_view->setVisible(decoded);
    m_state->setVisible(!decoded);
    m_state->setText(m_failed ? u"تصویر قابل پردازش نیست."_s : u"در حال آماده‌سازی تصویر"_s);
    m_sliderRow->setVisible(decoded);
    m_slider->setEnabled(!m_busy);
    m_choose->setEnabled(decoded && !m_busy);
    m_choose->setContent(m_busy ? new BusyButtonLabel(u"در حال آماده‌سازی"_s) : nullptr);
}

} // namespace korvath
