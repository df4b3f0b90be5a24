#include "shell/app_bootstrap.h"

#include "core/kit/inside_area.h"
#include "core/state/app_settings.h"
#include "core/net/portal_client.h"
#include "core/kit/branded_loading.h"
#include "core/kit/load_state_view.h"
#include "shell/portal_app.h"
#include "core/kit/theme.h"
#include "core/state/time_limit.h"
#include "core/kit/vesk_surface.h"

#include "core/channel/next_signal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStackedLayout>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace korvath {

AppBootstrap::AppBootstrap(AppSettings *settings, PortalClient *client, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_client(client), m_stack(new QStackedLayout(this)),
      m_loading(new BrandedLoadingView(u"در حال آماده‌سازی کوروات…"_s))
{
    setObjectName(u"app-bootstrap"_s);
    setLayoutDirection(Qt::RightToLeft);
    m_stack->addWidget(m_loading);
    qApp->installEventFilter(this);
    load();
}

QWidget *AppBootstrap::buildFailureView()
{
    auto *failure = new LoadStateView({.failure = LoadStateLook::Failure::ErrorCard,
                                       .failureMark = u"برنامه هنوز آماده نیست"_s,
                                       .retryVariant = ButtonVariant::Filled,
                                       .retryIcon = u"round/refresh"_s,
                                       .failureMargin = 24,
                                       .centred = true,
                                       .spacing = 16});
    failure->showFailure(u"تنظیمات دستگاه دریافت نشد. دوباره تلاش کنید."_s);
    failure->retryButton()->setObjectName(u"bootstrap-retry"_s);
    connect(failure, &LoadStateView::retryRequested, this, [this] { load(); });
    auto *view = new VeskSurface(failure, true);
    m_stack->addWidget(view);
    return view;
}

QCoro::Task<> AppBootstrap::load()
{
    if (m_ready)
        co_return;
    const int attempt = m_attempts.start();
    QPointer<AppBootstrap> self(this);
    m_failed = false;
    m_stack->setCurrentWidget(m_loading);
    bool inTime = false;
    try {
        inTime = co_await finishesWithin(m_settings->load(), std::chrono::milliseconds(loadLimitMs));
    } catch (...) {
        inTime = false;
    }
    if (!self || m_ready || !m_attempts.isCurrent(attempt))
        co_return;
    if (!inTime) {
        m_failed = true;
        // Built only when it is needed: the first frame shows the loading view alone.
        if (!m_failureView)
            m_failureView = buildFailureView();
        m_stack->setCurrentWidget(m_failureView);
        co_return;
    }
    // The first frame shows the loading view alone; the application, its shell and the home
    // page are built after it, not before. A bootstrap that is a window of its own and not
    // shown once the event loop comes round goes on without it; one inside a window that is
    // still hidden (the host draws the view off screen before it shows its window) waits.
    if (!m_painted) {
        QTimer::singleShot(0, this, [this] {
            if (isWindow() && !isVisible())
                frameDone();
        });
    }
    while (self && !m_painted) {
        NextSignal painted(this, &AppBootstrap::firstFramePainted);
        co_await painted;
    }
    if (!self || m_ready || !m_attempts.isCurrent(attempt))
        co_return;
    m_ready = true;
    m_app = new PortalApp(m_client, m_settings);
    m_stack->addWidget(m_app);
    m_stack->setCurrentWidget(m_app);
    m_stack->removeWidget(m_loading);
    m_loading->deleteLater();
    if (m_failureView) {
        m_stack->removeWidget(m_failureView);
        m_failureView->deleteLater();
    }
}

bool AppBootstrap::eventFilter(QObject *watched, QEvent *event)
{
    // The first piece of the loading view that is painted on screen marks the first frame;
    // told once the frame is done, not while it is being drawn. Drawing into an image (the
    // host's off-screen frame before its window shows) is no frame.
    if (event->type() == QEvent::Paint && !m_painted && watched->isWidgetType()
        && insideArea(this, static_cast<QWidget *>(watched)) && onScreen()) {
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, &AppBootstrap::frameDone);
    }
    return QWidget::eventFilter(watched, event);
}

bool AppBootstrap::onScreen() const
{
    const QWindow *handle = window()->windowHandle();
    return window()->isVisible() && handle && handle->isExposed();
}

void AppBootstrap::frameDone()
{
    if (m_painted)
        return;
    m_painted = true;
    qApp->removeEventFilter(this);
    ThemeController::instance().releaseStyleSheet();
    Q_EMIT firstFramePainted();
}

} // namespace korvath
