#include "core/kit/network_artwork.h"

#include "core/kit/accessibility.h"
#include "core/state/app_config.h"
#include "core/kit/hidden_from_screen_readers.h"
#include "core/kit/icons.h"
#include "core/net/network_image_loader.h"
#include "core/kit/theme.h"

#include <QPainter>
#include <QtMath>
#include <QScreen>
#include <QGuiApplication>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// A query component: unreserved ASCII stays, a blank becomes "+", every other byte of the
// UTF-8 text becomes %XX with upper-case digits.
QString queryComponent(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray bytes = text.toUtf8();
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Unsigned, since a plain char may be negative for bytes from 0x80 up and the shift below
        // would then index outside the digits. "é" is the bytes C3 and A9 and gives "%C3%A9".
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '_' || b == '~') {
            out.append(QLatin1Char(char(b)));
        } else if (b == ' ') {
            out.append(u'+');
        } else {
            out.append(u'%');
            out.append(QLatin1Char(hex[b >> 4]));
            out.append(QLatin1Char(hex[b & 0xF]));
        }
    }
    return out;
}

// Every "%" starts two hexadecimal digits.
bool wellEscaped(QStringView text)
{
    auto isHex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        // Two more characters must follow: in "a%4" the sign is at 1 and 1 + 2 reaches the size 3,
        // so it fails.
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
            return false;
    }
    return true;
}

// The quiet placeholder: the surface tinted with the primary colour at 10 %, the outlined
// picture icon in its centre.
class LoadingTile : public QWidget
{
public:
    explicit LoadingTile(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAccessibleRole(this, QAccessible::Graphic);
        setAccessibleName(u"در حال بارگذاری تصویر"_s);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.fillRect(rect(), theme.colors.surface);
        QColor tint = theme.colors.primary;
        tint.setAlphaF(0.10f);
        painter.fillRect(rect(), tint);
        QColor iconColor = theme.colors.onSurfaceVariant;
        iconColor.setAlphaF(iconColor.alphaF() * 0.35f);
        // The icon keeps its 28 by 28 size whatever the tile's: in a tile of 100 by 60 its corner
        // lies at (36, 16).
        const QRectF icon(QRectF(rect()).center() - QPointF(14, 14), QSizeF(28, 28));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(icon, iconPixmap(u"outlined/image"_s, iconColor, 28, devicePixelRatioF()), QRectF());
    }
};

} // namespace

// Each early return hands the source back unchanged, so an address outside the rule is loaded as
// it was given. Only an https picture under the CMS path on the API's own host is rewritten.
QString NetworkArtwork::sizedSource(const QString &source, std::optional<int> cacheWidth)
{
    if (!wellEscaped(source))
        return source;
    const QUrl url(source, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != u"https"_s)
        return source;
    const QUrl api(AppConfig::current().apiOrigin, QUrl::TolerantMode);
    if (url.host().isEmpty() || url.host() != api.host())
        return source;
    const QString path = url.path(QUrl::FullyEncoded);
    static const QString prefix = u"/files/cms/"_s;
    // An address with a query is left alone, since setQuery below would replace that query.
    if (!path.startsWith(prefix) || url.hasQuery())
        return source;
    const QString lower = path.toLower();
    if (!lower.endsWith(u".png"_s) && !lower.endsWith(u".jpg"_s) && !lower.endsWith(u".jpeg"_s)
        && !lower.endsWith(u".webp"_s))
        return source;

    // A cacheWidth of 50 is raised to 120, 5000 is cut to 1600 and none counts as 1200. The loop
    // takes the first step not below that, which is the smallest fitting one only while widthSteps
    // is in ascending order; 1600 stands when none fits.
    const int wanted = qBound(120, cacheWidth.value_or(1200), 1600);
    int step = 1600;
    for (const int candidate : widthSteps) {
        if (candidate >= wanted) {
            step = candidate;
            break;
        }
    }

    // The path is decoded before queryComponent encodes it again; otherwise "%20" would turn into
    // "%2520". The decoder works lazily, and storing the result in a QString is what runs it, so
    // hasError has to be asked afterwards.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString rest = utf8(QByteArray::fromPercentEncoding(path.mid(prefix.size()).toLatin1()));
    if (utf8.hasError())
        return source;

    // Copied from the parsed source, so scheme, host and port stay and only path and query change.
    QUrl sized(url);
    sized.setPath(u"/media/cms"_s);
    sized.setQuery(u"path="_s + queryComponent(rest) + u"&width="_s + QString::number(step), QUrl::StrictMode);
    return sized.toString(QUrl::FullyEncoded);
}

NetworkArtwork::NetworkArtwork(const QString &source, Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_options.width)
        setFixedWidth(qMax(0, *m_options.width));
    if (m_options.height)
        setFixedHeight(qMax(0, *m_options.height));
    if (m_options.excludeFromSemantics) {
        hideFromScreenReaders(this);
    } else {
        setAccessibleRole(this, QAccessible::Graphic);
        setAccessibleName(m_options.semanticLabel);
    }
    // Loading begins inside the constructor, so a stateChanged sent from here goes out before the
    // caller can connect.
    setSource(source);
}

NetworkArtwork::~NetworkArtwork() = default;

