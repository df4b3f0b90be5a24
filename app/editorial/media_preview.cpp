#include "editorial/media_preview.h"

#include "core/kit/keyboard_press.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/network_image_loader.h"
#include "core/net/portal_client.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr int previewDecodeWidth = 1600;
constexpr QSize previewLimit(900, 650);

} // namespace

ZoomablePicture::ZoomablePicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"media-preview-picture"_s);
    setMinimumHeight(240);
    setCursor(Qt::OpenHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The keys zoom in on the middle, and out again, as a double click does where it points.
    makeKeyboardPressable(this, [this] { toggleZoom(QPointF(width() / 2.0, height() / 2.0)); });
}

void ZoomablePicture::setImage(const QImage &image)
{
    m_image = image;
    reset();
}

void ZoomablePicture::reset()
{
    m_zoom = 1.0;
    m_pan = {};
    update();
}

// The picture fitted inside the widget, centred, before zoom and pan.
QRectF ZoomablePicture::fitted() const
{
    if (m_image.isNull())
        return {};
    QSizeF size = m_image.deviceIndependentSize();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void ZoomablePicture::zoomBy(qreal factor, const QPointF &about)
{
    const qreal zoom = qBound(1.0, m_zoom * factor, maxZoom);
    const qreal applied = zoom / m_zoom;
    // Keep the point under `about` where it is: p' = about + (p - about) * applied.
    const QPointF centre(width() / 2.0, height() / 2.0);
    m_pan = (m_pan + centre - about) * applied + about - centre;
    m_zoom = zoom;
    clampPan();
    update();
}

void ZoomablePicture::panBy(const QPointF &delta)
{
    m_pan += delta;
    clampPan();
    update();
}

// The zoomed picture never leaves a gap on a side where it is larger than the view.
void ZoomablePicture::clampPan()
{
    const QRectF base = fitted();
    const qreal spareX = qMax(0.0, (base.width() * m_zoom - width()) / 2);
    const qreal spareY = qMax(0.0, (base.height() * m_zoom - height()) / 2);
    m_pan.setX(qBound(-spareX, m_pan.x(), spareX));
    m_pan.setY(qBound(-spareY, m_pan.y(), spareY));
}

bool ZoomablePicture::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomBy(1.0 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

void ZoomablePicture::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF base = fitted();
    const QPointF centre(width() / 2.0, height() / 2.0);
    QRectF target(QPointF(0, 0), base.size() * m_zoom);
    target.moveCenter(centre + m_pan);
    painter.setClipRect(rect());
    painter.drawImage(target, m_image);
}

void ZoomablePicture::wheelEvent(QWheelEvent *event)
{
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    zoomBy(std::pow(1.25, steps), event->position());
    event->accept();
}

void ZoomablePicture::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void ZoomablePicture::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        panBy(event->position() - m_dragFrom);
        m_dragFrom = event->position();
    }
}

void ZoomablePicture::toggleZoom(const QPointF &about)
{
    if (m_zoom > 1.0)
        reset();
    else
        zoomBy(2.5, about);
}

void ZoomablePicture::mouseDoubleClickEvent(QMouseEvent *event)
{
    toggleZoom(event->position());
}

const QString &MediaPreview::failedText()
{
    static const QString text = u"تصویر دریافت نشد. اتصال را بررسی کنید."_s;
    return text;
}

MediaPreview::MediaPreview(PortalClient *client, const QString &name, const QString &path, bool picker, QWidget *parent)
    : ShapedDialog(18, Corners::All, parent), m_picture(new ZoomablePicture), m_failure(new TextBlock(failedText()))
{
    setObjectName(u"media-preview"_s);
    setModal(true);
    setMaximumSize(previewLimit);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    auto *title = new TextBlock(name);
    title->setTextStyle(currentTheme().titleMedium);
    title->setMaxLines(2);
    head->addWidget(title, 1);
    auto *close = new IconButton(u"round/close"_s, u"بستن پیش‌نمایش"_s);
    m_close = close;
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);
    column->addWidget(m_picture, 1);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setColor([](const Theme &theme) { return theme.colors.error; });
    m_failure->hide();
    column->addWidget(m_failure, 1);
    if (picker) {
        auto *choose = new FilledButton(u"انتخاب این تصویر"_s);
        m_choose = choose;
        connect(choose, &QAbstractButton::clicked, this, &QDialog::accept);
        column->addWidget(choose);
    }

    const std::optional<QUrl> address = client ? client->imageUri(path) : std::nullopt;
    QPointer<MediaPreview> self(this);
    auto settle = [self](const QImage &image) {
        if (!self)
            return;
        self->m_picture->setImage(image);
        self->m_picture->setVisible(!image.isNull());
        self->m_failure->setVisible(image.isNull());
        Q_EMIT self->settled();
    };
    if (!address) {
        QMetaObject::invokeMethod(this, [settle] { settle(QImage()); }, Qt::QueuedConnection);
        return;
    }
    const QUrl sized(NetworkArtwork::sizedSource(address->toString(), previewDecodeWidth));
    // A preview shows one picture for its whole life (another item opens a preview of its own),
    // so the preview itself is the loader's context: closed and gone, it lets the download go.
    NetworkImageLoader::instance().request(sized, previewDecodeWidth, *this, settle);
}

void MediaPreview::setVisible(bool visible)
{
    // As large as the window leaves it room, centred over it.
    if (visible)
        fitCentred(previewLimit);
    ShapedDialog::setVisible(visible);
}

void MediaPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintGround(painter, currentTheme().colors.surface);
}

} // namespace korvath
