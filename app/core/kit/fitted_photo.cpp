#include "core/kit/fitted_photo.h"

#include <QPainter>

namespace korvath {

FittedPhoto::FittedPhoto(QImage image, int height, QWidget *parent) : QWidget(parent), m_image(std::move(image))
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(height);
}

void FittedPhoto::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    if (fitted.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    if (m_scaled.isNull() || m_scaledFor != fitted || !qFuzzyCompare(m_scaled.devicePixelRatio(), ratio)) {
        m_scaled = QPixmap::fromImage(m_image.scaled(fitted * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
        m_scaledFor = fitted;
    }
    QPainter painter(this);
    painter.drawPixmap(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), m_scaled);
}

} // namespace korvath