void NetworkArtwork::setSource(const QString &source)
{
    m_source = source;
    m_address = sizedSource(source, m_options.cacheWidth);
    // Cleared before load, so neither painting nor sizeHint uses the former picture while the new
    // one is on its way.
    m_image = QImage();
    load();
}

int NetworkArtwork::decodeWidthFor(int logicalWidth)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    // Rounded up so the picture is never decoded narrower than it is shown: 101 at a ratio of 1.25
    // is 126.25 and gives 127. Widths of zero or less count as 1.
    return qMax(1, qCeil(qMax(1, logicalWidth) * ratio));
}

int NetworkArtwork::decodeWidth() const
{
    // An explicit cacheWidth is taken as it stands, without the screen's ratio; only the logical
    // width below is multiplied by it.
    if (m_options.cacheWidth)
        return *m_options.cacheWidth;
    return decodeWidthFor(m_options.width.value_or(widestShownWidth));
}

void NetworkArtwork::load()
{
    // Started before anything else, so an answer to the former load no longer passes the check in
    // arrived.
    const int generation = m_loads.start();
    m_want.drop();
    const QUrl url(m_address, QUrl::TolerantMode);
    NetworkImageLoader &loader = NetworkImageLoader::instance();
    const int decoded = decodeWidth();
    if (const std::optional<QImage> cached = loader.cached(url, decoded)) {
        // At hand: no placeholder at all.
        arrived(generation, *cached);
        return;
    }
    QWidget *placeholder = nullptr;
    if (m_options.loadingBuilder)
        placeholder = m_options.loadingBuilder();
    // Also reached when the builder returned null. Decorative artwork gets an empty widget rather
    // than the tile with its accessible name.
    if (!placeholder)
        placeholder = m_options.decorative ? new QWidget : new LoadingTile;
    setStand(placeholder);
    setState(State::Loading);
    // The request can outlive this widget, so the callback goes through a guarded pointer.
    QPointer<NetworkArtwork> self(this);
    loader.request(url, decoded, m_want.renew(), [self, generation](const QImage &image) {
        if (self)
            self->arrived(generation, image);
    });
}

void NetworkArtwork::arrived(int generation, const QImage &image)
{
    if (!m_loads.isCurrent(generation))
        return;
    if (image.isNull()) {
        m_image = QImage();
        setStand(m_options.errorBuilder ? m_options.errorBuilder() : nullptr);
        setState(State::Failed);
    } else {
        m_image = image;
        setStand(nullptr);
        setState(State::Loaded);
    }
    updateGeometry();
    update();
}

void NetworkArtwork::setStand(QWidget *widget)
{
    if (m_stand) {
        // Deletion waits for the event loop, so the old widget is hidden now to leave its room in
        // the layout at once.
        m_stand->hide();
        m_stand->deleteLater();
    }
    m_stand = widget;
    if (widget) {
        widget->setParent(this);
        layout()->addWidget(widget);
        widget->show();
    }
}

void NetworkArtwork::setState(State state)
{
    // Loading is announced again even when it is the state already, so each new load that has to
    // wait is heard; other repeats, such as one cached picture after another, stay silent.
    if (state == m_state && state != State::Loading)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

QSize NetworkArtwork::sizeHint() const
{
    QSize natural = m_image.isNull() ? (m_stand ? m_stand->sizeHint() : QSize(0, 0)) : m_image.size();
    // Turns pixels into logical size: 300 by 200 at a ratio of 2 asks for 150 by 100.
    if (!m_image.isNull() && m_image.devicePixelRatio() > 0)
        natural = (QSizeF(natural) / m_image.devicePixelRatio()).toSize();
    return QSize(m_options.width.value_or(natural.width()), m_options.height.value_or(natural.height()));
}

QSize NetworkArtwork::minimumSizeHint() const
{
    return QSize(m_options.width.value_or(0), m_options.height.value_or(0));
}

void NetworkArtwork::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

QRectF NetworkArtwork::targetRect() const
{
    const QSizeF box = size();
    const QSizeF picture = m_image.size();
    // Also keeps the divisions by the picture's width and height below from dividing by zero.
    if (picture.isEmpty() || box.isEmpty())
        return {};
    QSizeF shown = picture;
    switch (m_options.fit) {
    case Fit::Fill:
        shown = box;
        break;
    case Fit::Contain:
        shown = picture.scaled(box, Qt::KeepAspectRatio);
        break;
    case Fit::Cover:
        shown = picture.scaled(box, Qt::KeepAspectRatioByExpanding);
        break;
    case Fit::FitWidth:
        shown = QSizeF(box.width(), picture.height() * box.width() / picture.width());
        break;
    case Fit::FitHeight:
        shown = QSizeF(picture.width() * box.height() / picture.height(), box.height());
        break;
    case Fit::None:
        break;
    case Fit::ScaleDown:
        if (picture.width() > box.width() || picture.height() > box.height())
            shown = picture.scaled(box, Qt::KeepAspectRatio);
        break;
    }
    // Centres the result. A picture of 100 by 100 in a box of 200 by 100 lies at (50, 0) unscaled
    // under Contain, and at (0, -50) as 200 by 200 under Cover.
    return QRectF(QPointF((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2), shown);
}

void NetworkArtwork::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // The target may reach past the widget, as under Cover or None; the clip cuts off what lies
    // outside.
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawImage(targetRect(), m_image);
}

} // namespace korvath
