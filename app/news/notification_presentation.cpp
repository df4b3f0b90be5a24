/*
 * Turns changes reported by NativeNotifications into one queued check at a time, and lets each
 * check do a single thing: open a notice the user tapped, float one that arrived in the
 * foreground, or start the consent question. Control runs from changed() through the event loop to
 * check(), and from there to open(), showForeground() or consent(). The flags m_scheduled and
 * m_consenting keep a second check or a second question from starting while one is pending, and
 * m_active gates everything that reaches the user. A floating notice leads back into open() when
 * its button is clicked, so both kinds of notice end in the same navigation code.
 */
#include "news/notification_presentation.h"

#include "core/kit/rounded_surface.h"
#include "core/state/clock.h"
#include "core/kit/dialog_service.h"
#include "core/kit/error_feedback.h"
#include "core/kit/heartbeat_logo.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/net/portal_client.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "news/article_body_view.h"
#include "news/article_page.h"
#include "news/native_notifications.h"
#include "news/notification_consent_dialog.h"
#include "news/notification_destination_page.h"
#include "sports/match_preview_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The application logo drawn in one colour.
QPixmap tintedLogo(const QSize &size, const QColor &color, qreal ratio)
{
    // The pixmap is measured in device pixels and the painting in logical ones: 28 by 32 at a
    // ratio of 2 gives 56 by 64 pixels, while the coordinates below stay within 28 by 32.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer logo(HeartbeatLogo::logoResource());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QSizeF artwork = logo.defaultSize();
    // Artwork that cannot be read has an empty size; nothing is drawn then, and the result stays
    // transparent.
    if (!artwork.isEmpty()) {
        artwork.scale(QSizeF(size), Qt::KeepAspectRatio);
        // Centres what the aspect ratio leaves over: square artwork in 28 by 32 becomes 28 by 28
        // and starts at y = 2.
        logo.render(&painter, QRectF(QPointF((size.width() - artwork.width()) / 2, (size.height() - artwork.height()) / 2), artwork));
    }
    // SourceIn keeps the alpha already painted and replaces its colour, so the fill tints the
    // logo's shape and leaves the ground transparent. It has to come after the logo is rendered.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), size), color);
    return pixmap;
}

class TintedLogo : public QWidget
{
public:
    TintedLogo()
    {
        setFixedSize(28, 32);
        // A click on the logo goes to the notice beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Drawn anew on each paint, so the tint follows the theme and the pixel ratio without a
        // cache to keep in step.
        painter.drawPixmap(0, 0, tintedLogo(size(), currentTheme().colors.onPrimaryContainer, devicePixelRatioF()));
    }
};

} // namespace

// The button is made before the layout exists; adding it to the row gives it this widget as
// parent. The click is passed on as viewRequested(), and the owner decides what opening means.
ForegroundNotice::ForegroundNotice(const NotificationNotice &notice, QWidget *parent)
    : QWidget(parent), m_notice(notice), m_action(new TextButton(u"مشاهده"_s))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(new TintedLogo, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new TextBlock(notice.title);
    TextStyle titleStyle = currentTheme().bodyMedium;
    titleStyle.weight = QFont::Bold;
    title->setTextStyle(titleStyle);
    title->setMaxLines(2);
    title->setColor([](const Theme &theme) { return theme.colors.onPrimaryContainer; });
    texts->addWidget(title);
    if (!notice.body.isEmpty()) {
        auto *body = new TextBlock(notice.body);
        body->setTextStyle(currentTheme().bodySmall);
        body->setMaxLines(2);
        body->setColor([](const Theme &theme) { return theme.colors.onPrimaryContainer; });
        texts->addWidget(body);
    }
    row->addLayout(texts, 1);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    connect(m_action, &QAbstractButton::clicked, this, &ForegroundNotice::viewRequested);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void ForegroundNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &colors = currentTheme().colors;
    QColor border = colors.primary;
    border.setAlphaF(0.25f);
    QColor shadow = colors.shadow;
    shadow.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    // The box below ends 2 pixels above the bottom edge, so this shape shows as a thin strip under
    // it. It must be painted first, or it would darken the box.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, 0), 12, 12);
    paintRoundedBox(painter, QRectF(rect()).adjusted(0, 0, 0, -2), 12, colors.primaryContainer, border);
}

// The check queued here runs from the event loop, when m_active may already be true; a
// setActive(true) made before that is served by the same check. A null child leaves the layout
// empty.
NotificationPresentation::NotificationPresentation(PortalClient *client, QWidget *child,
                                                   std::function<PageNavigator *()> contentNavigator, QWidget *parent)
    : QWidget(parent), m_client(client), m_child(child), m_contentNavigator(std::move(contentNavigator))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    connect(&NativeNotifications::instance(), &NativeNotifications::changed, this, &NotificationPresentation::changed);
    changed();
}

NotificationPresentation::~NotificationPresentation() = default;

