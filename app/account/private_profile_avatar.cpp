#include "account/private_profile_avatar.h"

#include "core/kit/icons.h"
#include "core/net/portal_client.h"
#include "core/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace korvath {

PrivateProfileAvatar::PrivateProfileAvatar(PortalClient *client, int diameter, bool editable, QWidget *parent)
    : QWidget(parent), m_client(client), m_diameter(diameter), m_editable(editable)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
    connect(client, &PortalClient::changed, this, &PrivateProfileAvatar::follow);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    follow();
}

void PrivateProfileAvatar::follow()
{
    if (!m_client)
        return;
    const std::optional<QString> owner = m_client->currentOwnerKey();
    const int version = m_client->profileImageVersion();
    if (owner == m_owner && version == m_version)
        return;
    m_owner = owner;
    m_version = version;
    m_picture = QImage();
    update();
    const int generation = ++m_generation;
    if (owner)
        load(generation);
}

QCoro::Task<> PrivateProfileAvatar::load(int generation)
{
    QPointer<PrivateProfileAvatar> self(this);
    ++m_loads;
    QByteArray bytes;
    try {
        bytes = co_await m_client->downloadResource(u"ProfileImage/Mine"_s, QueryItems());
    } catch (const std::exception &) {
        // No picture (or none reachable): the person icon stays.
        co_return;
    }
    if (!self || generation != m_generation)
        co_return;
    const qreal ratio = devicePixelRatioF();
    QImage picture = QImage::fromData(bytes);
    if (picture.isNull())
        co_return;
    const int side = qRound(m_diameter * ratio);
    m_picture = picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    m_picture.setDevicePixelRatio(ratio);
    update();
}

void PrivateProfileAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, m_diameter, m_diameter);
    QPainterPath circle;
    circle.addEllipse(box);
    if (!m_picture.isNull()) {
        painter.setClipPath(circle);
        const QSizeF shown = m_picture.deviceIndependentSize();
        painter.drawImage(QRectF((m_diameter - shown.width()) / 2, (m_diameter - shown.height()) / 2, shown.width(), shown.height()),
                          m_picture);
        return;
    }
    const Theme &theme = currentTheme();
    painter.fillPath(circle, QColor(255, 255, 255, 46));
    const int glyph = qRound(m_diameter * 0.78);
    painter.drawPixmap(QPointF((m_diameter - glyph) / 2.0, (m_diameter - glyph) / 2.0),
                       iconPixmap(u"round/person"_s, theme.navigationForeground, glyph, devicePixelRatioF()));
}

} // namespace korvath
