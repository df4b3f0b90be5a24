#include "core/shell/app_bootstrap.h"

#include "core/state/app_settings.h"
#include "core/net/portal_client.h"
#include "core/kit/branded_loading.h"
#include "core/kit/error_feedback.h"
#include "core/kit/kit_buttons.h"
#include "core/shell/portal_app.h"
#include "core/kit/theme.h"
#include "core/state/time_limit.h"
#include "core/kit/vesk_surface.h"

#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

AppBootstrap::AppBootstrap(AppSettings *settings, PortalClient *client, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_client(client), m_stack(new QStackedLayout(this)),
      m_loading(new BrandedLoadingView(u"در حال آماده‌سازی کوروات…"_s))
{
    setObjectName(u"app-bootstrap"_s);
    setLayoutDirection(Qt::RightToLeft);
    m_stack->addWidget(m_loading);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addWidget(new ErrorFeedback(u"برنامه هنوز آماده نیست"_s, u"تنظیمات دستگاه دریافت نشد. دوباره تلاش کنید."_s));
    auto *retry = new FilledButton(u"تلاش دوباره"_s);
    retry->setIconName(u"round/refresh"_s);
    retry->setObjectName(u"bootstrap-retry"_s);
    connect(retry, &QAbstractButton::clicked, this, [this] { load(); });
    layout->addWidget(retry);
    layout->addStretch();
    m_failureView = new VeskSurface(column, true);
    m_stack->addWidget(m_failureView);
    load();
}

QCoro::Task<> AppBootstrap::load()
{
    if (m_ready)
        co_return;
    const int attempt = ++m_attempt;
    QPointer<AppBootstrap> self(this);
    m_failed = false;
    m_stack->setCurrentWidget(m_loading);
    bool inTime = false;
    try {
        inTime = co_await finishesWithin(m_settings->load(), std::chrono::milliseconds(loadLimitMs));
    } catch (...) {
        inTime = false;
    }
    if (!self || m_ready || attempt != m_attempt)
        co_return;
    if (!inTime) {
        m_failed = true;
        m_stack->setCurrentWidget(m_failureView);
        co_return;
    }
    m_ready = true;
    m_app = new PortalApp(m_client, m_settings);
    m_stack->addWidget(m_app);
    m_stack->setCurrentWidget(m_app);
    m_stack->removeWidget(m_loading);
    m_stack->removeWidget(m_failureView);
    m_loading->deleteLater();
    m_failureView->deleteLater();
}

} // namespace korvath