void NotificationPresentation::setActive(bool active)
{
    m_active = active;
    if (active)
        changed();
}

void NotificationPresentation::changed()
{
    if (m_scheduled)
        return;
    // Cleared at the start of check(), so a change that arrives while the check is running queues
    // another one.
    m_scheduled = true;
    // After the frame being drawn now: a burst of changes gives one check.
    QMetaObject::invokeMethod(this, &NotificationPresentation::check, Qt::QueuedConnection);
}

// One run handles one thing, in order of urgency: a notice the user opened comes before one that
// merely arrived, and consent is asked for when the inbox gives neither.
void NotificationPresentation::check()
{
    // Cleared before the test of m_active: an inactive check is dropped, and setActive(true) must
    // be able to queue a new one.
    m_scheduled = false;
    if (!m_active)
        return;
    ++m_checks;
    NotificationInbox &inbox = NativeNotifications::instance().inbox();
    if (const std::optional<NotificationNotice> opened = inbox.take(true)) {
        open(*opened);
        return;
    }
    if (const std::optional<NotificationNotice> foreground = inbox.take(false)) {
        showForeground(*foreground);
        return;
    }
    consent();
}

// check() does not wait for this coroutine, so the widget can be destroyed during either wait.
// After each wait `self` is tested before a member is touched, and m_consenting, which spans both
// waits, is cleared on every path where the widget still lives.
QCoro::Task<> NotificationPresentation::consent()
{
    if (m_consenting)
        co_return;
    QPointer<NotificationPresentation> self(this);
    QPointer<NativeNotifications> facade(&NativeNotifications::instance());
    m_consenting = true;
    const bool available = co_await facade->available();
    if (!self)
        co_return;
    if (!available || !m_active || !facade) {
        m_consenting = false;
        co_return;
    }
    auto *dialog = new NotificationConsentDialog(window());
    const int answer = co_await DialogService::current().showOnce(this, dialog);
    if (!self)
        co_return;
    m_consenting = false;
    // Active state and facade are tested again, because both can change while the dialog is open.
    if (answer == QDialog::Accepted && m_active && facade)
        co_await facade->setEnabled(true);
}

void NotificationPresentation::showForeground(const NotificationNotice &notice)
{
    hideForeground();
    m_foreground = new ForegroundNotice(notice, this);
    // The lambda holds its own copy of the notice, since the reference passed in need not outlive
    // this call.
    connect(m_foreground, &ForegroundNotice::viewRequested, this, [this, notice] { open(notice); });
    placeForeground();
    m_foreground->show();
    m_foreground->raise();
}

void NotificationPresentation::hideForeground()
{
    if (!m_foreground)
        return;
    m_foreground->hide();
    // open() gets here from a click on the notice's own button, so the notice must not be
    // destroyed until that signal has returned.
    m_foreground->deleteLater();
    m_foreground = nullptr;
}

void NotificationPresentation::placeForeground()
{
    if (!m_foreground)
        return;
    // Leaves 16 at each side up to a width of 640: a parent 400 wide gives 368 at x = 16, one 1000
    // wide gives 640 at x = 180.
    const int width = qMin(this->width() - 32, 640);
    const int height = m_foreground->heightForWidth(width) > 0 ? m_foreground->heightForWidth(width)
                                                                : m_foreground->sizeHint().height();
    m_foreground->setGeometry((this->width() - width) / 2, this->height() - height - 16, width, height);
}

void NotificationPresentation::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeForeground();
}

void NotificationPresentation::open(const NotificationNotice &notice)
{
    // Validity is judged at the moment of opening, because a floating notice can stay on screen
    // past its time.
    if (!m_active || !notice.validAt(Clock::current().localNow()))
        return;
    hideForeground();
    PageNavigator *navigator = m_contentNavigator ? m_contentNavigator() : nullptr;
    if (!navigator)
        navigator = PageNavigator::of(this);
    if (!navigator)
        return;
    QString route = u"notification"_s;
    // An article with the id 42 gets the route /article/42; the other destinations share the plain
    // route.
    if (notice.destination == NotificationDestination::Article && notice.targetId)
        route = u"/article/"_s + QString::number(*notice.targetId);
    navigator->push(destinationPage(m_client, notice), route);
}

QWidget *NotificationPresentation::destinationPage(PortalClient *client, const NotificationNotice &notice)
{
    switch (notice.destination) {
    case NotificationDestination::Article:
        // Without an article to open, the notice itself is the destination.
        if (notice.targetId)
            return new ArticlePage(client, *notice.targetId);
        break;
    case NotificationDestination::Preview:
        return new MatchPreviewPage(client);
    default:
        break;
    }
    NotificationNotice shown = notice;
    // An article notice without an id is shown as a Home notice, on a copy, so the caller's notice
    // keeps its destination.
    if (shown.destination == NotificationDestination::Article)
        shown.destination = NotificationDestination::Home;
    return new NotificationDestinationPage(client, shown);
}

} // namespace korvath
